// The level source's three settings in the settings file: read when a line
// holds them, kept as written (a value that does not read is the window's to
// name), never added to a file without them, and the installed template's
// comment lines read as free text that a save leaves alone.
#include <QtTest>

#include "settings/MeterSettings.h"
#include "settings/Settings.h"
#include "tests/support/TemplateSettings.h"

using settings::MeterSettings;

namespace {

// LoadSettings and StoreSettings work on a list of lines, not on bytes, so the tests pass their
// bytes through DecodeLines first.
QStringList Lines(const QByteArray& bytes) { return settings::DecodeLines(bytes); }

// Reads the template out of the source tree, which NIMBREL_SOURCE_DIR has to name. A file that
// cannot be opened gives an empty array, and the caller turns that into a failure before it looks
// at any setting.
QByteArray InstalledTemplate() {
  QFile file(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/packaging/ConfigSmeter.txt"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestSourceSettings : public QObject {
  Q_OBJECT

 private slots:
  void Read_data();
  void Read();
  void SaveWritesOnlyTheLinesThatAreThere();
  void InstalledTemplateHoldsTheDefaults();
};

void TestSourceSettings::Read_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("s9");
  // The base holds none of the three keys, so a row without a line for a key expects the default
  // of MeterSettings. The extra lines are appended to these bytes.
  const QByteArray base = testing::TemplateSettings();
  QTest::newRow("today's file: the defaults") << base << "CAT" << "Perseus" << "-60";
  QTest::newRow("all three") << base + "LevelSource=rigctld:127.0.0.1:4532;\r\nReceiverTitle=Gqrx*;\r\nGqrxS9Dbfs=-72.5;\r\n"
                             << "rigctld:127.0.0.1:4532" << "Gqrx*" << "-72.5";
  QTest::newRow("malformed kept as written") << base + "LevelSource=rigctld:;\r\nGqrxS9Dbfs=loud;\r\n"
                                             << "rigctld:" << "Perseus" << "loud";
  // The value itself holds an equals sign: it has to run from the first one after the key up to
  // the closing semicolon, or the title would come back without its "=0".
  QTest::newRow("title with spaces and a colon") << base + "ReceiverTitle=Gqrx 2.17 - rtl=0;\r\n"
                                                 << "CAT" << "Gqrx 2.17 - rtl=0" << "-60";
}

void TestSourceSettings::Read() {
  QFETCH(QByteArray, file);
  MeterSettings values;
  settings::LoadSettings(Lines(file), values);
  QFETCH(QString, source);
  QFETCH(QString, title);
  QFETCH(QString, s9);
  QCOMPARE(values.FLevelSource, source);
  QCOMPARE(values.FReceiverTitle, title);
  QCOMPARE(values.FGqrxS9Dbfs, s9);
}

void TestSourceSettings::SaveWritesOnlyTheLinesThatAreThere() {
  // Apart from the three source settings this stays at the defaults. The first comparison below
  // therefore also needs the template's other lines to hold those defaults.
  MeterSettings values;
  values.FLevelSource = QStringLiteral("gqrx:[::1]:7356");
  values.FReceiverTitle = QStringLiteral("SDR*");
  values.FGqrxS9Dbfs = QStringLiteral("-80");

  QStringList today = Lines(testing::TemplateSettings());
  const QStringList before = today;
  settings::StoreSettings(today, values);
  QCOMPARE(today, before);  // the defaults of the other keys, and nothing added

  QStringList withTitle = Lines(testing::TemplateSettings() + "ReceiverTitle=Perseus;\r\n");
  settings::StoreSettings(withTitle, values);
  // One line more than the plain template is the appended title itself, so the save put in neither
  // of the two absent keys.
  QCOMPARE(withTitle.size(), before.size() + 1);
  QCOMPARE(withTitle.last(), QStringLiteral("ReceiverTitle=SDR*;"));
  QVERIFY(!withTitle.join('\n').contains(QStringLiteral("LevelSource")));
}

void TestSourceSettings::InstalledTemplateHoldsTheDefaults() {
  const QByteArray bytes = InstalledTemplate();
  QVERIFY(!bytes.isEmpty());
  const QStringList lines = Lines(bytes);
  MeterSettings read;
  // A marker that is no default: were a line absent from the template, the marker would survive
  // the load and the comparison would fail, where a fresh MeterSettings would have passed.
  read.FLevelSource = read.FReceiverTitle = read.FGqrxS9Dbfs = QStringLiteral("unset");
  settings::LoadSettings(lines, read);
  QCOMPARE(read.FLevelSource, MeterSettings{}.FLevelSource);
  QCOMPARE(read.FReceiverTitle, MeterSettings{}.FReceiverTitle);
  QCOMPARE(read.FGqrxS9Dbfs, MeterSettings{}.FGqrxS9Dbfs);
  // A save of other values rewrites the three lines and no comment.
  MeterSettings changed;
  changed.FLevelSource = QStringLiteral("rigctld:localhost:4532");
  changed.FReceiverTitle = QStringLiteral("Gqrx*");
  changed.FGqrxS9Dbfs = QStringLiteral("-70");
  QStringList saved = lines;
  settings::StoreSettings(saved, changed);
  // Equal length comes first because the loop below reads both lists at the same index.
  QCOMPARE(saved.size(), lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines.at(i).startsWith('#')) QCOMPARE(saved.at(i), lines.at(i));
  QVERIFY(saved.contains(QStringLiteral("LevelSource=rigctld:localhost:4532;")));
  QVERIFY(saved.contains(QStringLiteral("ReceiverTitle=Gqrx*;")));
  QVERIFY(saved.contains(QStringLiteral("GqrxS9Dbfs=-70;")));
}

QTEST_GUILESS_MAIN(TestSourceSettings)
#include "tst_source_settings.moc"
