// Where the meter's levels come from, as the window drives it: a start, then
// one tick per poll interval, then a stop; each says what happened, and the
// window acts on it (the needle, the timers, the boxes, the foreground are
// never a source's business). The CI-V serial link (PollingLink) is the first
// source; the network one (sources/NetworkSource) sits beside it behind the
// same calls.
#pragma once

#include <QList>
#include <QString>

namespace serial {

class LevelSource {
 public:
  enum class Outcome {
    Started,          // running, and the first request is out
    ReceiverMissing,  // the receiver's window is not there: nothing done, nothing counted
    OpenFailed,       // the source would not open
    Sent,             // a request went out (or was counted, on a dead line)
    Read,             // what had come back was taken in: levels, oldest first
    Refused,          // replies came back, but none was a level (an error report)
    ReceiverSilent,   // the requests went unanswered for too long
    Gone,             // the far end is away (the CAT port hung up, the server went):
                      // the source tries it again by itself each second; every tick
                      // until then
    Back,             // the line is there again: open, and the first request is out
  };
  // The window's tick handler takes every outcome it has no case for as an
  // ordinary tick (timer off, levels, timer on): a new one (a refusal, a
  // source gone) comes with its case there.
  struct Result {
    Outcome outcome;
    QList<int> levels;        // for Read: one per complete reply
    QString reason = {};      // for OpenFailed and Gone, when the source can say why
    bool refused = false;     // for Read: the receiver said it cannot give a level
  };

  virtual ~LevelSource() = default;

  // Start and Tick are only called as the window's handlers call them: a tick
  // only while the source is active.
  virtual Result Start() = 0;
  virtual Result Tick() = 0;
  // An active source lets go of what it holds; a stopped source holds nothing.
  virtual void Stop() = 0;
  virtual bool Active() const = 0;

 protected:
  LevelSource() = default;
  LevelSource(const LevelSource&) = default;
  LevelSource& operator=(const LevelSource&) = default;
};

}  // namespace serial
