/*
 * Produces S-meter levels from 0 to 255 for a given time in milliseconds, and puts a level into
 * words as S-units. IcomScaleModel wraps another model and converts what that returns. Fixed and
 * sweep levels follow from the settings and the time alone, while the band and script models keep
 * state between calls, so how often they are asked matters too. StrayNoise draws the bytes that
 * may go ahead of a reply.
 */
#include "sim/SignalModels.h"

#include "sources/CatScale.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace sim {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The meter's scale: about 1.5 level steps per dB, S9 at level 101.
constexpr double kS9Level = 101.0;
constexpr double kLevelsPerDb = 1.5;
constexpr double kDbPerSUnit = 6.0;
// 36 dB under S9 comes to level 101 - 54 = 47, next to the S3 mark at 48.
constexpr double kNoiseFloorDb = -6.0 * kDbPerSUnit;  // S3
constexpr double kNoiseSigmaDb = 2.0;
constexpr double kMeterJitter = 0.8;  // level steps

constexpr qint64 kMaxHoldMs = 24LL * 60 * 60 * 1000;

// Where the meter's face prints its marks: S0 to S9, then +10 to +60 dB.
constexpr std::array<int, 10> kSUnitLevels = {21, 30, 39, 48, 57, 66, 74, 83, 92, 101};
// Begins with the S9 mark again, so that position 0 is +0 dB and each further mark adds 10 dB.
constexpr std::array<int, 7> kOverS9Levels = {101, 116, 130, 146, 161, 176, 192};
constexpr double kLevelsPer10DbAboveScale = 15.3;

int ClampLevel(double level) {
  return std::clamp(static_cast<int>(std::lround(level)), kMinLevel, kMaxLevel);
}

double Uniform(std::mt19937& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

// The position of level between the marks, in mark steps from the first.
template <std::size_t N>
double MarkPosition(const std::array<int, N>& marks, int level) {
  // Level 52 among the S marks lies between 48 and 57 and gives 3 + 4/9. Below the first mark the
  // result would be negative, so SUnitsText deals with those levels beforehand; past the last mark
  // it stays at N - 1.
  for (std::size_t i = 1; i < N; ++i) {
    if (level <= marks[i])
      return static_cast<double>(i - 1) + double(level - marks[i - 1]) / double(marks[i] - marks[i - 1]);
  }
  return static_cast<double>(N - 1);
}

}  // namespace

FixedModel::FixedModel(int level) : FLevel(std::clamp(level, kMinLevel, kMaxLevel)) {}
int FixedModel::NextLevel(qint64) { return FLevel; }

int IcomScaleModel::RawFor(int level) {
  static const QList<sources::ScalePoint> table(sources::kIcomScale.begin(), sources::kIcomScale.end());
  return sources::RawForDbOverS9(table, (level - kS9Level) / kLevelsPerDb);
}

int IcomScaleModel::NextLevel(qint64 nowMs) { return RawFor(FLevels->NextLevel(nowMs)); }

QString IcomScaleModel::Describe() const {
  return FLevels->Describe() + QStringLiteral(", on the Icom scale (S9 at 120)");
}
QString FixedModel::Describe() const { return QStringLiteral("fixed level %1").arg(FLevel); }

// The floor of 1 ms keeps a zero or negative period out of the fmod and the division in NextLevel.
SweepModel::SweepModel(double periodSeconds) : FPeriodMs(std::max(periodSeconds, 0.001) * 1000.0) {}

// A triangle: with a period of 10 s, 2500 ms and 7500 ms both give half height, 127.5, which
// rounds to 128.
int SweepModel::NextLevel(qint64 nowMs) {
  const double phase = std::fmod(static_cast<double>(std::max<qint64>(nowMs, 0)), FPeriodMs) / FPeriodMs;
  const double rise = phase < 0.5 ? phase * 2.0 : (1.0 - phase) * 2.0;
  return ClampLevel(rise * kMaxLevel);
}

QString SweepModel::Describe() const { return QStringLiteral("sweep 0-255-0 every %1 s").arg(FPeriodMs / 1000.0); }

// Members are initialised in the order the class declares them, not the order written here.
// FRandom must therefore be declared before the values drawn from it, and reordering those
// declarations changes the signal a seed gives.
BandModel::BandModel(std::uint32_t seed)
    : FSeed(seed),
      FRandom(seed),
      FMeanDb(Uniform(FRandom, -12.0, 8.0)),
      FDriftPeriodMs(Uniform(FRandom, 40000.0, 90000.0)),
      FDriftPhase(Uniform(FRandom, 0.0, kTwoPi)),
      FFadePeriodMs(Uniform(FRandom, 6000.0, 14000.0)),
      FFadePhase(Uniform(FRandom, 0.0, kTwoPi)),
      FWobblePeriodMs(Uniform(FRandom, 15000.0, 30000.0)),
      FSecondPath(Uniform(FRandom, 0.6, 0.9)) {}

double BandModel::Gaussian(double sigma) { return std::normal_distribution<double>(0.0, sigma)(FRandom); }

