// A TCP connection to one numeric address, non-blocking and asked at the
// caller's pace: no notifier watches it, so nothing between the caller's
// ticks wakes the event loop, and a query goes out in one send, its reply
// read in the tick that wants it. Errors keep their text.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace platform {

class TcpLine {
 public:
  enum class State { Closed, Connecting, Connected };

  TcpLine() = default;
  ~TcpLine();
  TcpLine(const TcpLine&) = delete;
  TcpLine& operator=(const TcpLine&) = delete;

  // Starts connecting to address ("127.0.0.1", "::1") and port; a failure
  // known at once leaves it closed, Error saying why.
  void Connect(const QString& address, std::uint16_t port);
  // Where the connection stands; a connect in progress is looked at (without
  // waiting) and becomes connected or closed.
  State Poll();
  // Sends all of bytes; a connection that cannot take them is closed.
  void Write(const QByteArray& bytes);
  // What has come, up to limit bytes, without waiting; the peer's close or
  // an error closes it.
  QByteArray Read(int limit);
  void Close();
  State Now() const { return FState; }
  // Why it closed, when it closed by itself.
  const QString& Error() const { return FError; }

 private:
  void Fail(const QString& why);

  int FFd = -1;
  State FState = State::Closed;
  QString FError;
};

}  // namespace platform
