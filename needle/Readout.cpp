/*
 * Interpolates a level between the face's marks to get decibels over S9, then derives the rounded
 * figures and flags that the S-unit and dBm texts print.
 */
#include "needle/Readout.h"

#include <algorithm>
#include <cmath>

namespace needle {

namespace {

constexpr double kLevelsPerDb = 1.5;  // the receiver's calibration, past the marks
constexpr int kDbPerSUnit = 6;
constexpr int kS9Db = -kFaceMarks.front().dbOverS9;  // S9 over S0
constexpr int kS9Dbm = -73;                          // the HF reference

double DbOverS9(int level) {
  const FaceMark& first = kFaceMarks.front();
  const FaceMark& last = kFaceMarks.back();
  if (level <= first.level) return first.dbOverS9 - (first.level - level) / kLevelsPerDb;
  if (level >= last.level) return last.dbOverS9 + (level - last.level) / kLevelsPerDb;
  // The returns above leave a level strictly between the outer marks, so the search ends by the
  // last one. Level 115 gives 14 * 20 / 29, about 9.66 dB.
  std::size_t upper = 1;
  while (kFaceMarks[upper].level < level) ++upper;
  const FaceMark& from = kFaceMarks[upper - 1];
  const FaceMark& to = kFaceMarks[upper];
  return from.dbOverS9 + double(level - from.level) * (to.dbOverS9 - from.dbOverS9) / (to.level - from.level);
}

}  // namespace

Reading ReadingFor(int level) {
  level = std::clamp(level, kMinLevel, kMaxLevel);
  Reading reading;
  reading.dbOverS9 = DbOverS9(level);
  reading.db = static_cast<int>(std::lround(reading.dbOverS9));
  // Level 0 reads -68 dB, 14 under S0, which rounds to -2 units; the clamp makes that 0.
  reading.sUnit = std::clamp(static_cast<int>(std::lround((reading.dbOverS9 + kS9Db) / kDbPerSUnit)), 0, 9);
  reading.belowScale = level < kFaceMarks.front().level;
  reading.aboveScale = level > kFaceMarks.back().level;
  return reading;
}

QString Reading::Units() const {
  // The flags go first: level 20 has S-unit 0 and would otherwise print "S0".
  if (belowScale) return QStringLiteral("<S0");
  if (aboveScale) return QStringLiteral(">+%1").arg(kFaceMarks.back().dbOverS9);
  if (db > 0) return QStringLiteral("S9+%1").arg(db);
  return QStringLiteral("S%1").arg(sUnit);
}

QString Reading::Dbm() const { return QStringLiteral("%1 dBm").arg(kS9Dbm + db); }

// Stays unrounded: level 115 gives about -63.34 here, but "-63 dBm" as text.
double DbmForLevel(int level) { return kS9Dbm + ReadingFor(level).dbOverS9; }
QString SUnitsText(int level) { return ReadingFor(level).Units(); }
QString DbmText(int level) { return ReadingFor(level).Dbm(); }

}  // namespace needle
