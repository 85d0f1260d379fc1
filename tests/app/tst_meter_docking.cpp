// The meter window's docking handlers, on the offscreen platform with a
// simulated desktop: docking at the show, following while locked, minimizing
// with the receiver, the slides, the foreground hand-back after the buttons,
// and the button and timer states of every event.
#include <QTest>

#include "tests/support/MeterFixture.h"
#include "tracking/DockingMath.h"

using platform::WindowId;
using testing::MeterFixture;

namespace {

const QString kReceiver = QStringLiteral("Perseus");
const QRect kReceiverRect(100, 50, 800, 600);
constexpr int kDockedLeft = 695;  // 100 + 595
constexpr int kDockedTop = 415;   // 50 + 365
constexpr int kScrolledTop = 289;  // 415 - 126

QByteArray Settings(int lockOn, int lockInterval = 100) {
  return testing::TemplateSettings()
      .replace("LockOn=0", "LockOn=" + QByteArray::number(lockOn))
      .replace("TimerLock=100", "TimerLock=" + QByteArray::number(lockInterval));
}

// A meter on a desktop that holds the receiver's window under another one,
// both shown, the meter somewhere other than where docking puts it.
struct DockFixture : MeterFixture {
  explicit DockFixture(int lockOn = 0, int lockInterval = 100) : MeterFixture(Settings(lockOn, lockInterval)) {
    Receiver = Desktop.Add(kReceiver, kReceiverRect);
    Other = Desktop.Add(QStringLiteral("Editor"), QRect(0, 0, 400, 300));
    Meter->ShowMainForm();
    Meter->SetLeft(10);
    Meter->SetTop(20);
  }
  QPoint Where() const { return {Meter->Left(), Meter->Top()}; }
  // The receiver corner the window last docked to.
  QPoint Corner() const { return Where() - Meter->OffsetFromReceiver(); }
  WindowId Receiver = 0;
  WindowId Other = 0;
};

// A button's state in two letters: V(isible) or H(idden), then + enabled,
// - disabled, or * when the event leaves it open.
QString State(const TKelButton* button, QChar enabled) {
  return QString(button->Visible() ? 'V' : 'H') + (enabled == '*' ? QChar('*') : QChar(button->Enabled() ? '+' : '-'));
}

}  // namespace

class TestMeterDocking : public QObject {
  Q_OBJECT

 private slots:
  void dockingAtShowThenCentred();
  void dockingBeforeFirstShowKeepsWindowHidden();
  void extremeOffsetsStopAtTheBound();
  void followsReceiverWhileLocked();
  void lockTimerRunsAtItsInterval();
  void minimizesAndRestoresWithReceiver();
  void lockOnWithReceiverMinimized();
  void slideAndSlideBack();
  void slideWithLockOffKeepsTimerOff();
  void lockButtonsHandBack();
  void buttonStates_data();
  void buttonStates();
};

void TestMeterDocking::dockingAtShowThenCentred() {
  MeterFixture f;
  f.Desktop.Add(kReceiver, kReceiverRect);
  f.Meter->ShowMainForm();
  // Docking ran at the show (the receiver's corner is recorded), and the
  // first-show placement then put the window at the centre of the screen.
  const QPoint corner = QPoint(f.Meter->Left(), f.Meter->Top()) - f.Meter->OffsetFromReceiver();
  QCOMPARE(corner, QPoint(100, 50));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QCOMPARE(f.Meter->Left(), (screen.width() - TFormSmeter::kWidth) / 2);
  QCOMPARE(f.Meter->Top(), (screen.height() - TFormSmeter::kHeight) / 2);
  QVERIFY(f.Meter->isVisible());
}

void TestMeterDocking::dockingBeforeFirstShowKeepsWindowHidden() {
  MeterFixture f;
  f.Desktop.Add(kReceiver, kReceiverRect);
  f.Meter->FormShow();
  QCOMPARE(QPoint(f.Meter->Left(), f.Meter->Top()), QPoint(kDockedLeft, kDockedTop));
  QVERIFY(!f.Meter->isVisible());
}

// Offsets at the ends of 32 bits, as a hand-edited file may hold them: the
// meter docks, follows and slides at the bound, and Qt's geometry never
// overflows (the sanitizers would end the test).
void TestMeterDocking::extremeOffsetsStopAtTheBound() {
  MeterFixture f(Settings(1).replace("OffsetLeft=595", "OffsetLeft=2147483647")
                     .replace("OffsetTop=365", "OffsetTop=-2147483648"));
  f.Desktop.Add(kReceiver, kReceiverRect);
  f.Meter->ShowMainForm();
  f.Meter->Timer_Lock.Fire();
  const QPoint bound(tracking::kPositionLimit, -tracking::kPositionLimit);
  QCOMPARE(QPoint(f.Meter->Left(), f.Meter->Top()), bound);
  QVERIFY(f.Meter->frameGeometry().right() > f.Meter->Left());
  f.Meter->KelButtonScrollClick();
  QCOMPARE(QPoint(f.Meter->Left(), f.Meter->Top()), bound);
  f.Meter->KelButtonScrollOnClick();
  QCOMPARE(f.Meter->Top(), -tracking::kPositionLimit + 126);
}

