// The running meter's ear for a second start: a unix socket beside the
// single-instance lock, in the same private folder, so that only the user
// reaches it. A second start that finds the lock held connects to it; the
// connection itself is the request to come forward, nothing is sent on it.
// The socket is gone with its process; a file a killed one left is replaced
// by the next first start, which holds the lock.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace platform {

class RaiseChannel : public QObject {
 public:
  // Listens at path; onRaise runs in the event loop once per request of a
  // process of the same user.
  RaiseChannel(const QString& path, std::function<void()> onRaise);
  ~RaiseChannel() override;
  RaiseChannel(const RaiseChannel&) = delete;
  RaiseChannel& operator=(const RaiseChannel&) = delete;

  bool Listening() const { return FSocket >= 0; }

  // A second start's request: true when a meter listens at path.
  static bool Ask(const QString& path);

 private:
  void Accept();

  int FSocket = -1;
  QString FPath;
  std::function<void()> FOnRaise;
  QSocketNotifier* FNotifier = nullptr;
};

}  // namespace platform
