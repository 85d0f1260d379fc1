// The docking object on a simulated desktop, through its own interface: where
// it says the meter goes, the receiver corner it remembers, the presence
// check's title rule, the foreground hand-back, and which window a pattern
// takes.
#include <QMap>
#include <QTest>

#include "platform/desktop/SimDesktop.h"
#include "tracking/Docking.h"

using tracking::Placement;
using tracking::Position;
using platform::WindowId;

namespace {

const QString kReceiver = QStringLiteral("Perseus");
const QRect kReceiverRect(100, 50, 800, 600);

// A desktop that says when it has changed, and counts the lookups by title.
class CountingDesktop : public platform::SimDesktop {
 public:
  std::uint64_t Generation() override { return Changes; }
  std::vector<platform::WindowInfo> WindowsTitled(const QString& title) override {
    ++Lookups;
    return SimDesktop::WindowsTitled(title);
  }
  std::uint64_t Changes = 0;
  int Lookups = 0;
};

}  // namespace

class TestDocking : public QObject {
  Q_OBJECT

 private slots:
  void placement_data();
  void placement();
  void minimizedReceiver();
  void parkedReceiver_data();
  void parkedReceiver();
  void keptInReach();
  void presence_data();
  void presence();
  void presenceLooksUpOncePerChange();
  void handBack_data();
  void handBack();
  void patternTakesMainWindow_data();
  void patternTakesMainWindow();
};

void TestDocking::placement_data() {
  QTest::addColumn<QString>("title");  // empty: no receiver window
  QTest::addColumn<bool>("scrolled");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QPoint>("meter");     // left, top
  QTest::addColumn<QPoint>("receiver");  // the corner remembered

  const QPoint home(194, 108);
  const int at = Placement::At;
  const int homeKind = Placement::Home;
  QTest::newRow("receiver, not scrolled") << kReceiver << false << at << QPoint(695, 415) << QPoint(100, 50);
  QTest::newRow("receiver, scrolled") << kReceiver << true << at << QPoint(695, 289) << QPoint(100, 50);
  QTest::newRow("title in small letters") << "perseus" << false << at << QPoint(695, 415) << QPoint(100, 50);
  QTest::newRow("title in capitals") << "PERSEUS" << false << at << QPoint(695, 415) << QPoint(100, 50);
  QTest::newRow("title only begins with Perseus") << "Perseus - SDR" << false << homeKind << home << home;
  QTest::newRow("title only part of Perseus") << "Perseu" << false << homeKind << home << home;
  QTest::newRow("no receiver, not scrolled") << QString() << false << homeKind << home << home;
  QTest::newRow("no receiver, scrolled") << QString() << true << homeKind << home << home;
}

void TestDocking::placement() {
  QFETCH(QString, title);
  QFETCH(bool, scrolled);
  QFETCH(int, kind);
  QFETCH(QPoint, meter);
  QFETCH(QPoint, receiver);
  platform::SimDesktop desktop;
  desktop.Add(QStringLiteral("Editor"), QRect(5, 5, 300, 300));
  if (!title.isEmpty()) desktop.Add(title, kReceiverRect);
  desktop.Add(QStringLiteral("Terminal"), QRect(7, 7, 300, 300));
  tracking::Docking docking(desktop);
  QCOMPARE(docking.ReceiverCorner(), (Position{20, 20}));  // before any placement

  const Placement place = docking.Place(365, 595, scrolled);

  QCOMPARE(int(place.kind), kind);
  QCOMPARE(QPoint(place.position.left, place.position.top), meter);
  QCOMPARE(QPoint(docking.ReceiverCorner().left, docking.ReceiverCorner().top), receiver);
}

void TestDocking::minimizedReceiver() {
  platform::SimDesktop desktop;
  const WindowId receiver = desktop.Add(kReceiver, kReceiverRect);
  desktop.Get(receiver)->minimized = true;
  desktop.Get(receiver)->rect.moveTo(-32000, -32000);  // where a minimized window may be reported
  tracking::Docking docking(desktop);
  QCOMPARE(docking.Place(365, 595, false).kind, Placement::Minimized);
  QCOMPARE(docking.ReceiverCorner(), (Position{-32000, -32000}));
}

