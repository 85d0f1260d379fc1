// The meter window: its controls, its state at creation, the background
// switch, dragging, the start-up rules for missing and short settings files,
// the second instance, the Setup button around the dialog, and the dialog
// brought back from a minimize.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QGuiApplication>
#include <QScreen>
#include <QKeySequence>
#include <QTest>
#include <QTimer>

#include "platform/app/DialogWindow.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

// Drives the meter window through MeterFixture, which holds the window, the Setup dialog, the
// application object, the ports and the error texts shown. Each test builds a fixture of its own,
// so no window state passes from one test to the next. Qt Test runs a slot once per row of the
// slot with the same name plus _data. Some tests call the window's handlers directly with chosen
// coordinates, while others show the window and send real key or mouse events, and these wait for
// it to be exposed first.
class TestMeterWindow : public QObject {
  Q_OBJECT

 private slots:
  void controlsLieAtTheirPlaces_data();
  void controlsLieAtTheirPlaces();
  void controlsStackInCreationOrder();
  void windowIsBorderlessOnTopAndFixedSize();
  void stateRecordAtCreation();
  void backgroundSwitch_data();
  void backgroundSwitch();
  void dragging_data();
  void dragging();
  void dragAnchorIsClearedOnRelease();
  void dragWithRealMouseEvents();
  void firstShowCentresTheWindow();
  void missingSettingsFileShowsOneBoxAndEnds();
  void shortSettingsFileEndsWithoutBox();
  void twelveLinesWithoutKeysRunOnDefaults();
  void failedSaveShowsTheBox();
  void secondInstanceEndsWithoutTouchingFiles();
  void portSelectorListsPortsThenConfiguredPort();
  void setupButtonLowersAndRestoresStayOnTop();
  void minimizeButtonMinimizes();
  void errorBoxIsADialogWithoutButtonIcons();
  void dialogComesBackFromAMinimize_data();
  void dialogComesBackFromAMinimize();
  void buttonKeys_data();
  void buttonKeys();
};

// The names are keys for Control(), and the rectangles are relative to the window. A button and
// its "on" twin share one rectangle, such as (281, 175) for both locks, with the twin hidden at
// the start. The right-hand buttons step by 24 px, 22 of button and 2 of gap: 257, 281, 305, 329.
void TestMeterWindow::controlsLieAtTheirPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<bool>("visible");
  QTest::newRow("amber face") << "ImageSfondoAmbra" << QRect(0, 0, 353, 196) << false;
  QTest::newRow("white face") << "ImageSfondoBianco" << QRect(0, 0, 353, 196) << true;
  QTest::newRow("needle area") << "PaintBoxSmeter" << QRect(0, 0, 353, 162) << true;
  QTest::newRow("close") << "KelButtonClose" << QRect(329, 175, 22, 20) << true;
  QTest::newRow("minimize") << "KelButtonBackGround" << QRect(305, 175, 22, 20) << true;
  QTest::newRow("lock") << "KelButtonLock" << QRect(281, 175, 22, 20) << true;
  QTest::newRow("scroll") << "KelButtonScroll" << QRect(257, 175, 22, 20) << true;
  QTest::newRow("setup") << "KelButtonSetup" << QRect(1, 175, 22, 20) << true;
  QTest::newRow("synch") << "KelButtonSynch" << QRect(25, 175, 22, 20) << true;
  QTest::newRow("lock on") << "KelButtonLockOn" << QRect(281, 175, 22, 20) << false;
  QTest::newRow("scroll on") << "KelButtonScrollOn" << QRect(257, 175, 22, 20) << false;
  QTest::newRow("synch on") << "KelButtonSynchOn" << QRect(25, 175, 22, 20) << false;
}

// Turns a row's name into the control of this particular window. The table is built anew on each
// call because its pointers belong to the window passed in. An unknown name gives a null pointer,
// which the caller checks before using it.
static QWidget* Control(TFormSmeter& m, const QString& name) {
  const QHash<QString, QWidget*> all = {
      {"ImageSfondoAmbra", m.ImageSfondoAmbra},     {"ImageSfondoBianco", m.ImageSfondoBianco},
      {"PaintBoxSmeter", m.PaintBoxSmeter},         {"KelButtonClose", m.KelButtonClose},
      {"KelButtonBackGround", m.KelButtonBackGround}, {"KelButtonLock", m.KelButtonLock},
      {"KelButtonScroll", m.KelButtonScroll},       {"KelButtonSetup", m.KelButtonSetup},
      {"KelButtonSynch", m.KelButtonSynch},         {"KelButtonLockOn", m.KelButtonLockOn},
      {"KelButtonScrollOn", m.KelButtonScrollOn},   {"KelButtonSynchOn", m.KelButtonSynchOn}};
  return all.value(name);
}

