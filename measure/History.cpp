/*
 * Keeps a time-limited trace of meter readings and turns recorded samples into statistics and a
 * text row. Readings enter through the Add methods, and the trace drops old samples as new ones
 * arrive, so its peak and averages cover only what remains. For captures, SpreadOf condenses
 * samples into a mean, a deviation and a standard error, Compare sets two such results against
 * each other, and CaptureRow words the outcome as a Reading. All averaging is done on the dBm
 * figures themselves, not on power.
 */
#include "measure/History.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

#include "needle/Readout.h"

namespace measure {

namespace {

// Student's t for 95 % (two-sided) by degrees of freedom 1..30; 1.96 beyond.
constexpr std::array<double, 30> kT95{12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                      2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                      2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
// Index 0 holds one degree of freedom, hence the minus 1; below one degree the result is 0, which
// also keeps the index from going negative.
double T95(int degrees) { return degrees < 1 ? 0.0 : degrees <= 30 ? kT95[degrees - 1] : 1.96; }

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return values.empty() ? 0.0 : sum / double(values.size());
}

// Sample deviation with divisor n - 1: -80 and -78 have mean -79 and squares summing to 2, giving
// about 1.41.
double Sd(const std::vector<double>& values, double mean) {
  if (values.size() < 2) return 0.0;
  double sum = 0;
  for (const double v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / double(values.size() - 1));
}

QString Signed(double db) { return (db >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(std::abs(db), 'f', 1); }

// The level whose reading is nearest to dbm (for a capture's row).
int LevelNearest(double dbm) {
  // The strict comparison below keeps the lower level on a tie.
  int best = needle::kMinLevel;
  for (int level = needle::kMinLevel; level <= needle::kMaxLevel; ++level)
    if (std::abs(needle::DbmForLevel(level) - dbm) < std::abs(needle::DbmForLevel(best) - dbm)) best = level;
  return best;
}

}  // namespace

void HistoryTrace::Add(const Reading& reading) {
  FSamples.push_back({reading.utcMs, reading.level, reading.dbm, reading.frequencyHz});
  FSource = reading.source;
  // The second test drops front samples stamped later than the new reading, as after the clock is
  // set back. With a span of 60000, a reading at 100000 removes front samples up to and including
  // 40000.
  while (!FSamples.empty() && (FSamples.front().ms <= reading.utcMs - FSpanMs || FSamples.front().ms > reading.utcMs))
    FSamples.pop_front();
}

std::optional<double> HistoryTrace::Peak() const {
  if (FSamples.empty()) return std::nullopt;
  double peak = FSamples.front().dbm;
  for (const Sample& s : FSamples) peak = std::max(peak, s.dbm);
  return peak;
}

std::optional<double> HistoryTrace::AverageOver(qint64 nowMs, qint64 spanMs) const {
  double sum = 0;
  int count = 0;
  for (auto it = FSamples.rbegin(); it != FSamples.rend() && it->ms > nowMs - spanMs; ++it) {
    // Samples later than nowMs are skipped rather than ending the walk, since older ones that
    // count may lie before them.
    if (it->ms > nowMs) continue;
    sum += it->dbm;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

// One running sum serves every window, giving one average per sample. spanMs must be positive: the
// inner loop then stops at sample i at the latest. With span 1000 and times 0, 500 and 1000, the
// last average covers 500 and 1000 only.
std::vector<double> HistoryTrace::RollingAverage(qint64 spanMs) const {
  std::vector<double> averages;
  averages.reserve(FSamples.size());
  double sum = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < FSamples.size(); ++i) {
    sum += FSamples[i].dbm;
    while (FSamples[first].ms <= FSamples[i].ms - spanMs) sum -= FSamples[first++].dbm;
    averages.push_back(sum / double(i - first + 1));
  }
  return averages;
}

Spread SpreadOf(const std::vector<Sample>& samples) {
  if (samples.empty()) return {};
  std::vector<double> values;
  std::vector<double> secondMeans;
  std::vector<double> second;
  qint64 secondStart = samples.front().ms;
  for (const Sample& s : samples) {
    values.push_back(s.dbm);
    if (s.ms - secondStart >= 1000) {
      secondMeans.push_back(Mean(second));
      second.clear();
      // Advances by whole seconds, so groups stay aligned to the first sample and a gap adds no
      // empty group: from start 1000, a sample at 3200 moves the start to 3000.
      secondStart += (s.ms - secondStart) / 1000 * 1000;
    }
    second.push_back(s.dbm);
  }
  if (!second.empty()) secondMeans.push_back(Mean(second));
  Spread spread;
  spread.count = int(values.size());
  spread.meanDbm = Mean(values);
  spread.sdDb = Sd(values, spread.meanDbm);
  // Fewer than two whole seconds: the readings themselves, as if independent.
  const bool bySeconds = secondMeans.size() >= 2;
  const std::vector<double>& basis = bySeconds ? secondMeans : values;
  spread.seconds = bySeconds ? int(secondMeans.size()) : 0;
  // Neighbouring readings within a second may move together, so the count of second means, not of
  // readings, divides here: four means with deviation 1.0 give 0.5.
  spread.standardErrorDb = basis.size() < 2 ? 0.0 : Sd(basis, Mean(basis)) / std::sqrt(double(basis.size()));
  return spread;
}

// The difference is b minus a, and the smaller group sets the degrees of freedom: 5 and 10 seconds
// give 4, hence a factor of 2.776.
Comparison Compare(const Spread& a, const Spread& b) {
  const int na = a.seconds > 0 ? a.seconds : a.count;
  const int nb = b.seconds > 0 ? b.seconds : b.count;
  const double error = std::sqrt(a.standardErrorDb * a.standardErrorDb + b.standardErrorDb * b.standardErrorDb);
  return {b.meanDbm - a.meanDbm, T95(std::min(na, nb) - 1) * error};
}

QString ComparisonText(const Comparison& c) {
  return Signed(c.differenceDb) + QStringLiteral(" dB \u00b1 ") + QString::number(c.within95Db, 'f', 1) +
         QStringLiteral(" dB (95 %)");
}

void Capture::Add(const Reading& reading) {
  // The end is exclusive, so of two adjoining captures only the later takes a reading on their
  // boundary.
  if (reading.utcMs >= FStart && reading.utcMs < FEnd)
    FSamples.push_back({reading.utcMs, reading.level, reading.dbm, reading.frequencyHz});
}

Reading CaptureRow(const QString& name, const Spread& spread, qint64 atMs, const QString& source,
                   const std::optional<Comparison>& comparison) {
  // The level is only the nearest step, for the S-units; the row's dBm keeps the exact mean.
  const int level = LevelNearest(spread.meanDbm);
  QString mark = QStringLiteral("%1: mean %2 dBm, spread %3 dB, %4 readings")
                     .arg(name, QString::number(spread.meanDbm, 'f', 1), QString::number(spread.sdDb, 'f', 1))
                     .arg(spread.count);
  if (comparison) mark += QStringLiteral("; B - A ") + ComparisonText(*comparison);
  return {atMs, level, needle::SUnitsText(level), spread.meanDbm, std::nullopt, source, mark};
}

}  // namespace measure
