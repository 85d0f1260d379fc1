// The meter window's side of the consumers of readings: their settings read
// into options, and the history window opened and closed.
#include "app/UnitSmeter.h"

void TFormSmeter::ApplyMeasure() {
  // A meter on its way out (a second instance, a close) starts none.
  if (!FMeasure || FClosed || FApplication.Terminated()) return;
  const settings::MeterSettings& values = FState.Settings;
  measure::MeasureOptions options;
  options.historySeconds = values.FHistory;
  options.historyPlace = values.FHistoryPlace;
  options.logPattern = values.FLevelLog;
  if (values.FLevelLogMs > 0) options.logIntervalMs = values.FLevelLogMs;
  options.publish = values.FLevelPublish;
  FMeasure->Apply(options);
}

void TFormSmeter::ToggleHistory() {
  if (FMeasure) FMeasure->ToggleHistory();
}