void TestMeterWindow::controlsLieAtTheirPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(bool, visible);
  MeterFixture f;
  QWidget* control = Control(*f.Meter, name);
  QVERIFY(control);
  QCOMPARE(control->geometry(), geometry);
  // The window has not been shown here, so isVisible() would be false for every child. isHidden()
  // tells whether the control itself was hidden, whatever the state of its parent.
  QCOMPARE(!control->isHidden(), visible);
}

// The order matters because the controls overlap: the needle area covers the faces, and each "on"
// twin lies over its plain button. A changed order would let the wrong one be seen or take the
// click.
void TestMeterWindow::controlsStackInCreationOrder() {
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  const QList<QWidget*> order = {m.ImageSfondoAmbra,    m.ImageSfondoBianco, m.PaintBoxSmeter,
                                 m.KelButtonClose,      m.KelButtonBackGround, m.KelButtonLock,
                                 m.KelButtonScroll,     m.KelButtonSetup,    m.KelButtonSynch,
                                 m.KelButtonLockOn,     m.KelButtonScrollOn, m.KelButtonSynchOn};
  // children() lists child widgets from the bottom of the stack to its top.
  const QObjectList children = m.children();
  // Starting at -1 also catches a control that is not a direct child: indexOf() then gives -1,
  // which is not greater than last. Other children may lie in between, since only the relative
  // order is compared.
  qsizetype last = -1;
  for (QWidget* w : order) {
    const qsizetype at = children.indexOf(w);
    QVERIFY2(at > last, qPrintable(w->metaObject()->className()));
    last = at;
  }
}

void TestMeterWindow::windowIsBorderlessOnTopAndFixedSize() {
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  QCOMPARE(m.windowTitle(), QStringLiteral("FormSmeter"));
  QVERIFY(m.windowFlags().testFlag(Qt::FramelessWindowHint));
  QVERIFY(platform::IsStayOnTop(&m));
  QCOMPARE(m.size(), QSize(353, 196));
  // Equal minimum and maximum sizes are what keep the window from being resized; the size check
  // above would pass for a resizable window too.
  QCOMPARE(m.minimumSize(), m.maximumSize());
  QVERIFY(!m.windowIcon().isNull());
}

void TestMeterWindow::stateRecordAtCreation() {
  // Created, not yet shown: the file is read but not parsed, so the program's
  // own defaults hold even where the file says otherwise.
  MeterFixture f(testing::TemplateSettings().replace("OffsetTop=365", "OffsetTop=1"));
  TFormSmeter& m = *f.Meter;
  // Had the file been parsed, FOffsetTop would be 1 and this comparison would fail.
  QCOMPARE(m.Settings(), settings::MeterSettings{});
  // The comparison above holds whatever the defaults are, so the values below pin the defaults
  // themselves. Changing a default in MeterSettings means changing it here too.
  const settings::MeterSettings& d = m.Settings();
  QCOMPARE(d.FComPort, QStringLiteral("COM11"));
  QCOMPARE(d.FToCat, QStringLiteral("$E0"));
  QCOMPARE(d.FFromCat, QStringLiteral("$E1"));
  QVERIFY(!d.FOrangeBackground);
  QVERIFY(!d.FCheckPerseus);
  QCOMPARE(d.FOffsetTop, 365);
  QCOMPARE(d.FOffsetLeft, 595);
  QCOMPARE(d.FCatInterval, 20);
  QCOMPARE(d.FLockInterval, 100);
  QCOMPARE(d.FLockOn, 0);
  // Twelve lines are already held although none has been parsed, which shows that reading and
  // parsing are separate steps.
  QCOMPARE(m.ConfigLines().size(), 12);

  const AboutTexts& about = m.About();
  QCOMPARE(about.FVersion, QStringLiteral("Version: 1.00.03"));
  QCOMPARE(about.FName, QStringLiteral("Halvorix"));
  QCOMPARE(about.FAcronym, QStringLiteral("Nimbrel"));
  QCOMPARE(about.FFirstVersion, QStringLiteral("First Version: 14/02/2010"));
  QCOMPARE(about.FLastVersion, QStringLiteral("Last Version: 23/02/2010"));
  QVERIFY(about.FCodeCredit.startsWith(QStringLiteral("Code by ")));
  QVERIFY(about.FGraphicsCredit.startsWith(QStringLiteral("Graphics by ")));
  QVERIFY(about.FDisclaimer.startsWith(QStringLiteral("Software Disclaimer:\r\nThe authors assume")));

  // This is the needle's rest position: 0.22 of a half turn, or 0.22 * 180 = 39.6 degrees.
  // QCOMPARE compares doubles with a small relative tolerance, so rounding in the last digits does
  // no harm.
  QCOMPARE(m.PaintBoxSmeter->Angle(), 0.22 * 3.14159265358979323846);
  QCOMPARE(m.PaintBoxSmeter->Options().Outer, QColor(128, 128, 128));
  QVERIFY(!m.Scrolled());
  QVERIFY(!m.LinkActive());
  QCOMPARE(m.OffsetFromReceiver(), QPoint(m.Left() - 20, m.Top() - 20));  // the receiver corner starts at 20, 20
  QVERIFY(!m.Timer_CAT.Enabled());
  QVERIFY(!m.Timer_Lock.Enabled());
  // Both timers still stand at 1000, although the settings hold 20 and 100: at creation those
  // intervals have not been carried over to the timers.
  QCOMPARE(m.Timer_CAT.Interval(), 1000);
  QCOMPARE(m.Timer_Lock.Interval(), 1000);
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(!f.Application.Terminated());
}

