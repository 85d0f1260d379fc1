#include "serial/CivScanner.h"

#include "serial/CivFrame.h"

namespace serial {

namespace {
const QByteArray kPreamblePair(2, static_cast<char>(kPreamble));
}  // namespace

std::optional<QByteArray> CivScanner::Push(std::uint8_t byte) {
  if (byte == kJam) {
    FPending.clear();
    return std::nullopt;
  }
  FPending.append(static_cast<char>(byte));
  if (byte == kEndOfMessage) {
    QByteArray frame;
    frame.swap(FPending);
    return frame;
  }
  // The 257th byte without an end drops the run; an FD in that place has already returned its
  // frame.
  if (FPending.size() > kLimit) FPending.clear();
  return std::nullopt;
}

qsizetype FirstPreamble(const QByteArray& frame) { return frame.indexOf(kPreamblePair); }

qsizetype LastPreamble(const QByteArray& frame) { return frame.lastIndexOf(kPreamblePair); }

bool StartsWithPreamble(const QByteArray& frame) { return frame.startsWith(kPreamblePair); }

}  // namespace serial
