// The bytes on the CAT port, whatever the peer sends: fed to the reply
// assembler one byte at a time, and to a running polling link on a simulated
// port in one piece (drained by read ticks). Invariants: the assembler's
// buffer never holds more than its bound and the same bytes as the rules say;
// a level comes exactly for the frames that the reply rules accept, with the
// level they give, as an independent reading of the rules (ReplyOracle.h)
// computes it; one drain never reads more than its share; a drain with a byte
// that no echo of our query holds resets the count of unanswered queries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/comm/SimComm.h"
#include "serial/CivFrame.h"
#include "serial/PollingLink.h"
#include "sources/CatSource.h"
#include "serial/ReplyAssembler.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ReplyOracle.h"

namespace {

const QString kPort = QStringLiteral("ttyFUZZ");
constexpr qsizetype kBufferBound = fuzzing::TReplyOracle::kBufferBound;
static_assert(kBufferBound == serial::ReplyAssembler::kBufferLimit);

bool SameBuffer(const QByteArray& assembled, const std::vector<std::uint8_t>& oracle) {
  return std::equal(assembled.begin(), assembled.end(), oracle.begin(), oracle.end(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// After one more byte: the same size and the same last byte.
bool SameGrowth(const QByteArray& assembled, const std::vector<std::uint8_t>& oracle) {
  if (static_cast<std::size_t>(assembled.size()) != oracle.size()) return false;
  return assembled.isEmpty() || static_cast<std::uint8_t>(assembled.back()) == oracle.back();
}

// One byte at a time: the same level, or none, at every byte; the buffer
// compared whole at every end byte and at the end, and by size and last byte
// in between, so that a long run does not cost its length at every byte.
QList<int> FeedAssembler(const QByteArray& input) {
  serial::ReplyAssembler assembler;
  fuzzing::TReplyOracle oracle;
  QList<int> levels;
  for (char c : input) {
    const auto byte = static_cast<std::uint8_t>(c);
    const std::optional<int> expected = oracle.Push(byte);
    const std::optional<int> level = assembler.HandleReplyByte(byte);
    fuzzing::Require(level == expected, expected ? "an accepted frame gave no level or another one"
                                                 : "a level came at a byte that completes no accepted frame");
    if (level) levels << *level;
    const QByteArray& buffer = assembler.Buffer();
    fuzzing::Require(buffer.size() <= kBufferBound, "the reply buffer grew beyond its bound");
    fuzzing::Require(SameGrowth(buffer, oracle.Buffer()), "the reply buffer grew otherwise");
    if (byte == serial::kEndOfMessage)
      fuzzing::Require(SameBuffer(buffer, oracle.Buffer()), "the reply buffer holds other bytes");
  }
  fuzzing::Require(SameBuffer(assembler.Buffer(), oracle.Buffer()), "the reply buffer holds other bytes");
  return levels;
}

// The whole input queued at once on a running link, read tick after read tick.
void FeedLink(const QByteArray& input, const QList<int>& levels) {
  platform::SimComm comm;
  platform::SimComm::Port& port = comm.AddPort(kPort);
  serial::PollingLink line(comm, [] { return false; });
  sources::CatSource link(line, [] { return false; });
  fuzzing::Require(link.Start({kPort, 0xE0, 0xE1, false}).outcome == sources::CatSource::Outcome::Started,
                   "the link did not start");
  comm.Inject(kPort, input);
  QList<int> seen;
  const QByteArray query = serial::MeterQuery(0xE0, 0xE1);
  qsizetype offset = 0;
  const auto share = [&port](qsizetype queued) {
    return std::min<qsizetype>(queued, serial::PollingLink::kDrainLimit);
  };
  do {
    const qsizetype waiting = port.incoming.size();
    // Sends, after taking in first a reply the read turn found half done.
    const sources::CatSource::Result asked = link.Tick();
    fuzzing::Require(asked.outcome == sources::CatSource::Outcome::Sent, "the ticks did not alternate");
    fuzzing::Require(waiting == port.incoming.size() || waiting - port.incoming.size() == share(waiting),
                     "an ask turn's drain read other than nothing or all it may");
    seen += asked.levels;
    port.written.clear();
    const qsizetype queued = port.incoming.size();
    const sources::CatSource::Result read = link.Tick();
    fuzzing::Require(read.outcome == sources::CatSource::Outcome::Read ||
                         (read.outcome == sources::CatSource::Outcome::Refused && read.levels.isEmpty()),
                     "the ticks did not alternate");
    fuzzing::Require(queued - port.incoming.size() == share(queued), "a drain read other than all it may");
    const qsizetype drained = waiting - port.incoming.size();
    const QByteArray chunk = input.mid(offset, drained);
    offset += drained;
    const bool notEcho = std::any_of(chunk.begin(), chunk.end(), [&](char c) { return !query.contains(c); });
    fuzzing::Require(!notEcho || link.Unanswered() == 0, "a byte of no echo did not reset the count");
    seen += read.levels;
  } while (!port.incoming.isEmpty());
  fuzzing::Require(seen == levels, "the link gave other levels than the assembler");
  link.Stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  FeedLink(input, FeedAssembler(input));
  return 0;
}