// Wine parks a window minimized inside its virtual desktop at the Windows
// place and tells X nothing: parked, it is minimized; near it, it is not.
void TestDocking::parkedReceiver_data() {
  QTest::addColumn<QPoint>("corner");
  QTest::addColumn<int>("kind");
  const int minimized = Placement::Minimized;
  QTest::newRow("the Windows place") << QPoint(-32000, -32000) << minimized;
  QTest::newRow("in a desktop at (100, 80)") << QPoint(-31900, -31920) << minimized;
  QTest::newRow("at a drawing ratio of 8") << QPoint(-4000, -4000) << minimized;
  QTest::newRow("its frame's corner") << QPoint(-32004, -32023) << minimized;
  QTest::newRow("off the left only") << QPoint(-32000, 50) << int(Placement::At);
  QTest::newRow("off the top only") << QPoint(100, -32000) << int(Placement::At);
  QTest::newRow("dragged a little out") << QPoint(-600, -300) << int(Placement::At);
}

void TestDocking::parkedReceiver() {
  QFETCH(QPoint, corner);
  QFETCH(int, kind);
  platform::SimDesktop desktop;
  desktop.Add(kReceiver, QRect(corner, QSize(160, 24)));  // a title bar, as Wine leaves it
  tracking::Docking docking(desktop);
  QCOMPARE(int(docking.Place(365, 595, false).kind), kind);
  QCOMPARE(docking.ReceiverCorner(), (Position{corner.x(), corner.y()}));  // the offsets' reference stays
}

// The screens reach the rule through the desktop, the meter's shape through
// the docking's maker; without the shape the place is the offsets' alone.
void TestDocking::keptInReach() {
  platform::SimDesktop desktop;
  desktop.ScreenRects = {QRect(0, 0, 1920, 1080)};
  desktop.Add(kReceiver, QRect(100, 1061, 800, 19));  // a receiver's title bar at the bottom edge
  tracking::Docking shaped(desktop, tracking::MeterShape{353, 196, 175, 20});
  QCOMPARE(shaped.Place(365, 595, false).position, (Position{695, 884}));
  QCOMPARE(shaped.ReceiverCorner(), (Position{100, 1061}));  // the offsets stay as set
  tracking::Docking unshaped(desktop);
  QCOMPARE(unshaped.Place(365, 595, false).position, (Position{695, 1426}));
}

void TestDocking::presence_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("present");
  QTest::newRow("exact title") << kReceiver << true;
  QTest::newRow("other letter case") << "perseus" << false;
  QTest::newRow("longer title") << "Perseus - SDR" << false;
  QTest::newRow("no window") << QString() << false;
}

void TestDocking::presence() {
  QFETCH(QString, title);
  QFETCH(bool, present);
  platform::SimDesktop desktop;
  desktop.Add(QStringLiteral("Editor"), QRect(0, 0, 10, 10));
  const WindowId window = title.isEmpty() ? 0 : desktop.Add(title, kReceiverRect);
  desktop.Add(QStringLiteral("Terminal"), QRect(0, 0, 10, 10));
  tracking::Docking docking(desktop);
  QCOMPARE(docking.FindReceiverWindow(kReceiver), present ? window : WindowId(0));
}

// The poll tick asks twice, and every tick again: while the desktop has
// taken in nothing, the first answer stands; after a change it is sought anew.
void TestDocking::presenceLooksUpOncePerChange() {
  CountingDesktop desktop;
  tracking::Docking docking(desktop);
  const WindowId window = desktop.Add(kReceiver, kReceiverRect);
  QCOMPARE(docking.FindReceiverWindow(kReceiver), window);
  QCOMPARE(docking.FindReceiverWindow(kReceiver), window);
  QCOMPARE(desktop.Lookups, 1);
  desktop.Remove(window);
  ++desktop.Changes;
  QCOMPARE(docking.FindReceiverWindow(kReceiver), WindowId(0));
  QCOMPARE(docking.FindReceiverWindow(QStringLiteral("Other")), WindowId(0));
  QCOMPARE(desktop.Lookups, 3);
}

