// The X11 desktop against a real X server and window manager (x11_desktop.sh
// provides both): real client windows made with xmessage, moved, minimized
// and killed from outside with xdotool, and read back through X11Desktop.
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <xcb/xcb.h>

#include <memory>

#include "platform/desktop/X11Desktop.h"
#include "platform/desktop/X11WindowList.h"
#include "tracking/Docking.h"

using platform::WindowId;
using platform::X11Desktop;

namespace {

constexpr int kWaitMs = 5000;

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(kWaitMs)) {
    p.kill();
    p.waitForFinished(kWaitMs);
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString Xdotool(const QStringList& args) { return Run(QStringLiteral("xdotool"), args); }

// A real top-level window of its own X client, framed by the window manager
// with its outer corner where it was asked to be.
class ClientWindow {
 public:
  ClientWindow(const QString& title, QPoint corner) {
    FProcess.start(QStringLiteral("xmessage"),
                   {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                    QStringLiteral("300x200+%1+%2").arg(corner.x()).arg(corner.y()), QStringLiteral("-buttons"),
                    QString(), title});
    const QString pattern = '^' + QRegularExpression::escape(title) + '$';
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
      const QString found = Xdotool({"search", "--onlyvisible", "--name", pattern}).section('\n', 0, 0);
      // Framed, not merely mapped: only then does the frame's corner stand still.
      if (!found.isEmpty() && Run("xprop", {"-id", found, "_NET_FRAME_EXTENTS"}).contains('=')) {
        Id = found.toULongLong();
        return;
      }
      QThread::msleep(20);
    }
  }
  ~ClientWindow() { Kill(); }
  ClientWindow(const ClientWindow&) = delete;
  ClientWindow& operator=(const ClientWindow&) = delete;

  void Kill() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(kWaitMs);
  }

  QString Arg() const { return QString::number(Id); }
  WindowId Id = 0;

 private:
  QProcess FProcess;
};

// The shape of Wine's virtual desktop, as Wine 8 makes it: a managed window
// of the class explorer.exe, and inside it, unmanaged, a titled child window
// for each Windows program's window. Made here over a connection of our own.
class DesktopWithChild {
 public:
  DesktopWithChild(const QByteArray& wmClass, const QByteArray& childTitle, QPoint corner, QPoint inside) {
    c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Desktop = Create(root, corner, 400, 300);
    const QByteArray classes = wmClass + '\0' + wmClass + '\0';
    Title(Desktop, "Bench - Wine desktop");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Desktop, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(classes.size()), classes.constData());
    Child = Create(Desktop, inside, 200, 100);
    Title(Child, childTitle);
    xcb_map_window(c, Child);
    xcb_map_window(c, Desktop);
    xcb_flush(c);
  }
  ~DesktopWithChild() { xcb_disconnect(c); }
  DesktopWithChild(const DesktopWithChild&) = delete;
  DesktopWithChild& operator=(const DesktopWithChild&) = delete;

  // One more child, mapped, on top of the others.
  xcb_window_t AddChild(const QByteArray& title) {
    const xcb_window_t w = Create(Desktop, {5, 5}, 50, 40);
    Title(w, title);
    xcb_map_window(c, w);
    xcb_flush(c);
    return w;
  }
  void Rename(xcb_window_t w, const QByteArray& title) {
    Title(w, title);
    xcb_flush(c);
  }
  void Unmap(xcb_window_t w) {
    xcb_unmap_window(c, w);
    xcb_flush(c);
  }

  xcb_window_t Desktop = XCB_NONE;
  xcb_window_t Child = XCB_NONE;

 private:
  xcb_window_t Create(xcb_window_t parent, QPoint at, std::uint16_t width, std::uint16_t height) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, static_cast<std::int16_t>(at.x()),
                      static_cast<std::int16_t>(at.y()), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return w;
  }
  void Title(xcb_window_t w, const QByteArray& title) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.constData());
  }

  xcb_connection_t* c = nullptr;
};

