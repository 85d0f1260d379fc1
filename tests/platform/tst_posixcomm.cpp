// The termios ports on real ptys: the test holds the master side and plays the
// receiver program; the port side is opened by name, as the meter opens its
// CAT port. The port-list sources run against a /dev and /sys tree laid out
// in a scratch folder.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/comm/PosixComm.h"
#include "serial/PortaSeriale.h"
#include "tests/support/OrdinaryUser.h"

using platform::PortHandle;
using platform::LinkNames;
using platform::PosixComm;

namespace {

constexpr int kWaitMs = 5000;

QByteArray EveryByteValue() {
  QByteArray bytes;
  for (int v = 0; v < 256; ++v) bytes.append(static_cast<char>(v));
  return bytes;
}

int OpenDescriptors() { return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).count()); }

// A pty pair; the test keeps both sides, the port is opened through the slave's path.
class Pty {
 public:
  Pty() {
    if (openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0) return;
    fcntl(FMaster, F_SETFL, O_NONBLOCK);
    char name[128] = {};
    if (ptsname_r(FMaster, name, sizeof name) == 0) Path = QString::fromLocal8Bit(name);
  }
  ~Pty() {
    CloseMaster();
    if (FSlave >= 0) close(FSlave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Ok() const { return FMaster >= 0 && !Path.isEmpty(); }
  void CloseMaster() {
    if (FMaster >= 0) close(FMaster);
    FMaster = -1;
  }
  bool WriteMaster(const QByteArray& bytes) const {
    return write(FMaster, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
  }
  // What the port sent, once size bytes have come or the wait ends.
  QByteArray ReadMaster(qsizetype size) const {
    QByteArray got;
    QDeadlineTimer deadline(kWaitMs);
    while (got.size() < size && !deadline.hasExpired()) {
      pollfd p{FMaster, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(FMaster, chunk, sizeof chunk);
      if (n > 0) got.append(chunk, n);
    }
    return got;
  }
  termios SlaveSettings() const {
    termios t{};
    tcgetattr(FSlave, &t);
    return t;
  }

  QString Path;

 private:
  int FMaster = -1;
  int FSlave = -1;
};

std::uint32_t Queued(platform::Comm& comm, PortHandle h) {
  std::uint32_t errors = 0;
  std::uint32_t queued = 0;
  return comm.ClearError(h, errors, queued) ? queued : 0;
}

// Files and links in a scratch tree.
struct Tree {
  QTemporaryDir Dir;
  QString Path(const QString& relative) const { return Dir.filePath(relative); }
  void File(const QString& relative, const QByteArray& content = {}) const {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile f(Path(relative));
    if (f.open(QIODevice::WriteOnly)) f.write(content);
  }
  void Folder(const QString& relative) const { QDir().mkpath(Path(relative)); }
  void Link(const QString& target, const QString& relative) const {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile::link(target, Path(relative));
  }
  // A /sys/class/tty entry whose device is bound to driver (none when empty).
  void SysTty(const QString& name, const QString& driver, const QByteArray& type = {}) const {
    const QString dir = QStringLiteral("sys/class/tty/") + name;
    Folder(dir + QStringLiteral("/device"));
    if (!driver.isEmpty()) {
      Folder(QStringLiteral("sys/bus/drivers/") + driver);
      Link(Path(QStringLiteral("sys/bus/drivers/") + driver), dir + QStringLiteral("/device/driver"));
    }
    if (!type.isNull()) File(dir + QStringLiteral("/type"), type);
  }
};

// How a process that holds a port ends without closing it.
enum class HolderEnd { Killed, Exits };

// A child process opens the port, as a meter does, and ends the way given
// while the pty's other side stays open (as socat or the stand-in keep it):
// the port is refused to others while the child holds it, and opens again
// for the same user once it is gone. What failed, or empty.
QString HeldUntilTheHolderEnds(HolderEnd end) {
  Pty pty;
  if (!pty.Ok()) return QStringLiteral("no pty");
  int ready[2];
  if (pipe(ready) != 0) return QStringLiteral("no pipe");
  const pid_t holder = fork();
  if (holder == 0) {
    PosixComm comm;
    const char opened = platform::IsOpenHandle(comm.Open(pty.Path)) ? 1 : 0;
    if (write(ready[1], &opened, 1) != 1 || end == HolderEnd::Exits) _exit(0);
    for (;;) pause();
  }
  close(ready[1]);
  char opened = 0;
  const bool told = read(ready[0], &opened, 1) == 1;
  close(ready[0]);
  PosixComm comm;
  // An ending holder may be gone already: then this open succeeds, and closes.
  const PortHandle during = comm.Open(pty.Path);
  const bool refused = during == platform::kInvalidPort;
  if (!refused) comm.Close(during);
  if (end == HolderEnd::Killed) kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  if (!told || !opened) return QStringLiteral("the holder could not open the port");
  if (end == HolderEnd::Killed && !refused) return QStringLiteral("the port was not held by the holder");
  const PortHandle again = comm.Open(pty.Path);
  if (!platform::IsOpenHandle(again)) return QStringLiteral("the port stays refused after its holder ended");
  comm.Close(again);
  return {};
}

// A child process in a session of its own whose controlling terminal is the
// pty, as a shell's is; it lives as long as this object.
class ControllingTerminalOf {
 public:
  explicit ControllingTerminalOf(const QString& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    FChild = fork();
    if (FChild == 0) {
      setsid();
      const int fd = open(QFile::encodeName(path).constData(), O_RDWR);  // without O_NOCTTY: it becomes ours
      const char made = fd >= 0 && tcgetsid(fd) == getpid() ? 1 : 0;
      if (write(ready[1], &made, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char made = 0;
    FReady = FChild > 0 && read(ready[0], &made, 1) == 1 && made == 1;
    close(ready[0]);
  }
  ~ControllingTerminalOf() {
    if (FChild <= 0) return;
    kill(FChild, SIGKILL);
    waitpid(FChild, nullptr, 0);
  }
  ControllingTerminalOf(const ControllingTerminalOf&) = delete;
  ControllingTerminalOf& operator=(const ControllingTerminalOf&) = delete;
  bool Ready() const { return FReady; }

 private:
  pid_t FChild = -1;
  bool FReady = false;
};

QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

}  // namespace

class TestPosixComm : public QObject {
  Q_OBJECT

 private slots:
  void devicePath_data();
  void devicePath();
  void opensByPathBareNameAndComName();
  void handleIsNeverAStandardStream();
  void heldExclusivelyUntilClosed();
  void heldUntilTheHolderEnds_data();
  void heldUntilTheHolderEnds();
  void everyByteValuePassesBothWays();
  void lineSettings_data();
  void lineSettings();
  void originalSettingsComeBackOnClose();
  void refusesWhatIsNotATerminal_data();
  void refusesWhatIsNotATerminal();
  void openFailureReasons_data();
  void openFailureReasons();
  void peerClosingWhileOpen();
  void lineAsAnOrdinaryUser();
  void portListSources();
  void portListSourcesOnEmptyTree();
  void probeListsOnlyPortsThatOpen();
  void linksToLivePtysOnly();
  void bridgeFolderLookedAtBounded();
};

void TestPosixComm::devicePath_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("path");  // empty: refused
  QTest::newRow("bare name under /dev") << "ttyUSB0" << "/dev/ttyUSB0";
  QTest::newRow("COM1 is ttyS0") << "COM1" << "/dev/ttyS0";
  QTest::newRow("com12, any letter case") << "com12" << "/dev/ttyS11";
  QTest::newRow("COM0 is no COM name") << "COM0" << "/dev/COM0";
  QTest::newRow("a path as it stands") << "/dev/pts/3" << "/dev/pts/3";
  QTest::newRow("empty") << "" << "";
  QTest::newRow("dot") << "." << "";
  QTest::newRow("parent of /dev") << ".." << "";
  QTest::newRow("climbing out of /dev") << "../etc/passwd" << "";
  QTest::newRow("path through a parent") << "/dev/../etc/passwd" << "";
  QTest::newRow("NUL character") << QStringLiteral("ttyS0\0/x") << "";
}

void TestPosixComm::devicePath() {
  QFETCH(QString, name);
  QFETCH(QString, path);
  QCOMPARE(PosixComm::DevicePath(name, QStringLiteral("/dev")), path);
}

void TestPosixComm::opensByPathBareNameAndComName() {
  Pty pty;
  QVERIFY(pty.Ok());
  Tree dev;
  dev.Link(pty.Path, QStringLiteral("ttyS4"));
  const QFileInfo slave(pty.Path);
  struct Case {
    QString devRoot, name;
  };
  for (const Case& c : {Case{QStringLiteral("/nonexistent"), pty.Path}, Case{slave.path(), slave.fileName()},
                        Case{dev.Dir.path(), QStringLiteral("com5")}}) {
    PosixComm comm(c.devRoot, dev.Dir.path());
    const PortHandle h = comm.Open(c.name);
    QVERIFY2(platform::IsOpenHandle(h), qPrintable(c.name));
    comm.Close(h);
  }
}

void TestPosixComm::handleIsNeverAStandardStream() {
  Pty pty;
  QVERIFY(pty.Ok());
  PosixComm comm;
  const int savedStdin = dup(STDIN_FILENO);
  close(STDIN_FILENO);  // the lowest free descriptor is now 0
  const PortHandle h = comm.Open(pty.Path);
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
  QVERIFY(h >= 3);
  QVERIFY(pty.WriteMaster("\x42"));
  QTRY_COMPARE_WITH_TIMEOUT(Queued(comm, h), 1u, kWaitMs);
  comm.Close(h);
}

void TestPosixComm::heldExclusivelyUntilClosed() {
  Pty pty;
  QVERIFY(pty.Ok());
  PosixComm first;
  PosixComm second;  // as another program would
  const PortHandle h = first.Open(pty.Path);
  QVERIFY(platform::IsOpenHandle(h));
  QCOMPARE(first.Open(pty.Path), platform::kInvalidPort);
  QCOMPARE(second.Open(pty.Path), platform::kInvalidPort);
  first.Close(h);
  const PortHandle again = second.Open(pty.Path);
  QVERIFY(platform::IsOpenHandle(again));
  second.Close(again);
}

void TestPosixComm::heldUntilTheHolderEnds_data() {
  QTest::addColumn<HolderEnd>("end");
  QTest::newRow("killed") << HolderEnd::Killed;
  QTest::newRow("ended without closing") << HolderEnd::Exits;
}

void TestPosixComm::heldUntilTheHolderEnds() {
  QFETCH(HolderEnd, end);
  QCOMPARE(testing::AsOrdinaryUser([end] { return HeldUntilTheHolderEnds(end); }), QString());
}

void TestPosixComm::everyByteValuePassesBothWays() {
  Pty pty;
  QVERIFY(pty.Ok());
  QTemporaryDir empty;
  PosixComm comm(empty.path(), empty.path());
  TPortaSeriale port(comm);
  PortHandle h = platform::kNoPortYet;
  QVERIFY(port.OpenPort(pty.Path, h));
  QCOMPARE(port.ReceiveText(h), QByteArray());  // nothing there: back at once

  const QByteArray all = EveryByteValue();
  port.SendText(h, QString::fromLatin1(all));
  QCOMPARE(pty.ReadMaster(all.size()), all);

  QVERIFY(pty.WriteMaster(all));
  QTRY_COMPARE_WITH_TIMEOUT(Queued(comm, h), 256u, kWaitMs);
  QCOMPARE(port.ReceiveText(h), all);
  port.ClosePort(h);
}

void TestPosixComm::lineSettings_data() {
  QTest::addColumn<uint>("baud");
  QTest::addColumn<int>("byteSize");
  QTest::addColumn<int>("parity");
  QTest::addColumn<int>("stopBits");
  QTest::addColumn<bool>("taken");
  QTest::newRow("19200 8N1") << 19200u << 8 << 0 << 0 << true;
  QTest::newRow("9600 8N2") << 9600u << 8 << 0 << 2 << true;
  QTest::newRow("115200 8N1") << 115200u << 8 << 0 << 0 << true;
  QTest::newRow("12345 is no termios speed") << 12345u << 8 << 0 << 0 << false;
  QTest::newRow("0 bits per second") << 0u << 8 << 0 << 0 << false;
  QTest::newRow("9 data bits") << 19200u << 9 << 0 << 0 << false;
  QTest::newRow("unknown parity 5") << 19200u << 8 << 5 << 0 << false;
  QTest::newRow("one and a half stop bits") << 19200u << 8 << 0 << 1 << false;
  // A pty always carries 8 bits without parity: the driver refuses the rest.
  QTest::newRow("7 data bits, refused by the pty") << 19200u << 7 << 0 << 0 << false;
  QTest::newRow("even parity, refused by the pty") << 19200u << 8 << 2 << 0 << false;
}

void TestPosixComm::lineSettings() {
  QFETCH(uint, baud);
  QFETCH(int, byteSize);
  QFETCH(int, parity);
  QFETCH(int, stopBits);
  QFETCH(bool, taken);
  Pty pty;
  QVERIFY(pty.Ok());
  QTemporaryDir empty;
  PosixComm comm(empty.path(), empty.path());
  TPortaSeriale port(comm);
  PortHandle h = platform::kNoPortYet;
  QVERIFY(port.OpenPort(pty.Path, h));

  port.ReadDCB(h);
  port.BaudRate = baud;
  port.ByteSize = static_cast<std::uint8_t>(byteSize);
  port.Parity = static_cast<std::uint8_t>(parity);
  port.StopBits = static_cast<std::uint8_t>(stopBits);
  QCOMPARE(port.WriteDCB(h), taken);
  if (taken) {
    port.BaudRate = 0;  // read back into a cleared mirror
    port.ByteSize = port.Parity = port.StopBits = 0xEE;
    port.ReadDCB(h);
    QCOMPARE(port.BaudRate, baud);
    QCOMPARE(int(port.ByteSize), byteSize);
    QCOMPARE(int(port.Parity), parity);
    QCOMPARE(int(port.StopBits), stopBits);
    const termios line = pty.SlaveSettings();
    QCOMPARE(bool(line.c_cflag & CSTOPB), stopBits == 2);
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t{CS8});
  }
  port.ClosePort(h);
}

void TestPosixComm::originalSettingsComeBackOnClose() {
  Pty pty;
  QVERIFY(pty.Ok());
  const termios before = pty.SlaveSettings();
  QVERIFY(before.c_lflag & ICANON);  // a fresh pty is line-edited
  PosixComm comm;
  const PortHandle h = comm.Open(pty.Path);
  QVERIFY(platform::IsOpenHandle(h));
  const termios raw = pty.SlaveSettings();
  QVERIFY(!(raw.c_lflag & (ICANON | ECHO | ISIG)));
  QVERIFY(!(raw.c_iflag & (IXON | IXOFF | ICRNL)));
  QVERIFY(!(raw.c_oflag & OPOST));
  comm.Close(h);
  const termios after = pty.SlaveSettings();
  QCOMPARE(after.c_lflag, before.c_lflag);
  QCOMPARE(after.c_iflag, before.c_iflag);
  QCOMPARE(after.c_oflag, before.c_oflag);
}

void TestPosixComm::refusesWhatIsNotATerminal_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("regular file") << "file";
  QTest::newRow("link to a regular file") << "link";
  QTest::newRow("directory") << "directory";
  QTest::newRow("FIFO") << "fifo";
  QTest::newRow("/dev/null") << "null";
  QTest::newRow("missing") << "missing";
}

void TestPosixComm::refusesWhatIsNotATerminal() {
  QFETCH(QString, kind);
  Tree tree;
  const QByteArray content("ComCat1=COM11;\r\n");
  tree.File(QStringLiteral("ConfigSmeter.txt"), content);
  tree.Link(tree.Path(QStringLiteral("ConfigSmeter.txt")), QStringLiteral("link"));
  tree.Folder(QStringLiteral("directory"));
  QCOMPARE(mkfifo(QFile::encodeName(tree.Path(QStringLiteral("fifo"))).constData(), 0600), 0);
  const QString path = kind == QStringLiteral("null")   ? QStringLiteral("/dev/null")
                       : kind == QStringLiteral("file") ? tree.Path(QStringLiteral("ConfigSmeter.txt"))
                                                        : tree.Path(kind);
  PosixComm comm(tree.Dir.path(), tree.Dir.path());
  TPortaSeriale port(comm);
  const int descriptors = OpenDescriptors();
  PortHandle h = platform::kNoPortYet;
  QVERIFY(!port.OpenPort(path, h));
  QCOMPARE(h, platform::kInvalidPort);
  QCOMPARE(OpenDescriptors(), descriptors);
  port.SendText(h, QStringLiteral("overwritten"));
  QFile file(tree.Path(QStringLiteral("ConfigSmeter.txt")));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), content);
}

void TestPosixComm::openFailureReasons_data() {
  QTest::addColumn<QString>("port");  // a device, or what is made for the row
  QTest::addColumn<platform::OpenFailure>("reason");
  using platform::OpenFailure;
  // Devices that are no ports: never opened, so /dev/ptmx makes no pty pair
  // and /dev/tty, the terminal the tests run in, is never set raw.
  for (const char* device : {"/dev/zero", "/dev/null", "/dev/full", "/dev/ptmx", "/dev/tty", "/dev/kmsg"})
    QTest::newRow(device) << device << OpenFailure::NotATerminal;
  QTest::newRow("a regular file") << "file" << OpenFailure::NotATerminal;
  QTest::newRow("missing") << "/dev/no-such-port" << OpenFailure::NoSuchPort;
  QTest::newRow("COM name without a device") << "COM1999" << OpenFailure::NoSuchPort;
  QTest::newRow("held by another program") << "held" << OpenFailure::Busy;
  QTest::newRow("a shell's controlling terminal") << "controlling" << OpenFailure::Busy;
  QTest::newRow("another user's pty") << "private" << OpenFailure::Permission;
}

// The port object keeps why a port did not open, and the open box says it
// on its second line. Run as an ordinary user, whom the modes refuse.
void TestPosixComm::openFailureReasons() {
  QFETCH(QString, port);
  QFETCH(platform::OpenFailure, reason);
  Pty pty;
  QVERIFY(pty.Ok());
  QTemporaryDir dir;
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::ExeOther);
  const QString file = dir.filePath(QStringLiteral("file"));
  QFile(file).open(QIODevice::WriteOnly);
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
  // Open to anyone, but for the row that makes it private.
  QCOMPARE(chmod(QFile::encodeName(pty.Path).constData(), 0666), 0);
  PosixComm holder;
  std::optional<ControllingTerminalOf> shell;
  QString name = port;
  if (port == "file") name = file;
  if (port == "held" || port == "controlling" || port == "private") name = pty.Path;
  if (port == "held") QVERIFY(platform::IsOpenHandle(holder.Open(pty.Path)));
  if (port == "controlling") {
    shell.emplace(pty.Path);
    QVERIFY(shell->Ready());
  }
  if (port == "private") {
    if (geteuid() != 0) QSKIP("only root can make a pty another user's");
    QCOMPARE(chmod(QFile::encodeName(pty.Path).constData(), 0600), 0);
  }
  const QString why = testing::AsOrdinaryUser([&]() -> QString {
    PosixComm comm(QStringLiteral("/dev"), QStringLiteral("/sys"), QString());
    TPortaSeriale serial(comm);
    PortHandle h = platform::kNoPortYet;
    if (serial.OpenPort(name, h)) return QStringLiteral("opened");
    if (serial.LastOpenError.reason != reason)
      return QStringLiteral("reason %1").arg(int(serial.LastOpenError.reason));
    const QString text = serial.OpenFailedText(name);
    if (!text.startsWith(QStringLiteral("Impossible to open serial port: ") + name + QStringLiteral("\n\r")))
      return text;
    return {};
  });
  QVERIFY2(why.isEmpty(), qPrintable(why));
}

