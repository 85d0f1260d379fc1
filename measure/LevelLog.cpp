/*
 * Writes readings as CSV rows to files named by UTC day, on a thread of its own. Take and Mark put
 * readings in a queue under the lock; Run takes the whole queue at once and WriteRows splits it by
 * file. The interval's state belongs to the taking side and the open file to the writer, so
 * neither needs the lock.
 */
#include "measure/LevelLog.h"

#include <QDateTime>

#include "measure/LevelRow.h"
#include "platform/file/SafeFile.h"

namespace measure {

namespace {

// A queue that grows past this (a disk that stalls for minutes) drops its
// oldest rows rather than the meter's memory.
constexpr std::size_t kMaxQueued = 100000;

}  // namespace

// "log-%Y-%m-%d.csv" gives "log-2027-01-02.csv". A % at the very end stays as written.
QString LogPathFor(const QString& pattern, QDate utcDate) {
  QString path;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    const QChar next = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
    if (c != u'%' || next.isNull()) {
      path += c;
      continue;
    }
    if (next == u'Y') path += QString::number(utcDate.year()).rightJustified(4, u'0');
    else if (next == u'm') path += QString::number(utcDate.month()).rightJustified(2, u'0');
    else if (next == u'd') path += QString::number(utcDate.day()).rightJustified(2, u'0');
    else if (next == u'%') path += u'%';
    else {
      path += c;
      continue;
    }
    // Steps over the letter used, so that "%%Y" gives "%Y" and not the year.
    ++i;
  }
  return path;
}

// With an interval of 1000 and a last row at 5000, 5999 is not due, 6000 is, and so is 4999.
bool RowDue(std::optional<qint64> lastRowMs, qint64 nowMs, std::optional<qint64> intervalMs) {
  if (!intervalMs || !lastRowMs) return true;
  return nowMs - *lastRowMs >= *intervalMs || nowMs < *lastRowMs;  // a clock set back starts afresh
}

// FWriter is declared last, so the thread starts once the members it uses exist.
LevelLog::LevelLog(QString pattern, std::optional<qint64> intervalMs, Failure failed)
    : FPattern(std::move(pattern)), FIntervalMs(intervalMs), FFailed(std::move(failed)), FWriter([this] { Run(); }) {}

LevelLog::~LevelLog() {
  {
    std::lock_guard<std::mutex> hold(FLock);
    FStopping = true;
  }
  FWake.notify_one();
  FWriter.join();
}

void LevelLog::Take(const Reading& reading) {
  if (!RowDue(FLastRowMs, reading.utcMs, FIntervalMs)) return;
  FLastRowMs = reading.utcMs;
  Queue(reading);
}

// Leaves FLastRowMs alone, so a mark does not delay the next regular row.
void LevelLog::Mark(const Reading& reading) { Queue(reading); }

void LevelLog::Queue(const Reading& reading) {
  {
    std::lock_guard<std::mutex> hold(FLock);
    if (FQueue.size() >= kMaxQueued) FQueue.pop_front();
    FQueue.push_back(reading);
  }
  FWake.notify_one();
}

void LevelLog::Run() {
  std::unique_lock<std::mutex> hold(FLock);
  for (;;) {
    FWake.wait(hold, [this] { return FStopping || !FQueue.empty(); });
    std::deque<Reading> rows;
    // Emptied in one step, so that the lock is free during the slow write.
    rows.swap(FQueue);
    const bool stopping = FStopping;
    hold.unlock();
    WriteRows(rows);
    hold.lock();
    // Rows queued during that write get another round before the thread ends.
    if (stopping && FQueue.empty()) return;
  }
}

// The rows of one file go out in one write: whole rows, together.
void LevelLog::WriteRows(const std::deque<Reading>& rows) {
  auto row = rows.begin();
  while (row != rows.end()) {
    const QString path = LogPathFor(FPattern, QDateTime::fromMSecsSinceEpoch(row->utcMs, Qt::UTC).date());
    QByteArray bytes;
    for (; row != rows.end(); ++row) {
      if (LogPathFor(FPattern, QDateTime::fromMSecsSinceEpoch(row->utcMs, Qt::UTC).date()) != path) break;
      bytes += CsvRow(*row);
    }
    QString failure;
    if (path != FOpenPath || !FFile.IsOpen()) {
      failure = FFile.Open(path);
      FOpenPath = failure.isEmpty() ? path : QString();
      // The header goes only into an empty file; one reopened after a restart just grows.
      if (failure.isEmpty() && FFile.SizeAtOpen() == 0) bytes.prepend(CsvHeader());
    }
    if (failure.isEmpty()) failure = FFile.Write(bytes);
    if (!failure.isEmpty()) {
      // Closed so that the next rows open the file afresh; the rows in hand are not queued again.
      FFile.Close();
      FOpenPath.clear();
      if (!FFailing && FFailed) FFailed(path, failure);
    }
    FFailing = !failure.isEmpty();
  }
}

}  // namespace measure
