// A level as the face reads it in S units, for what cannot look at the
// needle (assistive technology). The face's marks: level 21 is S0, 101 is
// S9, 130 is S9+20 dB, 192 is S9+60 dB; between marks the reading is
// proportional, and beyond the last one 1.5 levels make a dB.
#pragma once

#include <QString>

namespace needle {

// The lowest and highest levels the receiver reports.
constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 255;

// "S0" to "S9", rounded down to the S unit the needle has reached; above S9,
// "S9+N" with N whole dB rounded down. Levels outside 0..255 are brought into
// that range.
QString SReading(int level);

}  // namespace needle
