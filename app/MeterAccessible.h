// What assistive technology sees of the meter: a window (not a bare filler),
// and in it the needle as a level indicator whose value is the receiver's
// level (0 to 255) and whose description is the face's reading in S units,
// kept up as the needle moves.
#pragma once

class TPaintBox;

namespace app {

// Registers the accessible interfaces of the meter window and of the needle's
// paint box; once is enough.
void InstallMeterAccessible();
// Tells assistive technology, when one listens, that the level has changed.
void NeedleLevelChanged(TPaintBox* box, int before);

}  // namespace app
