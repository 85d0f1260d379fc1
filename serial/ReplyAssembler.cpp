#include "serial/ReplyAssembler.h"

#include "serial/CivFrame.h"

namespace civ {

std::optional<int> ReplyAssembler::HandleReplyByte(std::uint8_t byte) {
  const std::optional<QByteArray> frame = FScanner.Push(byte);
  if (!frame) return std::nullopt;
  return Accept(*frame);
}

std::optional<int> ReplyAssembler::Accept(const QByteArray& frame) {
  // IsMeterReply wants the FE FE at the frame's start: bytes ahead of it mean
  // the frame was cut into, and its positions cannot be trusted.
  const int level = IsMeterReply(frame) ? DecodeMeterLevel(frame) : -1;
  if (level < 0) return std::nullopt;
  return level;
}

}  // namespace civ
