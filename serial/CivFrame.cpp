#include "serial/CivFrame.h"

namespace serial {

namespace {
std::uint8_t At(const QByteArray& frame, int pos) { return static_cast<std::uint8_t>(frame.at(pos)); }

QByteArray Frame(std::initializer_list<std::uint8_t> bytes) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (std::uint8_t b : bytes) out.append(static_cast<char>(b));
  return out;
}
}  // namespace

QByteArray MeterQuery(std::uint8_t to, std::uint8_t from) {
  return Frame({kPreamble, kPreamble, to, from, kCmdReadMeter, kSubSMeter, kEndOfMessage});
}

QByteArray ModeQuery(std::uint8_t to, std::uint8_t from) {
  return Frame({kPreamble, kPreamble, to, from, kCmdReadMode, kEndOfMessage});
}

QByteArray FrequencyQuery(std::uint8_t to, std::uint8_t from) {
  return Frame({kPreamble, kPreamble, to, from, kCmdReadFrequency, kEndOfMessage});
}

std::optional<std::int64_t> DecodeFrequency(const QByteArray& frame) {
  constexpr int kDigitBytes = 5;
  if (frame.size() != kPosCommand + 1 + kDigitBytes + 1) return std::nullopt;
  if (At(frame, kPosCommand) != kCmdReadFrequency) return std::nullopt;
  std::int64_t hz = 0;
  for (int i = kDigitBytes - 1; i >= 0; --i) {
    const std::uint8_t b = At(frame, kPosCommand + 1 + i);
    if ((b >> 4) > 9 || (b & 0x0F) > 9) return std::nullopt;
    hz = hz * 100 + Bcd(b);
  }
  return hz;
}

// The size test comes first so that no At reads past the end; the addresses are not compared.
bool IsMeterReply(const QByteArray& frame) {
  return frame.size() > kPosSubCommand && At(frame, 0) == kPreamble && At(frame, 1) == kPreamble &&
         At(frame, frame.size() - 1) == kEndOfMessage && At(frame, kPosCommand) == kCmdReadMeter &&
         At(frame, kPosSubCommand) == kSubSMeter;
}

int DecodeMeterLevel(const QByteArray& frame) {
  // A frame shorter than the level positions (the echo of the query has its
  // FD at kPosFirstLevel, which is above 0x99 too) carries no level.
  if (frame.size() <= kPosFirstLevel) return -1;
  const std::uint8_t p7 = At(frame, kPosFirstLevel);
  if (p7 > 0x99) return -1;
  if (frame.size() <= kPosSecondLevel) return Bcd(p7);
  const std::uint8_t p8 = At(frame, kPosSecondLevel);
  // A reply with one level byte has its FD here, which is above 0x99: FE FE E1 E0 15 02 42 FD
  // gives 42.
  if (p8 > 0x99) return Bcd(p7);
  return p7 * 100 + Bcd(p8);
}

QByteArray EncodeLevel(int level) {
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  const int hundreds = level / 100;
  const int rest = level % 100;
  // Each decimal digit of rest gets its own nibble: 120 becomes 01 20, and 255 becomes 02 55.
  return Frame({static_cast<std::uint8_t>(hundreds), static_cast<std::uint8_t>(((rest / 10) << 4) | (rest % 10))});
}

}  // namespace serial
