// The receiver's side of the CI-V protocol as pure code: bytes from the
// controller go in, the echo and the answers come out. No port, no clock; the
// level of a meter answer comes from whoever calls.
//
// Addresses: a frame is answered when it is sent to our address or to 00,
// whatever the sender's address, also when that is our own (controllers
// default to E0, and so does the stand-in). The one frame that is not a
// controller's is a byte-for-byte copy of a reply we just sent: on a bus
// wired as a loop our replies come back to us before anything else does.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "serial/CivScanner.h"
#include "sim/RadioModels.h"
#include "sim/ReceiverState.h"

namespace sim {

// The stand-in's reading of the frames the scanner cuts: a frame starts at its
// last FE FE, as CI-V equipment starts over after a collision (so extra
// preamble bytes and noise ahead of it go); a lone FE after that preamble
// means the frame was cut short, and a frame longer than any real command is
// thrown away. None for a frame that is not one.
class FrameAssembler {
 public:
  static constexpr int kMaxFrame = 32;

  // A complete frame, preamble and end byte included, when byte ends one.
  std::optional<QByteArray> Push(std::uint8_t byte);
  static std::optional<QByteArray> Accept(const QByteArray& scanned);

 private:
  serial::CivScanner FScanner;
};

struct ResponderStats {
  int meterQueries = 0;
  int modeQueries = 0;
  int commands = 0;  // every other command obeyed or answered
  int refused = 0;   // answered with FA
  int ignored = 0;   // for another address, too short, or our own echo
  int jammed = 0;    // replies cut short by a collision
  qint64 bytesIn = 0;
};

// What became of a frame that came in.
enum class Verdict { Answered, Obeyed, Refused, NotForUs, OwnEcho, TooShort };

class CivResponder {
 public:
  struct Config {
    std::uint8_t address = 0xE0;
    bool echo = false;
    bool silent = false;
    const RadioModel* model = &DefaultModel();
    bool refuseMeter = false;
    int collisionEvery = 0;  // every Nth reply jammed; 0 never
  };

  // Another radio and another controller on the same bus, for --foreign.
  static constexpr std::uint8_t kForeignRadio = 0x7C;
  static constexpr std::uint8_t kForeignController = 0x7E;
  static constexpr int kForeignLevel = 20;

  struct Heard {
    QByteArray frame;
    Verdict verdict;
  };

  struct Output {
    QByteArray echo;            // sent back at once
    QList<QByteArray> replies;  // one frame per answered query
    QList<int> levels;          // the level of each meter reply, in order
    QList<Heard> heard;         // every frame that came in, in order
  };

  explicit CivResponder(Config config) : FConfig(config) {}

  // nextLevel is asked once for each meter query that is answered.
  Output Feed(QByteArrayView bytes, const std::function<int()>& nextLevel);

  // What the radio sends unasked: the frequency in use to all (transceive),
  // and a meter reply between two other parties on the bus.
  QByteArray TransceiveFrame() const;
  static QByteArray ForeignMeterReply();

  const ResponderStats& Stats() const { return FStats; }
  const Config& Settings() const { return FConfig; }
  const ReceiverState& State() const { return FState; }

 private:
  // The reply's body (command onward) and what the frame came to.
  struct Outcome {
    Verdict verdict;
    std::optional<QByteArray> body;
    int level = -1;
  };

  Outcome Judge(const QByteArray& frame, const std::function<int()>& nextLevel);
  Outcome Obey(std::uint8_t command, QByteArrayView data, const std::function<int()>& nextLevel);
  Outcome Vfo(QByteArrayView data);
  Outcome VfoFrequency(QByteArrayView data);
  Outcome VfoMode(QByteArrayView data);
  bool SetFrequency(VfoSetting& vfo, QByteArrayView data) const;
  bool IsOwnEcho(const QByteArray& frame);
  Outcome Transceiver(std::uint8_t command, QByteArrayView data);
  QByteArray Jammed(const QByteArray& reply);

  Config FConfig;
  FrameAssembler FAssembler;
  ResponderStats FStats;
  ReceiverState FState;
  std::deque<QByteArray> FAwaitedEchoes;
  int FRepliesMade = 0;
};

}  // namespace sim
