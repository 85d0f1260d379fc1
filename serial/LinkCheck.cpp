/*
 * Runs a one-off exchange on a leased port and turns the bytes that come back into verdicts. Begin
 * must succeed before the caller polls Turn, and AskMeter must come before MeterTurn. Mode frames
 * go through the scanner and Judge, while meter bytes go through the reply assembler. Each half
 * counts its own turns, so the meter query gets a full allowance however late the mode answer
 * came.
 */
#include "serial/LinkCheck.h"

#include "serial/CivFrame.h"
#include "serial/PollingLink.h"

namespace serial {

LinkCheck::LinkCheck(std::unique_ptr<PortLease> port, std::uint8_t to, std::uint8_t from, bool sendQuery)
    : FPort(std::move(port)), FTo(to), FFrom(from), FSendQuery(sendQuery) {}

LinkCheck::~LinkCheck() = default;

bool LinkCheck::Begin() {
  if (!FPort->SetCatLine()) return false;
  FPort->SetQueues();
  FPort->Receive();  // what waited before the query does not count
  // Unlike the meter query it does not count towards the silent-receiver limit.
  if (FSendQuery) FPort->Send(ModeQuery(FTo, FFrom));
  return true;
}

void LinkCheck::AskMeter() {
  const QByteArray query = MeterQuery(FTo, FFrom);
  // The assembler learns the addresses and the query before the bytes go out, so that it can tell
  // the echo from a reply.
  FMeter.Expect(FTo, FFrom);
  FMeter.Sent(query);
  FPort->Send(query);
}

LinkCheck::MeterVerdict LinkCheck::MeterTurn() {
  ++FMeterTurn;
  for (const char c : FPort->Receive()) {
    const Heard heard = FMeter.Hear(static_cast<std::uint8_t>(c));
    if (heard.kind == Heard::Level) return {Meter::Level, heard.level, heard.from};
    if (heard.kind == Heard::Refusal) return {Meter::Refused};
  }
  // Tested after the bytes, so an answer that arrives on turn 100 still counts.
  if (FMeterTurn >= kTurns) return {Meter::NoAnswer};
  return {};
}

LinkCheck::Verdict LinkCheck::Turn() {
  ++FTurn;
  for (const char c : FPort->Receive()) {
    const std::optional<QByteArray> frame = FScanner.Push(static_cast<std::uint8_t>(c));
    if (!frame) continue;
    Verdict verdict = Judge(*frame, ModeQuery(FTo, FFrom), FTo, FFrom);
    if (verdict.answer == Answer::Waiting) continue;
    verdict.turn = FTurn;
    return verdict;
  }
  if (FTurn >= kTurns) return {Answer::TimedOut, FTurn, 0};
  return {Answer::Waiting, FTurn, 0};
}

LinkCheck::Verdict LinkCheck::Judge(const QByteArray& frame, const QByteArray& query, std::uint8_t receiver,
                                     std::uint8_t us) {
  const qsizetype start = FirstPreamble(frame);
  // No preamble, or a frame with no command byte: what follows may still be
  // the answer.
  if (start < 0 || frame.size() - start <= kPosCommand) return {};
  const QByteArray own = frame.mid(start);
  const auto to = static_cast<std::uint8_t>(own.at(kPosTo));
  const auto from = static_cast<std::uint8_t>(own.at(kPosFrom));
  // Compared from the preamble on, so noise ahead of the echo does not stop it from matching.
  if (own == query || to == kBroadcast || !ReplyAssembler::IsOurs(to, from, receiver, us)) return {};
  const auto command = static_cast<std::uint8_t>(own.at(kPosCommand));
  if (command == kCmdReadMode) return {Answer::Ok, 0, command};
  return {Answer::WrongCommand, 0, command};
}

}  // namespace serial
