// The meter's docking where the compositor places the meter's window itself
// (as sway does): the moves, the slide, the hiding with the receiver and the
// coming back go to the compositor and never to Qt's move or minimize; the
// first show gives the focus back once; what keeps the meter from docking is
// in the lamp's tooltip.
#include <QTest>
#include <map>

#include "app/ReplyLamp.h"
#include "platform/desktop/OwnWindow.h"
#include "tests/support/MeterFixture.h"

using platform::WindowId;

namespace {

const QRect kReceiverRect(100, 50, 800, 600);
const QPoint kDocked(695, 415);  // 100 + 595, 50 + 365

// The compositor's side: where it stands each window, and which it hides.
struct SimCompositor : platform::OwnWindow {
  bool Move(WindowId own, QPoint corner) override {
    ++Moves;
    Place[own] = corner;
    return true;
  }
  std::optional<QPoint> Where(WindowId own) override {
    const auto at = Place.find(own);
    return at == Place.end() ? std::nullopt : std::optional<QPoint>(at->second);
  }
  bool Hide(WindowId own) override { return Hidden_[own] = true; }
  bool Show(WindowId own) override {
    Hidden_[own] = false;
    return true;
  }
  bool Hidden(WindowId own) override { return Hidden_[own]; }
  void FirstShown(WindowId own) override { FirstShows.push_back(own); }

  std::map<WindowId, QPoint> Place;
  std::map<WindowId, bool> Hidden_;
  std::vector<WindowId> FirstShows;
  int Moves = 0;
};

QByteArray Locked() { return testing::TemplateSettings().replace("LockOn=0", "LockOn=1"); }

struct Fixture : testing::MeterFixture {
  Fixture() : MeterFixture(Locked(), false) {
    Desktop.Placer = &Compositor;
    Receiver = Desktop.Add(QStringLiteral("Perseus"), kReceiverRect);
    Create();
    Meter->ShowMainForm();
    Own = Meter->internalWinId();
  }
  SimCompositor Compositor;
  WindowId Receiver = 0;
  WindowId Own = 0;
};

}  // namespace

class TestMeterCompositor : public QObject {
  Q_OBJECT

 private slots:
  void docksFollowsAndSlidesThroughTheCompositor();
  void hidesAndComesBackWithTheReceiver();
  void minimizeButtonAndSecondStart();
  void troubleInTheLampsTooltip();
};

void TestMeterCompositor::docksFollowsAndSlidesThroughTheCompositor() {
  Fixture f;
  QVERIFY(f.Own != 0);
  QCOMPARE(f.Compositor.FirstShows, std::vector<WindowId>{f.Own});
  const QPoint qtPlace = f.Meter->pos();
  f.Meter->Timer_LockTimer();
  QCOMPARE(f.Compositor.Where(f.Own), kDocked);
  QCOMPARE(QPoint(f.Meter->Left(), f.Meter->Top()), kDocked);
  f.Desktop.Get(f.Receiver)->rect.moveTo(300, 200);
  f.Meter->Timer_LockTimer();
  QCOMPARE(f.Compositor.Where(f.Own), kDocked + QPoint(200, 150));
  // The slide walks the compositor's place, a pixel a step, without events between.
  const int before = f.Compositor.Moves;
  f.Meter->KelButtonScrollClick();
  QCOMPARE(f.Compositor.Where(f.Own), kDocked + QPoint(200, 150 - 126));
  QCOMPARE(f.Compositor.Moves - before, 126);
  QCOMPARE(f.Meter->pos(), qtPlace);  // Qt was never asked to move it
  QCOMPARE(f.Meter->OffsetFromReceiver(), QPoint(595, 365 - 126));
  f.Meter->ShowMainForm();  // a later show gives no focus back
  QCOMPARE(f.Compositor.FirstShows.size(), std::size_t(1));
}

void TestMeterCompositor::hidesAndComesBackWithTheReceiver() {
  Fixture f;
  f.Meter->Timer_LockTimer();
  f.Desktop.Get(f.Receiver)->minimized = true;
  f.Meter->Timer_LockTimer();
  QVERIFY(f.Compositor.Hidden(f.Own));
  QVERIFY(!f.Meter->isMinimized());  // no minimize of Qt's, which such a compositor ignores
  f.Desktop.Get(f.Receiver)->minimized = false;
  f.Meter->Timer_LockTimer();
  QVERIFY(!f.Compositor.Hidden(f.Own));
  QCOMPARE(f.Compositor.Where(f.Own), kDocked);
  // Hidden again, and the receiver gone: back at the home place, shown.
  f.Desktop.Get(f.Receiver)->minimized = true;
  f.Meter->Timer_LockTimer();
  f.Desktop.Remove(f.Receiver);
  f.Meter->Timer_LockTimer();
  QVERIFY(!f.Compositor.Hidden(f.Own));
  QCOMPARE(f.Compositor.Where(f.Own), QPoint(194, 108));
}

// Unlocked, the minimize button hides the meter through the compositor, and a
// second start brings it back the same way.
void TestMeterCompositor::minimizeButtonAndSecondStart() {
  Fixture f;
  f.Meter->KelButtonLockOnClick();
  f.Meter->KelButtonBackGroundClick();
  QVERIFY(f.Compositor.Hidden(f.Own));
  QVERIFY(!f.Meter->isMinimized());
  f.Meter->ComeForward();
  QVERIFY(!f.Compositor.Hidden(f.Own));
  QVERIFY(!f.Meter->isMinimized());
}

void TestMeterCompositor::troubleInTheLampsTooltip() {
  Fixture f;
  const QString before = f.Meter->ReplyLamp->toolTip();
  QVERIFY(!before.isEmpty());
  const QString trouble = QStringLiteral("sway's IPC at /run/user/1000/sway-ipc.sock: no reply within 1000 ms");
  f.Desktop.SetTrouble(trouble);
  f.Meter->Timer_LockTimer();
  QCOMPARE(f.Meter->ReplyLamp->toolTip(), before + u'\n' + trouble);
  f.Desktop.SetTrouble({});
  f.Meter->Timer_LockTimer();
  QCOMPARE(f.Meter->ReplyLamp->toolTip(), before);
}

QTEST_MAIN(TestMeterCompositor)
#include "tst_meter_compositor.moc"
