/*
 * Reads the calibration texts and turns raw meter readings into levels of the face. Parsing is all
 * or nothing: one bad point rejects the whole table. The two interpolations lean on what parsing
 * assures, at least two points with strictly rising raw values, and check neither themselves. An
 * empty table sends FaceLevel down its other branch, a plain shift in levels.
 */
#include "sources/CatScale.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "needle/Readout.h"
#include "sources/DbLevel.h"

namespace sources {

namespace {

constexpr double kTableDbLimit = 200.0;
// The receiver's own scale: 1.5 levels a dB.
constexpr double kLevelsPerDb = 1.5;

// A plain decimal: toDouble alone would also take "1e2", "inf" and "nan".
std::optional<double> PlainDecimal(const QString& text, double limit) {
  const QString number = text.trimmed();
  if (number.isEmpty()) return std::nullopt;
  for (const QChar c : number)
    if (!(c.isDigit() && c.unicode() <= '9') && c != '-' && c != '+' && c != '.') return std::nullopt;
  bool ok = false;
  const double value = number.toDouble(&ok);
  // The limit itself still passes, on either side of zero.
  if (!ok || std::abs(value) > limit) return std::nullopt;
  return value;
}

std::optional<ScalePoint> ParsePoint(const QString& text) {
  const QStringList sides = text.split(u'=');
  if (sides.size() != 2) return std::nullopt;
  bool ok = false;
  const QString raw = sides[0].trimmed();
  const int value = raw.toInt(&ok);
  // Digits only: toInt would take a sign and spaces inside.
  if (!ok || raw.isEmpty() || !std::all_of(raw.begin(), raw.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) ||
      value > needle::kMaxLevel)
    return std::nullopt;
  const std::optional<double> db = PlainDecimal(sides[1], kTableDbLimit);
  if (!db) return std::nullopt;
  return ScalePoint{value, *db};
}

std::optional<CatScale> ParseTable(const QString& points) {
  CatScale scale;
  // A trailing comma leaves an empty piece, which ParsePoint refuses, and the table with it.
  for (const QString& text : points.split(u',')) {
    const std::optional<ScalePoint> point = ParsePoint(text);
    // Equal raw values are refused too: they would make DbOverS9 divide by zero.
    if (!point || (!scale.table.isEmpty() && point->raw <= scale.table.last().raw)) return std::nullopt;
    scale.table << *point;
  }
  if (scale.table.size() < 2) return std::nullopt;
  return scale;
}

}  // namespace

std::optional<CatScale> ParseCatScale(const QString& text) {
  const QString value = text.trimmed();
  if (value.compare(QLatin1String("receiver"), Qt::CaseInsensitive) == 0) return CatScale{};
  if (value.compare(QLatin1String("icom"), Qt::CaseInsensitive) == 0)
    return CatScale{QList<ScalePoint>(kIcomScale.begin(), kIcomScale.end())};
  const QLatin1String prefix("table:");
  if (value.startsWith(prefix, Qt::CaseInsensitive)) return ParseTable(value.mid(prefix.size()));
  return std::nullopt;
}

std::optional<double> ParseCalibrationDb(const QString& text) { return PlainDecimal(text, kCalibrationDbLimit); }

double DbOverS9(const QList<ScalePoint>& table, int raw) {
  if (raw <= table.first().raw) return table.first().dbOverS9;
  if (raw >= table.last().raw) return table.last().dbOverS9;
  // The end points are dealt with above, so the search stops inside the table. On kIcomScale raw
  // 45 lies between 30 and 60: -36 + 15 * 12 / 30 = -30 dB.
  qsizetype upper = 1;
  while (raw > table[upper].raw) ++upper;
  const ScalePoint& a = table[upper - 1];
  const ScalePoint& b = table[upper];
  return a.dbOverS9 + (raw - a.raw) * (b.dbOverS9 - a.dbOverS9) / double(b.raw - a.raw);
}

int RawForDbOverS9(const QList<ScalePoint>& table, double db) {
  if (!(db > table.first().dbOverS9)) return table.first().raw;  // NaN too
  if (db >= table.last().dbOverS9) return table.last().raw;
  qsizetype upper = 1;
  while (db > table[upper].dbOverS9) ++upper;
  const ScalePoint& a = table[upper - 1];
  const ScalePoint& b = table[upper];
  // On kIcomScale -33 dB gives 30 + 3 * 30 / 12 = 37.5, rounded to 38.
  return int(std::lround(a.raw + (db - a.dbOverS9) * (b.raw - a.raw) / (b.dbOverS9 - a.dbOverS9)));
}

int FaceLevel(const CatScale& scale, int raw, double calibrationDb) {
  if (!scale.table.isEmpty()) return LevelFromDbOverS9(DbOverS9(scale.table, raw) + calibrationDb);
  // The offset is rounded to whole levels before it is added: 5 dB is 7.5, so 8, and raw 101
  // becomes 109.
  const long shifted = raw + std::lround(calibrationDb * kLevelsPerDb);
  return int(std::clamp<long>(shifted, needle::kMinLevel, needle::kMaxLevel));
}

}  // namespace sources