void TestMeterWindow::backgroundSwitch_data() {
  QTest::addColumn<bool>("orange");
  QTest::addColumn<QColor>("needle");
  QTest::newRow("amber face") << true << QColor(116, 84, 35);
  QTest::newRow("white face") << false << QColor(128, 128, 128);
}

void TestMeterWindow::backgroundSwitch() {
  QFETCH(bool, orange);
  QFETCH(QColor, needle);
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  // The choice has to be in the settings before ApplyBackground() runs, since that call takes no
  // argument to tell it which face to show.
  f.Edit([&](settings::MeterSettings& v) { v.FOrangeBackground = orange; });
  m.ApplyBackground();
  QCOMPARE(!m.ImageSfondoAmbra->isHidden(), orange);
  // The two faces must be switched together: with both shown, one would cover the other, and with
  // both hidden the needle would have no face behind it.
  QCOMPARE(!m.ImageSfondoBianco->isHidden(), !orange);
  QCOMPARE(m.PaintBoxSmeter->Options().Outer, needle);
}

// The first row is the one that moves, and each later row changes a single condition from it. Its
// distance comes from the press at (10, 10) and the move to (40, 30): 40 - 10 = 30 and 30 - 10 =
// 20. The row with lock value 2 shows that the window is free at 0, not merely "not 1".
void TestMeterWindow::dragging_data() {
  QTest::addColumn<int>("button");
  QTest::addColumn<bool>("doubleClick");
  QTest::addColumn<int>("lockOn");
  QTest::addColumn<QPoint>("moved");
  QTest::newRow("left press, free") << int(Qt::LeftButton) << false << 0 << QPoint(30, 20);
  QTest::newRow("right press") << int(Qt::RightButton) << false << 0 << QPoint(0, 0);
  QTest::newRow("second press of a double click") << int(Qt::LeftButton) << true << 0 << QPoint(0, 0);
  QTest::newRow("locked") << int(Qt::LeftButton) << false << 1 << QPoint(0, 0);
  QTest::newRow("lock value other than 0 or 1") << int(Qt::LeftButton) << false << 2 << QPoint(0, 0);
}

void TestMeterWindow::dragging() {
  QFETCH(int, button);
  QFETCH(bool, doubleClick);
  QFETCH(int, lockOn);
  QFETCH(QPoint, moved);
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  m.move(100, 100);
  f.Edit([&](settings::MeterSettings& v) { v.FLockOn = lockOn; });
  m.ImageSfondoBiancoMouseDown(Qt::MouseButton(button), doubleClick, 10, 10);
  // The handler gets the buttons held during the move, so the right-button row passes the right
  // button here as well as in the press.
  m.ImageSfondoBiancoMouseMove(Qt::MouseButtons(button), 40, 30);
  QCOMPARE(m.pos(), QPoint(100, 100) + moved);
}

