// The reading a level stands for on this face, which was drawn for the
// receiver's calibration (about 1.5 levels a dB, S9 = -73 dBm, the HF
// reference): read against the printed marks, S0 at level 21, S9 at 101,
// S9+20 at 130, S9+60 at 192, in proportion between them, and 1.5 levels a
// dB beyond them; S-units 6 dB apart below S9, dB over S9 above it. The
// readout and what assistive technology is told both read it here.
#pragma once

#include <QString>
#include <array>

namespace needle {

// The lowest and highest levels the receiver reports; others are brought
// into that range.
constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 255;

// A printed mark of the face: the level it stands at, the dB over S9 it reads.
struct FaceMark {
  int level;
  int dbOverS9;
};
// S0, S9, S9+20 and S9+60, lowest first: what every reading of a level, and
// every level made from a reading, is laid against.
inline constexpr std::array<FaceMark, 4> kFaceMarks{{{21, -54}, {101, 0}, {130, 20}, {192, 60}}};

double DbmForLevel(int level);
// "S0" .. "S9", "S9+12": the S-unit the level has reached, or the whole dB
// over S9 it has reached.
QString SUnitsText(int level);
// "-61 dBm", to the nearest dB.
QString DbmText(int level);

}  // namespace needle
