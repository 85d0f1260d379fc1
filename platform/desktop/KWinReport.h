// What the meter's KWin script says of the windows (a JSON object, read
// here) and what the meter asks of one (a JSON list, written here). The
// script runs inside KWin on a Wayland session, where the meter sees no
// window of another program's by itself.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::kwin {

struct Window {
  QString key;  // KWin's own name for the window, stable while it lives
  QString caption;
  std::int64_t pid = 0;
  QRect frame;   // the frame's outer rectangle
  QRect client;  // the client area within it, in the same coordinates
  bool minimized = false;
  bool keepAbove = false;
  bool active = false;
  bool dialog = false;
  std::uint64_t since = 0;  // the order the windows came in
  std::int64_t stacking = 0;  // the larger, the higher
};

struct Report {
  std::vector<Window> windows;  // topmost first
  std::vector<QRect> screens;
  QString error;  // why the report was not read; empty when it was
};

Report ParseReport(const QByteArray& json);

// One request for the window key: any of a new frame, minimized or not,
// kept above or not, made active.
struct Request {
  QString key;
  std::optional<QRect> frame;
  std::optional<bool> minimized;
  std::optional<bool> keepAbove;
  bool activate = false;
};

QByteArray Requests(const std::vector<Request>& requests);

}  // namespace platform::kwin
