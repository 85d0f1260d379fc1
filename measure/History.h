// The history's own rules, pure: the samples of the last SECONDS, the
// rolling average and the peak over them, the chart's fixed limits, and the
// A/B comparison's statistics.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "measure/Reading.h"

namespace measure {

inline constexpr int kHistoryMinSeconds = 10;
inline constexpr int kHistoryMaxSeconds = 3600;

// The chart's fixed limits, in dB over S9: S0 at the bottom, S9+60 at the top.
inline constexpr double kChartBottomDb = -54.0;
inline constexpr double kChartTopDb = 60.0;
inline constexpr double kS9Dbm = -73.0;

struct Sample {
  qint64 ms = 0;
  int level = 0;
  double dbm = 0.0;
  std::optional<std::int64_t> frequencyHz;
};

class HistoryTrace {
 public:
  explicit HistoryTrace(int seconds) : FSpanMs(qint64(seconds) * 1000) {}
  qint64 SpanMs() const { return FSpanMs; }
  // A reading's sample; those older than the span before it go.
  void Add(const Reading& reading);
  const std::deque<Sample>& Samples() const { return FSamples; }
  const QString& Source() const { return FSource; }
  // The highest dBm of the samples kept.
  std::optional<double> Peak() const;
  // The mean dBm of the samples in (nowMs - spanMs, nowMs].
  std::optional<double> AverageOver(qint64 nowMs, qint64 spanMs) const;
  // Each sample's rolling average over spanMs, oldest first (one per sample).
  std::vector<double> RollingAverage(qint64 spanMs) const;

 private:
  qint64 FSpanMs;
  std::deque<Sample> FSamples;
  QString FSource;
};

// The summary of a capture: how many readings, their mean and spread (the
// standard deviation) in dB, and the standard error of the mean, taken from
// the means of whole seconds so that a fading signal, whose readings follow
// each other closely, does not look surer than it is.
struct Spread {
  int count = 0;
  double meanDbm = 0.0;
  double sdDb = 0.0;
  double standardErrorDb = 0.0;
  int seconds = 0;  // the whole seconds the error was taken over
};
Spread SpreadOf(const std::vector<Sample>& samples);

// B - A in dB, and the half-width of its 95 % interval.
struct Comparison {
  double differenceDb = 0.0;
  double within95Db = 0.0;
};
Comparison Compare(const Spread& a, const Spread& b);
// "+12.2 dB ± 0.3 dB (95 %)"
QString ComparisonText(const Comparison& comparison);

// A capture of the next N seconds: fed with readings, done once a reading (or
// the clock) passes its end.
class Capture {
 public:
  Capture(QString name, qint64 startMs, qint64 durationMs) : FName(std::move(name)), FStart(startMs), FEnd(startMs + durationMs) {}
  const QString& Name() const { return FName; }
  void Add(const Reading& reading);
  bool DoneAt(qint64 nowMs) const { return nowMs >= FEnd; }
  qint64 EndMs() const { return FEnd; }
  qint64 StartMs() const { return FStart; }
  const std::vector<Sample>& Samples() const { return FSamples; }

 private:
  QString FName;
  qint64 FStart;
  qint64 FEnd;
  std::vector<Sample> FSamples;
};

// The marked row of a finished capture: the mean level, the mean dBm, and a
// mark naming the capture, its spread and (for B) the comparison.
Reading CaptureRow(const QString& name, const Spread& spread, qint64 atMs, const QString& source,
                   const std::optional<Comparison>& comparison);

}  // namespace measure
