// The running meter's ear for a second start: a unix socket beside the
// single-instance lock, in the same private folder, so that only the user
// reaches it. A second start that finds the lock held connects to it; the
// connection itself is the request to come forward, and the meter answers
// with one byte of its own choosing (what it did), then closes.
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
  // process of the same user, and what it returns is the answer.
  RaiseChannel(const QString& path, std::function<char()> onRaise);
  ~RaiseChannel() override;
  RaiseChannel(const RaiseChannel&) = delete;
  RaiseChannel& operator=(const RaiseChannel&) = delete;

  bool Listening() const { return FSocket >= 0; }

  // A second start's request: true when a meter listens at path. With
  // answer, the meter's answer is awaited (at most kAnswerWaitMs) and put
  // there, or 0 when none came.
  static bool Ask(const QString& path, char* answer = nullptr);
  static constexpr int kAnswerWaitMs = 1000;

 private:
  void Accept();

  int FSocket = -1;
  QString FPath;
  std::function<char()> FOnRaise;
  QSocketNotifier* FNotifier = nullptr;
};

}  // namespace platform
