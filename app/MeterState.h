// The meter window's state record: one value, owned by the window alone.
// The link's, the docking's, the settings file's and the needle's own state
// live in those objects.
#pragma once

#include <cstdint>

#include "settings/MeterSettings.h"
#include "setup/AboutTexts.h"

struct MeterState {
  settings::MeterSettings Settings;  // what the file holds and the dialog edits
  AboutTexts About;
  std::int32_t FDragX = -1;  // the drag anchor; -1: none
  std::int32_t FDragY = -1;
  bool FScrolled = false;
  double FScale = 1.0;  // the size the window is laid out at: MeterSize / 100
};
