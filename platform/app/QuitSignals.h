// SIGINT, SIGTERM and SIGHUP, turned into an event of the loop: the handler
// only writes to a pipe, the loop reads it and emits Received, so that the
// program ends through its ordinary close (ports closed, settings saved,
// destructors run). A signal that was ignored when the program started, as
// nohup ignores SIGHUP, stays ignored. A second signal ends the program at
// once, with the signal's default action.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace platform {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  // One at a time: the handler has a single pipe to write to.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

 signals:
  void Received(int signal);

 private:
  void Drain();

  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace platform
