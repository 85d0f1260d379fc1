// The byte rule of the polling link, apart from any port: the scanner cuts
// the stream into frames, and a frame that is a meter reply from its first
// byte on (nothing before its FE FE) gives a level.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "serial/CivScanner.h"

namespace civ {

class ReplyAssembler {
 public:
  static constexpr qsizetype kBufferLimit = CivScanner::kLimit;

  // One byte in: the level when it completes a meter reply that carries one.
  std::optional<int> HandleReplyByte(std::uint8_t byte);
  const QByteArray& Buffer() const { return FScanner.Pending(); }
  void Clear() { FScanner.Clear(); }

  // The link's acceptance of a frame: the level of a meter reply, or none.
  static std::optional<int> Accept(const QByteArray& frame);

 private:
  CivScanner FScanner;
};

}  // namespace civ
