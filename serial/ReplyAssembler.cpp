#include "serial/ReplyAssembler.h"

#include "serial/CivFrame.h"

namespace civ {

std::optional<int> ReplyAssembler::HandleReplyByte(std::uint8_t byte) {
  FBuffer.append(static_cast<char>(byte));
  if (byte != kEndOfMessage) {
    if (FBuffer.size() > kBufferLimit) FBuffer.clear();
    return std::nullopt;
  }
  const int level = IsMeterReply(FBuffer) ? DecodeMeterLevel(FBuffer) : -1;
  FBuffer.clear();
  if (level < 0) return std::nullopt;
  return level;
}

}  // namespace civ
