// The sim's port on a real pseudo-terminal: what it may replace at the link
// path, that the link goes with it, that every byte value crosses the pair
// unchanged, and the receiver answering through it into its window.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "sim/PtyPort.h"
#include "sim/Receiver.h"
#include "sim/ReceiverWindow.h"

using sim::ExistingLink;
using sim::PtyPort;

namespace {

// An upper bound only: the waits end as soon as the bytes are there, and just a failing test takes
// the full five seconds.
constexpr int kWaitMs = 5000;

// fromHex skips characters that are not hex digits, so the spaces in the frames below are only for
// reading.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// The meter's end of the pair, opened the way a careless client would: no
// termios of its own, so whatever mode the sim left is what counts.
class Client {
 public:
  // O_NOCTTY keeps the terminal from becoming the test's controlling one. O_NONBLOCK makes read
  // return at once when nothing is there, which Receive relies on. A failed open leaves a negative
  // descriptor, so callers check IsOpen() first.
  explicit Client(const QString& path) : FFd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~Client() {
    if (FFd >= 0) ::close(FFd);
  }
  bool IsOpen() const { return FFd >= 0; }
  // True only if the whole array went out in one write; a short write and an error both give
  // false.
  bool Send(const QByteArray& bytes) { return ::write(FFd, bytes.constData(), bytes.size()) == bytes.size(); }
  // Gathers bytes until there are at least count of them, processing events
  // meanwhile; bounded.
  QByteArray Receive(int count) {
    QByteArray got;
    QDeadlineTimer deadline(kWaitMs);
    // On a timeout the caller gets what has come so far, and may also get more than count. Callers
    // therefore compare the whole result with what they expect.
    while (got.size() < count && !deadline.hasExpired()) {
      char chunk[256];
      const ssize_t n = ::read(FFd, chunk, sizeof chunk);
      // No data and a read error are treated alike: wait and try again. The wait must run the
      // event loop, because the receiver under test lives in this same process and could not
      // answer during a blocking read.
      if (n > 0) got.append(chunk, n);
      else QTest::qWait(5);
    }
    return got;
  }

 private:
  int FFd;
};

}  // namespace

// The tests play both sides in one process: PtyPort holds the sim's end and Client or plain file
// calls act as everyone else. Each test starts in an empty directory of its own, so the same link
// name can be used throughout.
class TestSimPort : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init() before each test and each data row. emplace destroys the previous
  // directory, files included, before making the new one.
  void init() { QVERIFY(FDir.emplace().isValid()); }
  void inspectLink_data();
  void inspectLink();
  void refusesWhatItMustNotReplace_data();
  void refusesWhatItMustNotReplace();
  void replacesAStaleLinkAndRemovesItsOwn();
  void replacesALinkLeftOnTheTerminalItIsGiven();
  void leavesALinkThatIsNoLongerItsOwn();
  void everyByteCrossesUnchanged();
  void receiverAnswersIntoItsWindow();
  void delayedRepliesKeepTheirOrder();

 private:
  QString Path(const char* name) const { return FDir->filePath(QLatin1String(name)); }
  std::optional<QTemporaryDir> FDir;
};

// What stands at the link path before it is inspected. inspectLink() builds each case on disk.
enum class Standing { Nothing, File, Directory, LinkElsewhere, LinkToGonePty, LinkToLivePty, DanglingLink };
Q_DECLARE_METATYPE(Standing)

void TestSimPort::inspectLink_data() {
  QTest::addColumn<Standing>("standing");
  QTest::addColumn<ExistingLink>("verdict");
  QTest::newRow("nothing there") << Standing::Nothing << ExistingLink::None;
  QTest::newRow("a regular file") << Standing::File << ExistingLink::Foreign;
  QTest::newRow("a directory") << Standing::Directory << ExistingLink::Foreign;
  QTest::newRow("a link to a file") << Standing::LinkElsewhere << ExistingLink::Foreign;
  // Like the next row this link leads nowhere, yet the verdict differs: a missing target is not
  // enough to call a link stale, it must also have been a pty.
  QTest::newRow("a dangling link, not to a pty") << Standing::DanglingLink << ExistingLink::Foreign;
  QTest::newRow("a link to a pty that is gone") << Standing::LinkToGonePty << ExistingLink::Stale;
  QTest::newRow("a link to a live pty") << Standing::LinkToLivePty << ExistingLink::InUse;
}

