#include "platform/desktop/X11Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/desktop/X11Link.h"
#include "platform/desktop/X11WindowList.h"

namespace platform {

namespace {

// _NET_ACTIVE_WINDOW source indication of a pager or task bar: the request of
// a tool acting for the user, which window managers honour without the
// focus-stealing checks they apply to applications.
constexpr std::uint32_t kSourcePager = 2;

// A window id as X knows it; ids beyond 32 bits name no X window.
std::optional<xcb_window_t> XWindow(WindowId w) {
  if (w == 0 || w > std::numeric_limits<xcb_window_t>::max()) return std::nullopt;
  return static_cast<xcb_window_t>(w);
}

// X measures in the screen's pixels, the meter in logical ones: on a scaled
// desktop (Qt's device pixel ratio above 1) a receiver window scaled alike
// then keeps the offsets the settings give in logical pixels.
QRect Logical(const QRect& native) {
  // Without a GUI application (tools, tests) there is no scale to follow.
  const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  const QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  if (ratio == 1.0) return native;
  const auto scale = [ratio](int v) { return qRound(v / ratio); };
  return QRect(QPoint(scale(native.left()), scale(native.top())), QSize(scale(native.width()), scale(native.height())));
}

}  // namespace

QRect OuterRect(QPoint origin, QSize size, int border, std::vector<std::uint32_t> extents) {
  extents.resize(4, 0);
  const auto clamped = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -kCoordinateLimit, kCoordinateLimit));
  };
  const auto side = [&](std::size_t i) { return std::int64_t{extents[i]} + border; };
  return QRect(clamped(std::int64_t{origin.x()} - side(0)), clamped(std::int64_t{origin.y()} - side(2)),
               clamped(std::int64_t{size.width()} + side(0) + side(1)),
               clamped(std::int64_t{size.height()} + side(2) + side(3)));
}

bool TitleMatches(const QString& windowTitle, const QString& wanted) {
  return windowTitle.compare(wanted, Qt::CaseInsensitive) == 0;
}

struct X11Desktop::Connection {
  x11::Link link;
  std::unique_ptr<x11::WindowList> windows;
  std::unique_ptr<QSocketNotifier> notifier;

  Connection() {
    if (!link.Usable()) return;
    windows = std::make_unique<x11::WindowList>(link);
    // Events are taken in as they come while the event loop runs, so that
    // they never pile up; every look takes in what came since as well.
    if (QCoreApplication::instance()) {
      notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(link.c), QSocketNotifier::Read);
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { windows->Refresh(); });
    }
  }

  ~Connection() { notifier.reset(); }

  bool Usable() const { return link.Usable(); }
};

X11Desktop::X11Desktop() : X(std::make_unique<Connection>()) {}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::DisplayReachable(QString* why) {
  const QByteArray display = qgetenv("DISPLAY");
  QString reason;
  if (display.isEmpty()) {
    reason = QStringLiteral("DISPLAY is not set");
  } else {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) reason = QStringLiteral("cannot connect to X display %1").arg(QString::fromLocal8Bit(display));
    xcb_disconnect(c);
  }
  if (why) *why = reason;
  return reason.isEmpty();
}

bool X11Desktop::Connected() const { return X->Usable(); }

// From the index: the same cost among one window or thousands, whichever
// came first.
WindowId X11Desktop::FindWindow(const QString& title) {
  if (!X->Usable()) return 0;
  X->windows->Refresh();
  const QString key = x11::TitleKey(title);
  // The first in the client list, which runs in mapping order.
  std::optional<std::pair<std::size_t, xcb_window_t>> first;
  if (const std::vector<xcb_window_t>* titled = X->windows->Titled(key))
    for (xcb_window_t w : *titled)
      if (const std::size_t mapped = X->windows->known.at(w).mapped; mapped && (!first || mapped < first->first))
        first = {{mapped, w}};
  if (first) return first->second;
  std::vector<std::pair<std::size_t, xcb_window_t>> desktops;
  for (xcb_window_t d : X->windows->WineDesktops())
    if (const std::size_t mapped = X->windows->known.at(d).mapped) desktops.push_back({mapped, d});
  std::ranges::sort(desktops);
  for (const auto& [mapped, d] : desktops)
    for (const WindowInfo& inside : X->windows->WineWindows(d))
      if (TitleMatches(inside.title, title)) return inside.id;
  return 0;
}

std::vector<WindowInfo> X11Desktop::WindowsTitled(const QString& title) {
  if (!X->Usable()) return {};
  X->windows->Refresh();
  // Ordered as the walk goes: from the top of the stacking list down, the
  // windows in a Wine desktop (topmost first) just above it.
  struct Found {
    std::size_t stacked, rank;
    WindowInfo window;
  };
  std::vector<Found> found;
  if (const std::vector<xcb_window_t>* titled = X->windows->Titled(x11::TitleKey(title)))
    for (xcb_window_t w : *titled) {
      const x11::ClientState& state = X->windows->known.at(w);
      if (state.stacked) found.push_back({state.stacked, 0, {w, state.title}});
    }
  for (xcb_window_t d : X->windows->WineDesktops()) {
    const std::size_t stacked = X->windows->known.at(d).stacked;
    const std::vector<WindowInfo>& inside = X->windows->WineWindows(d);
    for (std::size_t i = 0; stacked && i < inside.size(); ++i)
      if (TitleMatches(inside[i].title, title)) found.push_back({stacked, inside.size() - i, inside[i]});
  }
  std::ranges::sort(found, [](const Found& a, const Found& b) {
    return std::pair(a.stacked, a.rank) > std::pair(b.stacked, b.rank);
  });
  std::vector<WindowInfo> out;
  for (Found& f : found) out.push_back(std::move(f.window));
  return out;
}

