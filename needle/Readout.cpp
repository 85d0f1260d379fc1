#include "needle/Readout.h"

#include <algorithm>
#include <cmath>

namespace needle {

namespace {
constexpr double kLevelsPerDb = 1.5;
constexpr int kS9Level = 101;
constexpr double kS9Dbm = -73.0;
constexpr double kDbPerSUnit = 6.0;
}  // namespace

double DbmForLevel(int level) { return kS9Dbm + (level - kS9Level) / kLevelsPerDb; }

QString SUnitsText(int level) {
  const double overS9 = DbmForLevel(level) - kS9Dbm;
  const long over = std::lround(overS9);
  if (over > 0) return QStringLiteral("S9+%1").arg(over);
  // The unit reached, not the nearest: the needle shows S8 only once it is over the 8.
  const int unit = static_cast<int>(std::floor(9.0 + overS9 / kDbPerSUnit + 1e-9));
  return QStringLiteral("S%1").arg(std::clamp(unit, 0, 9));
}

QString DbmText(int level) { return QStringLiteral("%1 dBm").arg(std::lround(DbmForLevel(level))); }

}  // namespace needle