// The lock is set for the press and lifted for the move, which separates the two steps: the press
// records the anchor in any case, and the lock counts when the window would move. The first move
// is 22 - 12 = 10 and 44 - 34 = 10, from (50, 50) to (60, 60). An anchor left over after the
// release would make the last move add (68, 46).
void TestMeterWindow::dragAnchorIsClearedOnRelease() {
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  m.move(50, 50);
  f.Edit([](settings::MeterSettings& v) { v.FLockOn = 1; });
  m.ImageSfondoBiancoMouseDown(Qt::LeftButton, false, 12, 34);  // recorded even while locked
  f.Edit([](settings::MeterSettings& v) { v.FLockOn = 0; });
  m.ImageSfondoBiancoMouseMove(Qt::LeftButton, 22, 44);
  QCOMPARE(m.pos(), QPoint(60, 60));
  m.ImageSfondoBiancoMouseUp();
  m.ImageSfondoBiancoMouseMove(Qt::LeftButton, 80, 80);  // no anchor: no move
  QCOMPARE(m.pos(), QPoint(60, 60));
}

void TestMeterWindow::dragWithRealMouseEvents() {
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  m.ShowMainForm();
  QVERIFY(QTest::qWaitForWindowExposed(&m));
  const QPoint start = m.pos();
  // The event is built by hand so that it reports the left button as held. It goes to the needle
  // area but is mapped through the window, which works because that control starts at the window's
  // (0, 0). sendEvent() delivers at once, so the position can be checked on the next line.
  const auto moveTo = [&](QPointF to) {
    QMouseEvent move(QEvent::MouseMove, to, m.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.PaintBoxSmeter, &move);
  };
  QTest::mousePress(m.PaintBoxSmeter, Qt::LeftButton, {}, QPoint(100, 50));
  moveTo(QPointF(130, 70));
  QCOMPARE(m.pos(), start + QPoint(30, 20));
  QTest::mouseRelease(m.PaintBoxSmeter, Qt::LeftButton, {}, QPoint(100, 50));
  moveTo(QPointF(150, 90));  // the anchor went with the release
  QCOMPARE(m.pos(), start + QPoint(30, 20));
}

void TestMeterWindow::firstShowCentresTheWindow() {
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  m.ShowMainForm();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // These are whole-number divisions, as in the window's own placing: on a 1920 x 1080 screen this
  // gives (783, 442).
  QCOMPARE(m.pos(), QPoint((screen.width() - 353) / 2, (screen.height() - 196) / 2));
  // Moved away from the docking place first, so that the second show has to move the window for
  // the check below to pass.
  m.move(10, 10);
  m.ShowMainForm();  // a later show docks (no receiver: home) but is not centred again
  QCOMPARE(m.pos(), QPoint(194, 108));
}

