// The window list of the X11 desktop, kept up to date from the events of the
// root window and of each client, so that a lookup is a look in memory: the
// window manager's client list (in mapping order), its stacking order (bottom
// to top) and active window, every listed client's titles and states, an
// index from titles to windows, and the windows inside Wine's desktops.
// Internal to the X11 desktop.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/X11Link.h"

namespace platform::x11 {

// What the window list keeps of each client window, from its properties.
struct ClientState {
  std::optional<Property> netName, name;  // _NET_WM_NAME, WM_NAME
  bool iconic = false;                     // WM_STATE Iconic
  bool hidden = false;                     // _NET_WM_STATE_HIDDEN
  bool wineDesktop = false;                // WM_CLASS explorer.exe: a Wine virtual desktop
  bool transient = false;                  // WM_TRANSIENT_FOR names a window
  bool normalType = true;                  // _NET_WM_WINDOW_TYPE normal, or none of EWMH's
  QString title;                           // decoded from the names
  std::size_t mapped = 0, stacked = 0;     // places in the client and stacking lists from 1; 0: not in it
};

// Wine's virtual desktop is the window of its explorer.exe, which holds the
// Windows programs' windows as children of its own that it draws itself.
bool IsWineDesktopClass(const Property& wmClass);

// Whether a window's types (_NET_WM_WINDOW_TYPE, the most wanted first) make
// it a normal window: the first of EWMH's types among them is the normal
// one, or none is EWMH's (none at all, or only a desktop's own).
bool IsNormalType(const std::vector<std::uint32_t>& types, const Link& link);

// The children of a Wine desktop looked at, topmost first: a desktop may hold
// thousands, and each costs three requests when it is read.
inline constexpr std::size_t kWineChildLimit = 256;

// The key of a title in the index: the lookup ignores letter case.
inline QString TitleKey(const QString& title) { return title.toCaseFolded(); }

class WindowList {
 public:
  // Starts hearing of the root window and reads the lists.
  explicit WindowList(Link& link);

  // Takes in an event of this connection.
  void Take(const xcb_generic_event_t* event);
  // Takes in every event that has come, then reads what they announced.
  void Refresh();
  // Changes whenever an event was taken in: answers got at the same count
  // would be got again.
  std::uint64_t Generation() const { return FGeneration; }

  // The listed clients whose title has this key.
  const std::vector<xcb_window_t>* Titled(const QString& key) const;
  // The windows shown in a Wine virtual desktop, topmost first, with their
  // titles: the desktop window's mapped children, read again only after
  // the server said that one of them changed.
  const std::vector<WindowInfo>& WineWindows(xcb_window_t desktop);
  // The Wine virtual desktop that holds a window, when it is one's child.
  std::optional<xcb_window_t> WineDesktopOf(xcb_window_t w);

  // The Wine desktops among the clients.
  std::vector<xcb_window_t> WineDesktops() const;

  // Read only, outside.
  std::vector<xcb_window_t> clients, stacking;
  xcb_window_t active = XCB_NONE;
  std::unordered_map<xcb_window_t, ClientState> known;

 private:
  struct WineDesktop {
    bool stale = true;
    std::vector<WindowInfo> windows;
  };

  void Forget(xcb_window_t w);
  void Unindex(xcb_window_t w, const ClientState& state);
  void Number();
  // Starts hearing of windows new to the lists and drops those that left.
  void Enlist();
  // The client properties kept, read when a client is new and when changed.
  std::unordered_set<xcb_atom_t> WatchedProperties() const;
  // One round trip for all the properties announced changed.
  void ReadDirtyClients();
  void Retitle(xcb_window_t w, ClientState& state);
  void TakeWineEvent(const xcb_generic_event_t* event);
  void ReadWineDesktop(xcb_window_t desktop, WineDesktop& inside);

  Link& X;
  // Root lists and client properties announced changed, read at the next look.
  std::unordered_set<xcb_atom_t> rootDirty;
  std::unordered_map<xcb_window_t, std::unordered_set<xcb_atom_t>> clientDirty;
  std::unordered_map<QString, std::vector<xcb_window_t>> titled;
  std::unordered_map<xcb_window_t, WineDesktop> wine;
  std::unordered_map<xcb_window_t, xcb_window_t> wineChildOf;  // child -> desktop, of those looked at
  std::uint64_t FGeneration = 0;
};

}  // namespace platform::x11
