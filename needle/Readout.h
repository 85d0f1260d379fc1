// The reading a level stands for on this face, which was drawn for the
// receiver's calibration (about 1.5 levels a dB, S9 = -73 dBm, the HF
// reference): read against the printed marks, S0 at level 21, S9 at 101,
// S9+20 at 130, S9+60 at 192, in proportion between them, and 1.5 levels a
// dB beyond them; S-units 6 dB apart below S9, dB over S9 above it. One rule
// for all that is shown, told and printed: the readout, what assistive
// technology is told, and the needle over the printed marks agree.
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

// What a level of this face's scale reads.
struct Reading {
  double dbOverS9 = 0.0;  // as the marks give it, unrounded
  int db = 0;             // to the nearest dB: the one figure printed and told
  int sUnit = 0;          // the nearest S-unit, 0..9, below S9+1
  bool belowScale = false;  // under the S0 mark
  bool aboveScale = false;  // over the +60 mark
  // "<S0", "S0" .. "S9", "S9+12", ">+60".
  QString Units() const;
  // "-61 dBm".
  QString Dbm() const;
};
Reading ReadingFor(int level);

double DbmForLevel(int level);
QString SUnitsText(int level);
QString DbmText(int level);

}  // namespace needle
