// What the meter read at one reply, as the consumers of readings (the
// history, the level log, the publisher) take it: handed over by the window
// at each reply, after the needle has it, and never asked for by them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace measure {

struct Reading {
  qint64 utcMs = 0;  // milliseconds since the epoch, UTC
  int level = 0;     // 0-255, the meter's scale
  QString sUnits;    // "S7", "S9+20"
  double dbm = 0.0;
  std::optional<std::int64_t> frequencyHz;  // none where the source has none
  QString source;                           // the port or the server the level came from
  QString mark;                             // empty for a reply; an A/B capture's summary otherwise
  friend bool operator==(const Reading&, const Reading&) = default;
};

// A reading of level at utcMs, its S-units and dBm read as the readout reads
// them (needle/Readout).
Reading ReadingOf(qint64 utcMs, int level, std::optional<std::int64_t> frequencyHz, const QString& source);

}  // namespace measure
