// The meter window's state record: one value, owned by the window alone.
// The link's, the docking's and the settings file's own state live in those
// objects.
#pragma once

#include <QColor>
#include <cstdint>

#include "needle/NeedleMath.h"
#include "settings/MeterSettings.h"
#include "setup/AboutTexts.h"

struct MeterState {
  settings::MeterSettings Settings;  // what the file holds and the dialog edits
  AboutTexts About;
  std::int32_t FDragX = -1;  // the drag anchor; -1: none
  std::int32_t FDragY = -1;
  bool FScrolled = false;
  double FNeedleAngle = needle::RestAngle();
  QColor FNeedleColour = QColor(128, 128, 128);  // the outer stroke's
};