void TestMeterDocking::followsReceiverWhileLocked() {
  DockFixture f(1);
  f.Meter->Timer_Lock.Fire();
  QCOMPARE(f.Where(), QPoint(kDockedLeft, kDockedTop));

  f.Desktop.Get(f.Receiver)->rect.moveTo(300, 200);
  f.Meter->Timer_Lock.Fire();
  QCOMPARE(f.Where(), QPoint(895, 565));
  QCOMPARE(f.Corner(), QPoint(300, 200));

  f.Desktop.Remove(f.Receiver);
  f.Meter->Timer_Lock.Fire();
  QCOMPARE(f.Where(), QPoint(194, 108));
  QCOMPARE(f.Corner(), QPoint(194, 108));
  QVERIFY(f.Errors.isEmpty());
}

void TestMeterDocking::lockTimerRunsAtItsInterval() {
  DockFixture f(1, 25);
  QCOMPARE(f.Meter->Timer_Lock.Interval(), 25);
  // No tick is fired by hand: the running timer docks by itself.
  QTRY_COMPARE_WITH_TIMEOUT(f.Where(), QPoint(kDockedLeft, kDockedTop), 5000);
  f.Desktop.Get(f.Receiver)->rect.moveTo(0, 0);
  QTRY_COMPARE_WITH_TIMEOUT(f.Where(), QPoint(595, 365), 5000);
}

void TestMeterDocking::minimizesAndRestoresWithReceiver() {
  DockFixture f(1);
  f.Meter->Timer_Lock.Fire();
  platform::SimDesktop::Window* receiver = f.Desktop.Get(f.Receiver);
  receiver->minimized = true;
  receiver->rect.moveTo(-32000, -32000);  // where a minimized window may be reported
  f.Meter->Timer_Lock.Fire();
  QVERIFY(f.Meter->isMinimized());
  QCOMPARE(f.Where(), QPoint(kDockedLeft, kDockedTop));  // not moved
  QCOMPARE(f.Corner(), QPoint(-32000, -32000));

  receiver->minimized = false;
  receiver->rect.moveTo(200, 100);
  f.Meter->Timer_Lock.Fire();
  QVERIFY(!f.Meter->isMinimized());
  QVERIFY(f.Meter->isVisible());
  QCOMPARE(f.Where(), QPoint(795, 465));
}

void TestMeterDocking::lockOnWithReceiverMinimized() {
  DockFixture f(0);
  f.Desktop.Get(f.Receiver)->minimized = true;
  f.Meter->KelButtonLockClick();
  QVERIFY(f.Meter->isMinimized());
  QCOMPARE(f.Where(), QPoint(10, 20));
}

void TestMeterDocking::slideAndSlideBack() {
  DockFixture f(1);
  f.Meter->Timer_Lock.Fire();
  QList<int> tops;
  bool tickedMidway = false;
  f.OnSleep = [&](int) {
    tops << f.Meter->Top();
    tickedMidway = tickedMidway || f.Meter->Timer_Lock.Enabled();
  };

  f.Meter->KelButtonScrollClick();
  QCOMPARE(f.Sleeps, QList<int>(126, 3));
  QCOMPARE(tops.size(), 126);
  for (int i = 0; i < tops.size(); ++i) QCOMPARE(tops[i], kDockedTop - 1 - i);
  QVERIFY(!tickedMidway);
  QVERIFY(f.Meter->Scrolled());
  QVERIFY(f.Meter->Timer_Lock.Enabled());
  f.Meter->Timer_Lock.Fire();  // the next tick keeps the scrolled place
  QCOMPARE(f.Where(), QPoint(kDockedLeft, kScrolledTop));

  tops.clear();
  f.Sleeps.clear();
  f.Meter->KelButtonScrollOnClick();
  QCOMPARE(f.Sleeps, QList<int>(126, 3));
  for (int i = 0; i < tops.size(); ++i) QCOMPARE(tops[i], kScrolledTop + 1 + i);
  QVERIFY(!tickedMidway);
  QVERIFY(!f.Meter->Scrolled());
  QVERIFY(f.Meter->Timer_Lock.Enabled());
  f.Meter->Timer_Lock.Fire();
  QCOMPARE(f.Where(), QPoint(kDockedLeft, kDockedTop));
}

