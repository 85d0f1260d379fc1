// The settings table held to what users read and get: the README's settings
// table names every key in the table's order, with the default a save writes
// and when a change applies, and the installed template carries every key.
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "settings/MeterSettings.h"
#include "settings/Settings.h"

namespace {

QByteArray SourceFile(const QString& path) {
  QFile file(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u'/' + path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ReadmeRow {
  QString key;
  QString byDefault;
  QString applies;
};

// The rows of the first table under the README's "The settings file".
QList<ReadmeRow> ReadmeSettingsTable() {
  const QString readme = QString::fromUtf8(SourceFile(QStringLiteral("README.md")));
  const qsizetype section = readme.indexOf(QStringLiteral("\n### The settings file\n"));
  if (section < 0) return {};
  const qsizetype header = readme.indexOf(QStringLiteral("\n| Key |"), section);
  if (header < 0) return {};
  QList<ReadmeRow> rows;
  const QStringList lines = readme.mid(header + 1).split(u'\n');
  static const QRegularExpression code(QStringLiteral("^`(.*)`$"));
  for (qsizetype i = 2; i < lines.size() && lines.at(i).startsWith(u'|'); ++i) {
    QStringList cells = lines.at(i).split(u'|');
    if (cells.size() < 6) return {};
    for (QString& cell : cells) cell = cell.trimmed();
    rows.append({code.match(cells.at(1)).captured(1), code.match(cells.at(3)).captured(1), cells.at(4)});
  }
  return rows;
}

}  // namespace

class TestSettingsTable : public QObject {
  Q_OBJECT

 private slots:
  void readmeTableIsTheTable();
  void templateCarriesEveryKey();
};

void TestSettingsTable::readmeTableIsTheTable() {
  const QList<ReadmeRow> readme = ReadmeSettingsTable();
  const QList<settings::SettingKey>& keys = settings::SettingKeys();
  QStringList readmeKeys, tableKeys;
  for (const ReadmeRow& row : readme) readmeKeys << row.key;
  for (const settings::SettingKey& key : keys) tableKeys << key.key;
  QCOMPARE(readmeKeys, tableKeys);
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const QString& key = keys.at(i).key;
    QVERIFY2(readme.at(i).byDefault == settings::WrittenValue(key, settings::Defaults()), qPrintable(key));
    QVERIFY2(readme.at(i).applies == settings::AppliesText(keys.at(i).applies), qPrintable(key));
  }
}

// Every key once, at its default: a new key is offered
// to new users, and a file without it keeps today's meter.
void TestSettingsTable::templateCarriesEveryKey() {
  const QStringList lines = settings::DecodeLines(SourceFile(QStringLiteral("packaging/ConfigSmeter.txt")));
  QVERIFY(!lines.isEmpty());
  for (const settings::SettingKey& key : settings::SettingKeys()) {
    const QString line = key.key + u'=' + settings::WrittenValue(key.key, settings::Defaults()) + u';';
    QVERIFY2(lines.count(line) == 1, qPrintable(line));
  }
}

QTEST_GUILESS_MAIN(TestSettingsTable)
#include "tst_settings_table.moc"
