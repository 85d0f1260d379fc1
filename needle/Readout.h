// The reading a level stands for on this face, which was drawn for the
// receiver's calibration (about 1.5 levels a dB, S9 = -73 dBm, the HF
// reference): read against the printed marks, S0 at level 21, S9 at 101,
// S9+20 at 130, S9+60 at 192, in proportion between them, and 1.5 levels a
// dB beyond them; S-units 6 dB apart below S9, dB over S9 above it. The
// readout and what assistive technology is told both read it here.
#pragma once

#include <QString>

namespace needle {

// The lowest and highest levels the receiver reports; others are brought
// into that range.
constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 255;

double DbmForLevel(int level);
// "S0" .. "S9", "S9+12": the S-unit the level has reached, or the whole dB
// over S9 it has reached.
QString SUnitsText(int level);
// "-61 dBm", to the nearest dB.
QString DbmText(int level);

}  // namespace needle