void TestMeterWindow::missingSettingsFileShowsOneBoxAndEnds() {
  // The false holds back the creation of the window until Create(), and no settings file is
  // written before that.
  MeterFixture f(QByteArray(), false);
  f.Create();
  // The design's words, then a line with the folder looked in and the template's path.
  QCOMPARE(f.Errors.size(), 1);
  // The text breaks its lines with "\n\r", so splitting at "\n" leaves the "\r" at the start of
  // the second part. Joining the first two parts with "\n" gives the original text back for the
  // comparison.
  const QStringList lines = f.Errors.first().split(u'\n');
  QCOMPARE(lines.size(), 3);
  QCOMPARE(lines.mid(0, 2).join(u'\n'),
           QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe"));
  QVERIFY2(lines.last().startsWith(QStringLiteral("Looked in %1; the template is /").arg(f.Dir.path())) &&
               lines.last().contains(QStringLiteral("/share/nimbrel/ConfigSmeter.txt")),
           qPrintable(lines.last()));
  QVERIFY(f.Meter->ConfigLines().isEmpty());
  // The box has already come up during creation. Showing the window afterwards must end the
  // program without a visible window, without a second box and without writing a settings file of
  // its own.
  f.Meter->ShowMainForm();
  QVERIFY(f.Application.Terminated());
  QVERIFY(!f.Meter->isVisible());
  QCOMPARE(f.Errors.size(), 1);
  QVERIFY(!f.Exists(testing::kConfigFile));
  QVERIFY(!f.Exists(testing::kBackupFile));
}

void TestMeterWindow::shortSettingsFileEndsWithoutBox() {
  QByteArray eleven;
  // Eleven lines are one short of the twelve needed. Each carries LockOn=1, so a parse would leave
  // FLockOn at 1 and give itself away in the check below.
  for (int i = 0; i < 11; ++i) eleven += "LockOn=1;\r\n";
  MeterFixture f(eleven);
  f.Meter->ShowMainForm();
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(f.Application.Terminated());
  QCOMPARE(f.Meter->Settings().FLockOn, 0);  // not parsed
  QCOMPARE(f.ReadFile(testing::kConfigFile), eleven);
  QVERIFY(!f.Exists(testing::kBackupFile));
}

// The counterpart of the eleven-line file: the number of lines decides whether the program starts,
// not what they say. A line without a known key leaves its default in place.
void TestMeterWindow::twelveLinesWithoutKeysRunOnDefaults() {
  QByteArray twelve;
  for (int i = 0; i < 12; ++i) twelve += "free text\r\n";
  MeterFixture f(twelve);
  f.Meter->ShowMainForm();
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(!f.Application.Terminated());
  QVERIFY(f.Meter->isVisible());
  QCOMPARE(f.Meter->Settings(), settings::MeterSettings{});
}

void TestMeterWindow::failedSaveShowsTheBox() {
  MeterFixture f;
  f.Meter->FormShow();
  f.Edit([](settings::MeterSettings& v) { v.FOffsetTop = 400; });
  // Starts as true, so that the check after the block can pass only on what SaveConfig() returned.
  bool saved = true;
  {
    // Sixteen bytes are far fewer than the settings need, so the write fails. The inner block ends
    // the limit before the second save, which has to succeed.
    testing::FileSizeLimit limit(16);
    QVERIFY(limit.Active());
    saved = f.Meter->SaveConfig();
  }
  QVERIFY(!saved);
  QCOMPARE(f.Errors, QStringList{QStringLiteral("File ConfigSmeter.txt not saved.")});
  // Back at 0, the stay-on-top count is balanced again once the box has gone.
  QCOMPARE(f.Application.TopMostLevel(), 0);
  // A save that breaks off must leave the earlier file whole, not cut short or emptied.
  QCOMPARE(f.ReadFile(testing::kConfigFile), testing::TemplateSettings());
  QVERIFY(f.Meter->SaveConfig());  // the next one goes through, without a box
  QCOMPARE(f.Errors.size(), 1);
  QVERIFY(f.ReadFile(testing::kConfigFile).contains("OffsetTop=400;"));
}

void TestMeterWindow::secondInstanceEndsWithoutTouchingFiles() {
  MeterFixture first;
  const QByteArray settings = first.ReadFile(testing::kConfigFile);

  MeterFixture second(QByteArray(), false);
  // Both folders have to be set before Create(), as the lock and the settings are looked up during
  // creation. Sharing the settings folder as well lets the test see whether the second program
  // writes to the first one's file.
  second.SettingsFolder = first.Dir.path();
  second.LockFolder = first.Dir.path();  // the first one's instance lock
  second.Create();
  QVERIFY(second.Application.Terminated());
  QVERIFY(!first.Application.Terminated());
  second.Meter->ShowMainForm();  // the whole show still runs
  QCOMPARE(second.Meter->ConfigLines().size(), 12);
  // Both objects are destroyed here and not at the end of the fixture's life, so that the two
  // checks below see what their destruction did to the files.
  second.Setup.reset();
  second.Meter.reset();  // destroyed without a close: nothing is saved
  QCOMPARE(first.ReadFile(testing::kConfigFile), settings);
  QVERIFY(!first.Exists(testing::kBackupFile));
}

void TestMeterWindow::portSelectorListsPortsThenConfiguredPort() {
  MeterFixture f(QByteArray(), false);
  // The lower-case name shows that the configured port is listed as the file spells it. The file
  // has to be there before Create(), which reads it.
  f.WriteFile(testing::kConfigFile, testing::TemplateSettings().replace("COM11", "com11"));
  f.Comm.Hardware = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyS0")};
  f.Comm.AddPort(QStringLiteral("ttyUSB0"));
  f.Comm.AddPort(QStringLiteral("ttyS0"));
  f.Create();
  f.Meter->FormShow();
  QComboBox* ports = f.Setup->ComboBoxPerseus;
  QStringList items;
  for (int i = 0; i < ports->count(); ++i) items << ports->itemText(i);
  // The items before the last must equal the meter's own port list, and the configured port
  // follows them, selected. With two ports listed, it is item 2.
  QCOMPARE(items.mid(0, items.size() - 1), f.Meter->PortList());
  QCOMPARE(items.last(), QStringLiteral("com11"));
  QCOMPARE(ports->currentIndex(), items.size() - 1);
}

void TestMeterWindow::setupButtonLowersAndRestoresStayOnTop() {
  MeterFixture f;
  TFormSmeter& m = *f.Meter;
  m.ShowMainForm();
  bool onTopWhileOpen = true;
  // KelButtonSetupClick() does not return while the modal dialog is open, so the look at the
  // window and the closing must come from a timer that fires inside the dialog's loop.
  // onTopWhileOpen starts as true, so a timer that did not fire makes the test fail.
  QTimer::singleShot(50, f.Setup.get(), [&] {
    onTopWhileOpen = platform::IsStayOnTop(&m);
    f.Setup->reject();
  });
  m.KelButtonSetupClick();
  QVERIFY(!onTopWhileOpen);
  QVERIFY(platform::IsStayOnTop(&m));
  QCOMPARE(f.Application.TopMostLevel(), 0);
}

void TestMeterWindow::minimizeButtonMinimizes() {
  MeterFixture f;
  f.Meter->ShowMainForm();
  QVERIFY(QTest::qWaitForWindowExposed(f.Meter.get()));
  f.Meter->KelButtonBackGroundClick();
  // The window system may report the minimize some time after the request, so the state is polled
  // for up to two seconds.
  QTRY_VERIFY_WITH_TIMEOUT(f.Meter->isMinimized(), 2000);
}

namespace {
// A style that, like some desktops' themes, puts icons on dialog buttons.
class ButtonIconsStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  // Changes this one hint and passes the others on to the wrapped style, so the box otherwise
  // looks and behaves as usual.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};
}  // namespace

void TestMeterWindow::errorBoxIsADialogWithoutButtonIcons() {
  MeterFixture f;
  // The name is kept instead of the pointer, because setStyle() deletes the style it replaces. The
  // application also takes ownership of the new one, hence the bare new below.
  const QString styleName = QApplication::style()->name();
  QApplication::setStyle(new ButtonIconsStyle(QStyleFactory::create(styleName)));
  // A failing QCOMPARE or QVERIFY returns from the function at once. The guard puts the style back
  // on that path too, so the tests after this one do not run with button icons.
  const auto restoreStyle = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(styleName)); });
  const auto box = platform::MakeErrorBox(QStringLiteral("Error"), QStringLiteral("text"), f.Meter.get());
  // A dialog of the meter (the window manager's dialog type and owner), with
  // a close box only.
  QCOMPARE(box->windowType(), Qt::Dialog);
  QCOMPARE(box->parentWidget(), f.Meter.get());
  QVERIFY(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!box->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!box->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  QCOMPARE(box->icon(), QMessageBox::Critical);
  QCOMPARE(box->buttons().size(), 1);
  // Under the style set above a standard button would get an icon, so an empty one shows that the
  // box itself leaves it out.
  QVERIFY(box->buttons().first()->icon().isNull());
}

