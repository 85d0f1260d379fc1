// The CAT link check as one object: on the stopped link's port (leased for
// as long as the check lives) it sets up the CAT line, sends one read-mode
// query and then, turn by turn, says what came back. The texts, colours,
// sleeps and the turns' pace are the dialog's.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

#include "serial/CivScanner.h"

namespace civ {

class PortLease;

class LinkCheck {
 public:
  // The receiver gets this many turns to answer.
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

  // The check's acceptance of one scanned frame: from its first FE FE on, a
  // frame with a command byte decides (Ok for a mode answer, else
  // WrongCommand); anything else is no answer (Waiting).
  static Verdict Judge(const QByteArray& frame);

 private:
  std::unique_ptr<PortLease> FPort;
  std::uint8_t FTo;
  std::uint8_t FFrom;
  bool FSendQuery;
  CivScanner FScanner;
  int FTurn = 0;
};

}  // namespace civ
