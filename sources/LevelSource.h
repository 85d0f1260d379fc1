// Where the meter's levels come from, as the window drives it: a start, then
// one tick per poll interval, then a stop; each says what happened, and the
// window acts on it (the needle, the timers, the boxes, the foreground are
// never a source's business).
//
// The schedule is the same for every source and lives here: while the
// receiver's window is missing the source pauses without counting; a tick
// otherwise either asks (every second tick, the first with the start) or
// reads what came back; every question counts towards the silence report,
// any sign of life from the far end clears the count. A source says only how
// it opens, asks, reads and what it does while its far end is away.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace sources {

// Milliseconds of a monotonic clock; a test hands in its own.
using Clock = std::function<std::int64_t()>;
Clock SteadyClock();

class LevelSource {
 public:
  // More questions than this in a row without a sign of life: the receiver is silent.
  static constexpr std::int32_t kMaxUnanswered = 600;

  enum class Outcome {
    Started,          // running, and the first request is out (or counted)
    ReceiverMissing,  // the receiver's window is not there: nothing done, nothing counted
    OpenFailed,       // the source would not open; the reason says why
    Sent,             // a request went out (or was counted, on a dead line)
    Read,             // what had come back was taken in: levels, oldest first
    Refused,          // replies came back, but none was a level; the reason says what came
    NoReading,        // the far end answers, but has no reading to give; the reason says why
    ReceiverSilent,   // the requests went unanswered for too long
    Gone,             // the far end is away; the reason says why. The source tries
                      // it again by itself; every tick until then
    Back,             // the far end is there again: open, and the first request is out
  };
  struct Result {
    Outcome outcome;
    QList<int> levels = {};  // for Read: one per complete reply
    QString reason = {};     // for OpenFailed, Refused and Gone
    // For Read: the receiver's frequency when it came with this turn (a
    // source asks at most once a second, and only when asked to).
    std::optional<std::int64_t> frequencyHz = {};
  };

  virtual ~LevelSource() = default;
  LevelSource(const LevelSource&) = delete;
  LevelSource& operator=(const LevelSource&) = delete;

  // Start and Tick are only called as the window's handlers call them: a tick
  // only while the source is active.
  Result Start();
  Result Tick();
  // An active source lets go of what it holds; a stopped source holds nothing.
  virtual void Stop() = 0;
  bool Active() const { return FActive; }
  std::int32_t Unanswered() const { return FUnanswered; }

  // What the readings name as where they came from: the port, the server.
  virtual QString Name() const = 0;
  // The box of the silence report and of a start that failed, naming the source.
  virtual QString SilenceText() const = 0;
  virtual QString OpenFailedText(const QString& reason) const = 0;
  // What the lamp's tooltip should add about the source, standing; none by default.
  virtual QString Note() const { return {}; }

 protected:
  // receiverMissing is asked before every start and tick, and again before a
  // request goes out.
  explicit LevelSource(std::function<bool()> receiverMissing) : FReceiverMissing(std::move(receiverMissing)) {}

  // Opens whatever the source needs; false (and why) when it cannot.
  virtual bool Open(QString& reason) = 0;
  // The turn to ask, already counted.
  virtual Result Ask() = 0;
  // The turn to take in what came back.
  virtual Result Take() = 0;
  // While the far end is away, what the tick is instead of a turn; none
  // while it is there.
  virtual std::optional<Result> WhileAway() { return std::nullopt; }
  // A tick found the receiver missing.
  virtual void Paused() {}

  // After a successful Open: running, the count and the turns afresh, and
  // the first request counted and asked.
  void Begin();
  // Something came from the far end that only it could have sent.
  void Heard() { FUnanswered = 0; }
  bool ReceiverMissing() const { return FReceiverMissing(); }
  void Halt() { FActive = false; }
  bool FReportSilence = false;

 private:
  void Count();

  std::function<bool()> FReceiverMissing;
  bool FActive = false;
  std::int32_t FPollPhase = 0;  // 0: the next turn asks; 1: it reads
  std::int32_t FUnanswered = 0;
};

}  // namespace sources
