// The window list of the X11 desktop, kept up to date from the events of the
// root window and of each client, so that a lookup is a look in memory: the
// window manager's client list (in mapping order), its stacking order (bottom
// to top) and active window, and every listed client's titles and states.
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
};

// Wine's virtual desktop is the window of its explorer.exe, which holds the
// Windows programs' windows as children of its own that it draws itself.
bool IsWineDesktopClass(const Property& wmClass);

class WindowList {
 public:
  // Starts hearing of the root window and reads the lists.
  explicit WindowList(Link& link);

  // Takes in an event of this connection.
  void Take(const xcb_generic_event_t* event);
  // Takes in every event that has come, then reads what they announced.
  void Refresh();

  QString TitleOf(const ClientState& state) const;
  // The windows shown in a Wine virtual desktop, topmost first, with their
  // titles: the desktop window's mapped children. A few round trips, made
  // only while such a desktop is open.
  std::vector<WindowInfo> WineWindows(xcb_window_t desktop);
  // The Wine virtual desktop that holds a window, when it is one's child.
  std::optional<xcb_window_t> WineDesktopOf(xcb_window_t w);

  // Read only, outside.
  std::vector<xcb_window_t> clients, stacking;
  xcb_window_t active = XCB_NONE;
  std::unordered_map<xcb_window_t, ClientState> known;

 private:
  void Forget(xcb_window_t w);
  // Starts hearing of windows new to the lists and drops those that left.
  void Enlist();
  // One round trip for all the properties announced changed.
  void ReadDirtyClients();

  Link& X;
  // Root lists and client properties announced changed, read at the next look.
  std::unordered_set<xcb_atom_t> rootDirty;
  std::unordered_map<xcb_window_t, std::unordered_set<xcb_atom_t>> clientDirty;
};

}  // namespace platform::x11