void TestMeterWindow::dialogComesBackFromAMinimize_data() {
  QTest::addColumn<bool>("meterMinimizedByTheProgram");
  // A window manager minimizing the dialog takes the meter along: both come back.
  QTest::newRow("the window manager's minimize") << false;
  // The meter following the receiver's window down takes its dialog along: both stay.
  QTest::newRow("the program minimized the meter") << true;
}

// Both rows end with meter and dialog minimized, and differ in who took the meter down.
// Application.Minimize() is the program's own way and leaves a mark, while setting the window
// state directly plays the window manager. The dialog must come back, and bring the meter with it,
// only where the mark is absent.
void TestMeterWindow::dialogComesBackFromAMinimize() {
  QFETCH(bool, meterMinimizedByTheProgram);
  MeterFixture f;
  f.Meter->ShowMainForm();
  f.Setup->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.Setup.get()));
  if (meterMinimizedByTheProgram)
    f.Application.Minimize();
  else
    f.Meter->setWindowState(Qt::WindowMinimized);
  f.Setup->setWindowState(Qt::WindowMinimized);
  // The guard acts from the event loop, at once.
  QCoreApplication::processEvents();
  // A second round gives a turn to events that the first one may have queued.
  QCoreApplication::processEvents();
  QCOMPARE(f.Setup->isMinimized(), meterMinimizedByTheProgram);
  QCOMPARE(f.Meter->isMinimized(), meterMinimizedByTheProgram);
  // Restored by the program, the meter's mark is gone: a later minimize of the
  // dialog by the window manager is undone again.
  f.Application.Restore();
  // In the marked row the dialog may still be down, so it is shown first: the next line must be a
  // real change of state for the guard to react to.
  f.Setup->showNormal();
  f.Setup->setWindowState(Qt::WindowMinimized);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QVERIFY(!f.Setup->isMinimized());
}

