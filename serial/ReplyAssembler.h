// The byte rules of the polling link, apart from any port: the scanner cuts
// the stream into frames, and each frame is heard as one of a few kinds. A
// meter reply from its first byte on (nothing before its FE FE) gives a
// level; an FA is the receiver refusing the meter query; a byte-for-byte copy
// of the query just sent is the bus's echo of it. Frames between other
// parties on a shared bus are heard as foreign and never give a level.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "serial/CivScanner.h"

namespace serial {

// What one byte completed, as the link hears it.
struct Heard {
  enum Kind {
    Gathering,  // the byte is part of a frame still coming
    Level,      // a meter reply with a level
    Frequency,  // a reply to the frequency query: the frequency
    Refusal,    // FA: the receiver does not answer the meter query
    Echo,       // the query just sent, back from the bus
    Other,      // any other frame, or noise: not ours to use, but a sign of life
    Dropped,    // the byte dropped the frame being gathered (a jam, an overrun)
  } kind = Gathering;
  int level = -1;         // for Level
  std::uint8_t from = 0;  // for Level: the address that answered
  std::int64_t frequencyHz = -1;  // for Frequency
};

class ReplyAssembler {
 public:
  static constexpr qsizetype kBufferLimit = CivScanner::kLimit;
  // The receiver's levels run from 0 to this.
  static constexpr int kHighestLevel = 255;

  // The parties of the link: the receiver's address and ours. Without a call
  // the template's, E0 and E1.
  void Expect(std::uint8_t receiver, std::uint8_t us) {
    FReceiver = receiver;
    FUs = us;
  }
  // The query just sent, so that its echo is known.
  void Sent(const QByteArray& query) {
    FQuery = query;
    FEchoHeard = false;
    FFrequencyQuery.clear();
  }
  // The frequency query sent right behind it, whose echo is known too.
  void SentFrequency(const QByteArray& query) {
    FFrequencyQuery = query;
    FFrequencyEchoHeard = false;
  }

  Heard Hear(std::uint8_t byte);
  // One byte in: the level when it completes a meter reply that carries one.
  std::optional<int> HandleReplyByte(std::uint8_t byte);
  // True while what is gathered could still turn out to be the echo: its
  // bytes so far are the query's, and the query has not come back yet.
  bool MayBeEcho() const {
    const QByteArray& pending = FScanner.Pending();
    return (!FEchoHeard && FQuery.startsWith(pending)) ||
           (!FFrequencyEchoHeard && !FFrequencyQuery.isEmpty() && FFrequencyQuery.startsWith(pending));
  }
  const QByteArray& Buffer() const { return FScanner.Pending(); }
  void Clear() { FScanner.Clear(); }

  // The link's acceptance of one scanned frame.
  Heard Accept(const QByteArray& frame) const;
  // Whether a frame's addresses make it part of our exchange (see the .cpp).
  static bool IsOurs(std::uint8_t to, std::uint8_t from, std::uint8_t receiver, std::uint8_t us);

 private:
  CivScanner FScanner;
  std::uint8_t FReceiver = 0xE0;
  std::uint8_t FUs = 0xE1;
  QByteArray FQuery;
  bool FEchoHeard = false;  // the query's echo came back since it was sent
  QByteArray FFrequencyQuery;  // empty when none went with the query
  bool FFrequencyEchoHeard = false;
};

}  // namespace serial
