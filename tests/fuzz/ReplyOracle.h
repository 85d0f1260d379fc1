// The reply rules of the link, written out again from their statement and not
// from the link's code, for the fuzzer to compare the two: bytes gather in a
// buffer until an end byte; a buffer that starts FE FE, holds 15 02 at
// positions 5 and 6 and is addressed to us (E1), or comes from the receiver
// (E0) to anyone, or is to the receiver from us, gives a level of 0 to 255
// (a larger one is none); the buffer
// is emptied at every end byte and by a jammer byte (FC), which is not kept,
// and a run of more than 256 bytes without an end is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fuzzing {

class TReplyOracle {
 public:
  static constexpr std::size_t kBufferBound = 256;

  // The level this byte completes, if it completes an accepted frame.
  std::optional<int> Push(std::uint8_t byte) {
    if (byte == kJam) {
      FBuffer.clear();
      return std::nullopt;
    }
    FBuffer.push_back(byte);
    if (byte != kEnd) {
      if (FBuffer.size() > kBufferBound) FBuffer.clear();
      return std::nullopt;
    }
    const std::optional<int> level = Level();
    FBuffer.clear();
    return level;
  }

  const std::vector<std::uint8_t>& Buffer() const { return FBuffer; }
  void Clear() { FBuffer.clear(); }

 private:
  static constexpr std::uint8_t kEnd = 0xFD;
  static constexpr std::uint8_t kJam = 0xFC;
  static constexpr int kReceiver = 0xE0;
  static constexpr int kUs = 0xE1;
  static constexpr int kLargestDigitPair = 0x99;
  static constexpr int kHighestLevel = 255;

  // At(1) is the first byte, as the rules count.
  int At(std::size_t position) const { return FBuffer[position - 1]; }

  static int TwoDigits(int byte) { return (byte / 16) * 10 + byte % 16; }

  std::optional<int> Level() const {
    const std::size_t n = FBuffer.size();
    if (n < 7 || At(1) != 0xFE || At(2) != 0xFE || At(5) != 0x15 || At(6) != 0x02 || At(n) != kEnd)
      return std::nullopt;
    const int to = At(3), from = At(4);
    if (to != kUs && from != kReceiver && !(to == kReceiver && from == kUs)) return std::nullopt;
    const int first = At(7);
    if (first > kLargestDigitPair) return std::nullopt;  // the echo of a query ends here
    if (n < 8) return std::nullopt;  // cannot happen: position 7 is no end byte
    const int second = At(8);
    const int level = second > kLargestDigitPair ? TwoDigits(first) : first * 100 + TwoDigits(second);
    if (level > kHighestLevel) return std::nullopt;
    return level;
  }

  std::vector<std::uint8_t> FBuffer;
};

}  // namespace fuzzing
