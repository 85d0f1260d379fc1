// Edits of the settings file made on disk while the meter runs, on a real
// folder: taken up as at start and applied at once where that is safe, so
// that the close writes what the user wrote; the meter's own saves are no
// edits; an edit the start would refuse leaves the settings as they were.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>

#include "app/SettingsWatch.h"
#include "artwork/Readout.h"
#include "needle/NeedleMath.h"
#include "serial/CivFrame.h"
#include "sources/DbLevel.h"
#include "tests/support/LineServer.h"
#include "tests/support/MeterFixture.h"

using testing::kBackupFile;
using testing::kConfigFile;
using testing::MeterFixture;
using testing::TemplateSettings;

namespace {

// Long enough for the watch to notice, settle and read, on a busy machine
// (10 s was once not enough with four full test runs side by side).
constexpr int kTakenUpMs = 30'000;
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

int VisibleBoxes() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](const QWidget* w) {
    return qobject_cast<const QMessageBox*>(w) && w->isVisible();
  }));
}

// ---- Every key edited while the meter runs ----
// The meter starts from the installed template (every key), on a CAT port,
// locked to the receiver's window, with the link running; then one line of
// the file is edited. Each row says how the edit shows in the running meter;
// the close then writes the edited file back as it is.

const QString kPort = QStringLiteral("ttyCAT");
const QString kOtherPort = QStringLiteral("ttyOTHER");
const QRect kReceiver(100, 50, 800, 600);
const QRect kGqrxWindow(300, 200, 800, 600);

struct RunningMeter : MeterFixture {
  RunningMeter() : MeterFixture(QByteArray(), false) {}
  void Start(const QByteArray& settings) {
    WriteFile(kConfigFile, settings);
    Comm.AddPort(kPort);
    Comm.AddPort(kOtherPort);
    Desktop.Add(QStringLiteral("Perseus"), kReceiver);
    Desktop.Add(QStringLiteral("Gqrx 2.17 - rtl=0"), kGqrxWindow);
    Create();
    Meter->ShowMainForm();
    Meter->KelButtonSynchClick();
    ReadoutBefore = Meter->grab(artwork::ReadoutRect()).toImage();
  }
  // The poll timer's tick, as the link runs it, then whether the needle is at level.
  bool TickTo(int level) {
    Meter->Timer_CAT.Fire();
    return qFuzzyCompare(Meter->PaintBoxSmeter->Angle(), needle::AngleForLevel(level));
  }
  QByteArray Written(const QString& port) { return Comm.Find(port)->written; }
  testing::LineServer Server{"-60\n"};  // rigctld's or Gqrx's, on the port that stands for PORT
  QImage ReadoutBefore;
  bool Relocked = false;
};

struct KeyEdit {
  QByteArray line;   // the edited line, PORT for the server's port
  QByteArray start;  // a line the file starts with instead of the template's, if any
  std::function<bool(RunningMeter&)> shows;  // polled until it holds, and once more
};

// The level log's edit writes here, a folder of the test program's own.
QByteArray LogPath() {
  static const QTemporaryDir folder;
  return QFile::encodeName(folder.filePath(QStringLiteral("level.csv")));
}

