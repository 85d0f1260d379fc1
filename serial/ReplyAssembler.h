// The byte rules of the polling link, apart from any port: bytes gather until
// an end byte; a gathered frame that is a meter reply gives a level; the
// buffer is emptied at every end byte, and a run of bytes without one that
// grows beyond the bound is noise and is dropped rather than kept growing.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace civ {

class ReplyAssembler {
 public:
  // A genuine reply is at most nine bytes.
  static constexpr qsizetype kBufferLimit = 256;

  // One byte in: the level when it completes a meter reply that carries one.
  std::optional<int> HandleReplyByte(std::uint8_t byte);
  const QByteArray& Buffer() const { return FBuffer; }
  void Clear() { FBuffer.clear(); }

 private:
  QByteArray FBuffer;  // one byte per received character
};

}  // namespace civ
