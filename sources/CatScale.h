// Each radio's own S-meter scale, and the one rule that turns a raw reading
// of it into a level of the meter's face. The receiver the meter was drawn
// for reads on the face as it stands (0-255, 1.5 levels a dB, S9 at 101);
// other radios send a raw number of their own, which a calibration table
// turns into dB over S9 (the form of Hamlib's cal_table_t: raw readings
// ascending, linear between two points, on the end points beyond them), and
// the face's marks (DbLevel) into a level. An offset in dB for an
// attenuator or a preamplifier in line comes on top, before the needle, the
// readout, the screen reader and the log see the level. Pure.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace sources {

struct ScalePoint {
  int raw;
  double dbOverS9;
};

// The IC-7300 family (IC-7300, IC-705, IC-9700, IC-R8600): raw 0 is S0,
// 120 S9, 241 the top; the points between as Hamlib measured them on live
// signals.
inline constexpr std::array<ScalePoint, 7> kIcomScale{
    {{0, -54}, {10, -48}, {30, -36}, {60, -24}, {90, -12}, {120, 0}, {241, 64}}};

// A scale: the receiver's own when its table is empty.
struct CatScale {
  QList<ScalePoint> table;
  bool operator==(const CatScale&) const = default;
};

// How a source's readings become the face's levels: the scale of the CAT
// port's replies, and the offset in dB for every source.
struct Calibration {
  CatScale scale;
  double offsetDb = 0;
};

// The CatScale text, spaces and letter case aside: "receiver" (the default),
// "icom", or "table:RAW=DB,RAW=DB,..." with at least two points, raw 0..255
// rising, dB over S9 from -200 to 200 as plain decimals. None otherwise.
std::optional<CatScale> ParseCatScale(const QString& text);

// The CalibrationDb text: a plain decimal from -100 to 100 dB. None otherwise.
std::optional<double> ParseCalibrationDb(const QString& text);
inline constexpr double kCalibrationDbLimit = 100.0;

// dB over S9 that a raw reading stands for on a table's scale.
double DbOverS9(const QList<ScalePoint>& table, int raw);
// The raw reading a table's radio sends for dB over S9: the nearest, on the
// end points beyond them (the table's dB rising with its raw readings).
int RawForDbOverS9(const QList<ScalePoint>& table, double dbOverS9);
// The face's level, 0..255, for a raw reading on scale, calibrationDb added.
int FaceLevel(const CatScale& scale, int raw, double calibrationDb);

}  // namespace sources