std::uint64_t X11Desktop::Generation() {
  if (!X->Usable()) return 0;
  X->windows->Refresh();
  return X->windows->Generation();
}

std::vector<WindowInfo> X11Desktop::TopLevelWindows() {
  if (!X->Usable()) return {};
  X->windows->Refresh();
  std::vector<WindowInfo> out;
  out.reserve(X->windows->stacking.size());
  // The list runs from the bottom up; the walk goes from the top down. The
  // windows in a Wine desktop stand just above it, and came with it.
  for (auto w = X->windows->stacking.rbegin(); w != X->windows->stacking.rend(); ++w) {
    const x11::ClientState& state = X->windows->known.at(*w);
    if (state.wineDesktop)
      for (const WindowInfo& inside : X->windows->WineWindows(*w))
        out.push_back({inside.id, inside.title, false, state.mapped});
    out.push_back({*w, state.title, state.transient || !state.normalType, state.mapped});
  }
  return out;
}

std::vector<QRect> X11Desktop::Screens() {
  std::vector<QRect> screens;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->geometry());
  return screens;
}

std::optional<QRect> X11Desktop::WindowRect(WindowId w) {
  const std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable()) return std::nullopt;
  xcb_connection_t* c = X->link.c;
  const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, *window);
  const xcb_translate_coordinates_cookie_t originCookie = xcb_translate_coordinates(c, *window, X->link.root, 0, 0);
  const xcb_get_property_cookie_t extentsCookie = X->link.AskProperty(*window, x11::kFrameExtents, XCB_ATOM_CARDINAL);

  xcb_generic_error_t* error = nullptr;
  x11::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, &error));
  std::free(std::exchange(error, nullptr));
  x11::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, &error));
  std::free(error);
  const std::optional<x11::Property> extentsProperty = X->link.TakeProperty(extentsCookie);
  if (!geometry || !origin) return std::nullopt;

  // Left, right, top, bottom: the frame the window manager put around it.
  const std::vector<std::uint32_t> extents = extentsProperty ? extentsProperty->Longs() : std::vector<std::uint32_t>{};
  return Logical(OuterRect(QPoint(origin->dst_x, origin->dst_y), QSize(geometry->width, geometry->height),
                           geometry->border_width, extents));
}

bool X11Desktop::IsMinimized(WindowId w) {
  const std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable()) return false;
  X->windows->Refresh();
  if (const auto entry = X->windows->known.find(*window); entry != X->windows->known.end())
    return entry->second.iconic || entry->second.hidden;
  // In a Wine desktop, a window is down with the desktop. (Minimized inside
  // it, Wine only shrinks it to a title bar and tells the server nothing.)
  if (const std::optional<xcb_window_t> desktop = X->windows->WineDesktopOf(*window)) return IsMinimized(*desktop);
  // Not a listed client: asked of the server.
  const xcb_get_property_cookie_t wmStateCookie = X->link.AskProperty(*window, x11::kWmState);
  const xcb_get_property_cookie_t netStateCookie = X->link.AskProperty(*window, x11::kWmStateNet, XCB_ATOM_ATOM);
  const std::optional<x11::Property> wmState = X->link.TakeProperty(wmStateCookie);
  const std::optional<x11::Property> netState = X->link.TakeProperty(netStateCookie);
  if (wmState) {
    const std::vector<std::uint32_t> state = wmState->Longs();
    if (!state.empty() && state.front() == x11::kIconicState) return true;
  }
  if (netState)
    for (std::uint32_t a : netState->Longs())
      if (a == X->link.atom[x11::kWmStateHidden]) return true;
  return false;
}

WindowId X11Desktop::ForegroundWindow() {
  if (!X->Usable()) return 0;
  X->windows->Refresh();
  return X->windows->active;
}

OwnerId X11Desktop::WindowOwner(WindowId w) {
  const std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable()) return 0;
  X->windows->Refresh();
  if (!X->windows->known.contains(*window) && !X->link.Exists(*window)) return 0;
  // Every client's ids share its resource base: the bits outside the mask.
  return *window & ~xcb_get_setup(X->link.c)->resource_id_mask;
}

void X11Desktop::Activate(WindowId w) {
  std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable() || !X->link.Exists(*window)) return;
  // Activating a minimized window would also restore it, which handing the
  // foreground back never does: it stays down until it comes back itself.
  if (IsMinimized(w)) return;
  // The window manager activates only the windows it manages: for a window
  // in a Wine desktop, the desktop, which gives the focus on to it.
  if (const std::optional<xcb_window_t> desktop = X->windows->WineDesktopOf(*window)) window = desktop;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = *window;
  message.type = X->link.atom[x11::kActiveWindow];
  message.data.data32[0] = kSourcePager;
  // No time of ours: a compositor running the X server (mutter) weighs the
  // stamp against the last user action on its own clock, which the X
  // server's may trail, and would take a fresh server time for a stale
  // request and refuse it. With none it uses its own time.
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = static_cast<std::uint32_t>(ForegroundWindow());
  xcb_send_event(X->link.c, 0, X->link.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(X->link.c);
}

}  // namespace platform
