// The receiver's side of the CI-V protocol as pure code: bytes from the
// controller go in, the echo and the answers come out. No port, no clock; the
// level of a meter answer comes from whoever calls.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <functional>
#include <optional>

namespace sim {

// Gathers FE FE ... FD frames from a byte stream. Bytes outside a frame are
// dropped; a fresh FE FE inside a frame starts over, as CI-V equipment does
// after a collision; a frame longer than any real command is thrown away.
class FrameAssembler {
 public:
  static constexpr int kMaxFrame = 32;

  // A complete frame, preamble and end byte included, when byte ends one.
  std::optional<QByteArray> Push(std::uint8_t byte);

 private:
  QByteArray FBuffer;
};

struct ResponderStats {
  int meterQueries = 0;
  int modeQueries = 0;
  int refused = 0;   // answered with FA
  int ignored = 0;   // for another address, or our own
  qint64 bytesIn = 0;
};

class CivResponder {
 public:
  static constexpr std::uint8_t kBroadcast = 0x00;
  // The mode reply: AM, filter 1.
  static constexpr std::uint8_t kModeAm = 0x02;
  static constexpr std::uint8_t kFilter1 = 0x01;

  struct Config {
    std::uint8_t address = 0xE0;
    bool echo = false;
    bool silent = false;
  };

  struct Output {
    QByteArray echo;            // sent back at once
    QList<QByteArray> replies;  // one frame per answered query
    QList<int> levels;          // the level of each meter reply, in order
  };

  explicit CivResponder(Config config) : FConfig(config) {}

  // nextLevel is asked once for each meter query that is answered.
  Output Feed(QByteArrayView bytes, const std::function<int()>& nextLevel);

  const ResponderStats& Stats() const { return FStats; }
  const Config& Settings() const { return FConfig; }

 private:
  std::optional<QByteArray> Answer(const QByteArray& frame, const std::function<int()>& nextLevel, int& level);

  Config FConfig;
  FrameAssembler FAssembler;
  ResponderStats FStats;
};

}  // namespace sim
