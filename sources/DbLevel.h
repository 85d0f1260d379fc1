// From a reading in dB to a level of the meter's own scale (0-255, drawn for
// the receiver's 1.5 levels per dB), so that a level from any source lands on
// the printed marks: S0 at level 21, S9 at 101, +20 at 130, +60 at 192.
// Between two marks the level is linear in dB; beyond the end marks it stays
// on them. Pure.
#pragma once

#include <QString>
#include <optional>

namespace sources {

// The level for a reading in dB relative to S9: Hamlib's STRENGTH, which
// rigctld sends as a whole number ("-54" is S0, "0" S9, "20" S9+20).
int LevelFromDbOverS9(double dbOverS9);

// The dBFS that counts as S9 in Gqrx's readings (the GqrxS9Dbfs setting),
// when the setting is missing or does not read. Gqrx's "l STRENGTH" is the
// channel power in dBFS, 0 at full scale. At -60, full scale lands on the
// +60 end mark, so no reading Gqrx can give is clamped at the top, and S0
// falls at -114 dBFS, below the -100 dBFS at which Gqrx's own meter starts:
// a quiet band's floor then rests a few S-units up, as on a real receiver.
inline constexpr double kDefaultGqrxS9Dbfs = -60.0;
inline constexpr double kGqrxS9DbfsMin = -150.0;  // Gqrx's own squelch range
inline constexpr double kGqrxS9DbfsMax = 0.0;

// The GqrxS9Dbfs text: a decimal number ("-60", "-72.5") from -150 to 0,
// spaces around it ignored; none otherwise.
std::optional<double> ParseGqrxS9Dbfs(const QString& text);

// A Gqrx reading in dBFS as dB over S9.
inline double DbOverS9FromDbfs(double dbfs, double s9Dbfs) { return dbfs - s9Dbfs; }

}  // namespace sources