// A plain top-level window of a connection of our own, with the window type
// (atom names, most wanted first) and the WM_TRANSIENT_FOR it is given.
class TypedWindow {
 public:
  explicit TypedWindow(const QByteArray& title) {
    c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Id = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, Id, root, 60, 60, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.constData());
  }
  ~TypedWindow() { xcb_disconnect(c); }
  TypedWindow(const TypedWindow&) = delete;
  TypedWindow& operator=(const TypedWindow&) = delete;

  void SetType(const QList<QByteArray>& names) {
    std::vector<xcb_atom_t> atoms;
    for (const QByteArray& name : names) atoms.push_back(Atom(name));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Id, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
  }
  void SetTransientFor(xcb_window_t w) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, Id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &w);
    xcb_flush(c);
  }
  void Map() {
    xcb_map_window(c, Id);
    xcb_flush(c);
  }

  xcb_window_t Id = XCB_NONE;

 private:
  xcb_atom_t Atom(const QByteArray& name) {
    platform::x11::Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : XCB_NONE;
  }

  xcb_connection_t* c = nullptr;
};

// "X Y" of a window's client area on the screen, as xwininfo tells it.
QPoint ScreenOrigin(WindowId w) {
  const QString info = Run("xwininfo", {"-id", QString::number(w)});
  const auto value = [&](const char* key) {
    return info.section(key, 1).section('\n', 0, 0).trimmed().toInt();
  };
  return {value("Absolute upper-left X:"), value("Absolute upper-left Y:")};
}

// "LEFT RIGHT TOP BOTTOM" of the frame as the window manager announces it.
QList<int> Extents(const ClientWindow& w) {
  const QString line = Run("xprop", {"-id", w.Arg(), "-notype", "_NET_FRAME_EXTENTS"});
  QList<int> out;
  for (const QString& part : line.section('=', 1).split(',', Qt::SkipEmptyParts)) out << part.trimmed().toInt();
  return out.size() == 4 ? out : QList<int>{0, 0, 0, 0};
}

int IndexOf(const std::vector<platform::WindowInfo>& list, WindowId id) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return static_cast<int>(i);
  return -1;
}

// Restores an environment variable when it goes out of scope.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : FName(name), FHad(qEnvironmentVariableIsSet(name)), FValue(qgetenv(name)) {}
  ~EnvGuard() {
    if (FHad)
      qputenv(FName, FValue);
    else
      qunsetenv(FName);
  }

 private:
  const char* FName;
  bool FHad;
  QByteArray FValue;
};

}  // namespace

class TestX11Desktop : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void findsWholeTitleIgnoringCase();
  void prefersUtf8Name();
  void followsTitleChanges_data();
  void followsTitleChanges();
  void windowsOlderThanTheDesktopAreSeen();
  void walkGoesFromTopDownWithExactTitles();
  void outerRectangleIncludesFrame();
  void minimizedTest();
  void activationAndForeground();
  void activationLeavesMinimizedWindowDown();
  void ownersTellClientsApart();
  void vanishedWindowIsNotFound();
  void withdrawnWindowIsNotFound();
  void windowsInsideWineDesktop_data();
  void windowsInsideWineDesktop();
  void crowdedWineDesktop();
  void parkedInWineDesktop();
  void sameTitleOldestFoundTopmostFirst();
  void dialogsToldFromMainWindows_data();
  void dialogsToldFromMainWindows();
  void outerRectStaysBounded_data();
  void outerRectStaysBounded();
  void hostileFrameExtents();
  void displayReachable();
  void noDisplayFindsNothing();

 private:
  std::unique_ptr<X11Desktop> Desktop;
};

void TestX11Desktop::initTestCase() {
  QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run through x11_desktop.sh, which provides an X server");
  Desktop = std::make_unique<X11Desktop>();
  QVERIFY(Desktop->Connected());
}

void TestX11Desktop::findsWholeTitleIgnoringCase() {
  ClientWindow longer("Perseus Console", {40, 40});
  QVERIFY(longer.Id);
  QCOMPARE(Desktop->FindWindow("Perseus"), WindowId(0));
  ClientWindow other("pErSeUs", {80, 80});
  QVERIFY(other.Id);
  QCOMPARE(Desktop->FindWindow("Perseus"), other.Id);
  QCOMPARE(Desktop->FindWindow("PERSEUS CONSOLE"), longer.Id);
}

void TestX11Desktop::prefersUtf8Name() {
  ClientWindow w("Plain", {40, 40});
  QVERIFY(w.Id);
  Run("xprop", {"-id", w.Arg(), "-f", "_NET_WM_NAME", "8u", "-set", "_NET_WM_NAME", "Perséus"});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow(QStringLiteral("PERSÉUS")), w.Id, kWaitMs);
  QCOMPARE(Desktop->FindWindow("Plain"), WindowId(0));
}