void TestSimPort::inspectLink() {
  QFETCH(Standing, standing);
  QFETCH(ExistingLink, verdict);
  const QString at = Path("cat.tty");
  QString error;
  // Declared outside the switch so that the terminal stays open until InspectLink has looked.
  // Inside the case it would be closed by then, and the link would lead to a pty that is gone.
  std::unique_ptr<PtyPort> live;
  switch (standing) {
    case Standing::Nothing: break;
    case Standing::File: {
      QFile f(at);
      QVERIFY(f.open(QIODevice::WriteOnly));
      break;
    }
    case Standing::Directory: QVERIFY(QDir().mkdir(at)); break;
    case Standing::LinkElsewhere: {
      QFile f(Path("notes.txt"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(QFile::link(f.fileName(), at));
      break;
    }
    case Standing::DanglingLink: QVERIFY(QFile::link(Path("nowhere"), at)); break;
    // This works as long as no terminal on the machine has that number.
    case Standing::LinkToGonePty: QVERIFY(QFile::link(QStringLiteral("/dev/pts/987654"), at)); break;
    case Standing::LinkToLivePty:
      // The port gets a link of its own under another name; the one inspected is a second link to
      // the same terminal, made by the test.
      live = PtyPort::Open(Path("other.tty"), &error);
      QVERIFY2(live, qPrintable(error));
      QVERIFY(QFile::link(live->TerminalPath(), at));
      break;
  }
  QCOMPARE(sim::InspectLink(at), verdict);
}

void TestSimPort::refusesWhatItMustNotReplace_data() {
  QTest::addColumn<bool>("liveLink");
  QTest::newRow("the user's own file") << false;
  QTest::newRow("another sim's live link") << true;
}

void TestSimPort::refusesWhatItMustNotReplace() {
  QFETCH(bool, liveLink);
  const QString at = Path("cat.tty");
  QString error;
  std::unique_ptr<PtyPort> other;
  // Either way something that belongs to another stands at the path, and the check after the
  // refusal is that it is untouched.
  if (liveLink) {
    other = PtyPort::Open(at, &error);
    QVERIFY2(other, qPrintable(error));
  } else {
    QFile f(at);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("notes that must survive\n");
  }
  QVERIFY(!PtyPort::Open(at, &error));
  QVERIFY2(error.contains(at) && !error.contains('\n'), qPrintable(error));
  if (liveLink) {
    // The link still leads to the first port's terminal, so the refused attempt neither removed
    // nor redirected it.
    QCOMPARE(QFile::symLinkTarget(at), other->TerminalPath());
  } else {
    QFile f(at);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("notes that must survive\n"));
  }
}

void TestSimPort::replacesAStaleLinkAndRemovesItsOwn() {
  const QString at = Path("cat.tty");
  QVERIFY(QFile::link(QStringLiteral("/dev/pts/987654"), at));
  QString error;
  auto port = PtyPort::Open(at, &error);
  QVERIFY2(port, qPrintable(error));
  QCOMPARE(port->LinkPath(), at);
  QVERIFY(port->TerminalPath().startsWith(QLatin1String("/dev/pts/")));
  QCOMPARE(QFile::symLinkTarget(at), port->TerminalPath());
  port.reset();
  // exists() follows links and would also be false for a link left dangling, so isSymLink() is
  // needed to show that the link itself is gone.
  QVERIFY(!QFileInfo::exists(at) && !QFileInfo(at).isSymLink());
}

void TestSimPort::replacesALinkLeftOnTheTerminalItIsGiven() {
  // A sim killed outright leaves its link; its terminal's number is free
  // again, and the next pair usually gets it.
  QString error;
  auto killed = PtyPort::Open(Path("killed.tty"), &error);
  QVERIFY2(killed, qPrintable(error));
  const QString at = Path("cat.tty");
  // This second link plays the leftover. Resetting the port removes only its own killed.tty, while
  // this one stays and points to the freed terminal.
  QVERIFY(QFile::link(killed->TerminalPath(), at));
  const QString freed = killed->TerminalPath();
  killed.reset();

  // If the new pair gets the same number, the old link already leads to a live terminal, but that
  // terminal is the one just opened. Open must not take it for another sim's and refuse.
  auto port = PtyPort::Open(at, &error);
  QVERIFY2(port, qPrintable(error));
  QCOMPARE(QFile::symLinkTarget(at), port->TerminalPath());
  // Which number is handed out is up to the system. With another one the test still passes but has
  // only covered an ordinary stale link, so it says so.
  if (port->TerminalPath() != freed) qInfo("the terminal number was not handed out again; the link was plainly stale");
}

void TestSimPort::leavesALinkThatIsNoLongerItsOwn() {
  const QString at = Path("cat.tty");
  QString error;
  auto port = PtyPort::Open(at, &error);
  QVERIFY2(port, qPrintable(error));
  // Someone put another link there meanwhile: it is theirs to keep.
  QVERIFY(QFile::remove(at));
  // The port may remove the link only while it still leads to its own terminal; the path being the
  // same is not enough.
  QVERIFY(QFile::link(QStringLiteral("/dev/null"), at));
  port.reset();
  QCOMPARE(QFile::symLinkTarget(at), QStringLiteral("/dev/null"));
}

void TestSimPort::everyByteCrossesUnchanged() {
  QString error;
  auto port = PtyPort::Open(Path("cat.tty"), &error);
  QVERIFY2(port, qPrintable(error));
  Client client(port->LinkPath());
  QVERIFY(client.IsOpen());
  // All 256 values, the ones a cooked line would eat or change included:
  // 03 (interrupt), 11 and 13 (XON, XOFF), 0A and 0D (line ends), 7F, 04 (EOF).
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  QCOMPARE(port->Write(all), long(all.size()));
  // Compared as spaced hex so that a failure shows readable bytes.
  QCOMPARE(client.Receive(int(all.size())).toHex(' '), all.toHex(' '));

  QVERIFY(client.Send(all));
  QByteArray back;
  // The macro evaluates its expression again on each try, so += gathers the pieces that single
  // reads return.
  QTRY_VERIFY_WITH_TIMEOUT((back += port->ReadAvailable().bytes).size() >= all.size(), kWaitMs);
  QCOMPARE(back.toHex(' '), all.toHex(' '));
}

void TestSimPort::receiverAnswersIntoItsWindow() {
  QString error;
  auto port = PtyPort::Open(Path("cat.tty"), &error);
  QVERIFY2(port, qPrintable(error));
  // The receiver uses the port and the window uses the receiver, so they are declared in this
  // order and destroyed in reverse. The true turns the echo on, which is why the query comes back
  // ahead of the reply.
  sim::Receiver receiver(*port, {0xE0, true, false}, std::make_unique<sim::FixedModel>(130), {});
  sim::ReceiverWindow window(receiver, QStringLiteral("Perseus"));
  window.show();
  QCOMPARE(window.windowTitle(), QStringLiteral("Perseus"));
  QCOMPARE(window.ReadoutText(), QString());

  Client client(port->LinkPath());
  QVERIFY(client.IsOpen());
  const QByteArray query = Hex("FEFEE0E11502FD");
  QVERIFY(client.Send(query));
  // The reply swaps the two addresses and carries the level as decimal digits packed two to a
  // byte: 130 is sent as 01 30.
  const QByteArray expected = query + Hex("FEFEE1E015020130FD");
  QCOMPARE(client.Receive(int(expected.size())).toHex(' '), expected.toHex(' '));
  QCOMPARE(receiver.Stats().meterQueries, 1);
  QCOMPARE(receiver.LastLevel(), std::optional<int>(130));
  QCOMPARE(window.ReadoutText(), QStringLiteral("S9+20 dB"));

  // Another program, at the sim's own address, tunes it.
  QCOMPARE(window.TuningText(), QStringLiteral("7.200.000 MHz AM FIL1"));
  // The frequency travels with its lowest digits first: 00 40 07 14 00 read from the back is 00 14
  // 07 40 00, or 14.074.000 MHz. The second frame sets the mode and filter.
  const QByteArray commands = Hex("FEFEE0E0 05 0040071400 FD FEFEE0E0 06 0102 FD");
  QVERIFY(client.Send(commands));
  // Both frames come back as an echo first, then one FB acknowledgement for each.
  const QByteArray echoAndAcks = commands + Hex("FEFEE0E0FBFD FEFEE0E0FBFD");
  QCOMPARE(client.Receive(int(echoAndAcks.size())).toHex(' '), echoAndAcks.toHex(' '));
  QCOMPARE(window.TuningText(), QStringLiteral("14.074.000 MHz USB FIL2"));
}

void TestSimPort::delayedRepliesKeepTheirOrder() {
  QString error;
  auto port = PtyPort::Open(Path("cat.tty"), &error);
  QVERIFY2(port, qPrintable(error));
  auto script = std::make_unique<sim::ScriptModel>();
  // Three different levels number the replies, so a swapped or lost one shows in the bytes.
  for (int level : {1, 2, 3}) script->Append({level, std::nullopt});
  sim::Receiver receiver(*port, {0xE0, false, false}, std::move(script), {30, std::nullopt});
  Client client(port->LinkPath());
  const QByteArray query = Hex("FEFEE0E11502FD");
  QVERIFY(client.Send(query + query));
  QTest::qWait(10);
  // Sent 10 ms after the first two, within the delay of 30, so it arrives while their replies are
  // still due and must not overtake them.
  QVERIFY(client.Send(query));
  const QByteArray expected = Hex("FEFEE1E015020001FD" "FEFEE1E015020002FD" "FEFEE1E015020003FD");
  QCOMPARE(client.Receive(int(expected.size())).toHex(' '), expected.toHex(' '));
  QCOMPARE(receiver.RepliesSent(), 3);
}

// Unlike the options test this one needs an application object, for the window and for the event
// loop that moves the bytes.
QTEST_MAIN(TestSimPort)
#include "tst_simport.moc"
