/*
 * Puts the platform's comm layer behind operations on handles that the callers hold, and builds
 * the sorted list of port names. Failures come back as results, with the reason kept in
 * LastOpenError or LastError. Reads and writes share IoBuffer, and line settings pass through the
 * object's fields on their way to the driver, so one object must not serve two threads at once.
 */
#include "serial/PortaSeriale.h"

#include <algorithm>

using platform::IsOpenHandle;
using platform::LineState;
using platform::PortHandle;

TPortaSeriale::TPortaSeriale(platform::Comm& comm)
    : FComm(comm), IoBuffer(std::make_unique<std::uint8_t[]>(kIoBufferSize)) {
  GatherPortList();
}

void TPortaSeriale::GatherPortList() {
  PortList.clear();
  ListRegistryPorts();
  // A fallback runs only while the list is still empty. Probing comes last because it has to open
  // the devices.
  if (PortList.isEmpty()) ListConfiguredPorts();
  if (PortList.isEmpty()) ListOpenablePorts();
  SortPorts(PortList);
  // The pty links after the devices, in the same order among themselves.
  QStringList links = FComm.LinkPorts();
  SortPorts(links);
  PortList << links;
}

TPortaSeriale::~TPortaSeriale() = default;

void TPortaSeriale::ListRegistryPorts() { PortList << FComm.HardwarePorts(); }

void TPortaSeriale::ListConfiguredPorts() { PortList << FComm.ConfiguredPorts(); }

void TPortaSeriale::ListOpenablePorts() {
  for (const QString& name : FComm.ProbeCandidates()) {
    PortHandle handle = platform::kInvalidPort;
    // Each try overwrites LastOpenError, so the reason for an earlier failure must be read before
    // the list is gathered again.
    if (!OpenPort(name, handle)) continue;
    PortList << name;
    ClosePort(handle);
  }
}

// For COM10, com2, COM1 the first sort gives COM1, COM10, com2, and the second pass then moves
// com2 ahead of COM10. Moving shifts the names in between instead of swapping two, which keeps
// equal lengths in alphabetical order.
void TPortaSeriale::SortPorts(QStringList& ports) {
  std::stable_sort(ports.begin(), ports.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // Shorter names first, equal lengths keeping the order above: COM2 before COM10.
  for (qsizetype a = 0; a + 1 < ports.size(); ++a)
    for (qsizetype c = a + 1; c < ports.size(); ++c)
      if (ports[c].size() < ports[a].size()) ports.move(c, a);
}

// Writes handle on failure too. A caller that still holds an open port must pass another variable
// or lose its handle, as PollingLink::Open does with fresh.
bool TPortaSeriale::OpenPort(const QString& name, PortHandle& handle) {
  handle = FComm.Open(name);
  LastOpenError = FComm.LastOpenError();
  if (!IsOpenHandle(handle)) {
    handle = platform::kInvalidPort;
    // None is kept for success. Other also lets OpenFailedText show the system's own text.
    if (LastOpenError.reason == platform::OpenFailure::None) LastOpenError.reason = platform::OpenFailure::Other;
    return false;
  }
  LastOpenError = {};
  ClearErrors(handle);
  return true;
}

namespace {

QString ReasonText(platform::OpenFailure reason) {
  switch (reason) {
    case platform::OpenFailure::NoSuchPort: return QStringLiteral("no such device");
    case platform::OpenFailure::Permission: return QStringLiteral("permission denied");
    case platform::OpenFailure::Busy: return QStringLiteral("in use by another program");
    case platform::OpenFailure::NotATerminal: return QStringLiteral("not a serial port");
    case platform::OpenFailure::None:
    case platform::OpenFailure::Other: break;
  }
  return QStringLiteral("cannot be opened");
}

}  // namespace

QString TPortaSeriale::OpenFailedText(const QString& name) const {
  const QString device = LastOpenError.device.isEmpty() ? name : LastOpenError.device;
  // The system's text is used just for a failure without a named reason. A busy COM3 with no
  // device given reads "COM3: in use by another program" on the second line.
  const bool unnamed = LastOpenError.reason == platform::OpenFailure::Other && !LastOpenError.error.text.isEmpty();
  const QString why = unnamed ? LastOpenError.error.text : ReasonText(LastOpenError.reason);
  return QStringLiteral("Impossible to open serial port: ") + name + QStringLiteral("\n\r") + device +
         QStringLiteral(": ") + why;
}

// The handle comes by value, so the caller must reset its own copy afterwards, as
// PollingLink::Release does.
void TPortaSeriale::ClosePort(PortHandle handle) {
  if (IsOpenHandle(handle)) FComm.Close(handle);
}

void TPortaSeriale::PurgeTx(PortHandle handle) {
  if (IsOpenHandle(handle)) FComm.PurgeTx(handle);
}

void TPortaSeriale::ReadDCB(PortHandle handle) {
  LineState state;
  if (!IsOpenHandle(handle) || !FComm.GetState(handle, state)) return;
  BaudRate = state.BaudRate;
  ByteSize = state.ByteSize;
  Parity = state.Parity;
  StopBits = state.StopBits;
}

// Fetches the driver's state afresh and changes four fields in it, so the remaining settings go
// back as they were read. False means that either the read or the write failed.
bool TPortaSeriale::WriteDCB(PortHandle handle) {
  LineState state;
  if (!IsOpenHandle(handle) || !FComm.GetState(handle, state)) return false;
  state.BaudRate = BaudRate;
  state.ByteSize = ByteSize;
  state.Parity = Parity;
  state.StopBits = StopBits;
  return FComm.SetState(handle, state);
}

void TPortaSeriale::SetQueues(PortHandle handle, std::uint32_t inBytes, std::uint32_t outBytes) {
  if (IsOpenHandle(handle)) FComm.SetupQueues(handle, inBytes, outBytes);
}

bool TPortaSeriale::SetCatLine(platform::PortHandle handle) {
  constexpr std::uint32_t kCatBaudRate = 19200;
  constexpr std::uint8_t kCatByteSize = 8;
  constexpr std::uint8_t kNoParity = 0;
  // A code and not a count: 0 stands for one stop bit.
  constexpr std::uint8_t kOneStopBit = 0;
  ReadDCB(handle);
  BaudRate = kCatBaudRate;
  ByteSize = kCatByteSize;
  Parity = kNoParity;
  StopBits = kOneStopBit;
  return WriteDCB(handle);
}

void TPortaSeriale::Send(PortHandle handle, QByteArrayView bytes) {
  if (!IsOpenHandle(handle)) return;
  // A run longer than the buffer goes out in buffer-sized writes; a write the
  // driver does not take whole ends the sending, since the rest would not fit either.
  for (qsizetype start = 0; start < bytes.size(); start += kIoBufferSize) {
    // 5000 bytes go out as 4096 and then 904.
    const auto count = static_cast<std::size_t>(std::min<qsizetype>(bytes.size() - start, kIoBufferSize));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + start, count, IoBuffer.get());
    const long put = FComm.Write(handle, IoBuffer.get(), count);
    if (put < 0) LastError = FComm.LastError();
    if (put != static_cast<long>(count)) return;
  }
  LastError = {};
}