void TestX11Desktop::followsTitleChanges_data() {
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("format");
  QTest::newRow("WM_NAME") << "WM_NAME" << "8s";
  QTest::newRow("_NET_WM_NAME") << "_NET_WM_NAME" << "8u";
}

// The window list is kept from the windows' own announcements: a title set
// after the window was first seen must reach both the lookup and the walk.
void TestX11Desktop::followsTitleChanges() {
  QFETCH(QString, property);
  QFETCH(QString, format);
  ClientWindow w("Renamed later", {40, 40});
  QVERIFY(w.Id);
  QCOMPARE(Desktop->FindWindow("Renamed later"), w.Id);
  if (property == "WM_NAME") Run("xprop", {"-id", w.Arg(), "-remove", "_NET_WM_NAME"});
  Run("xprop", {"-id", w.Arg(), "-f", property, format, "-set", property, "Perseus"});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("perseus"), w.Id, kWaitMs);
  QCOMPARE(Desktop->FindWindow("Renamed later"), WindowId(0));
  const std::vector<platform::WindowInfo> walk = Desktop->TopLevelWindows();
  QCOMPARE(walk[IndexOf(walk, w.Id)].title, QStringLiteral("Perseus"));
  Run("xprop", {"-id", w.Arg(), "-f", property, format, "-set", property, "Perseus 2"});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Perseus"), WindowId(0), kWaitMs);
}

void TestX11Desktop::windowsOlderThanTheDesktopAreSeen() {
  ClientWindow w("Older", {40, 40});
  QVERIFY(w.Id);
  Xdotool({"windowminimize", w.Arg()});
  QTRY_VERIFY_WITH_TIMEOUT(Desktop->IsMinimized(w.Id), kWaitMs);
  X11Desktop later;
  QCOMPARE(later.FindWindow("OLDER"), w.Id);
  QVERIFY(later.IsMinimized(w.Id));
  QVERIFY(IndexOf(later.TopLevelWindows(), w.Id) >= 0);
}

void TestX11Desktop::walkGoesFromTopDownWithExactTitles() {
  ClientWindow bottom("Walk A", {10, 10});
  ClientWindow middle("walk b", {20, 20});
  ClientWindow top("WALK C", {30, 30});
  QVERIFY(bottom.Id && middle.Id && top.Id);
  Xdotool({"windowraise", bottom.Arg()});
  // Raised last, so now the topmost of the three: bottom, top, middle.
  QTRY_VERIFY_WITH_TIMEOUT(IndexOf(Desktop->TopLevelWindows(), bottom.Id) <
                               IndexOf(Desktop->TopLevelWindows(), top.Id),
                           kWaitMs);
  const std::vector<platform::WindowInfo> walk = Desktop->TopLevelWindows();
  QVERIFY(IndexOf(walk, bottom.Id) >= 0);
  QVERIFY(IndexOf(walk, top.Id) < IndexOf(walk, middle.Id));
  QCOMPARE(walk[IndexOf(walk, middle.Id)].title, QStringLiteral("walk b"));
  QCOMPARE(walk[IndexOf(walk, top.Id)].title, QStringLiteral("WALK C"));
}

void TestX11Desktop::outerRectangleIncludesFrame() {
  // In logical pixels: at a device pixel ratio of 2 (x11_desktop.sh runs this
  // once more so) every screen distance is halved.
  const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  const auto logical = [ratio](int screenPixels) { return qRound(screenPixels / ratio); };
  ClientWindow w("Framed", {150, 120});
  QVERIFY(w.Id);
  const QList<int> e = Extents(w);  // left, right, top, bottom
  QVERIFY2(e[2] > 0, "the window manager gave the window no title bar");
  const std::optional<QRect> rect = Desktop->WindowRect(w.Id);
  QVERIFY(rect);
  // The frame's outer corner stands where the window asked to be.
  QCOMPARE(rect->topLeft(), QPoint(logical(150), logical(120)));
  const QString size = Xdotool({"getwindowgeometry", w.Arg()}).section("Geometry: ", 1).trimmed();
  QCOMPARE(rect->size(), QSize(logical(size.section('x', 0, 0).toInt() + e[0] + e[1]),
                               logical(size.section('x', 1).toInt() + e[2] + e[3])));

  Xdotool({"windowmove", w.Arg(), "400", "300"});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->WindowRect(w.Id)->topLeft(), QPoint(logical(400), logical(300)), kWaitMs);
}

