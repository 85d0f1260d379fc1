/*
 * Turns what arrives on a descriptor into numbered lines. Drain, run by the notifier or called
 * directly, polls with a zero timeout before each read and gathers bytes in FPending, which
 * EmitLines cuts at newlines. End of file or a read error leads to Finish, which hands out the
 * unended rest.
 */
#include "sim/LineInput.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace sim {

namespace {
constexpr std::size_t kChunk = 4096;
constexpr qsizetype kMaxLine = 4096;  // a longer "line" is no script line
}  // namespace

LineInput::LineInput(int fd, QObject* parent) : QObject(parent), FFd(fd) {
  FNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, &LineInput::Drain);
}

LineInput::~LineInput() = default;

void LineInput::Drain() {
  std::array<char, kChunk> chunk{};
  while (!FAtEnd) {
    pollfd p{FFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // Readable, or hung up: read says which without blocking.
    const ssize_t n = ::read(FFd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Finish();
      break;
    }
    FPending.append(chunk.data(), n);
    EmitLines();
  }
}

void LineInput::EmitLines() {
  qsizetype end = 0;
  while ((end = FPending.indexOf('\n')) >= 0) {
    const QByteArray line = FPending.left(end);
    FPending.remove(0, end + 1);
    emit LineRead(QString::fromUtf8(line), ++FLineNumber);
  }
  // Keeps the buffer bounded when no newline comes; what follows, up to the next newline, counts
  // as a further line.
  if (FPending.size() > kMaxLine) {
    emit LineRead(QString::fromUtf8(FPending), ++FLineNumber);
    FPending.clear();
  }
}

void LineInput::Finish() {
  FAtEnd = true;
  // At end of file a descriptor stays readable, so the notifier would fire without pause.
  FNotifier->setEnabled(false);
  if (!FPending.isEmpty()) emit LineRead(QString::fromUtf8(FPending), ++FLineNumber);
  FPending.clear();
}

}  // namespace sim
