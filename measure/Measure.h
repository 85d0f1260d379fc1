// The consumers of readings, owned by the meter window: the history (its
// trace and window), the level log and the publisher, each there only while
// its setting asks for it. The window hands over a reading at each reply,
// after the needle has it; none of them ever asks the source for anything,
// and what takes time (the disk, the network) happens on their own threads.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "measure/History.h"
#include "measure/HistoryWindow.h"
#include "measure/LevelLog.h"
#include "measure/Publisher.h"

namespace measure {

// What the settings ask for, as read from their text.
struct MeasureOptions {
  int historySeconds = 0;  // 0: no history
  QString logPattern;      // empty: no log
  std::optional<qint64> logIntervalMs;  // none: a row per reply
  QString publish;         // empty: nothing published
  QString historyPlace;    // "X,Y,W,H" of the history window, or empty
  friend bool operator==(const MeasureOptions&, const MeasureOptions&) = default;
};
// History is 0 (none) or 10 to 3600 seconds: below 10 is 10, above 3600 is 3600, below 0 is none.
int HistorySecondsFrom(int value);

class Measure : public QObject {
  Q_OBJECT
 public:
  // The meter's one message about a setting it cannot follow (a box).
  using Message = std::function<void(const QString&)>;
  // A line on standard error about the publisher's connection.
  using Note = std::function<void(const QString&)>;
  using Clock = std::function<qint64()>;

  Measure(Message message, Note note, Clock clock = {});
  ~Measure() override;

  // Starts, stops or restarts each consumer whose option changed.
  void Apply(const MeasureOptions& options);
  // A reply's level, from source.
  void Take(int level, const QString& source);
  // Whether any consumer is on, and so the frequency worth asking for.
  bool WantsFrequency() const { return FTrace || FLog || FPublisher; }
  // The source's frequency as it last said it (once a second at most); none
  // once the link stops. The readings after it carry it.
  void SetFrequency(std::optional<std::int64_t> frequencyHz) { FFrequencyHz = frequencyHz; }

  bool HistoryAvailable() const { return FTrace != nullptr; }
  // Shows the history window, or closes it when shown; nothing without History.
  void ToggleHistory();
  HistoryWindow* Window() const { return FWindow.get(); }
  // The history window's place as last seen ("X,Y,W,H"), for the settings.
  std::function<void(const QString&)> OnPlaceChanged;

 private:
  void Mark(const Reading& row);
  void StartLog();
  void StartPublisher();

  Message FMessage;
  Note FNote;
  Clock FClock;
  MeasureOptions FOptions;
  bool FApplied = false;
  std::unique_ptr<HistoryTrace> FTrace;
  std::unique_ptr<HistoryWindow> FWindow;
  std::unique_ptr<LevelLog> FLog;
  std::unique_ptr<Publisher> FPublisher;
  std::optional<std::int64_t> FFrequencyHz;
};

}  // namespace measure
