// The CAT link check as one object: on the stopped link's port (leased for
// as long as the check lives) it sets up the CAT line, sends one read-mode
// query and then, turn by turn, says what came back. After an Ok it asks the
// meter once as well, since a receiver may answer the mode query and still
// refuse or ignore the meter's. The texts, colours, sleeps and the turns'
// pace are the dialog's.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

#include "serial/CivScanner.h"
#include "serial/ReplyAssembler.h"

namespace serial {

class PortLease;

class LinkCheck {
 public:
  // The receiver gets this many turns to answer, and as many more for the meter.
  static constexpr int kTurns = 100;

  enum class Answer {
    Waiting,       // nothing judged yet
    Ok,            // a mode answer, on turn
    WrongCommand,  // the first frame carried command instead
    TimedOut,      // the last turn passed with no frame
  };
  struct Verdict {
    Answer answer = Answer::Waiting;
    int turn = 0;
    std::uint8_t command = 0;  // for WrongCommand
  };

  // sendQuery false: the line is set up but nothing is sent (the receiver is
  // missing), so the check can only time out.
  LinkCheck(std::unique_ptr<PortLease> port, std::uint8_t to, std::uint8_t from, bool sendQuery);
  ~LinkCheck();
  LinkCheck(const LinkCheck&) = delete;
  LinkCheck& operator=(const LinkCheck&) = delete;

  // Sets the CAT line and its queues, drops what waited and sends the query;
  // false when the driver refused the line (then nothing was sent).
  bool Begin();
  // One turn: what came since the last one, judged.
  Verdict Turn();

  // What the meter query after an Ok came to.
  enum class Meter { Waiting, Level, Refused, NoAnswer };
  struct MeterVerdict {
    Meter meter = Meter::Waiting;
    int level = -1;         // for Level
    std::uint8_t from = 0;  // for Level: the address that answered
  };
  // Sends one read-meter query; then each MeterTurn judges what came since.
  void AskMeter();
  MeterVerdict MeterTurn();
  // The receiver's address the queries go to.
  std::uint8_t Receiver() const { return FTo; }

  // The check's acceptance of one scanned frame: from its first FE FE on, a
  // frame with a command byte decides (Ok for a mode answer, else
  // WrongCommand). No answer (Waiting): anything shorter, the echo of the
  // query sent, a transceive frame (to 00, which the receiver sends unasked)
  // and a frame between other parties on the bus.
  static Verdict Judge(const QByteArray& frame, const QByteArray& query = {}, std::uint8_t receiver = 0xE0,
                       std::uint8_t us = 0xE1);

 private:
  std::unique_ptr<PortLease> FPort;
  std::uint8_t FTo;
  std::uint8_t FFrom;
  bool FSendQuery;
  CivScanner FScanner;
  ReplyAssembler FMeter;
  int FTurn = 0;
  int FMeterTurn = 0;
};

}  // namespace serial
