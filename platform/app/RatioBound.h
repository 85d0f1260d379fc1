// The drawing ratio (device pixels per pixel) has a bound. Qt takes it from
// the desktop's scale (Xft.dpi, QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS),
// with no bound of its own: at a ratio of 100 the window and its faces take
// gigabytes and the start takes many seconds, during which not even SIGTERM is
// taken. Beyond the bound the program says so in one line and starts again
// with Qt's scale factor lowered to give the bound.
#pragma once

namespace platform {

inline constexpr double kMostDrawingRatio = 8.0;

// The meter's own size (MeterSize / 100) multiplies the drawing ratio, so it
// is bounded alike: the product no more than kMostDrawingRatio, and the window
// (window, in pixels at size 1) no bigger than the screen (screen, in the
// same pixels). Never below 1, the design's size, whatever the screen.
double BoundedMeterScale(double wanted, double ratio, double windowWidth, double windowHeight, double screenWidth,
                         double screenHeight);

// Called once the application object exists and before any window is made:
// returns when the ratio is within the bound, else starts the program again
// (argv as main got it) and does not return unless that fails.
void BoundDrawingRatio(char** argv);

}  // namespace platform
