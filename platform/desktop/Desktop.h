// The other programs' windows, as the meter needs to see them: found by title,
// walked from the topmost down, measured, tested for minimized, and activated.
// X11Desktop is the real one (EWMH); SimDesktop is a list a test arranges.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

using WindowId = std::uint64_t;  // 0: no window
using OwnerId = std::uint64_t;   // stands in for a window's thread; 0: none

struct WindowInfo {
  WindowId id = 0;
  QString title;
  // A program's main window from its dialogs, the older from the newer; a
  // desktop that cannot tell leaves both as they are.
  bool dialog = false;      // transient for another window, or of a type other than normal
  std::uint64_t since = 0;  // the order the windows came in: the smaller, the older; 0 unknown
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // A top-level window whose whole title equals title, letter case ignored.
  virtual WindowId FindWindow(const QString& title) = 0;
  // All top-level windows, topmost first, with their exact titles, what kind
  // they are and when they came.
  virtual std::vector<WindowInfo> TopLevelWindows() = 0;
  // Those of them whose whole title equals title, letter case ignored, in the
  // same order.
  virtual std::vector<WindowInfo> WindowsTitled(const QString& title) {
    std::vector<WindowInfo> out;
    for (WindowInfo& w : TopLevelWindows())
      if (w.title.compare(title, Qt::CaseInsensitive) == 0) out.push_back(std::move(w));
    return out;
  }
  // A count that changes whenever what the desktop knows of its windows may
  // have changed: answers got at the same count would be got again. A desktop
  // that cannot tell gives a new count each time.
  virtual std::uint64_t Generation() { return ++FUnknownGeneration; }
  // The outer rectangle, window manager frame included, in logical pixels
  // (the screen's pixels over the device pixel ratio); none when gone.
  virtual std::optional<QRect> WindowRect(WindowId w) = 0;
  virtual bool IsMinimized(WindowId w) = 0;
  virtual WindowId ForegroundWindow() = 0;
  virtual OwnerId WindowOwner(WindowId w) = 0;
  virtual void Activate(WindowId w) = 0;
  // The screens' rectangles, in the same logical pixels; none when unknown.
  virtual std::vector<QRect> Screens() { return {}; }

  // ---- Where the compositor, not the window system, places our own window ----
  // (OwnWindow.h): none where Qt's moves, minimize and restore do.
  virtual class OwnWindow* OwnWindowPlacement() { return nullptr; }
  // What keeps the meter from seeing or following the receiver's window (one
  // line), empty when nothing does: the session's (SetTrouble), or the
  // desktop's own.
  virtual QString Trouble() { return FTrouble; }
  void SetTrouble(const QString& why) { FTrouble = why; }

 private:
  std::uint64_t FUnknownGeneration = 0;
  QString FTrouble;
};

}  // namespace platform
