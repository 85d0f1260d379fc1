// A one-shot wake to the microsecond, for the wire's pace: Qt's timers count
// whole milliseconds, and a byte at 19200 baud takes half of one, so a reply
// paced by them would come up to a millisecond late at each byte's step.
// A timerfd watched by the event loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace sim {

class WireWake : public QObject {
  Q_OBJECT

 public:
  explicit WireWake(QObject* parent = nullptr);
  ~WireWake() override;

  // Woke comes once, afterNs from now (at once for 0 or less); a new start
  // replaces the one pending.
  void Start(qint64 afterNs);

 signals:
  void Woke();

 private:
  void OnReadable();

  int FFd = -1;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace sim
