/*
 * Turns one text command into its answer text. AnswerGqrxLine splits the line into words and tries
 * the known forms in turn; a line that fits none, a wrong word count included, ends at the
 * refusal. The receiver's state is only read here, so a client cannot tune; what commands change
 * is the DSP switch and the last level, both in the caller's GqrxState.
 */
#include "sim/GqrxResponder.h"

#include <QList>
#include <algorithm>

namespace sim {

namespace {

const QByteArray kRefused = QByteArrayLiteral("RPRT 1\n");

// Gqrx's own names. It has no RTTY demodulator: RTTY is heard on SSB.
QByteArray GqrxMode(Mode mode) {
  switch (mode) {
    case Mode::Lsb:
    case Mode::RttyR:
      return "LSB";
    case Mode::Usb:
    case Mode::Rtty:
      return "USB";
    case Mode::Am:
      return "AM";
    case Mode::Cw:
      return "CW";
    case Mode::CwR:
      return "CWR";
    case Mode::Fm:
      return "FM";
    case Mode::Wfm:
      return "WFM";
  }
  return "AM";
}

// The passband of Gqrx's normal filter for the mode, in Hz.
int Passband(Mode mode) {
  switch (mode) {
    case Mode::Cw:
    case Mode::CwR:
      return 500;
    case Mode::Am:
    case Mode::Fm:
      return 10000;
    case Mode::Wfm:
      return 160000;
    // Both sidebands, and RTTY in either sense, since GqrxMode reports it as a sideband.
    default:
      return 2700;
  }
}

}  // namespace

// Level 101 gives -60, 131 gives -40 and 0 about -127.3; from 191 up the result stays at 0.
double DbfsFromLevel(int level) { return std::min(0.0, kGqrxS9Dbfs + (level - 101) / 1.5); }

namespace {

QByteArray LevelAnswer(GqrxState& gqrx, const std::function<int()>& nextLevel) {
  // With the DSP stopped nextLevel is not called, so no level is taken and the stored text is
  // repeated.
  if (gqrx.dspRunning) gqrx.lastLevel = QByteArray::number(DbfsFromLevel(nextLevel()), 'f', 1);
  return gqrx.lastLevel + '\n';
}

}  // namespace

GqrxAnswer AnswerGqrxLine(QByteArrayView line, const ReceiverState& state, GqrxState& gqrx,
                          const std::function<int()>& nextLevel) {
  // Runs of spaces count as one separator. An empty line still splits into one empty word, so
  // first() has something to refer to.
  const QList<QByteArray> words = line.toByteArray().simplified().split(' ');
  const QByteArray& command = words.first();
  if (command.isEmpty()) return {};  // Gqrx skips empty lines
  if (command == "q" || command == "Q") return {{}, true};
  const VfoSetting& vfo = state.Selected();
  if (command == "f" && words.size() == 1) return {QByteArray::number(qulonglong(vfo.hz)) + '\n'};
  if (command == "m" && words.size() == 1)
    return {GqrxMode(vfo.mode) + '\n' + QByteArray::number(Passband(vfo.mode)) + '\n'};
  if (command == "l" && (words.size() == 1 || (words.size() == 2 && words[1].toUpper() == "STRENGTH")))
    return {LevelAnswer(gqrx, nextLevel)};
  if (command == "_" && words.size() == 1) return {"Gqrx " + gqrx.version + '\n'};
  if (command == "u" && words.size() == 2 && words[1] == "DSP") return {gqrx.dspRunning ? "1\n" : "0\n"};
  if (command == "U" && words.size() == 3 && words[1] == "DSP" && (words[2] == "0" || words[2] == "1")) {
    gqrx.dspRunning = words[2] == "1";
    return {"RPRT 0\n"};
  }
  return {kRefused};
}

}  // namespace sim