// One row a key: adding a key adds its row (everyKeyHasAnEditRow).
const QList<std::pair<QString, KeyEdit>>& KeyEdits() {
  using R = RunningMeter;
  static const QList<std::pair<QString, KeyEdit>> edits{
      {"ComCat1", {"ComCat1=ttyOTHER;", {}, [](R& f) {
                     return f.Meter->LinkActive() && f.Comm.Find(kOtherPort)->open && !f.Comm.Find(kPort)->open;
                   }}},
      {"ToCat1", {"ToCat1=$A4;", {}, [](R& f) { return f.Written(kPort).contains(serial::MeterQuery(0xA4, 0xE1)); }}},
      {"FromCat1", {"FromCat1=$B2;", {}, [](R& f) { return f.Written(kPort).contains(serial::MeterQuery(0xE0, 0xB2)); }}},
      {"ColorBackground", {"ColorBackground=0;", {}, [](R& f) { return f.Meter->ImageSfondoAmbra->isVisible(); }}},
      {"OffsetTop", {"OffsetTop=400;", {}, [](R& f) { return f.Meter->Top() == kReceiver.top() + 400; }}},
      {"OffsetLeft", {"OffsetLeft=700;", {}, [](R& f) { return f.Meter->Left() == kReceiver.left() + 700; }}},
      {"TimerInterval", {"TimerInterval=40;", {}, [](R& f) {
                           return f.Meter->LinkActive() && f.Meter->Timer_CAT.Interval() == 40;
                         }}},
      // At the next Lock: the running lock keeps its interval until then.
      {"TimerLock", {"TimerLock=250;", {}, [](R& f) {
                       if (f.Meter->Settings().FLockInterval != 250) return false;
                       if (!f.Relocked) {
                         if (f.Meter->Timer_Lock.Interval() != 100) return false;
                         f.Meter->KelButtonLockOnClick();
                         f.Meter->KelButtonLockClick();
                         f.Relocked = true;
                       }
                       return f.Meter->Timer_Lock.Interval() == 250;
                     }}},
      {"LockOn", {"LockOn=0;", {}, [](R& f) {
                    return f.Meter->KelButtonLock->Visible() && !f.Meter->Timer_Lock.Enabled();
                  }}},
      // Read wherever it is used; the presence rule itself is the link's tests'.
      {"CheckPerseus", {"CheckPerseus=1;", {}, [](R& f) { return f.Meter->Settings().FCheckPerseus; }}},
      {"LevelSource", {"LevelSource=rigctld:127.0.0.1:PORT;", {}, [](R& f) {
                         f.Meter->Timer_CAT.Fire();
                         return f.Meter->LinkActive() && !f.Server.Lines.isEmpty();
                       }}},
      {"ReceiverTitle", {"ReceiverTitle=Gqrx*;", {}, [](R& f) {
                           return f.Meter->Top() == kGqrxWindow.top() + 365 && f.Meter->Left() == kGqrxWindow.left() + 595;
                         }}},
      // -60 dBFS is S9 by default and 20 dB over it once S9 is -80.
      {"GqrxS9Dbfs", {"GqrxS9Dbfs=-80;", "LevelSource=gqrx:127.0.0.1:PORT;", [](R& f) { return f.TickTo(130); }}},
      {"Readout", {"Readout=1;", {}, [](R& f) {
                     return f.Meter->grab(artwork::ReadoutRect()).toImage() != f.ReadoutBefore;
                   }}},
      {"Ballistics", {"Ballistics=2;", {}, [](R& f) {
                        // Away from where the needle stands, which a direct needle reaches at
                        // once. QTRY asks again at once after a yes: a level that merely
                        // alternated would then send it back to where it still stood.
                        f.Meter->SetNeedle(f.Meter->PaintBoxSmeter->ShownLevel() < 100 ? 200 : 0);
                        return f.Meter->PaintBoxSmeter->Moving();
                      }}},
      {"PeakHold", {"PeakHold=1;", {}, [](R& f) {
                      f.Meter->SetNeedle(200);
                      f.Meter->SetNeedle(0);
                      return f.Meter->PaintBoxSmeter->PeakAngle() != f.Meter->PaintBoxSmeter->Angle();
                    }}},
      // The peak mark's hold and fall as the needle is told them; how it
      // holds and falls is the needle's tests'.
      {"PeakHoldMs", {"PeakHoldMs=3000;", "PeakHold=1;", [](R& f) {
                        return f.Meter->PaintBoxSmeter->Options().PeakHoldMs == 3000;
                      }}},
      {"PeakFallDbPerS", {"PeakFallDbPerS=5;", "PeakHold=1;", [](R& f) {
                            return f.Meter->PaintBoxSmeter->Options().PeakFallDbPerS == 5.0;
                          }}},
      {"MeterSize", {"MeterSize=200;", {}, [](R& f) { return f.Meter->width() == 2 * TFormSmeter::kWidth; }}},
      {"DarkFace", {"DarkFace=1;", {}, [](R& f) {
                      return f.Meter->ImageSfondoScuro && f.Meter->ImageSfondoScuro->isVisible();
                    }}},
      {"History", {"History=30;", {}, [](R& f) { return f.Meter->HistoryAvailable(); }}},
      // Where the window is made, at its first showing.
      {"HistoryPlace", {"HistoryPlace=10,20,400,300;", {}, [](R& f) {
                          return f.Meter->Settings().FHistoryPlace == QStringLiteral("10,20,400,300");
                        }}},
      // The server's -60 dBFS is S9: its rows in the log.
      {"LevelLog", {"LevelLog=" + LogPath() + ";", "LevelSource=gqrx:127.0.0.1:PORT;", [](R& f) {
                      f.TickTo(101);
                      QFile log(QString::fromLocal8Bit(LogPath()));
                      return log.open(QIODevice::ReadOnly) && log.readAll().contains(",101,S9,-73.0,");
                    }}},
      {"LevelLogMs", {"LevelLogMs=500;", {}, [](R& f) { return f.Meter->Settings().FLevelLogMs == 500; }}},
      // Read where it is used; the publisher itself is tst_publisher's.
      {"LevelPublish", {"LevelPublish=mqtt://127.0.0.1:1/levels;", {}, [](R& f) {
                          return f.Meter->Settings().FLevelPublish == QStringLiteral("mqtt://127.0.0.1:1/levels");
                        }}},
      // The IC-7300's S9, 01 20, on the printed 9.
      {"CatScale", {"CatScale=icom;", {}, [](R& f) {
                      f.Comm.Inject(kPort, QByteArray::fromHex("FEFEE1E015020120FD"));
                      return f.TickTo(101);
                    }}},
      // The server's S9 with 10 dB made good.
      {"CalibrationDb", {"CalibrationDb=10;", "LevelSource=gqrx:127.0.0.1:PORT;", [](R& f) {
                           return f.TickTo(sources::LevelFromDbOverS9(10));
                         }}},
  };
  return edits;
}

