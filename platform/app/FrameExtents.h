// The frame the window manager has put around one of our own windows, as it
// says in _NET_FRAME_EXTENTS. Qt's own idea of the frame can stay empty for
// good when the window manager frames a window while the machine is busy;
// the property is the window manager's word.
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace platform {

// None off X11, before the window is framed, or when the property is not set.
std::optional<QMargins> WindowManagerFrame(const QWidget* window);

}  // namespace platform
