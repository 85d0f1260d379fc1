/*
 * Turns each level into one timestamped reading and hands it to whichever of trace, history
 * window, log and publisher exist. Apply decides which exist by comparing the new options with the
 * last ones, so unchanged settings leave a running consumer alone. The log and the publisher may
 * report from other threads, so their words are queued to this object's thread before FMessage or
 * FNote is called.
 */
#include "measure/Measure.h"

#include <QDateTime>
#include <QMetaObject>

namespace measure {

// Zero is tested before the clamp, which would otherwise turn "none" into 10 seconds; 5 gives 10
// and 7200 gives 3600.
int HistorySecondsFrom(int value) {
  if (value <= 0) return 0;
  return std::clamp(value, kHistoryMinSeconds, kHistoryMaxSeconds);
}

Measure::Measure(Message message, Note note, Clock clock)
    : FMessage(std::move(message)), FNote(std::move(note)), FClock(std::move(clock)) {
  if (!FClock) FClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

Measure::~Measure() = default;

void Measure::Apply(const MeasureOptions& options) {
  // Stored first because StartLog and StartPublisher read FOptions, not the argument.
  const MeasureOptions before = std::exchange(FOptions, options);
  const bool first = !std::exchange(FApplied, true);
  const int seconds = HistorySecondsFrom(options.historySeconds);
  // The clamped values are compared: going from 3 to 8 seconds means 10 both times, so the trace
  // keeps its readings.
  if (seconds != HistorySecondsFrom(before.historySeconds) || (first && seconds > 0)) {
    // The window was built on *FTrace, so it goes before the trace does.
    FWindow.reset();
    FTrace.reset();
    if (seconds > 0) FTrace = std::make_unique<HistoryTrace>(seconds);
  }
  if (options.logPattern != before.logPattern || options.logIntervalMs != before.logIntervalMs || first) StartLog();
  if (options.publish != before.publish || first) StartPublisher();
}

void Measure::StartLog() {
  FLog.reset();
  if (FOptions.logPattern.trimmed().isEmpty()) return;
  // The writer's thread says a failure once; the box comes on the window's thread.
  FLog = std::make_unique<LevelLog>(FOptions.logPattern.trimmed(), FOptions.logIntervalMs,
                                    [this](const QString& path, const QString& reason) {
                                      QMetaObject::invokeMethod(
                                          this,
                                          [this, path, reason] {
                                            FMessage(QStringLiteral("The level log %1 cannot be written: %2.\n"
                                                                    "The meter goes on without it.")
                                                         .arg(path, reason));
                                          },
                                          Qt::QueuedConnection);
                                    });
}

void Measure::StartPublisher() {
  // Ending the old publisher can hold this thread for up to 500 ms while its own thread stops.
  FPublisher.reset();
  if (FOptions.publish.trimmed().isEmpty()) return;
  const ParsedPublishTarget target = ParsePublishTarget(FOptions.publish);
  if (!target.value) {
    FMessage(QStringLiteral("LevelPublish does not read: %1.\nThe meter goes on without publishing.").arg(target.reason));
    return;
  }
  const QString shown = target.value->Shown();
  FPublisher = std::make_unique<Publisher>(*target.value, [this, shown](bool connected, const QString& reason) {
    const QString line = connected ? QStringLiteral("publishing the levels to %1").arg(shown)
                                   : QStringLiteral("cannot publish the levels to %1: %2; trying again").arg(shown, reason);
    // Queued because the callback runs on the publisher's thread, or inside its constructor when
    // no client could be made.
    QMetaObject::invokeMethod(this, [this, line] { FNote(line); }, Qt::QueuedConnection);
  });
}

void Measure::Take(int level, const QString& source) {
  if (!WantsFrequency()) return;
  const Reading reading = ReadingOf(FClock(), level, FFrequencyHz, source);
  if (FTrace) FTrace->Add(reading);
  if (FWindow) FWindow->Take(reading);
  if (FLog) FLog->Take(reading);
  if (FPublisher) FPublisher->Take(reading);
}

void Measure::Mark(const Reading& row) {
  if (FLog) FLog->Mark(row);
  if (FPublisher) FPublisher->Mark(row);
}

void Measure::ToggleHistory() {
  if (!FTrace) return;
  if (FWindow && FWindow->isVisible()) {
    FWindow->close();
    return;
  }
  if (!FWindow) {
    FWindow = std::make_unique<HistoryWindow>(*FTrace, FClock);
    FWindow->OnCaptureRow = [this](const Reading& row) { Mark(row); };
    FWindow->OnPlaceChanged = [this](const QString& place) {
      // Apply replaces FOptions whole, so a window made after it opens at the place those options
      // carry, not at the one kept here.
      FOptions.historyPlace = place;
      if (OnPlaceChanged) OnPlaceChanged(place);
    };
    if (const std::optional<QRect> place = HistoryWindow::PlaceFrom(FOptions.historyPlace)) FWindow->PlaceAt(*place);
  }
  FWindow->show();
  FWindow->raise();
}

}  // namespace measure
