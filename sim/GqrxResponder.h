// Gqrx's remote control as pure code, for the stand-in: one command line in,
// its answer out. Gqrx answers "l STRENGTH" with the channel power in dBFS,
// "f" with the frequency in Hz, "m" with the mode and the passband on two
// lines, "_" with its version, "u DSP" with 1 while its DSP runs and 0 once
// "U DSP 0" stopped it; "q" closes the connection; anything else is
// "RPRT 1", as in Gqrx. Like Gqrx, it answers -200 dBFS while its DSP has
// never run, and the last level it measured while the DSP is stopped.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

#include "sim/ReceiverState.h"

namespace sim {

// The stand-in's dBFS for a level of the receiver's scale (1.5 levels per dB,
// S9 at 101): S9 is at kGqrxS9Dbfs, and nothing goes above full scale.
constexpr double kGqrxS9Dbfs = -60.0;
double DbfsFromLevel(int level);

// What the stand-in's Gqrx keeps between lines.
struct GqrxState {
  QByteArray version = "2.17.7";
  bool dspRunning = true;            // false: not yet run (--gqrx-dsp-off), or stopped
  QByteArray lastLevel = "-200.0";  // the last level measured, without its line end
};

struct GqrxAnswer {
  QByteArray text;     // to send back, line ends included; empty for none
  bool close = false;  // the client asked to close
};

// line without its line end. nextLevel is asked once for a level answer.
GqrxAnswer AnswerGqrxLine(QByteArrayView line, const ReceiverState& state, GqrxState& gqrx,
                          const std::function<int()>& nextLevel);

}  // namespace sim
