// Whether the window manager keeps one of our minimized windows mapped. Most
// unmap a window they minimize, and mapping it again brings it back; mutter
// (GNOME) keeps it mapped, Iconic in WM_STATE and hidden in _NET_WM_STATE, so
// a map is no request at all and the window stays down.
#pragma once

class QWidget;

namespace platform {

// False off X11, for a window not yet made, and when the server cannot say.
bool KeptMapped(const QWidget* window);

// Asks the window manager to keep the window above the others (EWMH's
// _NET_WM_STATE request). A window manager drops the state of a window it
// lets go, also when the window is shown again before it saw it go, so a
// window withdrawn and shown asks for it anew.
void AskToStayAbove(const QWidget* window);

}  // namespace platform
