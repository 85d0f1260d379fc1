// SIGINT, SIGTERM and SIGHUP end the sim through its event loop, so that the
// port and its link are cleaned up by the ordinary destructors. The handler
// only writes to a pipe; the loop reads it and asks the application to quit.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace sim {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  // One at a time: the handler has a single pipe to write to.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

  bool Installed() const { return FNotifier != nullptr; }

 signals:
  void Received(int signal);

 private:
  void Drain();

  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace sim
