/*
 * Converts the receiver's settings between CI-V bytes, plain values and display text, and rejects
 * bytes that stand for no setting.
 */
#include "sim/ReceiverState.h"

namespace sim {

namespace {
constexpr std::uint64_t kDigitsPerByte = 100;
}

QByteArray EncodeFrequency(std::uint64_t hz) {
  QByteArray out;
  for (int i = 0; i < kFrequencyBytes; ++i) {
    const auto pair = static_cast<unsigned>(hz % kDigitsPerByte);
    // One decimal digit goes into each nibble: 14074000 Hz gives the bytes 00 40 07 14 00. Digits
    // above the tenth are dropped.
    out.append(static_cast<char>(((pair / 10) << 4) | (pair % 10)));
    hz /= kDigitsPerByte;
  }
  return out;
}

std::optional<std::uint64_t> DecodeFrequency(QByteArrayView bytes) {
  if (bytes.size() != kFrequencyBytes) return std::nullopt;
  std::uint64_t hz = 0;
  // The last byte holds the highest digits, so reading backwards lets each step shift the sum by
  // two digits.
  for (qsizetype i = kFrequencyBytes - 1; i >= 0; --i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const unsigned high = b >> 4, low = b & 0x0F;
    if (high > 9 || low > 9) return std::nullopt;
    hz = hz * kDigitsPerByte + high * 10 + low;
  }
  return hz;
}

std::optional<Mode> ModeFromByte(std::uint8_t byte) {
  if (byte > static_cast<std::uint8_t>(Mode::RttyR)) return std::nullopt;
  return static_cast<Mode>(byte);
}

bool IsFilter(std::uint8_t byte) { return byte >= 1 && byte <= 3; }

QString ModeName(Mode mode, bool data) {
  // Indexed by the mode's value, so the order must follow the Mode enum.
  static const char* const names[] = {"LSB", "USB", "AM", "CW", "RTTY", "FM", "WFM", "CW-R", "RTTY-R"};
  const QString name = QLatin1String(names[static_cast<int>(mode)]);
  return data ? name + QStringLiteral("-D") : name;
}

QString FrequencyText(std::uint64_t hz) {
  constexpr std::uint64_t kMega = 1'000'000, kKilo = 1'000;
  return QStringLiteral("%1.%2.%3 MHz")
      .arg(hz / kMega)
      .arg((hz / kKilo) % kKilo, 3, 10, QLatin1Char('0'))
      .arg(hz % kKilo, 3, 10, QLatin1Char('0'));
}

}  // namespace sim