void TPortaSeriale::SendText(PortHandle handle, const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  // One byte per code unit keeps binary frames intact: U+00FE goes out as FE, where UTF-8 would
  // make two bytes of it. Higher bits are lost, so U+01FE also becomes FE.
  for (qsizetype i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i].unicode() & 0xFF);
  Send(handle, bytes);
}

QByteArray TPortaSeriale::ReceiveText(PortHandle handle) {
  if (!IsOpenHandle(handle)) return {};
  const long got = FComm.Read(handle, IoBuffer.get(), kIoBufferSize);
  if (got < 0) LastError = FComm.LastError();
  else LastError = {};
  if (got <= 0) return {};
  // The bytes are copied out because the next read or write reuses IoBuffer. The cap keeps the
  // copy inside the buffer whatever count the read reports.
  return QByteArray(reinterpret_cast<const char*>(IoBuffer.get()),
                    static_cast<qsizetype>(std::min<std::size_t>(static_cast<std::size_t>(got), kIoBufferSize)));
}

// A received 00 and an empty line both return 0, so callers must test ok before they use the byte.
std::uint8_t TPortaSeriale::ReceiveByte(PortHandle handle, bool& ok) {
  ok = false;
  if (!IsOpenHandle(handle)) return 0;
  const long got = FComm.Read(handle, IoBuffer.get(), 1);
  if (got < 0) LastError = FComm.LastError();
  if (got != 1) return 0;
  ok = true;
  return IoBuffer[0];
}

// The handle is checked first, so a port that is not open is never reported as gone.
bool TPortaSeriale::PortGone(PortHandle handle) { return IsOpenHandle(handle) && FComm.HungUp(handle); }

// Returns 0 both for no errors and for a port that could not be asked.
std::uint32_t TPortaSeriale::ClearErrors(PortHandle handle) {
  std::uint32_t errors = 0;
  std::uint32_t queued = 0;
  if (!IsOpenHandle(handle) || !FComm.ClearError(handle, errors, queued)) return 0;
  return errors;
}