QByteArray InstalledTemplate() {
  QFile file(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/packaging/ConfigSmeter.txt"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
  void editAppliesOnlyWhatItChanged_data();
  void editAppliesOnlyWhatItChanged();
  void watchComesBackWithTheFolder_data();
  void watchComesBackWithTheFolder();
  void otherFilesCostNoReads();
  void busyParentFolderDelaysNoEdit();
  void missingFileHasOneBox();
  void everyKeyHasAnEditRow();
  void everyKeyEditedWhileRunning_data();
  void everyKeyEditedWhileRunning();
};

void TestMeterSettingsEdit::everyKeyHasAnEditRow() {
  QStringList rows, keys;
  for (const auto& [key, edit] : KeyEdits()) rows << key;
  for (const settings::SettingKey& key : settings::SettingKeys()) keys << key.key;
  QCOMPARE(rows, keys);
}

void TestMeterSettingsEdit::everyKeyEditedWhileRunning_data() {
  QTest::addColumn<QString>("key");
  for (const auto& [key, edit] : KeyEdits()) QTest::newRow(qPrintable(key)) << key;
}

void TestMeterSettingsEdit::everyKeyEditedWhileRunning() {
  QFETCH(QString, key);
  const auto found = std::find_if(KeyEdits().begin(), KeyEdits().end(), [&](const auto& row) { return row.first == key; });
  QVERIFY(found != KeyEdits().end());
  const KeyEdit& edit = found->second;
  RunningMeter f;
  const QByteArray port = QByteArray::number(f.Server.Port());
  QByteArray start = WithLine(WithLine(InstalledTemplate(), "ComCat1=" + kPort.toLatin1() + ";"), "LockOn=1;");
  if (!edit.start.isEmpty()) start = WithLine(start, QByteArray(edit.start).replace("PORT", port));
  f.Start(start);
  QVERIFY(f.Meter->LinkActive());
  QVERIFY(f.Meter->Timer_Lock.Enabled());
  QVERIFY2(!edit.shows(f), "shows before the edit");

  const QByteArray edited = WithLine(start, QByteArray(edit.line).replace("PORT", port));
  QVERIFY(edited != start);
  WriteBy(f, Edit::RenamedOver, edited);
  QTRY_VERIFY_WITH_TIMEOUT(edit.shows(f), kTakenUpMs);
  QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));

  f.Meter->FormClose();
  QCOMPARE(f.ReadFile(kConfigFile), edited);
}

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
  QCOMPARE(f.Errors.size(), errors.size());  // each with its line of the folder and the template after it
  for (qsizetype i = 0; i < errors.size(); ++i) QVERIFY2(f.Errors[i].startsWith(errors[i] + u'\n'), qPrintable(f.Errors[i]));
  QCOMPARE(f.Meter->Settings().FOffsetTop, 400);
  QVERIFY(f.Meter->SaveConfig());
  QCOMPARE(f.ReadFile(kConfigFile), mine);
}

