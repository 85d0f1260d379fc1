// Where the levels come from: a few signal models, all pure. Time is given in
// milliseconds since the start, and randomness comes from a seed, so that a
// run can be repeated exactly.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

namespace sim {

constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 255;

class SignalModel {
 public:
  virtual ~SignalModel() = default;
  // The level for the next meter reply; asked once per reply.
  virtual int NextLevel(qint64 nowMs) = 0;
  virtual QString Describe() const = 0;
};

// Another model's levels, given on the receiver's scale (S9 at 101, 1.5 a
// dB), as the raw readings of a radio whose scale is the Icom family's.
class IcomScaleModel : public SignalModel {
 public:
  explicit IcomScaleModel(std::unique_ptr<SignalModel> levels) : FLevels(std::move(levels)) {}
  int NextLevel(qint64 nowMs) override;
  QString Describe() const override;
  // The raw reading for a level of the receiver's scale.
  static int RawFor(int level);

 private:
  std::unique_ptr<SignalModel> FLevels;
};

class FixedModel : public SignalModel {
 public:
  explicit FixedModel(int level);
  int NextLevel(qint64 nowMs) override;
  QString Describe() const override;

 private:
  int FLevel;
};

// Up from 0 to 255 in the first half of the period, down again in the second.
class SweepModel : public SignalModel {
 public:
  explicit SweepModel(double periodSeconds);
  int NextLevel(qint64 nowMs) override;
  QString Describe() const override;

 private:
  double FPeriodMs;
};

// A station on a short-wave band: a carrier fading in and out as two paths
// drift in phase (sharp nulls, broad peaks), a slow drift of the mean, over a
// noisy floor, and a little meter jitter.
class BandModel : public SignalModel {
 public:
  explicit BandModel(std::uint32_t seed);
  int NextLevel(qint64 nowMs) override;
  QString Describe() const override;

 private:
  double Gaussian(double sigma);

  std::uint32_t FSeed;
  std::mt19937 FRandom;
  double FMeanDb;         // the carrier over S9, before fading
  double FDriftPeriodMs;  // slow change of the mean
  double FDriftPhase;
  double FFadePeriodMs;   // one fade cycle of the two paths
  double FFadePhase;
  double FWobblePeriodMs; // the fade rate itself wanders
  double FSecondPath;     // relative strength of the second path, below 1
};

// Levels from a script, one step per line: "LEVEL" answers one query,
// "LEVEL HOLD" or "LEVEL HOLDms" stays for HOLD milliseconds. Steps may be
// added while it runs (a script read from standard input); once every step
// is used up, the last level stays.
class ScriptModel : public SignalModel {
 public:
  struct Step {
    int level = 0;
    std::optional<qint64> holdMs;
  };

  // One line of a script: a step, nothing (blank or comment), or an error.
  struct Line {
    std::optional<Step> step;
    QString error;
  };
  static Line ParseLine(const QString& text);

  void Append(const Step& step) { FSteps.append(step); }
  int StepCount() const { return static_cast<int>(FSteps.size()); }
  int NextLevel(qint64 nowMs) override;
  QString Describe() const override;
  void SetSource(const QString& source) { FSource = source; }

 private:
  QList<Step> FSteps;
  int FIndex = 0;
  bool FStarted = false;  // the current step has a start time
  qint64 FStartMs = 0;
  QString FSource;
};

// Stray bytes between frames, as on a noisy line: now and then a few bytes
// that belong to no frame.
class StrayNoise {
 public:
  explicit StrayNoise(std::uint32_t seed) : FRandom(seed) {}
  // Nothing most of the time, else one to three stray bytes.
  QByteArray Next();

 private:
  std::mt19937 FRandom;
};

// The S-meter reading of a level on the meter's printed scale: "S0" to "S9",
// then "S9+20 dB" and so on.
QString SUnitsText(int level);

}  // namespace sim