void TestX11Desktop::minimizedTest() {
  ClientWindow w("Shy", {60, 60});
  QVERIFY(w.Id);
  QVERIFY(!Desktop->IsMinimized(w.Id));
  Xdotool({"windowminimize", w.Arg()});
  QTRY_VERIFY_WITH_TIMEOUT(Desktop->IsMinimized(w.Id), kWaitMs);
  Xdotool({"windowactivate", w.Arg()});
  QTRY_VERIFY_WITH_TIMEOUT(!Desktop->IsMinimized(w.Id), kWaitMs);
}

void TestX11Desktop::activationAndForeground() {
  ClientWindow a("First", {60, 60});
  ClientWindow b("Second", {200, 200});
  QVERIFY(a.Id && b.Id);
  Desktop->Activate(a.Id);
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->ForegroundWindow(), a.Id, kWaitMs);
  QCOMPARE(Xdotool({"getactivewindow"}), a.Arg());
  Desktop->Activate(b.Id);
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->ForegroundWindow(), b.Id, kWaitMs);
  Desktop->Activate(0);  // no window: nothing happens
  QCOMPARE(Desktop->ForegroundWindow(), b.Id);
}

void TestX11Desktop::activationLeavesMinimizedWindowDown() {
  ClientWindow a("Down", {60, 60});
  ClientWindow b("Next", {90, 90});
  ClientWindow c("Front", {120, 120});
  QVERIFY(a.Id && b.Id && c.Id);
  Xdotool({"windowminimize", a.Arg()});
  QTRY_VERIFY_WITH_TIMEOUT(Desktop->IsMinimized(a.Id), kWaitMs);
  Desktop->Activate(c.Id);
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->ForegroundWindow(), c.Id, kWaitMs);
  Desktop->Activate(a.Id);
  // The window manager takes the requests in turn: once it has acted on the
  // next one, it has acted on this one.
  Desktop->Activate(b.Id);
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->ForegroundWindow(), b.Id, kWaitMs);
  QVERIFY(Desktop->IsMinimized(a.Id));
}

void TestX11Desktop::ownersTellClientsApart() {
  ClientWindow a("Owner A", {60, 60});
  ClientWindow b("Owner B", {90, 90});
  QVERIFY(a.Id && b.Id);
  QVERIFY(Desktop->WindowOwner(a.Id) != 0);
  QVERIFY(Desktop->WindowOwner(b.Id) != 0);
  QVERIFY(Desktop->WindowOwner(a.Id) != Desktop->WindowOwner(b.Id));
  QCOMPARE(Desktop->WindowOwner(0), platform::OwnerId(0));
}

void TestX11Desktop::vanishedWindowIsNotFound() {
  ClientWindow w("Ephemeral", {60, 60});
  QVERIFY(w.Id);
  QCOMPARE(Desktop->FindWindow("Ephemeral"), w.Id);
  const WindowId gone = w.Id;
  w.Kill();
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Ephemeral"), WindowId(0), kWaitMs);
  QCOMPARE(IndexOf(Desktop->TopLevelWindows(), gone), -1);
  QVERIFY(!Desktop->WindowRect(gone));
  QVERIFY(!Desktop->IsMinimized(gone));
  QCOMPARE(Desktop->WindowOwner(gone), platform::OwnerId(0));
  Desktop->Activate(gone);
  QVERIFY(!Desktop->WindowRect(WindowId(1) << 40));  // no X window has such an id
}

// Unmapped by its program, the window leaves the window manager's list while
// it still exists.
void TestX11Desktop::withdrawnWindowIsNotFound() {
  ClientWindow w("Withdrawn", {60, 60});
  QVERIFY(w.Id);
  QCOMPARE(Desktop->FindWindow("Withdrawn"), w.Id);
  Xdotool({"windowunmap", w.Arg()});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Withdrawn"), WindowId(0), kWaitMs);
  QCOMPARE(IndexOf(Desktop->TopLevelWindows(), w.Id), -1);
}

