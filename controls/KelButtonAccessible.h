// What assistive technology sees of a bitmap button: a push button named by
// its tooltip's words (the picture says nothing to a screen reader), with a
// press action. The button stays out of the keyboard focus chain.
#pragma once

namespace controls {

// Registers the accessible interface of TKelButton with Qt; once is enough,
// and further calls do nothing.
void InstallAccessible();

}  // namespace controls
