/*
 * Turns dB readings into meter levels by linear interpolation between the printed face marks, and
 * checks the text of the S9 reference setting against its allowed range.
 */
#include "sources/DbLevel.h"

#include <cmath>

#include "needle/Readout.h"

namespace sources {

int LevelFromDbOverS9(double db) {
  const auto& marks = needle::kFaceMarks;
  // NaN counts as the lowest mark; it would otherwise reach lround, which has no defined result
  // for it.
  if (std::isnan(db) || db <= marks.front().dbOverS9) return marks.front().level;
  if (db >= marks.back().dbOverS9) return marks.back().level;
  // The returns above leave db strictly between the end marks, so this search stops by the last
  // one.
  std::size_t upper = 1;
  while (db > marks[upper].dbOverS9) ++upper;
  const needle::FaceMark& a = marks[upper - 1];
  const needle::FaceMark& b = marks[upper];
  return int(std::lround(a.level + (db - a.dbOverS9) * (b.level - a.level) / double(b.dbOverS9 - a.dbOverS9)));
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
