// Our own window, placed by the compositor where it will not take a move of
// the window system's (sway centres a floating X11 window at every move
// request): moved, hidden and shown again through the compositor, and kept
// from taking the focus when it first appears. A desktop offers it where the
// compositor needs it (Desktop::OwnWindow); elsewhere Qt places the window.
#pragma once

#include <QPoint>
#include <optional>

#include "platform/desktop/Desktop.h"

namespace platform {

class OwnWindow {
 public:
  virtual ~OwnWindow() = default;
  // Puts the window's client area's corner at corner; false when the
  // compositor does not know the window (not shown yet) or refused.
  virtual bool Move(WindowId own, QPoint corner) = 0;
  // Where the window's client area stands, a move asked for but not yet seen
  // done included; none when the compositor does not know the window.
  virtual std::optional<QPoint> Where(WindowId own) = 0;
  // Hides the window, as minimized; shows it again at its place without
  // taking the focus. False when the compositor does not know the window.
  virtual bool Hide(WindowId own) = 0;
  virtual bool Show(WindowId own) = 0;
  virtual bool Hidden(WindowId own) = 0;
  // The window was shown for the first time: the focus it may get from the
  // compositor goes back to the window that had it.
  virtual void FirstShown(WindowId own) = 0;
};

}  // namespace platform
