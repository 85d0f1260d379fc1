// The port object on simulated ports: the order of the port list and its
// three sources, the 4096-byte transfer limit, the byte conventions both ways,
// the line settings, and the rule that no operation acts on the handles 0 and -1.
#include <QTest>

#include "platform/comm/SimComm.h"
#include "serial/PortaSeriale.h"

using platform::PortHandle;
using platform::SimComm;

namespace {

// Runs TPortaSeriale against simulated ports, so that each rule can be checked from both ends:
// what the port object returns and what the port underneath saw. A test adds ports to a SimComm,
// builds the port object on it, opens a handle, then feeds the incoming side or reads back what
// was written. OpenPortFixture does this setup for tests that need one open port, and CountingComm
// also counts the calls that reach the ports. The constructor fills the port list, so the
// simulation must be set up before the port object is built.
const QString kPort = QStringLiteral("ttyCAT");

// The modulus 251 does not divide 4096, so the pattern is out of step at the transfer limit: index
// 4096 holds 4096 % 251 = 80, not 0. A second chunk that starts over from the beginning, or a byte
// lost between chunks, therefore fails the comparison.
QByteArray Pattern(int size) {
  QByteArray bytes;
  for (int i = 0; i < size; ++i) bytes.append(static_cast<char>(i % 251));
  return bytes;
}

// Simulated ports that count every call the port object makes on them.
class CountingComm : public SimComm {
 public:
  // Opening is not overridden and so not counted. The tests set this to 0 after OpenPort, which
  // leaves only the calls of the operation under test.
  int calls = 0;
  void Close(PortHandle h) override {
    ++calls;
    SimComm::Close(h);
  }
  bool GetState(PortHandle h, platform::LineState& s) override {
    ++calls;
    return SimComm::GetState(h, s);
  }
  bool SetState(PortHandle h, const platform::LineState& s) override {
    ++calls;
    return SimComm::SetState(h, s);
  }
  bool SetupQueues(PortHandle h, std::uint32_t in, std::uint32_t out) override {
    ++calls;
    return SimComm::SetupQueues(h, in, out);
  }
  bool PurgeTx(PortHandle h) override {
    ++calls;
    return SimComm::PurgeTx(h);
  }
  bool ClearError(PortHandle h, std::uint32_t& errors, std::uint32_t& queued) override {
    ++calls;
    return SimComm::ClearError(h, errors, queued);
  }
  long Read(PortHandle h, std::uint8_t* buffer, std::size_t size) override {
    ++calls;
    return SimComm::Read(h, buffer, size);
  }
  long Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) override {
    ++calls;
    return SimComm::Write(h, buffer, size);
  }
};

// One simulated port, open through the port object.
struct OpenPortFixture {
  // Comm is declared ahead of Port, so Port is destroyed first and the simulation outlives the
  // object built on it.
  OpenPortFixture() {
    Comm.AddPort(kPort);
    Port = std::make_unique<TPortaSeriale>(Comm);
    QVERIFY(Port->OpenPort(kPort, Handle));
  }
  SimComm::Port& Sim() { return *Comm.Find(kPort); }

  SimComm Comm;
  std::unique_ptr<TPortaSeriale> Port;
  PortHandle Handle = platform::kInvalidPort;
};

}  // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data. Every row calls the test function afresh, so its local ports and handles do not carry
// over.
class TestPortaSeriale : public QObject {
  Q_OBJECT

 private slots:
  void sortPorts_data();
  void sortPorts();
  void portListSources_data();
  void portListSources();
  void openPort_data();
  void openPort();
  void receiveTextMovesAtMost4096Bytes();
  void receiveTextIsOneRead();
  void receiveByte_data();
  void receiveByte();
  void sendTextSendsLowBytes();
  void sendTextLongerThanBuffer();
  void lineSettingsRoundTrip();
  void refusedLineSetting();
  void lineStateUnreadable();
  void noPortHandles_data();
  void noPortHandles();
};

