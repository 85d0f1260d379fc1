// The bytes on the CAT port, whatever the peer sends: fed to the running
// link of a real meter window in one piece (drained by read ticks) and one
// byte per read tick. Invariants: the reply buffer never holds more than its
// bound and the same bytes as the rules say, one drain never reads more than
// its share, every byte resets the watchdog, and the needle moves exactly for
// the frames that the reply rules accept, to the level they give, as an
// independent reading of the rules (ReplyOracle.h) computes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/NeedleMath.h"
#include "tests/fuzz/FuzzMeter.h"
#include "tests/fuzz/ReplyOracle.h"

namespace {

const QString kPort = QStringLiteral("ttyFUZZ");
// The link's own bounds: a drain reads at most this much at one tick.
constexpr qsizetype kDrainLimit = 4096;
constexpr qsizetype kBufferBound = fuzzing::TReplyOracle::kBufferBound;
// No level gives this angle, so a needle set to it shows whether a level
// came. The window stays hidden: painting each move would cost more than all
// the rest of an input.
constexpr double kUntouched = -1.0;
constexpr std::int32_t kSomeUnanswered = 7;
constexpr std::uint8_t kEndOfMessage = 0xFD;

TFormSmeter& Meter() { return *fuzzing::Fixture().Meter; }
platform::SimComm::Port& Port() {
  static platform::SimComm::Port& port = *fuzzing::Fixture().Comm.Find(kPort);  // the ports never change
  return port;
}

// The meter with its link running on a simulated port.
void StartLink() {
  testing::MeterFixture& f = fuzzing::Fixture();
  TFormSmeter& m = *f.Meter;
  f.Comm.AddPort(kPort);
  m.FComPort = kPort;
  m.FCheckPerseus = false;
  m.KelButtonSynchClick();
  fuzzing::Require(m.FLinkActive && f.Errors.isEmpty(), "the link did not start");
}

bool SameBuffer(const QByteArray& link, const std::vector<std::uint8_t>& oracle) {
  return std::equal(link.begin(), link.end(), oracle.begin(), oracle.end(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// After one more byte: the same size and the same last byte. With the whole
// buffer compared at every end byte and at the end of the input, that keeps a
// long run from costing its length at every byte.
bool SameGrowth(const QByteArray& link, const std::vector<std::uint8_t>& oracle) {
  if (static_cast<std::size_t>(link.size()) != oracle.size()) return false;
  return link.isEmpty() || static_cast<std::uint8_t>(link.back()) == oracle.back();
}

// One read tick over what is queued; checks the bounds of the drain.
void ReadTick() {
  TFormSmeter& m = Meter();
  const qsizetype queued = Port().incoming.size();
  m.ReadReply(m.FPortHandle, m.FReplyBuffer);
  fuzzing::Require(queued - Port().incoming.size() == std::min(queued, kDrainLimit),
                   "a drain read other than all it may");
  fuzzing::Require(m.FReplyBuffer.size() <= kBufferBound, "the reply buffer grew beyond its bound");
}

void Reset(fuzzing::TReplyOracle& oracle) {
  TFormSmeter& m = Meter();
  m.FReplyBuffer.clear();
  oracle.Clear();
  Port().incoming.clear();
  m.FUnanswered = kSomeUnanswered;
}

void CheckWatchdog(bool anyByte) {
  const std::int32_t expected = anyByte ? 0 : kSomeUnanswered;
  fuzzing::Require(Meter().FUnanswered == expected, "a received byte did not reset the watchdog");
}

void FeedWhole(const QByteArray& input) {
  TFormSmeter& m = Meter();
  fuzzing::TReplyOracle oracle;
  Reset(oracle);
  std::optional<int> last;
  for (char c : input)
    if (const std::optional<int> level = oracle.Push(static_cast<std::uint8_t>(c))) last = level;

  m.FNeedleAngle = kUntouched;
  fuzzing::Fixture().Comm.Inject(kPort, input);
  do ReadTick();
  while (!Port().incoming.isEmpty());

  const double expected = last ? needle::AngleForLevel(*last) : kUntouched;
  fuzzing::Require(m.FNeedleAngle == expected, "the needle ended at another level than the last frame's");
  fuzzing::Require(SameBuffer(m.FReplyBuffer, oracle.Buffer()), "the reply buffer holds other bytes");
  CheckWatchdog(!input.isEmpty());
}

void FeedByteByByte(const QByteArray& input) {
  TFormSmeter& m = Meter();
  fuzzing::TReplyOracle oracle;
  Reset(oracle);
  for (char c : input) {
    const std::optional<int> level = oracle.Push(static_cast<std::uint8_t>(c));
    m.FNeedleAngle = kUntouched;
    m.FUnanswered = kSomeUnanswered;
    fuzzing::Fixture().Comm.Inject(kPort, QByteArray(1, c));
    ReadTick();
    CheckWatchdog(true);
    fuzzing::Require(m.FNeedleAngle == (level ? needle::AngleForLevel(*level) : kUntouched),
                     level ? "an accepted frame did not move the needle to its level"
                           : "the needle moved at a byte that completes no accepted frame");
    fuzzing::Require(SameGrowth(m.FReplyBuffer, oracle.Buffer()), "the reply buffer grew otherwise");
    if (static_cast<std::uint8_t>(c) == kEndOfMessage)
      fuzzing::Require(SameBuffer(m.FReplyBuffer, oracle.Buffer()), "the reply buffer holds other bytes");
  }
  fuzzing::Require(SameBuffer(m.FReplyBuffer, oracle.Buffer()), "the reply buffer holds other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartLink();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  FeedWhole(input);
  FeedByteByByte(input);
  return 0;
}
