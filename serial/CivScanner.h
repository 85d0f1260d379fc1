// Cuts a CI-V byte stream into frames, apart from any port. The one resync
// rule: every end byte (FD) closes a frame, and a frame is all that came since
// the previous end byte; a jammer byte (FC) ends the frame being gathered and
// drops it, since a collision has cut it short and what follows belongs to
// the next one; a run that grows beyond kLimit without an end is noise and is
// dropped; after a drop the gathering starts afresh. Nothing is judged
// here: each reader accepts or drops a frame in one function of its own (the
// link's meter reply, the link check's answer, the stand-in's command), and
// finds the frame's preamble in it with FirstPreamble or LastPreamble.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace serial {

class CivScanner {
 public:
  // A genuine frame is a few dozen bytes at most.
  static constexpr qsizetype kLimit = 256;

  // One byte in: the frame, end byte included, when the byte closes one.
  std::optional<QByteArray> Push(std::uint8_t byte);
  // What has come since the last end byte (or drop); empty after a byte that
  // dropped something.
  const QByteArray& Pending() const { return FPending; }
  void Clear() { FPending.clear(); }

 private:
  QByteArray FPending;  // one byte per received character
};

// Where the first (or the last) FE FE of frame begins; -1 when it holds none.
qsizetype FirstPreamble(const QByteArray& frame);
qsizetype LastPreamble(const QByteArray& frame);
// Whether frame begins with FE FE, nothing ahead of it.
bool StartsWithPreamble(const QByteArray& frame);

}  // namespace serial