int BandModel::NextLevel(qint64 nowMs) {
  const double t = static_cast<double>(nowMs);
  const double drift = 6.0 * std::sin(kTwoPi * t / FDriftPeriodMs + FDriftPhase);
  const double wobble = 2.0 * std::sin(kTwoPi * t / FWobblePeriodMs);
  const double theta = kTwoPi * t / FFadePeriodMs + FFadePhase + wobble;
  // Two paths of nearly equal strength: their sum dips deep where they cancel.
  const double envelope = std::abs(std::complex<double>(1.0, 0.0) + std::polar(FSecondPath, theta));
  // With FSecondPath at 0.8 the envelope runs from 0.2 to 1.8, which moves the carrier by about
  // -14 to +5 dB.
  const double carrierDb = FMeanDb + drift + 20.0 * std::log10(std::max(envelope, 1e-6));
  const double noiseDb = kNoiseFloorDb + Gaussian(kNoiseSigmaDb);
  // Carrier and noise add as powers, not as dB, so a deep fade ends in the noise floor instead of
  // below it. Two equal parts of -36 dB make about -33 dB.
  const double totalDb = 10.0 * std::log10(std::pow(10.0, carrierDb / 10.0) + std::pow(10.0, noiseDb / 10.0));
  return ClampLevel(kS9Level + kLevelsPerDb * totalDb + Gaussian(kMeterJitter));
}

QString BandModel::Describe() const { return QStringLiteral("band signal with fading, seed %1").arg(FSeed); }

// A blank or comment-only line yields neither a step nor a reason, while a bad one yields the
// reason. "101 500ms" is level 101 held for 500 ms, but "101 500 ms" counts as three words and is
// refused.
ScriptModel::Line ScriptModel::ParseLine(const QString& text) {
  QString body = text;
  const qsizetype hash = body.indexOf(QLatin1Char('#'));
  if (hash >= 0) body.truncate(hash);
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList words = body.split(space, Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  if (words.size() > 2) return {std::nullopt, QStringLiteral("expected a level and an optional hold, not \"%1\"").arg(text.trimmed())};
  bool ok = false;
  Step step;
  step.level = words.at(0).toInt(&ok);
  if (!ok || step.level < kMinLevel || step.level > kMaxLevel)
    return {std::nullopt, QStringLiteral("the level must be a whole number from 0 to 255, not \"%1\"").arg(words.at(0))};
  if (words.size() == 2) {
    QString hold = words.at(1);
    if (hold.endsWith(QLatin1String("ms"), Qt::CaseInsensitive)) hold.chop(2);
    const qlonglong ms = hold.toLongLong(&ok);
    if (!ok || ms < 1 || ms > kMaxHoldMs)
      return {std::nullopt, QStringLiteral("the hold must be a number of milliseconds from 1 to %1, not \"%2\"")
                                .arg(kMaxHoldMs).arg(words.at(1))};
    step.holdMs = ms;
  }
  return {step, {}};
}

// A step with a hold lasts that long; one without serves a single reply. With the steps "50 100"
// and "200", a call at 0 returns 50, a call at 250 returns 200, and later calls repeat 200.
int ScriptModel::NextLevel(qint64 nowMs) {
  if (FSteps.isEmpty()) return kMinLevel;
  const int count = StepCount();
  if (FIndex < count && !FStarted) {
    FStartMs = nowMs;
    FStarted = true;
  }
  // Held steps follow each other on the clock, however long no one asked.
  while (FIndex < count && FSteps.at(FIndex).holdMs && nowMs - FStartMs >= *FSteps.at(FIndex).holdMs) {
    // Moves on by the hold rather than to nowMs, so that a late call does not stretch the script.
    FStartMs += *FSteps.at(FIndex).holdMs;
    ++FIndex;
  }
  if (FIndex >= count) {
    // A step appended later then starts at the first call that finds it, instead of having its
    // hold counted from an old start.
    FStarted = false;
    return FSteps.last().level;
  }
  const Step& step = FSteps.at(FIndex);
  if (!step.holdMs) {
    // Used up by this reply; the next step begins now.
    ++FIndex;
    FStartMs = nowMs;
    FStarted = FIndex < count;
  }
  return step.level;
}

QString ScriptModel::Describe() const {
  return QStringLiteral("script from %1, %2 steps").arg(FSource.isEmpty() ? QStringLiteral("?") : FSource).arg(StepCount());
}

QByteArray StrayNoise::Next() {
  // One reply in four gets a few bytes ahead of it.
  if (std::uniform_int_distribution<int>(0, 3)(FRandom) != 0) return {};
  const int count = std::uniform_int_distribution<int>(1, 3)(FRandom);
  // Anything but the end byte, the preamble and FF, so the stray bytes stay
  // between the frames instead of forming or closing one.
  std::uniform_int_distribution<int> value(0x00, 0xFC);
  QByteArray out;
  for (int i = 0; i < count; ++i) out.append(static_cast<char>(value(FRandom)));
  return out;
}

QString SUnitsText(int level) {
  if (level <= kSUnitLevels.front()) return QStringLiteral("S0");
  if (level <= kS9Level) return QStringLiteral("S%1").arg(std::lround(MarkPosition(kSUnitLevels, level)));
  double db = 10.0 * MarkPosition(kOverS9Levels, level);
  // MarkPosition stops at the last mark, 60 dB, so higher levels go on at a fixed slope: 207 gives
  // 60 + 9.8, shown as S9+70 dB.
  if (level > kOverS9Levels.back()) db += 10.0 * double(level - kOverS9Levels.back()) / kLevelsPer10DbAboveScale;
  const long whole = std::lround(db);
  if (whole == 0) return QStringLiteral("S9");
  return QStringLiteral("S9+%1 dB").arg(whole);
}

}  // namespace sim
