#include "platform/desktop/X11Desktop.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform {

namespace {

// ICCCM WM_STATE values.
constexpr std::uint32_t kIconicState = 3;
// _NET_ACTIVE_WINDOW source indication of a pager or task bar: the request of
// a tool acting for the user, which window managers honour without the
// focus-stealing checks they apply to applications.
constexpr std::uint32_t kSourcePager = 2;
// Longest property read, in 32-bit units: 64 KiB, far beyond any title or
// client list a desktop has, yet bounded against a hostile client.
constexpr std::uint32_t kPropertyLimit = 16384;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

enum Atom : std::size_t {
  kClientList,
  kClientListStacking,
  kWmName,
  kUtf8String,
  kFrameExtents,
  kWmStateNet,
  kWmStateHidden,
  kActiveWindow,
  kWmState,
  kTimestampProbe,
  kAtomCount
};

constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME",       "UTF8_STRING",
    "_NET_FRAME_EXTENTS", "_NET_WM_STATE",           "_NET_WM_STATE_HIDDEN", "_NET_ACTIVE_WINDOW",
    "WM_STATE",         "_NIMBREL_TIMESTAMP"};

struct Property {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 0;
  QByteArray bytes;

  std::vector<std::uint32_t> Longs() const {
    std::vector<std::uint32_t> out;
    if (format != 32) return out;
    const std::size_t count = static_cast<std::size_t>(bytes.size()) / sizeof(std::uint32_t);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t value = 0;  // copied, since the bytes need not be aligned
      std::memcpy(&value, bytes.constData() + i * sizeof value, sizeof value);
      out.push_back(value);
    }
    return out;
  }
};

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

bool TitleMatches(const QString& windowTitle, const QString& wanted) {
  return windowTitle.compare(wanted, Qt::CaseInsensitive) == 0;
}

// What the window list keeps of each client window, from its properties.
struct ClientState {
  std::optional<Property> netName, name;  // _NET_WM_NAME, WM_NAME
  bool iconic = false;                     // WM_STATE Iconic
  bool hidden = false;                     // _NET_WM_STATE_HIDDEN
  bool wineDesktop = false;                // WM_CLASS explorer.exe: a Wine virtual desktop
};

// Wine's virtual desktop is the window of its explorer.exe, which holds the
// Windows programs' windows as children of its own that it draws itself.
bool IsWineDesktopClass(const Property& wmClass) {
  // Two strings, each closed by a zero: the instance, then the class.
  for (const QByteArray& part : wmClass.bytes.split('\0'))
    if (part.compare("explorer.exe", Qt::CaseInsensitive) == 0) return true;
  return false;
}

