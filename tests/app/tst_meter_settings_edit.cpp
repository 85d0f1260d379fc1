// Edits of the settings file made on disk while the meter runs, on a real
// folder: taken up as at start and applied at once where that is safe, so
// that the close writes what the user wrote; the meter's own saves are no
// edits; an edit the start would refuse leaves the settings as they were.
#include <QComboBox>
#include <QtTest>
#include <cstdio>

#include "app/SettingsWatch.h"
#include "tests/support/MeterFixture.h"

using testing::kBackupFile;
using testing::kConfigFile;
using testing::MeterFixture;
using testing::TemplateSettings;

namespace {

// Long enough for the watch to notice, settle and read, on a busy machine.
constexpr int kTakenUpMs = 10'000;
const QString kNotFound =
    QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe");

// Settings with the line of one key replaced.
QByteArray WithLine(const QByteArray& settings, const QByteArray& line) {
  const QByteArray key = line.left(line.indexOf('=') + 1);
  QList<QByteArray> lines = settings.split('\n');
  for (QByteArray& each : lines)
    if (each.startsWith(key)) each = line + '\r';
  return lines.join('\n');
}

QByteArray Edited() {
  QByteArray edited = TemplateSettings();
  for (const char* line : {"ColorBackground=0;", "OffsetTop=400;", "TimerInterval=2;", "LockOn=1;",
                           "ComCat1=/run/user/1000/nimbrel/com5;"})
    edited = WithLine(edited, line);
  return edited;
}

enum class Edit { InPlace, RenamedOver };

void WriteBy(const MeterFixture& f, Edit how, const QByteArray& bytes) {
  if (how == Edit::InPlace) {
    f.WriteFile(kConfigFile, bytes);
    return;
  }
  // As many editors save: a new file, renamed over the old one.
  f.WriteFile("ConfigSmeter.txt~", bytes);
  QCOMPARE(std::rename(QFile::encodeName(f.Dir.filePath("ConfigSmeter.txt~")).constData(),
                       QFile::encodeName(f.Dir.filePath(kConfigFile)).constData()),
           0);
}

}  // namespace

class TestMeterSettingsEdit : public QObject {
  Q_OBJECT

 private slots:
  void editIsTakenUp_data();
  void editIsTakenUp();
  void ownSaveIsNoEdit();
  void editTheStartWouldRefuseKeepsTheSettings_data();
  void editTheStartWouldRefuseKeepsTheSettings();
};

void TestMeterSettingsEdit::editIsTakenUp_data() {
  QTest::addColumn<Edit>("how");
  QTest::newRow("written in place") << Edit::InPlace;
  QTest::newRow("renamed over the old file") << Edit::RenamedOver;
}

void TestMeterSettingsEdit::editIsTakenUp() {
  QFETCH(Edit, how);
  MeterFixture f(WithLine(TemplateSettings(), "TimerLock=250;"));
  f.Meter->ShowMainForm();
  QVERIFY(!f.Meter->Settings().FOrangeBackground);
  const QByteArray edited = Edited();  // TimerLock=250 gone: its default again, as at start
  WriteBy(f, how, edited);

  QTRY_VERIFY_WITH_TIMEOUT(f.Meter->Settings().FOrangeBackground, kTakenUpMs);
  const settings::MeterSettings& now = f.Meter->Settings();
  QVERIFY(f.Meter->ImageSfondoAmbra->isVisibleTo(f.Meter.get()));
  QCOMPARE(now.FOffsetTop, 400);
  QCOMPARE(now.FCatInterval, 5);  // limited, as at start
  QCOMPARE(now.FLockInterval, 100);
  QCOMPARE(now.FLockOn, settings::kLocked);
  QVERIFY(f.Meter->Timer_Lock.Enabled());
  QCOMPARE(f.Meter->Timer_Lock.Interval(), 100);
  QVERIFY(f.Meter->KelButtonLockOn->Visible() && !f.Meter->KelButtonLock->Visible());
  QVERIFY(!f.Meter->KelButtonBackGround->Enabled());
  QCOMPARE(now.FComPort, QStringLiteral("/run/user/1000/nimbrel/com5"));
  QCOMPARE(f.Setup->ComboBoxPerseus->currentText(), now.FComPort);
  QVERIFY(f.Errors.isEmpty());

  f.Meter->FormClose();
  QCOMPARE(f.ReadFile(kConfigFile), WithLine(edited, "TimerInterval=5;"));
  QCOMPARE(f.ReadFile(kBackupFile), edited);
}

void TestMeterSettingsEdit::ownSaveIsNoEdit() {
  MeterFixture f;
  f.Meter->LoadConfig();
  auto* watch = f.Meter->findChild<TSettingsWatch*>();
  QVERIFY(watch);
  f.Edit([](settings::MeterSettings& v) { v.FOffsetTop = 400; });
  QVERIFY(f.Meter->SaveConfig());
  f.Edit([](settings::MeterSettings& v) { v.FOffsetTop = 401; });  // not saved: a reload would bring back 400
  QTRY_VERIFY_WITH_TIMEOUT(watch->Looks() > 0, kTakenUpMs);
  QCOMPARE(f.Meter->Settings().FOffsetTop, 401);
  QVERIFY(f.Errors.isEmpty());
}

void TestMeterSettingsEdit::editTheStartWouldRefuseKeepsTheSettings_data() {
  QTest::addColumn<bool>("removed");
  QTest::addColumn<QStringList>("errors");
  QTest::newRow("file removed: said as at start") << true << QStringList{kNotFound};
  QTest::newRow("eleven lines: no box, as at start") << false << QStringList{};
}

// Where the start would end the program, the running meter keeps its
// settings, and its next save writes them back.
void TestMeterSettingsEdit::editTheStartWouldRefuseKeepsTheSettings() {
  QFETCH(bool, removed);
  QFETCH(QStringList, errors);
  const QByteArray mine = WithLine(TemplateSettings(), "OffsetTop=400;");
  MeterFixture f(mine);
  f.Meter->LoadConfig();
  auto* watch = f.Meter->findChild<TSettingsWatch*>();
  QVERIFY(watch);
  if (removed)
    QVERIFY(QFile::remove(f.Dir.filePath(kConfigFile)));
  else
    f.WriteFile(kConfigFile, QByteArray("OffsetTop=1;\r\n").repeated(11));
  QTRY_VERIFY_WITH_TIMEOUT(watch->Looks() > 0, kTakenUpMs);
  QCOMPARE(f.Errors, errors);
  QCOMPARE(f.Meter->Settings().FOffsetTop, 400);
  QVERIFY(f.Meter->SaveConfig());
  QCOMPARE(f.ReadFile(kConfigFile), mine);
}

QTEST_MAIN(TestMeterSettingsEdit)
#include "tst_meter_settings_edit.moc"