// The expected order is by length first, then by letters, ignoring case, among equal lengths. That
// puts COM9 (4 characters) before COM10 (5) without reading the number.
void TestPortaSeriale::sortPorts_data() {
  QTest::addColumn<QStringList>("ports");
  QTest::addColumn<QStringList>("sorted");
  QTest::newRow("registry order") << QStringList{"COM11", "COM3", "COM10", "COM1"}
                                  << QStringList{"COM1", "COM3", "COM10", "COM11"};
  QTest::newRow("COM9 before COM10") << QStringList{"COM10", "COM9"} << QStringList{"COM9", "COM10"};
  QTest::newRow("shorter first") << QStringList{"CNCA0", "COM4"} << QStringList{"COM4", "CNCA0"};
  // All three have 4 characters, so the letters decide. A case-sensitive comparison would put COM1
  // ahead of cnc1, because capitals have lower codes.
  QTest::newRow("equal lengths in letter order, case ignored")
      << QStringList{"com2", "COM1", "cnc1"} << QStringList{"cnc1", "COM1", "com2"};
  QTest::newRow("Linux names and paths")
      << QStringList{"ttyUSB0", "/dev/serial/by-id/usb-FTDI-if00", "ttyS10", "ttyS2", "tnt0", "ttyACM0"}
      << QStringList{"tnt0", "ttyS2", "ttyS10", "ttyACM0", "ttyUSB0", "/dev/serial/by-id/usb-FTDI-if00"};
  QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TestPortaSeriale::sortPorts() {
  QFETCH(QStringList, ports);
  QFETCH(QStringList, sorted);
  TPortaSeriale::SortPorts(ports);
  QCOMPARE(ports, sorted);
}

void TestPortaSeriale::portListSources_data() {
  QTest::addColumn<QStringList>("hardware");
  QTest::addColumn<QStringList>("configured");
  QTest::addColumn<QStringList>("candidates");
  QTest::addColumn<QStringList>("held");  // candidates another program holds
  QTest::addColumn<QStringList>("links");
  QTest::addColumn<QStringList>("portList");
  QTest::newRow("hardware first, sorted") << QStringList{"ttyUSB0", "ttyS1"} << QStringList{"tnt0"}
                                          << QStringList{"ttyS0"} << QStringList{} << QStringList{}
                                          << QStringList{"ttyS1", "ttyUSB0"};
  QTest::newRow("configured when no hardware") << QStringList{} << QStringList{"tnt1", "tnt0"}
                                               << QStringList{"ttyS0"} << QStringList{} << QStringList{}
                                               << QStringList{"tnt0", "tnt1"};
  // ttyS1 is held and ttyGone gets no simulated port, so neither opens and both drop out; ttyS0
  // and ttyUSB0 remain.
  QTest::newRow("probe: only candidates that open")
      << QStringList{} << QStringList{} << QStringList{"ttyS0", "ttyS1", "ttyUSB0", "ttyGone"}
      << QStringList{"ttyS1"} << QStringList{} << QStringList{"ttyS0", "ttyUSB0"};
  QTest::newRow("links after the devices, sorted among themselves")
      << QStringList{"ttyUSB0", "ttyS1"} << QStringList{} << QStringList{} << QStringList{}
      << QStringList{"/run/user/1000/nimbrel/com10", "/run/user/1000/nimbrel-sim.tty", "/run/user/1000/nimbrel/com5"}
      << QStringList{"ttyS1", "ttyUSB0", "/run/user/1000/nimbrel/com5", "/run/user/1000/nimbrel/com10",
                     "/run/user/1000/nimbrel-sim.tty"};
  QTest::newRow("links are no source of their own: the probe still runs")
      << QStringList{} << QStringList{} << QStringList{"ttyS0"} << QStringList{}
      << QStringList{"/tmp/nimbrel-sim-0.tty"}
      << QStringList{"ttyS0", "/tmp/nimbrel-sim-0.tty"};
  QTest::newRow("no port anywhere") << QStringList{} << QStringList{} << QStringList{} << QStringList{}
                                    << QStringList{} << QStringList{};
}

void TestPortaSeriale::portListSources() {
  QFETCH(QStringList, hardware);
  QFETCH(QStringList, configured);
  QFETCH(QStringList, candidates);
  QFETCH(QStringList, held);
  QFETCH(QStringList, links);
  QFETCH(QStringList, portList);
  SimComm comm;
  comm.Hardware = hardware;
  comm.Configured = configured;
  comm.Candidates = candidates;
  comm.Links = links;
  for (const QString& name : candidates)
    if (name != QStringLiteral("ttyGone")) comm.AddPort(name).held = held.contains(name);

  TPortaSeriale port(comm);
  QCOMPARE(port.PortList, portList);
  for (const QString& name : candidates) {
    const SimComm::Port* sim = comm.Find(name);
    if (!sim) continue;
    QVERIFY2(!sim->open, qPrintable(name + " left open by the probe"));
    // One successful open is expected only where the probe ran, that is with hardware and
    // configured both empty, and only for a candidate that made the list. The held ttyS1 must show
    // 0, and so must ttyS0 in the first row, where hardware was found.
    QCOMPARE(sim->opens, portList.contains(name) && hardware.isEmpty() && configured.isEmpty() ? 1 : 0);
  }
}

void TestPortaSeriale::openPort_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("held");
  QTest::addColumn<bool>("opens");
  QTest::newRow("known port") << kPort << false << true;
  QTest::newRow("held by another program") << kPort << true << false;
  QTest::newRow("unknown port") << QStringLiteral("ttyNone") << false << false;
  QTest::newRow("empty name") << QString() << false << false;
}