void TestX11Desktop::windowsInsideWineDesktop_data() {
  QTest::addColumn<QByteArray>("wmClass");
  QTest::addColumn<bool>("found");
  QTest::newRow("Wine desktop") << QByteArray("explorer.exe") << true;
  QTest::newRow("another program's child window") << QByteArray("xterm") << false;
}

// The receiver's window inside a Wine virtual desktop: found by its title,
// placed on the screen, in the walk just above its desktop, down with it, and
// brought forward through it. Children of other programs' windows are theirs.
void TestX11Desktop::windowsInsideWineDesktop() {
  QFETCH(QByteArray, wmClass);
  QFETCH(bool, found);
  DesktopWithChild wine(wmClass, "Perseus", {100, 80}, {30, 40});
  QTRY_VERIFY_WITH_TIMEOUT(Desktop->FindWindow("Bench - Wine desktop") == wine.Desktop &&
                               Run("xprop", {"-id", QString::number(wine.Desktop), "_NET_FRAME_EXTENTS"}).contains('='),
                           kWaitMs);
  if (!found) {
    QCOMPARE(Desktop->FindWindow("Perseus"), WindowId(0));
    QCOMPARE(IndexOf(Desktop->TopLevelWindows(), wine.Child), -1);
    return;
  }
  QCOMPARE(Desktop->FindWindow("PERSEUS"), WindowId(wine.Child));
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->WindowRect(wine.Child)->topLeft(), ScreenOrigin(wine.Desktop) + QPoint(30, 40),
                            kWaitMs);
  QCOMPARE(Desktop->WindowRect(wine.Child)->size(), QSize(200, 100));
  const std::vector<platform::WindowInfo> walk = Desktop->TopLevelWindows();
  QCOMPARE(IndexOf(walk, wine.Child) + 1, IndexOf(walk, wine.Desktop));
  QCOMPARE(walk[IndexOf(walk, wine.Child)].title, QStringLiteral("Perseus"));

  ClientWindow other("Elsewhere", {600, 500});
  QVERIFY(other.Id);
  Desktop->Activate(other.Id);
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->ForegroundWindow(), other.Id, kWaitMs);
  Desktop->Activate(wine.Child);
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->ForegroundWindow(), WindowId(wine.Desktop), kWaitMs);

  QVERIFY(!Desktop->IsMinimized(wine.Child));
  Xdotool({"windowminimize", QString::number(wine.Desktop)});
  QTRY_VERIFY_WITH_TIMEOUT(Desktop->IsMinimized(wine.Child), kWaitMs);
}

// A Wine desktop may hold thousands of windows: only the topmost are looked
// at, and they are read again only when the server says one of them changed,
// which every change below must reach.
// Minimized inside a Wine virtual desktop with a taskbar, a window is moved
// to (-32000, -32000) within the desktop and X hears of no minimize: the
// docking takes that place for minimized, and the meter goes down with it
// instead of off the screen.
void TestX11Desktop::parkedInWineDesktop() {
  DesktopWithChild wine("explorer.exe", "Perseus", {100, 80}, {-32000, -32000});
  QTRY_VERIFY_WITH_TIMEOUT(Desktop->FindWindow("Perseus") == wine.Child, kWaitMs);
  QVERIFY(!Desktop->IsMinimized(wine.Child));
  tracking::Docking docking(*Desktop, tracking::MeterShape{353, 196, 175, 20});
  QTRY_COMPARE_WITH_TIMEOUT(docking.Place(365, 595, false).kind, tracking::Placement::Minimized, kWaitMs);
  QVERIFY(docking.ReceiverCorner().left <= -32000 / 8);
}

void TestX11Desktop::crowdedWineDesktop() {
  DesktopWithChild wine("explorer.exe", "Buried", {100, 80}, {30, 40});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Buried"), WindowId(wine.Child), kWaitMs);
  for (std::size_t i = 0; i < platform::x11::kWineChildLimit; ++i) wine.AddChild("Crowd");
  // Below the limit's worth of windows above it, the first child is no longer looked at.
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Buried"), WindowId(0), kWaitMs);
  const xcb_window_t top = wine.AddChild("Newcomer");
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Newcomer"), WindowId(top), kWaitMs);
  QCOMPARE(Desktop->WindowsTitled("newcomer").front().id, WindowId(top));
  QCOMPARE(Desktop->TopLevelWindows().front().id, WindowId(top));
  wine.Rename(top, "Perseus");
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Perseus"), WindowId(top), kWaitMs);
  QCOMPARE(Desktop->FindWindow("Newcomer"), WindowId(0));
  wine.Unmap(top);
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("Perseus"), WindowId(0), kWaitMs);
  QVERIFY(Desktop->WindowsTitled("Perseus").empty());
}

