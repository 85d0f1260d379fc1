// The desktop the session offers, chosen here and nowhere else: under sway
// (its IPC socket named by $SWAYSOCK) sway's IPC over the X11 desktop, since
// sway will not place an X11 window where X11 asks; elsewhere (X11, and the
// XWayland of GNOME and KDE Plasma) the X11 desktop alone; the meter as a
// Wayland window under KWin or GNOME Shell, a script in the compositor, which
// sees every window.
#pragma once

#include <memory>

#include "platform/desktop/ScriptedDesktop.h"
#include "platform/desktop/SwayDesktop.h"
#include "platform/desktop/X11Desktop.h"

namespace platform {

class SessionDesktop {
 public:
  SessionDesktop();
  Desktop& Chosen();
  // Whether the meter as a Wayland window docks through the compositor.
  bool WaylandDocking() const { return FScripted != nullptr; }

 private:
  X11Desktop FX11;
  std::unique_ptr<SwayDesktop> FSway;
  std::unique_ptr<ScriptedDesktop> FScripted;
};

}  // namespace platform