void TestPortaSeriale::openPort() {
  QFETCH(QString, name);
  QFETCH(bool, held);
  QFETCH(bool, opens);
  SimComm comm;
  comm.AddPort(kPort).held = held;
  TPortaSeriale port(comm);
  // Starts at kNoPortYet so that the failing rows prove OpenPort itself writes kInvalidPort
  // instead of leaving the handle alone.
  PortHandle handle = platform::kNoPortYet;
  QCOMPARE(port.OpenPort(name, handle), opens);
  if (opens) {
    QVERIFY(platform::IsOpenHandle(handle));
    PortHandle second = platform::kNoPortYet;
    QVERIFY(!port.OpenPort(name, second));  // exclusive
    QCOMPARE(second, platform::kInvalidPort);
  } else {
    QCOMPARE(handle, platform::kInvalidPort);
  }
}

void TestPortaSeriale::receiveTextMovesAtMost4096Bytes() {
  OpenPortFixture f;
  const QByteArray sent = Pattern(5000);
  f.Comm.Inject(kPort, sent);
  // The 5000 queued bytes come out as 4096 and then 904, with the rest left queued between the
  // calls; the third call finds nothing and gives an empty array.
  QCOMPARE(f.Port->ReceiveText(f.Handle), sent.left(4096));
  QCOMPARE(f.Port->ReceiveText(f.Handle), sent.mid(4096));
  QCOMPARE(f.Port->ReceiveText(f.Handle), QByteArray());  // nothing queued after data
}

void TestPortaSeriale::receiveTextIsOneRead() {
  CountingComm comm;
  // fromHex skips the space, so this is 18 bytes: two frames of 9. Both come back from one call,
  // since ReceiveText does not split at the FD that ends a frame.
  const QByteArray twoFrames = QByteArray::fromHex("FEFEE1E015020123FD FEFEE1E015020045FD");
  comm.AddPort(kPort).incoming = twoFrames;
  TPortaSeriale port(comm);
  PortHandle h = platform::kInvalidPort;
  QVERIFY(port.OpenPort(kPort, h));
  comm.calls = 0;
  QCOMPARE(port.ReceiveText(h), twoFrames);
  QCOMPARE(comm.calls, 1);  // no count asked first, no read per byte
  comm.calls = 0;
  QCOMPARE(port.ReceiveText(h), QByteArray());
  QCOMPARE(comm.calls, 1);
}

void TestPortaSeriale::receiveByte_data() {
  QTest::addColumn<QByteArray>("queued");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("byte");
  QTest::newRow("nothing queued") << QByteArray() << false << 0;
  // Nothing queued and a queued 00 both return 0; only the ok flag tells them apart. The byte is
  // built with a count, because a string literal would end at it.
  QTest::newRow("a 00 byte") << QByteArray(1, '\0') << true << 0;
  QTest::newRow("an FD byte, one of two") << QByteArray("\xFD\x01") << true << 0xFD;
}

void TestPortaSeriale::receiveByte() {
  QFETCH(QByteArray, queued);
  QFETCH(bool, ok);
  QFETCH(int, byte);
  OpenPortFixture f;
  f.Comm.Inject(kPort, queued);
  // Starts as the opposite of the expected flag, so the test passes only if ReceiveByte sets it.
  bool gotOk = !ok;
  QCOMPARE(int(f.Port->ReceiveByte(f.Handle, gotOk)), byte);
  QCOMPARE(gotOk, ok);
  QCOMPARE(f.Sim().incoming, queued.mid(1));  // one byte at a time
}

void TestPortaSeriale::sendTextSendsLowBytes() {
  OpenPortFixture f;
  // The count of 9 keeps the closing U+0000 in the text. U+0141 goes out as 41, its low byte,
  // where a Latin-1 conversion would put a question mark.
  const QString text = QString::fromUtf16(u"\u00FE\u00FE\u00E0\u00E1\u0015\u0002\u00FD\u0141\u0000", 9);
  f.Port->SendText(f.Handle, text);
  QCOMPARE(f.Sim().written, QByteArray("\xFE\xFE\xE0\xE1\x15\x02\xFD\x41\x00", 9));
}