void TestMeterSettingsEdit::editAppliesOnlyWhatItChanged_data() {
  QTest::addColumn<bool>("beforeASave");  // the edit a moment before the save, or settled first
  QTest::newRow("taken up when settled") << false;
  QTest::newRow("made just before a save") << true;
}

// Locked since the file was last written (it still says LockOn=0), then the
// face colour edited in the file: the colour applies, the lock stays, and
// the save writes both, however soon after the edit it comes.
void TestMeterSettingsEdit::editAppliesOnlyWhatItChanged() {
  QFETCH(bool, beforeASave);
  MeterFixture f;
  f.Meter->ShowMainForm();
  f.Meter->KelButtonLockClick();
  QCOMPARE(f.Meter->Settings().FLockOn, settings::kLocked);
  auto* watch = f.Meter->findChild<TSettingsWatch*>();
  const QByteArray edited = WithLine(TemplateSettings(), "ColorBackground=0;");
  f.WriteFile(kConfigFile, edited);
  if (!beforeASave) QTRY_VERIFY_WITH_TIMEOUT(watch->Looks() > 0, kTakenUpMs);

  QVERIFY(f.Meter->SaveConfig());
  QVERIFY(f.Meter->Settings().FOrangeBackground);
  QCOMPARE(f.Meter->Settings().FLockOn, settings::kLocked);
  QVERIFY(f.Meter->KelButtonLockOn->Visible());
  QCOMPARE(f.ReadFile(kConfigFile), WithLine(edited, "LockOn=1;"));
  QVERIFY(f.Errors.isEmpty());
}

void TestMeterSettingsEdit::watchComesBackWithTheFolder_data() {
  QTest::addColumn<bool>("renamed");
  QTest::newRow("removed and made again") << false;
  QTest::newRow("renamed and made again") << true;
}

// The settings folder goes and a folder of its name comes back with an edited
// file: the edit is taken up, and the close writes it.
void TestMeterSettingsEdit::watchComesBackWithTheFolder() {
  QFETCH(bool, renamed);
  MeterFixture f(QByteArray(), false);
  f.SettingsFolder = f.Dir.filePath("settings");
  QVERIFY(QDir(f.Dir.path()).mkdir("settings"));
  f.WriteFile("settings/" + kConfigFile, TemplateSettings());
  f.Create();
  f.Meter->ShowMainForm();
  QDir settingsFolder(f.SettingsFolder);
  if (renamed)
    QCOMPARE(std::rename(QFile::encodeName(f.SettingsFolder).constData(),
                         QFile::encodeName(f.SettingsFolder + ".old").constData()),
             0);
  else
    QVERIFY(settingsFolder.removeRecursively());
  QTest::qWait(TSettingsWatch::kSettleMs * 2);  // the watch sees the folder go
  QVERIFY(QDir(f.Dir.path()).mkdir("settings"));
  const QByteArray edited = WithLine(TemplateSettings(), "ColorBackground=0;");
  f.WriteFile("settings/" + kConfigFile, edited);

  QTRY_VERIFY_WITH_TIMEOUT(f.Meter->Settings().FOrangeBackground, kTakenUpMs);
  f.WriteFile("settings/" + kConfigFile, WithLine(edited, "OffsetTop=400;"));  // and watched from now on
  QTRY_COMPARE_WITH_TIMEOUT(f.Meter->Settings().FOffsetTop, 400, kTakenUpMs);
}

