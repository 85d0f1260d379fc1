#include "sources/DbLevel.h"

#include <array>
#include <cmath>

namespace sources {

namespace {

struct Mark {
  double db;  // over S9
  double level;
};

// The printed marks of the face, lowest first.
constexpr std::array<Mark, 4> kMarks{{{kS0DbOverS9, 21}, {0, 101}, {20, 130}, {kTopDbOverS9, 192}}};

}  // namespace

int LevelFromDbOverS9(double db) {
  if (std::isnan(db) || db <= kMarks.front().db) return int(kMarks.front().level);
  if (db >= kMarks.back().db) return int(kMarks.back().level);
  std::size_t upper = 1;
  while (db > kMarks[upper].db) ++upper;
  const Mark& a = kMarks[upper - 1];
  const Mark& b = kMarks[upper];
  return int(std::lround(a.level + (db - a.db) * (b.level - a.level) / (b.db - a.db)));
}

std::optional<double> ParseGqrxS9Dbfs(const QString& text) {
  const QString number = text.trimmed();
  // Plain decimals only: toDouble would also take "1e2", "inf" and "nan".
  for (const QChar c : number)
    if (!(c.isDigit() && c.unicode() <= '9') && c != '-' && c != '+' && c != '.') return std::nullopt;
  bool ok = false;
  const double value = number.toDouble(&ok);
  if (!ok || value < kGqrxS9DbfsMin || value > kGqrxS9DbfsMax) return std::nullopt;
  return value;
}

}  // namespace sources
