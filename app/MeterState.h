// The meter window's state record: one value, owned by the window alone.
// The link's, the docking's and the settings file's own state live in those
// objects.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <cstdint>

#include "needle/Motion.h"
#include "needle/NeedleMath.h"
#include "needle/PeakHold.h"
#include "settings/MeterSettings.h"
#include "setup/AboutTexts.h"

struct MeterState {
  settings::MeterSettings Settings;  // what the file holds and the dialog edits
  AboutTexts About;
  std::int32_t FDragX = -1;  // the drag anchor; -1: none
  std::int32_t FDragY = -1;
  bool FScrolled = false;
  double FScale = 1.0;  // the size the window is laid out at: MeterSize / 100
  double FNeedleAngle = needle::RestAngle();
  QColor FNeedleColour = QColor(128, 128, 128);  // the outer stroke's
  // The optional needle (UnitSmeterNeedle.cpp): the last level told, the motion towards
  // it, the peak mark, and what the readout showed when last painted.
  std::int32_t FLevel = 0;
  needle::Motion FMotion{needle::ShownLevel(0), 0.0};
  std::int64_t FLastStep = 0;  // when the motion was last brought up to date
  bool FFramesRunning = false;  // the next frame comes within a refresh
  needle::PeakHold FPeak;
  bool FPeakShown = false;
  double FPeakAngle = needle::RestAngle();
  QString FReadoutShown;
  QHash<QString, QImage> FReadoutPictures;  // the readout's prints drawn, by text
  QString FReadoutPicturesOf;                // for this face and ratio
  QString FNeedleOptions;  // the options the needle was last shown with
};