struct X11Desktop::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_NONE;
  std::array<xcb_atom_t, kAtomCount> atom{};
  xcb_window_t stampWindow = XCB_NONE;  // ours, unmapped: a source of server time

  // The window list, kept up to date from the events of the root and of each
  // client, so that a lookup is a look in memory: the root's client list (in
  // mapping order), its stacking order (bottom to top) and active window, and
  // every listed client's titles and states.
  std::vector<xcb_window_t> clients, stacking;
  xcb_window_t active = XCB_NONE;
  std::unordered_map<xcb_window_t, ClientState> known;
  // Root lists and client properties announced changed, read at the next look.
  std::unordered_set<xcb_atom_t> rootDirty;
  std::unordered_map<xcb_window_t, std::unordered_set<xcb_atom_t>> clientDirty;
  std::unique_ptr<QSocketNotifier> notifier;

  Connection() {
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    root = it.data->root;
    InternAtoms();
    CreateStampWindow();
    Watch(root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    rootDirty = {atom[kClientList], atom[kClientListStacking], atom[kActiveWindow]};
    Refresh();
    // Events are taken in as they come while the event loop runs, so that
    // they never pile up; every look takes in what came since as well.
    if (QCoreApplication::instance()) {
      notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { Refresh(); });
    }
  }

  ~Connection() {
    notifier.reset();
    if (stampWindow != XCB_NONE) xcb_destroy_window(c, stampWindow);
    xcb_disconnect(c);
  }

  bool Usable() const { return root != XCB_NONE && !xcb_connection_has_error(c); }

  void InternAtoms() {
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    for (std::size_t i = 0; i < kAtomCount; ++i)
      cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (std::size_t i = 0; i < kAtomCount; ++i) {
      xcb_generic_error_t* error = nullptr;
      Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], &error));
      std::free(error);
      atom[i] = reply ? reply->atom : XCB_NONE;
    }
  }

  void CreateStampWindow() {
    stampWindow = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, stampWindow, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  }

  xcb_get_property_cookie_t AskProperty(xcb_window_t w, Atom name, xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY) {
    return xcb_get_property(c, 0, w, atom[name], type, 0, kPropertyLimit);
  }
  xcb_get_property_cookie_t AskProperty(xcb_window_t w, xcb_atom_t name) {
    return xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLimit);
  }

  // None when the window is gone (then *gone is set) or the property is not set.
  std::optional<Property> TakeProperty(xcb_get_property_cookie_t cookie, bool* gone = nullptr) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    if (gone && !reply) *gone = true;
    std::free(error);
    if (!reply || reply->type == XCB_NONE) return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return Property{reply->type, reply->format, QByteArray(value, length)};
  }

  std::vector<std::uint32_t> RootList(Atom name) {
    const std::optional<Property> list = TakeProperty(AskProperty(root, name, XCB_ATOM_WINDOW));
    return list ? list->Longs() : std::vector<std::uint32_t>{};
  }

  QString DecodeTitle(const Property& p) const {
    if (p.format != 8) return {};
    if (p.type == atom[kUtf8String]) return QString::fromUtf8(p.bytes);
    // STRING is Latin-1; COMPOUND_TEXT agrees with it for everything but
    // escape sequences, which no title we look for contains.
    return QString::fromLatin1(p.bytes);
  }

  bool Exists(xcb_window_t w) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error));
    std::free(error);
    return reply != nullptr;
  }

  // Adds to what this connection hears of a window (never to other clients').
  void Watch(xcb_window_t w, std::uint32_t events) {
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &events);
  }

  void Take(const xcb_generic_event_t* event) {
    switch (event->response_type & ~0x80) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == root)
          rootDirty.insert(notify->atom);
        else if (known.contains(notify->window))
          clientDirty[notify->window].insert(notify->atom);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        // Gone before the window manager's list says so: found no more.
        const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        Forget(notify->window);
        break;
      }
      default:  // errors of requests about windows that vanished meanwhile
        break;
    }
  }

  void Forget(xcb_window_t w) {
    known.erase(w);
    clientDirty.erase(w);
    std::erase(clients, w);
    std::erase(stacking, w);
  }

  // Takes in every event that has come, then reads what they announced.
  void Refresh() {
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) Take(event.get());
    if (rootDirty.contains(atom[kActiveWindow])) {
      const std::vector<std::uint32_t> list = RootList(kActiveWindow);
      active = list.empty() ? XCB_NONE : list.front();
    }
    const bool listsChanged = rootDirty.contains(atom[kClientList]) || rootDirty.contains(atom[kClientListStacking]);
    if (rootDirty.contains(atom[kClientList])) clients = RootList(kClientList);
    if (rootDirty.contains(atom[kClientListStacking])) stacking = RootList(kClientListStacking);
    rootDirty.clear();
    if (listsChanged) Enlist();
    ReadDirtyClients();
  }

  // Starts hearing of windows new to the lists and drops those that left.
  void Enlist() {
    std::unordered_set<xcb_window_t> listed(clients.begin(), clients.end());
    listed.insert(stacking.begin(), stacking.end());
    std::erase_if(known, [&](const auto& entry) { return !listed.contains(entry.first); });
    std::erase_if(clientDirty, [&](const auto& entry) { return !listed.contains(entry.first); });
    for (xcb_window_t w : listed) {
      if (known.contains(w)) continue;
      // Heard of first, then read: a change after the read is announced.
      Watch(w, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
      known.emplace(w, ClientState{});
      clientDirty[w] = {XCB_ATOM_WM_NAME, atom[kWmName], atom[kWmState], atom[kWmStateNet], XCB_ATOM_WM_CLASS};
    }
  }

  // One round trip for all the properties announced changed.
  void ReadDirtyClients() {
    struct Ask {
      xcb_window_t w;
      xcb_atom_t name;
      xcb_get_property_cookie_t cookie;
    };
    std::vector<Ask> asks;
    for (const auto& [w, names] : clientDirty)
      for (xcb_atom_t name : names)
        if (name == XCB_ATOM_WM_NAME || name == atom[kWmName] || name == atom[kWmState] || name == atom[kWmStateNet] ||
            name == XCB_ATOM_WM_CLASS)
          asks.push_back({w, name, AskProperty(w, name)});
    clientDirty.clear();
    std::unordered_set<xcb_window_t> gone;
    for (const Ask& ask : asks) {
      bool vanished = false;
      std::optional<Property> value = TakeProperty(ask.cookie, &vanished);
      if (vanished) gone.insert(ask.w);
      const auto entry = known.find(ask.w);
      if (entry == known.end()) continue;
      ClientState& state = entry->second;
      const std::vector<std::uint32_t> longs = value ? value->Longs() : std::vector<std::uint32_t>{};
      if (ask.name == XCB_ATOM_WM_NAME)
        state.name = std::move(value);
      else if (ask.name == atom[kWmName])
        state.netName = std::move(value);
      else if (ask.name == atom[kWmState])
        state.iconic = !longs.empty() && longs.front() == kIconicState;
      else if (ask.name == XCB_ATOM_WM_CLASS)
        state.wineDesktop = value && IsWineDesktopClass(*value);
      else
        state.hidden = std::ranges::find(longs, atom[kWmStateHidden]) != longs.end();
    }
    for (xcb_window_t w : gone) Forget(w);
  }

  QString TitleOf(const ClientState& state) const {
    return DecodeTitle(state.netName ? *state.netName : state.name ? *state.name : Property{});
  }

  // The windows shown in a Wine virtual desktop, topmost first, with their
  // titles: the desktop window's mapped children. A few round trips, made
  // only while such a desktop is open.
  std::vector<WindowInfo> WineWindows(xcb_window_t desktop) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, desktop), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<xcb_window_t> topFirst(children, children + xcb_query_tree_children_length(tree.get()));
    std::reverse(topFirst.begin(), topFirst.end());
    struct Ask {
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_property_cookie_t netName, name;
    };
    std::vector<Ask> asks;
    for (xcb_window_t w : topFirst)
      asks.push_back({xcb_get_window_attributes(c, w), AskProperty(w, kWmName), AskProperty(w, XCB_ATOM_WM_NAME)});
    std::vector<WindowInfo> out;
    for (std::size_t i = 0; i < topFirst.size(); ++i) {
      Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, asks[i].attributes, nullptr));
      const std::optional<Property> netName = TakeProperty(asks[i].netName);
      const std::optional<Property> name = TakeProperty(asks[i].name);
      if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) continue;
      out.push_back({topFirst[i], DecodeTitle(netName ? *netName : name ? *name : Property{})});
    }
    return out;
  }

  // The Wine virtual desktop that holds a window, when it is one's child.
  std::optional<xcb_window_t> WineDesktopOf(xcb_window_t w) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return std::nullopt;
    const auto entry = known.find(tree->parent);
    if (entry == known.end() || !entry->second.wineDesktop) return std::nullopt;
    return tree->parent;
  }

  // The server's current time: the stamp of a property change of our own.
  xcb_timestamp_t ServerTime() {
    xcb_change_property(c, XCB_PROP_MODE_APPEND, stampWindow, atom[kTimestampProbe], XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    // Other events that come meanwhile go to the window list.
    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && notify->window == stampWindow) return notify->time;
      Take(event.get());
    }
    return XCB_CURRENT_TIME;
  }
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