// The line as the user nobody meets it, on a pty of its own: two frames that
// wait come in one read, a query goes out as its bytes, and a write once the
// far end went away keeps the system's error.
void TestPosixComm::lineAsAnOrdinaryUser() {
  const QString why = testing::AsOrdinaryUser([]() -> QString {
    Pty pty;
    if (!pty.Ok()) return QStringLiteral("no pty");
    QTemporaryDir empty;
    PosixComm comm(empty.path(), empty.path());
    TPortaSeriale port(comm);
    PortHandle h = platform::kNoPortYet;
    if (!port.OpenPort(pty.Path, h)) return port.OpenFailedText(pty.Path);
    const QByteArray frames = QByteArray::fromHex("FEFEE1E015020123FD FEFEE1E015020045FD");
    if (!pty.WriteMaster(frames)) return QStringLiteral("the far end could not write");
    for (QDeadlineTimer deadline(kWaitMs); Queued(comm, h) < frames.size() && !deadline.hasExpired();)
      QThread::msleep(1);
    if (port.ReceiveText(h) != frames) return QStringLiteral("the frames did not come in one read");
    const QByteArray query = QByteArray::fromHex("FEFEE0E11502FD");
    port.Send(h, query);
    if (pty.ReadMaster(query.size()) != query) return QStringLiteral("the query did not go out as its bytes");
    pty.CloseMaster();
    port.Send(h, query);
    if (port.LastError.code != EIO) return QStringLiteral("the write's error: %1").arg(port.LastError.code);
    port.ClosePort(h);
    return {};
  });
  QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestPosixComm::peerClosingWhileOpen() {
  Pty pty;
  QVERIFY(pty.Ok());
  QTemporaryDir empty;
  PosixComm comm(empty.path(), empty.path());
  TPortaSeriale port(comm);
  PortHandle h = platform::kNoPortYet;
  QVERIFY(port.OpenPort(pty.Path, h));
  pty.CloseMaster();  // the receiver program went away

  std::uint32_t errors = 1;
  std::uint32_t queued = 1;
  QVERIFY(comm.ClearError(h, errors, queued));
  QCOMPARE(errors, 0u);
  QCOMPARE(queued, 0u);
  // Every poll finds nothing at once; none of them blocks or fails loudly.
  for (int tick = 0; tick < 100; ++tick) {
    QCOMPARE(port.ReceiveText(h), QByteArray());
    bool ok = true;
    port.ReceiveByte(h, ok);
    QVERIFY(!ok);
    port.SendText(h, QStringLiteral("\u00FE\u00FE"));
  }
  // The write's failure is kept with the system's words for it.
  QCOMPARE(port.LastError.code, EIO);
  QCOMPARE(port.LastError.text, QString::fromLocal8Bit(std::strerror(EIO)));
  port.PurgeTx(h);
  port.ClosePort(h);
  QCOMPARE(comm.Open(pty.Path), platform::kInvalidPort);  // the device is gone
  QCOMPARE(comm.LastOpenError().error.code, ENOENT);
}

void TestPosixComm::portListSources() {
  Tree t;
  t.SysTty(QStringLiteral("ttyS0"), QStringLiteral("serial8250"), "4\n");
  t.SysTty(QStringLiteral("ttyS1"), QStringLiteral("serial8250"), "0\n");  // no UART
  t.SysTty(QStringLiteral("ttyS2"), QStringLiteral("serial8250"));         // type unknown
  t.SysTty(QStringLiteral("ttyS3"), QStringLiteral("port"), "4\n");        // newer kernels' serial core
  t.SysTty(QStringLiteral("ttyUSB0"), QStringLiteral("ftdi_sio"));
  t.SysTty(QStringLiteral("ttyACM0"), QStringLiteral("cdc_acm"));
  t.SysTty(QStringLiteral("ttyUSB1"), QString());                           // no driver bound
  t.SysTty(QStringLiteral("ttyUSB7"), QStringLiteral("ftdi_sio"));         // no device node
  t.Folder(QStringLiteral("sys/class/tty/tty1"));                           // a console
  for (const char* node : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "ttyUSB1", "ttyACM0", "tty1", "tnt0",
                           "tnt1", "ttyS32", "ttyUSB31", "ttyAMA0"})
    t.File(QStringLiteral("dev/") + QLatin1String(node));
  t.Link(QStringLiteral("../../ttyUSB0"), QStringLiteral("dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
  t.Link(QStringLiteral("../../ttyUSB9"), QStringLiteral("dev/serial/by-id/usb-unplugged-if00"));

  const QString dev = t.Path(QStringLiteral("dev"));
  PosixComm comm(dev, t.Path(QStringLiteral("sys")));
  QCOMPARE(Sorted(comm.HardwarePorts()), (QStringList{"ttyACM0", "ttyS0", "ttyS3", "ttyUSB0"}));
  QCOMPARE(Sorted(comm.ConfiguredPorts()),
           (QStringList{dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0", "tnt0", "tnt1"}));
  QCOMPARE(Sorted(comm.ProbeCandidates()),
           (QStringList{"ttyACM0", "ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "ttyUSB1", "ttyUSB31"}));
}

void TestPosixComm::portListSourcesOnEmptyTree() {
  Tree t;
  t.Folder(QStringLiteral("run"));  // empty, but there: no stand-in running elsewhere is listed
  PosixComm comm(t.Path(QStringLiteral("dev")), t.Path(QStringLiteral("sys")), t.Path(QStringLiteral("run")));
  QVERIFY(comm.HardwarePorts().isEmpty());
  QVERIFY(comm.ConfiguredPorts().isEmpty());
  QVERIFY(comm.ProbeCandidates().isEmpty());
  QVERIFY(comm.LinkPorts().isEmpty());
  TPortaSeriale port(comm);
  QVERIFY(port.PortList.isEmpty());
}

// The bridges' folder and the stand-in's link: only links whose pty is there.
void TestPosixComm::linksToLivePtysOnly() {
  Pty bridge;
  Pty stand_in;
  QVERIFY(bridge.Ok() && stand_in.Ok());
  Tree t;
  t.Link(bridge.Path, QStringLiteral("run/nimbrel/com5"));
  t.Link(QStringLiteral("/dev/pts/no-such-pty"), QStringLiteral("run/nimbrel/com6"));  // its bridge ended
  t.File(QStringLiteral("run/nimbrel/notes"));
  t.Link(t.Path(QStringLiteral("run/nimbrel/notes")), QStringLiteral("run/nimbrel/com7"));  // not a terminal
  t.Link(stand_in.Path, QStringLiteral("run/nimbrel-sim.tty"));
  t.Link(bridge.Path, QStringLiteral("run/elsewhere.tty"));
  // Character devices that are no ports.
  t.Link(QStringLiteral("/dev/null"), QStringLiteral("run/nimbrel/com8"));
  t.Link(QStringLiteral("/dev/kmsg"), QStringLiteral("run/nimbrel/com9"));
  t.Link(QStringLiteral("/dev/ptmx"), QStringLiteral("run/nimbrel/com10"));

  const QString run = t.Path(QStringLiteral("run"));
  const LinkNames names{QStringLiteral("nimbrel"), QStringLiteral("nimbrel-sim.tty")};
  PosixComm comm(t.Path(QStringLiteral("dev")), t.Path(QStringLiteral("sys")), run, names);
  QCOMPARE(Sorted(comm.LinkPorts()), (QStringList{run + "/nimbrel-sim.tty", run + "/nimbrel/com5"}));
  PosixComm noRuntimeFolder(t.Path(QStringLiteral("dev")), t.Path(QStringLiteral("sys")), QString(), names);
  for (const QString& link : noRuntimeFolder.LinkPorts())
    QVERIFY2(link.startsWith("/tmp/nimbrel-sim-"), qPrintable(link));
  // Without the runtime folder, the bridges' folder named by its full path
  // (the private one a bridge then uses) is still looked at.
  const LinkNames ownFolder{run + QStringLiteral("/nimbrel"), QString()};
  PosixComm fallback(t.Path(QStringLiteral("dev")), t.Path(QStringLiteral("sys")), QString(), ownFolder);
  QCOMPARE(fallback.LinkPorts(), QStringList{run + "/nimbrel/com5"});
}

// A bridges' folder filled with links: only so many are looked at.
void TestPosixComm::bridgeFolderLookedAtBounded() {
  Pty bridge;
  QVERIFY(bridge.Ok());
  Tree t;
  t.Folder(QStringLiteral("run/nimbrel"));
  for (int n = 0; n < 3000; ++n) t.Link(bridge.Path, QStringLiteral("run/nimbrel/com%1").arg(n));
  PosixComm comm(t.Path(QStringLiteral("dev")), t.Path(QStringLiteral("sys")), t.Path(QStringLiteral("run")),
                 LinkNames{QStringLiteral("nimbrel"), QString()});
  const QStringList links = comm.LinkPorts();
  QVERIFY(!links.isEmpty());
  QVERIFY2(links.size() <= 256, qPrintable(QString::number(links.size())));
}

void TestPosixComm::probeListsOnlyPortsThatOpen() {
  Pty free;
  Pty held;
  QVERIFY(free.Ok() && held.Ok());
  PosixComm otherProgram;
  const PortHandle holder = otherProgram.Open(held.Path);
  QVERIFY(platform::IsOpenHandle(holder));

  Tree t;
  t.Link(free.Path, QStringLiteral("dev/ttyUSB0"));
  t.Link(held.Path, QStringLiteral("dev/ttyUSB1"));
  t.Link(QStringLiteral("/dev/null"), QStringLiteral("dev/ttyACM0"));
  t.File(QStringLiteral("dev/ttyS0"), "not a port");
  QCOMPARE(mkfifo(QFile::encodeName(t.Path(QStringLiteral("dev/ttyS1"))).constData(), 0600), 0);
  t.Folder(QStringLiteral("run"));  // a runtime folder of its own: no stand-in running elsewhere is listed

  PosixComm comm(t.Path(QStringLiteral("dev")), t.Path(QStringLiteral("sys")), t.Path(QStringLiteral("run")));
  TPortaSeriale port(comm);
  QCOMPARE(port.PortList, QStringList{QStringLiteral("ttyUSB0")});
  const PortHandle h = otherProgram.Open(free.Path);  // the probe let it go again
  QVERIFY(platform::IsOpenHandle(h));
  otherProgram.Close(h);
  otherProgram.Close(holder);
}

QTEST_GUILESS_MAIN(TestPosixComm)
#include "tst_posixcomm.moc"
