// What a controller can read and set on the stand-in besides the meter: two
// VFOs, each with a frequency, a mode, a data-mode switch and a filter, and
// which of them is in use. Plain values; the CI-V encodings sit beside them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace sim {

// CI-V operating modes.
enum class Mode : std::uint8_t {
  Lsb = 0x00,
  Usb = 0x01,
  Am = 0x02,
  Cw = 0x03,
  Rtty = 0x04,
  Fm = 0x05,
  Wfm = 0x06,
  CwR = 0x07,
  RttyR = 0x08
};

struct VfoSetting {
  std::uint64_t hz = 7'200'000;
  Mode mode = Mode::Am;
  std::uint8_t filter = 1;  // FIL1 to FIL3
  bool data = false;
  int widthIndex = -1;  // the filter width as 1A 03 set it; -1: the filter's own
};

struct ReceiverState {
  std::array<VfoSetting, 2> vfo;  // A, B
  int selected = 0;
  bool split = false;
  int keySpeed = 85;  // 0..255 as the radio counts it; 85 is about 20 words a minute

  VfoSetting& Selected() { return vfo.at(std::size_t(selected)); }
  const VfoSetting& Selected() const { return vfo.at(std::size_t(selected)); }
  VfoSetting& Unselected() { return vfo.at(std::size_t(1 - selected)); }
  const VfoSetting& Unselected() const { return vfo.at(std::size_t(1 - selected)); }
};

// The frequency as CI-V carries it: ten BCD digits in five bytes, the lowest
// two digits first (1 Hz and 10 Hz in the first byte, low nibble 1 Hz).
constexpr int kFrequencyBytes = 5;
QByteArray EncodeFrequency(std::uint64_t hz);
// Nothing unless exactly five bytes of decimal digits.
std::optional<std::uint64_t> DecodeFrequency(QByteArrayView bytes);

// A known mode byte, or nothing.
std::optional<Mode> ModeFromByte(std::uint8_t byte);
bool IsFilter(std::uint8_t byte);

// "USB", "USB-D", "CW-R", ...
QString ModeName(Mode mode, bool data);
// "7.200.000 MHz": the MHz, then the kHz and Hz in groups of three.
QString FrequencyText(std::uint64_t hz);

}  // namespace sim
