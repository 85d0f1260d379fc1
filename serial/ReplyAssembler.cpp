#include "serial/ReplyAssembler.h"

#include "serial/CivFrame.h"

namespace serial {

namespace {
// FE FE to from command FD: the shortest frame that says anything.
constexpr qsizetype kShortestFrame = 6;

std::uint8_t At(const QByteArray& frame, qsizetype pos) { return static_cast<std::uint8_t>(frame.at(pos)); }
}  // namespace

Heard ReplyAssembler::Hear(std::uint8_t byte) {
  const std::optional<QByteArray> frame = FScanner.Push(byte);
  if (frame) {
    const Heard heard = Accept(*frame);
    if (heard.kind == Heard::Echo) (*frame == FQuery ? FEchoHeard : FFrequencyEchoHeard) = true;
    return heard;
  }
  return {FScanner.Pending().isEmpty() ? Heard::Dropped : Heard::Gathering};
}

std::optional<int> ReplyAssembler::HandleReplyByte(std::uint8_t byte) {
  const Heard heard = Hear(byte);
  if (heard.kind != Heard::Level) return std::nullopt;
  return heard.level;
}

// Replies as receivers and receiver programs send them are ours: to our
// address, whoever answers (a receiver program may answer from another
// address than the one it was asked at), or from the receiver's address, to
// whomever (to all, 00, included). So is a reply with its addresses left
// unswapped (to the receiver, from us), as some stand-ins send it. Refused: a
// frame from another radio to another controller or to all on a shared bus,
// which says nothing about our receiver.
bool ReplyAssembler::IsOurs(std::uint8_t to, std::uint8_t from, std::uint8_t receiver, std::uint8_t us) {
  if (to == us || from == receiver) return true;
  return to == receiver && from == us;
}

Heard ReplyAssembler::Accept(const QByteArray& frame) const {
  if (frame == FQuery || (!FFrequencyQuery.isEmpty() && frame == FFrequencyQuery)) return {Heard::Echo};
  // Anything but FE FE at its start means the frame was cut into, and its
  // positions cannot be trusted.
  if (frame.size() < kShortestFrame || !StartsWithPreamble(frame)) return {Heard::Other};
  const std::uint8_t from = At(frame, kPosFrom);
  if (!IsOurs(At(frame, kPosTo), from, FReceiver, FUs)) return {Heard::Other};
  if (At(frame, kPosCommand) == kNak) return {Heard::Refusal};
  if (const std::optional<std::int64_t> hz = DecodeFrequency(frame)) return {Heard::Frequency, -1, from, *hz};
  const int level = IsMeterReply(frame) ? DecodeMeterLevel(frame) : -1;
  // BCD can say up to 9999: beyond the scale it is a sign of life, no level.
  if (level < 0 || level > kHighestLevel) return {Heard::Other};
  return {Heard::Level, level, from};
}

}  // namespace serial
