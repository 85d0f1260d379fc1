// The program's only access to serial ports: the machine's port names, and a
// small set of operations on a port handle that the caller holds. No operation
// raises or shows anything; each reports through its result, and every one but
// OpenPort does nothing for the handles 0 and -1.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/comm/Comm.h"

class TPortaSeriale {
 public:
  static constexpr std::size_t kIoBufferSize = 4096;

  // Gathers PortList from the comm's sources, the first that yields names, and
  // sorts it. The probe source lists only the candidates that open, closing
  // each at once.
  explicit TPortaSeriale(platform::Comm& comm);
  ~TPortaSeriale();
  TPortaSeriale(const TPortaSeriale&) = delete;
  TPortaSeriale& operator=(const TPortaSeriale&) = delete;

  QStringList PortList;
  // Gathers PortList afresh, as the constructor does: a bridge or a stand-in
  // started since then is offered too.
  void GatherPortList();

  // The line settings the callers set, filled by ReadDCB and written by
  // WriteDCB; whatever else the port has stays as the driver keeps it.
  std::uint32_t BaudRate = 0;
  std::uint8_t ByteSize = 0;
  std::uint8_t Parity = 0;
  std::uint8_t StopBits = 0;

  bool OpenPort(const QString& name, platform::PortHandle& handle);
  // Why the latest OpenPort failed; no reason after one that succeeded.
  platform::OpenError LastOpenError;
  // The open-failure box for the port name: the sentence of the failure, and
  // on its second line the device and why it did not open.
  QString OpenFailedText(const QString& name) const;
  void ClosePort(platform::PortHandle handle);
  void PurgeTx(platform::PortHandle handle);
  void ReadDCB(platform::PortHandle handle);
  bool WriteDCB(platform::PortHandle handle);
  void SetQueues(platform::PortHandle handle, std::uint32_t inBytes, std::uint32_t outBytes);
  // The CAT line as both of its users set it up: ReadDCB, 19200 baud, 8 data
  // bits, no parity, one stop bit, then WriteDCB, whose result it returns.
  // Flags, limits and characters stay as they were.
  bool SetCatLine(platform::PortHandle handle);
  // The driver queues both users ask for once the line is set.
  static constexpr std::uint32_t kCatQueueSize = 2048;
  // The bytes in writes of up to 4096; a longer run goes out in 4096-byte
  // writes until the driver stops taking whole writes.
  void Send(platform::PortHandle handle, QByteArrayView bytes);
  // Send of the low byte of each UTF-16 code unit.
  void SendText(platform::PortHandle handle, const QString& text);
  // What is waiting, up to 4096 bytes, in one read; empty when nothing is or
  // the read failed (LastError says why).
  QByteArray ReceiveText(platform::PortHandle handle);
  std::uint8_t ReceiveByte(platform::PortHandle handle, bool& ok);
  // Why the latest read or write failed; no error after one that did not.
  platform::SystemError LastError;
  std::uint32_t ClearErrors(platform::PortHandle handle);
  // The open port's device went away (its far end hung up).
  bool PortGone(platform::PortHandle handle);

  // Case-insensitive order, then a stable sort by length: COM2 before COM10.
  static void SortPorts(QStringList& ports);

 private:
  void ListRegistryPorts();
  void ListConfiguredPorts();
  void ListOpenablePorts();

  platform::Comm& FComm;
  std::unique_ptr<std::uint8_t[]> IoBuffer;
};