// Files coming and going beside the settings file are looked at, but the
// settings file, unchanged, is not read again.
void TestMeterSettingsEdit::otherFilesCostNoReads() {
  MeterFixture f;
  f.Meter->LoadConfig();
  auto* watch = f.Meter->findChild<TSettingsWatch*>();
  for (int i = 0; i < 3; ++i) {
    f.WriteFile(QStringLiteral("notes-%1.txt").arg(i), "unrelated");
    QTRY_VERIFY_WITH_TIMEOUT(watch->Looks() > i, kTakenUpMs);
  }
  QCOMPARE(watch->Reads(), 0);
  f.WriteFile(kConfigFile, WithLine(TemplateSettings(), "OffsetTop=400;"));
  QTRY_COMPARE_WITH_TIMEOUT(f.Meter->Settings().FOffsetTop, 400, kTakenUpMs);
  QCOMPARE(watch->Reads(), 1);
}

// The folder above the settings folder busy all the time (/tmp, the home
// folder): an edit is still taken up after the settling moment.
void TestMeterSettingsEdit::busyParentFolderDelaysNoEdit() {
  MeterFixture f(QByteArray(), false);
  f.SettingsFolder = f.Dir.filePath("settings");
  QVERIFY(QDir(f.Dir.path()).mkdir("settings"));
  f.WriteFile("settings/" + kConfigFile, TemplateSettings());
  f.Create();
  f.Meter->LoadConfig();
  int n = 0;
  QTimer busy;
  busy.setInterval(TSettingsWatch::kSettleMs / 4);
  connect(&busy, &QTimer::timeout, [&] {  // files made and removed, as in /tmp
    f.WriteFile(QStringLiteral("other-%1").arg(n), "traffic");
    if (n > 0) QFile::remove(f.Dir.filePath(QStringLiteral("other-%1").arg(n - 1)));
    ++n;
  });
  busy.start();
  QTest::qWait(TSettingsWatch::kSettleMs);
  f.WriteFile("settings/" + kConfigFile, WithLine(TemplateSettings(), "OffsetTop=400;"));
  QTRY_COMPARE_WITH_TIMEOUT(f.Meter->Settings().FOffsetTop, 400, kTakenUpMs);
}

// The file removed and put back three times, with real boxes: never more
// than one box for it, and none once it is back.
void TestMeterSettingsEdit::missingFileHasOneBox() {
  MeterFixture f;
  f.Meter->LoadConfig();
  f.Application.RecordErrorBoxes({});
  const QString file = f.Dir.filePath(kConfigFile);
  int most = 0;
  int step = 0;
  bool openAtEnd = false;
  QTimer count;
  count.setInterval(20);
  connect(&count, &QTimer::timeout, [&] { most = std::max(most, VisibleBoxes()); });
  QTimer script;  // runs inside the boxes' own loops too
  script.setInterval(TSettingsWatch::kSettleMs * 4);
  connect(&script, &QTimer::timeout, [&] {
    ++step;
    if (step <= 6) {
      if (step % 2 == 1)
        QFile::remove(file);
      else
        f.WriteFile(kConfigFile, TemplateSettings());
      return;
    }
    if (step < 10) return;  // time for the last box to close
    openAtEnd = VisibleBoxes() > 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w)) box->done(QMessageBox::Ok);
    script.stop();
  });
  count.start();
  script.start();
  QTRY_VERIFY_WITH_TIMEOUT(step >= 10, 10 * kTakenUpMs);
  QCOMPARE(most, 1);
  QVERIFY(!openAtEnd);
}

QTEST_MAIN(TestMeterSettingsEdit)
#include "tst_meter_settings_edit.moc"