// Of two windows with one title the lookup finds the older, as the client
// list runs; the walk's order puts the topmost first, and follows a raise.
void TestX11Desktop::sameTitleOldestFoundTopmostFirst() {
  ClientWindow older("Twin", {40, 40});
  ClientWindow newer("Twin later", {80, 80});  // titled alike only once found apart
  QVERIFY(older.Id && newer.Id);
  Run("xprop", {"-id", newer.Arg(), "-remove", "_NET_WM_NAME"});
  Run("xprop", {"-id", newer.Arg(), "-set", "WM_NAME", "TWIN"});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->WindowsTitled("twin").size(), std::size_t(2), kWaitMs);
  QCOMPARE(Desktop->FindWindow("twin"), older.Id);
  Xdotool({"windowraise", newer.Arg()});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->WindowsTitled("twin").front().id, newer.Id, kWaitMs);
  QCOMPARE(Desktop->WindowsTitled("twin").front().title, QStringLiteral("TWIN"));
  QCOMPARE(Desktop->WindowsTitled("twin").back().title, QStringLiteral("Twin"));
  Xdotool({"windowraise", older.Arg()});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->WindowsTitled("twin").front().id, older.Id, kWaitMs);
  older.Kill();
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->FindWindow("twin"), newer.Id, kWaitMs);
  QCOMPARE(Desktop->WindowsTitled("twin").size(), std::size_t(1));
}

// A window is a dialog when it is transient for another, or when the first of
// EWMH's types it names is other than normal; the walk says so, and when it
// came as against a window made before it. A type changed later is followed.
void TestX11Desktop::dialogsToldFromMainWindows_data() {
  QTest::addColumn<QList<QByteArray>>("type");  // empty: no type property
  QTest::addColumn<bool>("transient");
  QTest::addColumn<bool>("dialog");

  const QByteArray normal = "_NET_WM_WINDOW_TYPE_NORMAL", dialog = "_NET_WM_WINDOW_TYPE_DIALOG";
  QTest::newRow("no type") << QList<QByteArray>{} << false << false;
  QTest::newRow("normal") << QList<QByteArray>{normal} << false << false;
  QTest::newRow("a desktop's own type, then normal (Qt's frameless)")
      << QList<QByteArray>{"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", normal} << false << false;
  QTest::newRow("dialog") << QList<QByteArray>{dialog} << false << true;
  QTest::newRow("dialog, then normal") << QList<QByteArray>{dialog, normal} << false << true;
  QTest::newRow("utility") << QList<QByteArray>{"_NET_WM_WINDOW_TYPE_UTILITY"} << false << true;
  QTest::newRow("splash") << QList<QByteArray>{"_NET_WM_WINDOW_TYPE_SPLASH"} << false << true;
  QTest::newRow("transient, no type") << QList<QByteArray>{} << true << true;
  QTest::newRow("transient, normal") << QList<QByteArray>{normal} << true << true;
}

void TestX11Desktop::dialogsToldFromMainWindows() {
  QFETCH(QList<QByteArray>, type);
  QFETCH(bool, transient);
  QFETCH(bool, dialog);
  const auto info = [&](xcb_window_t id) {
    const std::vector<platform::WindowInfo> all = Desktop->TopLevelWindows();
    const int at = IndexOf(all, id);
    return at < 0 ? std::optional<platform::WindowInfo>() : all[static_cast<std::size_t>(at)];
  };
  TypedWindow older("Kinds main");
  older.Map();
  // Managed before the other is mapped: two clients' maps reach the window
  // manager in no set order.
  QTRY_VERIFY_WITH_TIMEOUT(info(older.Id) && info(older.Id)->since, kWaitMs);
  TypedWindow w("Kinds under test");
  if (!type.isEmpty()) w.SetType(type);
  if (transient) w.SetTransientFor(older.Id);
  w.Map();
  // In the client list too: the stacking list may be heard of first.
  QTRY_VERIFY_WITH_TIMEOUT(info(w.Id) && info(w.Id)->since, kWaitMs);
  QCOMPARE(info(w.Id)->dialog, dialog);
  QCOMPARE(info(older.Id)->dialog, false);
  QVERIFY2(info(older.Id)->since < info(w.Id)->since, "the older window came first");
  // Retyped: a main window becomes a dialog, a dialog a normal window.
  w.SetType({dialog ? QByteArray("_NET_WM_WINDOW_TYPE_NORMAL") : QByteArray("_NET_WM_WINDOW_TYPE_DIALOG")});
  QTRY_COMPARE_WITH_TIMEOUT(info(w.Id)->dialog, !dialog || transient, kWaitMs);
}

