#include "needle/Readout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace needle {

namespace {

struct Mark {
  int level;
  int dB;  // above S0
};
constexpr int kS9Db = -kFaceMarks.front().dbOverS9;
constexpr Mark AboveS0(FaceMark mark) { return {mark.level, mark.dbOverS9 + kS9Db}; }
// The face's printed marks, then 1.5 levels a dB (the receiver's
// calibration) past the last mark, to the top of the byte.
constexpr std::array<Mark, 5> kMarks{{AboveS0(kFaceMarks[0]), AboveS0(kFaceMarks[1]), AboveS0(kFaceMarks[2]),
                                      AboveS0(kFaceMarks[3]), {255, 156}}};
static_assert(kMarks.back().dB - kMarks[3].dB == 42, "1.5 levels a dB past +60, to the top of the byte");
constexpr double kLevelsPerDb = 1.5;
constexpr int kDbPerSUnit = 6;
constexpr double kS9Dbm = -73.0;  // the HF reference

// The mark at or above level (level past S0 and within the byte).
std::size_t UpperMark(int level) {
  std::size_t upper = 1;
  while (kMarks[upper].level < level) ++upper;
  return upper;
}

}  // namespace

double DbmForLevel(int level) {
  level = std::clamp(level, kMinLevel, kMaxLevel);
  if (level <= kMarks.front().level) return kS9Dbm - kS9Db - (kMarks.front().level - level) / kLevelsPerDb;
  const Mark& from = kMarks[UpperMark(level) - 1];
  const Mark& to = kMarks[UpperMark(level)];
  const double dB = from.dB + double(level - from.level) * (to.dB - from.dB) / (to.level - from.level);
  return kS9Dbm - kS9Db + dB;
}

QString SUnitsText(int level) {
  level = std::clamp(level, kMinLevel, kMaxLevel);
  if (level <= kMarks.front().level) return QStringLiteral("S0");
  const Mark& from = kMarks[UpperMark(level) - 1];
  const Mark& to = kMarks[UpperMark(level)];
  // The dB above S0 as the fraction numerator / span, so that rounding down
  // is exact: a mark's level reads as the mark, and the needle shows S8 only
  // once it is over the 8.
  const int span = to.level - from.level;
  const int numerator = from.dB * span + (level - from.level) * (to.dB - from.dB);
  const int dB = numerator / span;
  if (dB <= kS9Db) return QStringLiteral("S%1").arg(numerator / (kDbPerSUnit * span));
  return QStringLiteral("S9+%1").arg(dB - kS9Db);
}

QString DbmText(int level) { return QStringLiteral("%1 dBm").arg(std::lround(DbmForLevel(level))); }

}  // namespace needle