// Each button's key, with the meter focused, does what a click on the shown
// twin does, and nothing while that button is disabled; Escape and a key
// with a modifier do nothing.
void TestMeterWindow::buttonKeys_data() {
  // A comma separates presses, so "Shift+K,Ctrl+L" means two presses, one after the other.
  QTest::addColumn<QString>("keys");  // key sequences, one after another
  // All six are compared in every row, which also catches side effects: "K,Up" expects 011000,
  // locked and slid up, but with no link, no minimize, no dialog and no close.
  QTest::addColumn<QString>("state");  // link, lock, slide, minimized, setup shown, closed: 1 or 0 each
  QTest::newRow("L starts the link") << "L" << "100000";
  QTest::newRow("L again stops it") << "L,L" << "000000";
  QTest::newRow("K locks") << "K" << "010000";
  QTest::newRow("K again unlocks") << "K,K" << "000000";
  QTest::newRow("Up while free: disabled") << "Up" << "000000";
  QTest::newRow("Up while locked slides up") << "K,Up" << "011000";
  QTest::newRow("Down slides back") << "K,Up,Down" << "010000";
  QTest::newRow("M minimizes") << "M" << "000100";
  QTest::newRow("S opens Setup") << "S" << "000010";
  QTest::newRow("C closes") << "C" << "000001";
  QTest::newRow("Escape does nothing") << "Esc" << "000000";
  QTest::newRow("a modifier: nothing") << "Shift+K,Ctrl+L" << "000000";
}

void TestMeterWindow::buttonKeys() {
  QFETCH(QString, keys);
  QFETCH(QString, state);
  // The configured port is renamed to one that the fixture then adds, so that the L key has a port
  // to open.
  MeterFixture f(testing::TemplateSettings().replace("COM11", "ttyKeys"));
  f.Comm.AddPort(QStringLiteral("ttyKeys"));
  TFormSmeter& m = *f.Meter;
  m.ShowMainForm();
  QVERIFY(QTest::qWaitForWindowExposed(&m));
  bool setupShown = false;
  // Setup is modal: seen and closed from inside its loop.
  QTimer closer;
  // Runs every 20 ms, and does nothing until a modal window is open. The timer is declared after
  // setupShown and so is destroyed before it, which keeps the captured reference valid.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      setupShown = true;
      dialog->close();
    }
  });
  // Must run before the keys are sent: the click on S stays inside the dialog's loop until this
  // timer closes the dialog.
  closer.start(20);
  for (const QString& key : keys.split(u',')) {
    // The keys are split at the commas first, because QKeySequence would read "K,Up" as one
    // sequence of two strokes. Each part then holds a single combination, at index 0, with its
    // modifiers.
    const QKeyCombination combination = QKeySequence::fromString(key)[0];
    QTest::keyClick(&m, combination.key(), combination.keyboardModifiers());
  }
  QCoreApplication::processEvents();
  const auto bit = [](bool on) { return on ? u'1' : u'0'; };
  // The digits must stand in the same order as in the state column. Joined into one text, a
  // failure prints all six at once.
  const QString seen = QString() + bit(m.LinkActive()) + bit(m.Settings().FLockOn == settings::kLocked) +
                       bit(m.Scrolled()) + bit(f.Application.Minimized()) + bit(setupShown) +
                       bit(f.Application.Terminated());
  QCOMPARE(seen, state);
}

// Provides main() with an application object and runs the slots. The moc include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMeterWindow)
#include "tst_meter_window.moc"