void TestX11Desktop::outerRectStaysBounded_data() {
  QTest::addColumn<QList<std::uint32_t>>("extents");  // left, right, top, bottom, as announced
  QTest::addColumn<int>("border");
  QTest::addColumn<QRect>("rect");
  constexpr int limit = platform::kCoordinateLimit;
  constexpr std::uint32_t huge = 0x7FFFFFFF;
  QTest::newRow("an ordinary frame") << QList<std::uint32_t>{4, 4, 20, 4} << 1 << QRect(95, 179, 310, 226);
  QTest::newRow("no frame announced") << QList<std::uint32_t>{} << 0 << QRect(100, 200, 300, 200);
  QTest::newRow("two sides announced") << QList<std::uint32_t>{10, 10} << 0 << QRect(90, 200, 320, 200);
  QTest::newRow("2^31-1 on every side")
      << QList<std::uint32_t>{huge, huge, huge, huge} << 5 << QRect(-limit, -limit, limit, limit);
  QTest::newRow("2^32-1 on the left") << QList<std::uint32_t>{0xFFFFFFFF, 0, 0, 0} << 0
                                      << QRect(-limit, 200, limit, 200);
}

void TestX11Desktop::outerRectStaysBounded() {
  QFETCH(QList<std::uint32_t>, extents);
  QFETCH(int, border);
  QFETCH(QRect, rect);
  const std::vector<std::uint32_t> announced(extents.begin(), extents.end());
  QCOMPARE(platform::OuterRect({100, 200}, {300, 200}, border, announced), rect);
}

// Any program may title a window "Perseus" and announce any frame for it.
void TestX11Desktop::hostileFrameExtents() {
  ClientWindow hostile("Perseus", {60, 60});
  QVERIFY(hostile.Id);
  Run("xprop", {"-id", hostile.Arg(), "-f", "_NET_FRAME_EXTENTS", "32c", "-set", "_NET_FRAME_EXTENTS",
                "2147483647,2147483647,2147483647,2147483647"});
  QTRY_COMPARE_WITH_TIMEOUT(Desktop->WindowRect(hostile.Id)->left(), -platform::kCoordinateLimit, kWaitMs);
  const QRect rect = *Desktop->WindowRect(hostile.Id);
  QCOMPARE(rect.top(), -platform::kCoordinateLimit);
  QCOMPARE(rect.size(), QSize(platform::kCoordinateLimit, platform::kCoordinateLimit));
}

void TestX11Desktop::displayReachable() {
  EnvGuard guard("DISPLAY");
  QString why;
  QVERIFY(X11Desktop::DisplayReachable(&why));
  QVERIFY(why.isEmpty());

  qunsetenv("DISPLAY");
  QVERIFY(!X11Desktop::DisplayReachable(&why));
  QCOMPARE(why, QStringLiteral("DISPLAY is not set"));

  qputenv("DISPLAY", ":1999");
  QVERIFY(!X11Desktop::DisplayReachable(&why));
  QCOMPARE(why, QStringLiteral("cannot connect to X display :1999"));
}

void TestX11Desktop::noDisplayFindsNothing() {
  EnvGuard guard("DISPLAY");
  qputenv("DISPLAY", ":1999");
  X11Desktop lost;
  QVERIFY(!lost.Connected());
  QCOMPARE(lost.FindWindow("Perseus"), WindowId(0));
  QVERIFY(lost.TopLevelWindows().empty());
  QCOMPARE(lost.ForegroundWindow(), WindowId(0));
  QVERIFY(!lost.WindowRect(1));
  lost.Activate(1);
}

QTEST_MAIN(TestX11Desktop)
#include "tst_x11desktop.moc"