void TestMeterDocking::slideWithLockOffKeepsTimerOff() {
  DockFixture f(0);
  f.Meter->KelButtonScrollClick();
  QCOMPARE(f.Where(), QPoint(10, 20 - 126));  // relative to where it stood: no docking
  QVERIFY(!f.Meter->Timer_Lock.Enabled());
}

void TestMeterDocking::lockButtonsHandBack() {
  DockFixture f(0);
  f.Desktop.SetForeground(f.Other);
  f.Meter->KelButtonLockClick();
  QCOMPARE(f.Desktop.ForegroundWindow(), f.Receiver);
  f.Desktop.SetForeground(f.Other);
  f.Meter->KelButtonScrollClick();
  QCOMPARE(f.Desktop.ForegroundWindow(), f.Receiver);
  f.Desktop.SetForeground(f.Other);
  f.Meter->KelButtonScrollOnClick();
  QCOMPARE(f.Desktop.ForegroundWindow(), f.Receiver);
  f.Desktop.SetForeground(f.Other);
  f.Meter->KelButtonLockOnClick();
  QCOMPARE(f.Desktop.ForegroundWindow(), f.Receiver);
}

void TestMeterDocking::buttonStates_data() {
  // The window is shown with LockOn from the file, then the events run in turn.
  QTest::addColumn<int>("lockOn");
  QTest::addColumn<QStringList>("events");
  // Lock, LockOn, Scroll, ScrollOn, BackGround (see State), then the timer.
  QTest::addColumn<QStringList>("buttons");
  QTest::addColumn<QString>("timer");  // "off" or "on at N"

  using L = QStringList;
  QTest::newRow("shown, lock off") << 0 << L{} << L{"V*", "H*", "V-", "H-", "V+"} << "off";
  QTest::newRow("shown, lock on") << 1 << L{} << L{"H*", "V*", "V+", "H+", "V-"} << "on at 250";
  QTest::newRow("lock on") << 0 << L{"lock"} << L{"H*", "V*", "V+", "H+", "V-"} << "on at 250";
  QTest::newRow("lock off") << 1 << L{"unlock"} << L{"V*", "H*", "V-", "H-", "V+"} << "off";
  QTest::newRow("slide") << 1 << L{"slide"} << L{"H*", "V*", "H+", "V+", "V-"} << "on at 250";
  QTest::newRow("slide back") << 1 << L{"slide", "back"} << L{"H*", "V*", "V+", "H+", "V-"} << "on at 250";
  QTest::newRow("lock off while scrolled") << 1 << L{"slide", "unlock"} << L{"V*", "H*", "H-", "V-", "V+"} << "off";
  QTest::newRow("lock on again while scrolled")
      << 1 << L{"slide", "unlock", "lock"} << L{"H*", "V*", "H+", "V+", "V-"} << "on at 250";
  QTest::newRow("new interval waits for the next lock on")
      << 1 << L{"interval 400"} << L{"H*", "V*", "V+", "H+", "V-"} << "on at 250";
  QTest::newRow("new interval after lock off and on")
      << 1 << L{"interval 400", "unlock", "lock"} << L{"H*", "V*", "V+", "H+", "V-"} << "on at 400";
}

void TestMeterDocking::buttonStates() {
  QFETCH(int, lockOn);
  QFETCH(QStringList, events);
  QFETCH(QStringList, buttons);
  QFETCH(QString, timer);
  DockFixture f(lockOn, 250);
  TFormSmeter& m = *f.Meter;
  for (const QString& event : events) {
    if (event == "lock") m.KelButtonLockClick();
    else if (event == "unlock") m.KelButtonLockOnClick();
    else if (event == "slide") m.KelButtonScrollClick();
    else if (event == "back") m.KelButtonScrollOnClick();
    else if (event == "interval 400") f.Edit([](settings::MeterSettings& v) { v.FLockInterval = 400; });
    else QFAIL(qPrintable("unknown event " + event));
  }

  const QList<const TKelButton*> concerned{m.KelButtonLock, m.KelButtonLockOn, m.KelButtonScroll,
                                           m.KelButtonScrollOn, m.KelButtonBackGround};
  QStringList seen;
  for (int i = 0; i < concerned.size(); ++i) seen << State(concerned[i], buttons[i].at(1));
  QCOMPARE(seen, buttons);
  const QString running = m.Timer_Lock.Enabled() ? "on at " + QString::number(m.Timer_Lock.Interval()) : "off";
  QCOMPARE(running, timer);
  // The lock timer runs exactly while the lock is on.
  QCOMPARE(m.Settings().FLockOn, m.Timer_Lock.Enabled() ? 1 : 0);
}

QTEST_MAIN(TestMeterDocking)
#include "tst_meter_docking.moc"
