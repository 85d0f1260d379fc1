// The level log: a CSV file that only grows, a row per reading (or per
// chosen interval), written by a thread of its own so that the poll never
// waits on the disk. Each row is handed to the system whole as soon as the
// writer wakes (within a second, at once in practice): a meter killed loses
// at most the rows of the last second, and never leaves half a row.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "measure/Reading.h"
#include "platform/file/SafeFile.h"

namespace measure {

// The path for a day: %Y, %m and %d of the UTC date, %% a percent sign; any
// other % stays as written.
QString LogPathFor(const QString& pattern, QDate utcDate);

// Whether a reply at nowMs makes a row, given the last row's time: every
// reply without an interval, else the first reply once interval has passed.
bool RowDue(std::optional<qint64> lastRowMs, qint64 nowMs, std::optional<qint64> intervalMs);

class LevelLog {
 public:
  // Called on the writer's thread when a file cannot be opened or written,
  // once for each run of failures (a success in between starts a new run).
  using Failure = std::function<void(const QString& path, const QString& reason)>;

  LevelLog(QString pattern, std::optional<qint64> intervalMs, Failure failed);
  ~LevelLog();  // the rows taken are written before it returns
  LevelLog(const LevelLog&) = delete;
  LevelLog& operator=(const LevelLog&) = delete;

  // A reply's reading: queued as a row when one is due. Never waits on the disk.
  void Take(const Reading& reading);
  // A marked row (an A/B capture), whatever the interval.
  void Mark(const Reading& reading);
  const QString& Pattern() const { return FPattern; }

 private:
  void Queue(const Reading& reading);
  void Run();
  void WriteRows(const std::deque<Reading>& rows);

  const QString FPattern;
  const std::optional<qint64> FIntervalMs;
  const Failure FFailed;
  std::optional<qint64> FLastRowMs;  // the taking side's

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<Reading> FQueue;
  bool FStopping = false;

  // The writer's own.
  platform::AppendFile FFile;
  QString FOpenPath;
  bool FFailing = false;
  std::thread FWriter;
};

}  // namespace measure