WindowId X11Desktop::FindWindow(const QString& title) {
  if (!X->Usable()) return 0;
  X->Refresh();
  for (xcb_window_t w : X->clients)
    if (TitleMatches(X->TitleOf(X->known.at(w)), title)) return w;
  for (xcb_window_t w : X->clients)
    if (X->known.at(w).wineDesktop)
      for (const WindowInfo& inside : X->WineWindows(w))
        if (TitleMatches(inside.title, title)) return inside.id;
  return 0;
}

std::vector<WindowInfo> X11Desktop::TopLevelWindows() {
  if (!X->Usable()) return {};
  X->Refresh();
  std::vector<WindowInfo> out;
  out.reserve(X->stacking.size());
  // The list runs from the bottom up; the walk goes from the top down. The
  // windows in a Wine desktop stand just above it.
  for (auto w = X->stacking.rbegin(); w != X->stacking.rend(); ++w) {
    const ClientState& state = X->known.at(*w);
    if (state.wineDesktop)
      for (WindowInfo& inside : X->WineWindows(*w)) out.push_back(std::move(inside));
    out.push_back({*w, X->TitleOf(state)});
  }
  return out;
}

std::optional<QRect> X11Desktop::WindowRect(WindowId w) {
  const std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable()) return std::nullopt;
  xcb_connection_t* c = X->c;
  const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, *window);
  const xcb_translate_coordinates_cookie_t originCookie = xcb_translate_coordinates(c, *window, X->root, 0, 0);
  const xcb_get_property_cookie_t extentsCookie = X->AskProperty(*window, kFrameExtents, XCB_ATOM_CARDINAL);

  xcb_generic_error_t* error = nullptr;
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, &error));
  std::free(std::exchange(error, nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, &error));
  std::free(error);
  const std::optional<Property> extentsProperty = X->TakeProperty(extentsCookie);
  if (!geometry || !origin) return std::nullopt;

  // Left, right, top, bottom: the frame the window manager put around it.
  std::vector<std::uint32_t> extents = extentsProperty ? extentsProperty->Longs() : std::vector<std::uint32_t>{};
  extents.resize(4, 0);
  const int border = geometry->border_width;
  const int left = static_cast<int>(extents[0]) + border;
  const int right = static_cast<int>(extents[1]) + border;
  const int top = static_cast<int>(extents[2]) + border;
  const int bottom = static_cast<int>(extents[3]) + border;
  return Logical(QRect(origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                       geometry->height + top + bottom));
}