void TestDocking::handBack_data() {
  QTest::addColumn<QString>("foreground");  // "receiver", "receiver's dialog", "other", "none"
  QTest::addColumn<bool>("receiverExists");
  QTest::addColumn<bool>("meterTakes");  // the meter has asked for the foreground
  QTest::addColumn<int>("activations");

  QTest::newRow("foreground is the receiver") << "receiver" << true << false << 0;
  QTest::newRow("foreground is a dialog of the receiver's owner") << "receiver's dialog" << true << false << 0;
  QTest::newRow("foreground is another program") << "other" << true << false << 1;
  QTest::newRow("no foreground window") << "none" << true << false << 1;
  QTest::newRow("no receiver window") << "other" << false << false << 0;
  // A tap: the desktop still names the receiver, the meter's request is under way.
  QTest::newRow("meter takes it from the receiver") << "receiver" << true << true << 1;
  QTest::newRow("meter takes it from the receiver's dialog") << "receiver's dialog" << true << true << 1;
  QTest::newRow("meter takes it, no receiver window") << "receiver" << false << true << 0;
}

void TestDocking::handBack() {
  QFETCH(QString, foreground);
  QFETCH(bool, receiverExists);
  QFETCH(bool, meterTakes);
  QFETCH(int, activations);
  platform::SimDesktop desktop;
  const WindowId other = desktop.Add(QStringLiteral("Editor"), QRect(0, 0, 10, 10));
  const WindowId receiver = receiverExists ? desktop.Add(kReceiver, kReceiverRect) : 0;
  const WindowId dialog = desktop.Add(QStringLiteral("Options"), QRect(0, 0, 10, 10), receiver ? receiver : 99);
  const QMap<QString, WindowId> windows{{"receiver", receiver}, {"receiver's dialog", dialog}, {"other", other}};
  desktop.SetForeground(windows.value(foreground, 0));

  tracking::Docking(desktop).HandBack(meterTakes);

  QCOMPARE(desktop.Activations, activations);
  if (activations) QCOMPARE(desktop.ForegroundWindow(), receiver);
}

// Windows are made in the order given, each above the last: "main:" or
// "dialog:" and a title. A pattern takes a main window before a dialog, then
// the oldest; the placement and the presence test alike.
void TestDocking::patternTakesMainWindow_data() {
  QTest::addColumn<QStringList>("windows");
  QTest::addColumn<int>("taken");  // index in windows; -1: none

  QTest::newRow("its dialog above the main window")
      << QStringList{"main:Gqrx 2.17 - rtl=0", "dialog:Gqrx remote control settings"} << 0;
  QTest::newRow("a dialog older than the main window")
      << QStringList{"dialog:Gqrx remote control settings", "main:Gqrx 2.17 - rtl=0"} << 1;
  QTest::newRow("the oldest main window, not the topmost")
      << QStringList{"main:Editor", "main:Gqrx 2.17", "main:Gqrx 2.18", "dialog:Gqrx about"} << 1;
  QTest::newRow("only a dialog matches") << QStringList{"main:SDR++", "dialog:Gqrx - exit?"} << 1;
  QTest::newRow("of dialogs alone, the oldest") << QStringList{"dialog:Gqrx a", "dialog:Gqrx b"} << 0;
  QTest::newRow("none matches") << QStringList{"main:Editor", "dialog:Options"} << -1;
}

void TestDocking::patternTakesMainWindow() {
  QFETCH(QStringList, windows);
  QFETCH(int, taken);
  platform::SimDesktop desktop;
  std::vector<WindowId> ids;
  for (int i = 0; i < windows.size(); ++i) {
    const QString title = windows[i].section(u':', 1);
    const QRect rect(100 + 10 * i, 50, 800, 600);  // told apart by their corners
    ids.push_back(windows[i].startsWith("dialog:") ? desktop.AddDialog(title, rect) : desktop.Add(title, rect));
  }
  tracking::Docking docking(desktop);
  docking.SetReceiverTitle(QStringLiteral("Gqrx*"));

  const Placement place = docking.Place(365, 595, false);

  if (taken < 0) {
    QCOMPARE(place.kind, Placement::Home);
  } else {
    QCOMPARE(place.kind, Placement::At);
    QCOMPARE(docking.ReceiverCorner(), (Position{100 + 10 * taken, 50}));
  }
  QCOMPARE(docking.FindReceiverWindow(QStringLiteral("Gqrx*")), taken < 0 ? WindowId(0) : ids[taken]);
}

QTEST_MAIN(TestDocking)
#include "tst_docking.moc"