void TestPortaSeriale::sendTextLongerThanBuffer() {
  OpenPortFixture f;
  QList<QByteArray> writes;
  f.Comm.OnWrite = [&](const QString&, const QByteArray& bytes) { writes << bytes; };
  const QByteArray bytes = Pattern(5000);
  // fromLatin1 maps each byte to the character of the same code, so the low bytes give the pattern
  // back. It leaves in two writes, 4096 bytes and the remaining 904.
  f.Port->SendText(f.Handle, QString::fromLatin1(bytes));
  QCOMPARE(writes.size(), 2);
  QCOMPARE(writes[0].size(), 4096);
  QCOMPARE(f.Sim().written, bytes);
}

void TestPortaSeriale::lineSettingsRoundTrip() {
  OpenPortFixture f;
  platform::LineState& line = f.Sim().state;
  // Each value differs from what SetCatLine sets, so every field must really change. Being a
  // reference, line shows the port's own state and not the copy in the port object.
  line = {.BaudRate = 9600, .ByteSize = 7, .Parity = 2, .StopBits = 2};
  f.Port->ReadDCB(f.Handle);
  QCOMPARE(f.Port->BaudRate, 9600u);
  QCOMPARE(int(f.Port->ByteSize), 7);
  QVERIFY(f.Port->SetCatLine(f.Handle));
  QCOMPARE(line.BaudRate, 19200u);
  QCOMPARE(int(line.ByteSize), 8);
  QCOMPARE(int(line.Parity), 0);
  QCOMPARE(int(line.StopBits), 0);
}

void TestPortaSeriale::refusedLineSetting() {
  OpenPortFixture f;
  f.Sim().refuseState = true;
  f.Port->ReadDCB(f.Handle);
  f.Port->BaudRate = 19200;
  QVERIFY(!f.Port->WriteDCB(f.Handle));
  QCOMPARE(f.Sim().state.BaudRate, 0u);
  // The port stays open and usable: the caller decides.
  QVERIFY(f.Sim().open);
  f.Comm.Inject(kPort, "\x01");
  QCOMPARE(f.Port->ReceiveText(f.Handle), QByteArray("\x01"));
}

void TestPortaSeriale::lineStateUnreadable() {
  OpenPortFixture f;
  f.Sim().state.BaudRate = 4800;
  f.Sim().failGetState = true;
  // A value found nowhere else in the test: if ReadDCB stored anything after the failed read,
  // BaudRate would no longer be 1234.
  f.Port->BaudRate = 1234;
  f.Port->ReadDCB(f.Handle);
  QCOMPARE(f.Port->BaudRate, 1234u);  // the mirror stays as it was
  f.Port->BaudRate = 19200;
  QVERIFY(!f.Port->WriteDCB(f.Handle));
  QCOMPARE(f.Sim().state.BaudRate, 4800u);
}

void TestPortaSeriale::noPortHandles_data() {
  QTest::addColumn<PortHandle>("handle");
  QTest::newRow("0, never opened") << platform::kNoPortYet;
  QTest::newRow("-1, no port") << platform::kInvalidPort;
}

// A real port stays open with two bytes queued while each operation gets a handle that is no port.
// A call that wrongly reached it would show in the call count, the open flag or the queue. The
// neutral results are part of the rule: an empty array, 0 with ok false, no errors and an
// unchanged BaudRate.
void TestPortaSeriale::noPortHandles() {
  QFETCH(PortHandle, handle);
  CountingComm comm;
  comm.AddPort(kPort).incoming = "\x01\x02";
  TPortaSeriale port(comm);
  PortHandle open = platform::kInvalidPort;
  QVERIFY(port.OpenPort(kPort, open));
  port.BaudRate = 19200;
  comm.calls = 0;

  port.PurgeTx(handle);
  port.ReadDCB(handle);
  QCOMPARE(port.BaudRate, 19200u);
  QVERIFY(!port.WriteDCB(handle));
  port.SetQueues(handle, 2048, 2048);
  port.SendText(handle, QStringLiteral("\u00FE"));
  QCOMPARE(port.ReceiveText(handle), QByteArray());
  bool ok = true;
  QCOMPARE(int(port.ReceiveByte(handle, ok)), 0);
  QVERIFY(!ok);
  QCOMPARE(port.ClearErrors(handle), 0u);
  port.ClosePort(handle);

  QCOMPARE(comm.calls, 0);
  QVERIFY(comm.Find(kPort)->open);
  QCOMPARE(comm.Find(kPort)->incoming, QByteArray("\x01\x02"));
}

// No test here needs a window, so the guiless main runs them on a QCoreApplication without a
// display.
QTEST_GUILESS_MAIN(TestPortaSeriale)
#include "tst_portaseriale.moc"