bool X11Desktop::IsMinimized(WindowId w) {
  const std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable()) return false;
  X->Refresh();
  if (const auto entry = X->known.find(*window); entry != X->known.end())
    return entry->second.iconic || entry->second.hidden;
  // In a Wine desktop, a window is down with the desktop. (Minimized inside
  // it, Wine only shrinks it to a title bar and tells the server nothing.)
  if (const std::optional<xcb_window_t> desktop = X->WineDesktopOf(*window)) return IsMinimized(*desktop);
  // Not a listed client: asked of the server.
  const xcb_get_property_cookie_t wmStateCookie = X->AskProperty(*window, kWmState);
  const xcb_get_property_cookie_t netStateCookie = X->AskProperty(*window, kWmStateNet, XCB_ATOM_ATOM);
  const std::optional<Property> wmState = X->TakeProperty(wmStateCookie);
  const std::optional<Property> netState = X->TakeProperty(netStateCookie);
  if (wmState) {
    const std::vector<std::uint32_t> state = wmState->Longs();
    if (!state.empty() && state.front() == kIconicState) return true;
  }
  if (netState)
    for (std::uint32_t a : netState->Longs())
      if (a == X->atom[kWmStateHidden]) return true;
  return false;
}

WindowId X11Desktop::ForegroundWindow() {
  if (!X->Usable()) return 0;
  X->Refresh();
  return X->active;
}

OwnerId X11Desktop::WindowOwner(WindowId w) {
  const std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable()) return 0;
  X->Refresh();
  if (!X->known.contains(*window) && !X->Exists(*window)) return 0;
  // Every client's ids share its resource base: the bits outside the mask.
  return *window & ~xcb_get_setup(X->c)->resource_id_mask;
}

void X11Desktop::Activate(WindowId w) {
  std::optional<xcb_window_t> window = XWindow(w);
  if (!window || !X->Usable() || !X->Exists(*window)) return;
  // Activating a minimized window would also restore it, which handing the
  // foreground back never does: it stays down until it comes back itself.
  if (IsMinimized(w)) return;
  // The window manager activates only the windows it manages: for a window
  // in a Wine desktop, the desktop, which gives the focus on to it.
  if (const std::optional<xcb_window_t> desktop = X->WineDesktopOf(*window)) window = desktop;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = *window;
  message.type = X->atom[kActiveWindow];
  message.data.data32[0] = kSourcePager;
  message.data.data32[1] = X->ServerTime();
  message.data.data32[2] = static_cast<std::uint32_t>(ForegroundWindow());
  xcb_send_event(X->c, 0, X->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(X->c);
}

}  // namespace platform
