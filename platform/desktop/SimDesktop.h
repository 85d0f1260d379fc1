// A desktop a test arranges: a list of windows, topmost first, with titles,
// outer rectangles, minimized flags and owners.
#pragma once

#include <QList>

#include "platform/desktop/Desktop.h"

namespace platform {

class SimDesktop : public Desktop {
 public:
  struct Window {
    WindowId id = 0;
    QString title;
    QRect rect;
    bool minimized = false;
    OwnerId owner = 0;
    bool dialog = false;
    std::uint64_t since = 0;  // the order of Add
  };

  // Puts a new window on top of the others; owner 0 gives it an owner of its own.
  WindowId Add(const QString& title, const QRect& rect, OwnerId owner = 0);
  // The same for a dialog (transient for another window, or typed other than normal).
  WindowId AddDialog(const QString& title, const QRect& rect, OwnerId owner = 0);
  void Remove(WindowId w);
  Window* Get(WindowId w);
  void SetForeground(WindowId w) { FForeground = w; }

  QList<Window> Windows;  // topmost first
  std::vector<QRect> ScreenRects;  // none unless a test sets them
  int Activations = 0;    // calls of Activate that named a window

  WindowId FindWindow(const QString& title) override;
  std::vector<WindowInfo> TopLevelWindows() override;
  std::optional<QRect> WindowRect(WindowId w) override;
  bool IsMinimized(WindowId w) override;
  WindowId ForegroundWindow() override;
  OwnerId WindowOwner(WindowId w) override;
  void Activate(WindowId w) override;
  std::vector<QRect> Screens() override { return ScreenRects; }
  // A compositor that places our own window, when a test gives one.
  class OwnWindow* OwnWindowPlacement() override { return Placer; }
  class OwnWindow* Placer = nullptr;

 private:
  WindowId FNextId = 0x1000;
  WindowId FForeground = 0;
};

}  // namespace platform
