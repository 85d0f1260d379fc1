#include "needle/SReading.h"

#include <algorithm>
#include <array>

namespace needle {

namespace {

struct Mark {
  int level;
  int dB;  // above S0
};
// S0, S9, S9+20, S9+60; a last point after S9+60 at 1.5 levels per dB.
constexpr std::array<Mark, 5> kMarks{{{21, 0}, {101, 54}, {130, 74}, {192, 114}, {255, 156}}};
constexpr int kDbPerSUnit = 6;
constexpr int kS9Db = 54;

}  // namespace

QString SReading(int level) {
  level = std::clamp(level, kMinLevel, kMaxLevel);
  if (level <= kMarks.front().level) return QStringLiteral("S0");
  std::size_t upper = 1;
  while (kMarks[upper].level < level) ++upper;
  const Mark& from = kMarks[upper - 1];
  const Mark& to = kMarks[upper];
  // The dB above S0 as the fraction dB = numerator / span, so that the
  // rounding down is exact: a mark's level gives the mark's reading.
  const int span = to.level - from.level;
  const int numerator = from.dB * span + (level - from.level) * (to.dB - from.dB);
  const int dB = numerator / span;
  if (dB <= kS9Db) return QStringLiteral("S%1").arg(numerator / (kDbPerSUnit * span));
  return QStringLiteral("S9+%1").arg(dB - kS9Db);
}

}  // namespace needle
