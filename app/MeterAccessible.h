// What assistive technology sees of the meter window: a window (not a bare
// filler) with its name and description. The needle tells its own level
// (needle/NeedleAccessible.cpp).
#pragma once

namespace app {

// Registers the accessible interface of the meter window; once is enough.
void InstallMeterAccessible();

}  // namespace app
