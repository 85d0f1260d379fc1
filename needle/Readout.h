// The reading a level stands for on this face, which was drawn for the
// receiver's calibration: 1.5 levels a dB, S9 (-73 dBm, the HF reference) at
// level 101, S-units 6 dB apart below it, dB over S9 above it.
#pragma once

#include <QString>

namespace needle {

double DbmForLevel(int level);
// "S0" .. "S9", "S9+12": the S-unit the level has reached, or the whole dB over S9.
QString SUnitsText(int level);
// "-61 dBm", to the nearest dB.
QString DbmText(int level);

}  // namespace needle
