// sway's IPC as the meter speaks it: the framing, the tree read into views
// (frames, client corners, the scratchpad, the focus), the commands' replies,
// and the desktop over a socket that a test thread answers as sway would, or
// with garbage, or not at all: a bad peer gives a line that says so and the
// X11 desktop's answers, never a crash or a hang.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/desktop/SimDesktop.h"
#include "platform/desktop/SwayDesktop.h"
#include "platform/desktop/SwayIpc.h"

using namespace platform;

namespace {

// Two floating windows on workspace 1, the meter (X11 0x600006) focused and
// the receiver (X11 0x400006) with sway's title bar of 25 and border of 2, a
// native Wayland window, and the meter's twin hidden in the scratchpad.
QByteArray TreeJson(bool meterHidden = false, bool receiverFocused = false) {
  // Sway's rect leaves the title bar out: the frame starts 25 above it, at y 75 - 25 = 50, and is
  // 582 + 25 = 607 high. tree() and placesOwnWindowThroughSway() check these numbers, so change
  // them together.
  const QByteArray receiver = R"({"id": 5, "type": "floating_con", "name": "Perseus", "pid": 10, "window": 4194310,
      "focused": )" + QByteArray(receiverFocused ? "true" : "false") + R"(,
      "rect": {"x": 100, "y": 75, "width": 964, "height": 582},
      "deco_rect": {"x": 0, "y": 0, "width": 964, "height": 25},
      "window_rect": {"x": 2, "y": 0, "width": 960, "height": 580}})";
  // No title bar and no border, so the meter's frame corner and client corner are the same point,
  // (783, 442).
  const QByteArray meter = R"({"id": 7, "type": "floating_con", "name": "FormSmeter", "pid": 11, "window": 6291462,
      "focused": )" + QByteArray(receiverFocused ? "false" : "true") + R"(,
      "rect": {"x": 783, "y": 442, "width": 353, "height": 196},
      "deco_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
      "window_rect": {"x": 0, "y": 0, "width": 353, "height": 196}})";
  // It has no "window" key, which is how a view without an X11 id looks; the reader must still
  // count it as a view.
  const QByteArray native = R"({"id": 8, "type": "con", "name": "foot", "pid": 12, "app_id": "foot",
      "rect": {"x": 0, "y": 0, "width": 10, "height": 10}})";
  // The meter stands in exactly one place, either among workspace 1's floating windows or under
  // __i3_scratch. Its rectangle is the same in both, so only the parent tells that it is hidden.
  const QByteArray shown = meterHidden ? receiver : receiver + "," + meter;
  const QByteArray scratch = meterHidden ? meter : QByteArray();
  return R"({"id": 1, "type": "root", "nodes": [
      {"id": 2, "type": "output", "name": "__i3", "nodes": [
        {"id": 3, "type": "workspace", "name": "__i3_scratch", "floating_nodes": [)" + scratch + R"(]}]},
      {"id": 4, "type": "output", "name": "HEADLESS-1", "nodes": [
        {"id": 6, "type": "workspace", "name": "1", "nodes": [)" + native + R"(], "floating_nodes": [)" + shown +
         "]}]}]}";
}

// Requests and replies share one framing, so the function that builds requests builds sway's
// answers too.
QByteArray Reply(sway::MessageType type, const QByteArray& payload) { return sway::Message(type, payload); }
const QByteArray kSuccess = R"([{"success": true}])";

// A sway of the test's own on a unix socket: every request is noted, and
// answered with what Answer gives (nothing: silence).
class FakeSway {
 public:
  using Answer = std::function<std::optional<QByteArray>(sway::MessageType, const QByteArray&)>;
  // The socket listens before the constructor returns, so a client can connect at once, even if
  // the thread has not reached accept yet. The thread starts last, in the body, when every member
  // it uses is already built, including those declared after FThread.
  explicit FakeSway(Answer answer) : FAnswer(std::move(answer)) {
    FPath = FDir.filePath(QStringLiteral("sway-ipc.sock"));
    FListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, FPath.toLocal8Bit().constData(), sizeof address.sun_path - 1);
    bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(FListen, 4);
    FThread = std::thread([this] { Serve(); });
  }
  // Shutting the listener down wakes a thread blocked in accept, and Serve returns. It does not
  // end a read on a connection still open: the join then waits until the client closes. The tests
  // therefore declare the desktop after its FakeSway, so that the desktop is destroyed first.
  ~FakeSway() {
    FStop = true;
    shutdown(FListen, SHUT_RDWR);
    close(FListen);
    FThread.join();
  }
  QString Path() const { return FPath; }
  // Returns a copy taken under the lock, because Serve appends from its own thread.
  QList<QByteArray> Commands() {
    const std::lock_guard<std::mutex> hold(FMutex);
    return FCommands;
  }

 private:
  // Serves one connection at a time and keeps to it until the client closes, a read fails or a
  // write fails; only then does it accept the next. A second client meanwhile waits in the listen
  // queue.
  void Serve() {
    while (!FStop) {
      const int peer = accept(FListen, nullptr, nullptr);
      if (peer < 0) return;
      char header[sway::kHeaderSize];
      while (ReadAll(peer, header, sizeof header)) {
        std::uint32_t length = 0, type = 0;
        // The length and the type follow the magic as two 32-bit numbers in the machine's byte
        // order. For "focus" the length is 5 and the whole message 6 + 4 + 4 + 5 = 19 bytes.
        std::memcpy(&length, header + sway::kMagicSize, 4);
        std::memcpy(&type, header + sway::kMagicSize + 4, 4);
        QByteArray payload(length, '\0');
        if (length && !ReadAll(peer, payload.data(), length)) break;
        // Only commands are kept, not tree requests, so the lists the tests compare do not depend
        // on how often the desktop reads the tree. A command is noted before it is answered, so a
        // caller that has its reply finds the command in Commands().
        if (type == std::uint32_t(sway::MessageType::RunCommand)) {
          const std::lock_guard<std::mutex> hold(FMutex);
          FCommands.append(payload);
        }
        // With no value nothing is written and the connection stays open, so the client sees a
        // peer that is there but silent, not one that hung up.
        if (const std::optional<QByteArray> answer = FAnswer(sway::MessageType(type), payload))
          if (write(peer, answer->constData(), answer->size()) < 0) break;
      }
      close(peer);
    }
  }
  // A stream socket may hand over fewer bytes than asked for, so this reads on until n are there.
  // False means the peer closed or the read failed, even if part of the bytes had come.
  static bool ReadAll(int fd, char* into, std::size_t n) {
    while (n > 0) {
      const ssize_t got = read(fd, into, n);
      if (got <= 0) return false;
      into += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

  Answer FAnswer;
  QTemporaryDir FDir;
  QString FPath;
  int FListen = -1;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  // Guards FCommands, the one member that both threads use while requests are being served and
  // that is not atomic.
  std::mutex FMutex;
  QList<QByteArray> FCommands;
};

// sway as it answers: the tree given, success to every command.
FakeSway::Answer AsSway(std::function<QByteArray()> tree) {
  // The tree function is captured by value because the answer outlives this call. It runs on
  // FakeSway's thread and is called anew for each tree request, so a test can let the tree change.
  return [tree](sway::MessageType type, const QByteArray&) -> std::optional<QByteArray> {
    return Reply(type, type == sway::MessageType::GetTree ? tree() : kSuccess);
  };
}

// The same ids as the "window" values in TreeJson; the con ids 5 and 7 are what sway's commands
// name instead.
constexpr WindowId kReceiver = 4194310;
constexpr WindowId kMeter = 6291462;

}  // namespace

// The tests down to commandError() call the parsing functions directly, without a socket; the last
// three run a SwayDesktop against a FakeSway.
class TestSwayDesktop : public QObject {
  Q_OBJECT

 private slots:
  void framing();
  void reader_data();
  void reader();
  void tree();
  void badTree_data();
  void badTree();
  void commandError_data();
  void commandError();
  void placesOwnWindowThroughSway();
  void hidesAndShowsWithoutTakingTheFocus();
  void badPeer_data();
  void badPeer();
};

void TestSwayDesktop::framing() {
  const QByteArray message = sway::Message(sway::MessageType::RunCommand, "focus");
  QCOMPARE(message.left(6), QByteArray("i3-ipc"));
  // The size 4 is given because the literal holds zero bytes, at the first of which QByteArray
  // would otherwise stop. The expected order, lowest byte first, is that of a little-endian
  // machine.
  QCOMPARE(message.mid(6, 4), QByteArray("\x05\x00\x00\x00", 4));
  QCOMPARE(message.mid(10, 4), QByteArray("\x00\x00\x00\x00", 4));
  QCOMPARE(message.mid(14), QByteArray("focus"));
  QCOMPARE(sway::Message(sway::MessageType::GetTree, {}).mid(10, 4), QByteArray("\x04\x00\x00\x00", 4));
}

void TestSwayDesktop::reader_data() {
  QTest::addColumn<QList<QByteArray>>("chunks");
  QTest::addColumn<QList<QByteArray>>("replies");
  QTest::addColumn<bool>("broken");
  const QByteArray one = Reply(sway::MessageType::GetTree, "{}");
  const QByteArray two = Reply(sway::MessageType::RunCommand, kSuccess);
  QList<QByteArray> bytes;
  for (char c : one) bytes.append(QByteArray(1, c));
  QTest::newRow("whole") << QList<QByteArray>{one} << QList<QByteArray>{"{}"} << false;
  QTest::newRow("a byte at a time") << bytes << QList<QByteArray>{"{}"} << false;
  QTest::newRow("two in one read") << QList<QByteArray>{one + two} << QList<QByteArray>{"{}", kSuccess} << false;
  // A reply still incomplete is no error: the reader gives nothing yet and reports nothing, since
  // the last byte may come with the next read.
  QTest::newRow("cut short") << QList<QByteArray>{one.chopped(1)} << QList<QByteArray>{} << false;
  QTest::newRow("no magic") << QList<QByteArray>{"HTTP/1.1 200 OK\r\n"} << QList<QByteArray>{} << true;
  // The magic, then a length of 0x7FFFFFFF and type 4, with no payload behind them. The reader
  // must refuse on the header alone instead of waiting for two gigabytes.
  QByteArray huge = one.left(6) + QByteArray("\xff\xff\xff\x7f\x04\x00\x00\x00", 8);
  QTest::newRow("a length beyond reason") << QList<QByteArray>{huge} << QList<QByteArray>{} << true;
}

void TestSwayDesktop::reader() {
  QFETCH(QList<QByteArray>, chunks);
  QFETCH(QList<QByteArray>, replies);
  QFETCH(bool, broken);
  sway::ReplyReader reader;
  bool fed = true;
  // Feed stands on the left of && so that every chunk is fed even after one was refused; fed stays
  // false once any chunk failed.
  for (const QByteArray& chunk : chunks) fed = reader.Feed(chunk) && fed;
  QList<QByteArray> taken;
  while (std::optional<QByteArray> reply = reader.Take()) taken.append(*reply);
  QCOMPARE(taken, replies);
  QCOMPARE(!fed, broken);
  QCOMPARE(!reader.Error().isEmpty(), broken);
}

void TestSwayDesktop::tree() {
  const sway::Tree shown = sway::ParseTree(TreeJson());
  QVERIFY2(shown.error.isEmpty(), qPrintable(shown.error));
  const sway::View* receiver = shown.ByWindow(kReceiver);
  QVERIFY(receiver);
  QCOMPARE(receiver->con, 5);
  QCOMPARE(receiver->frame, QRect(100, 50, 964, 607));  // the title bar above the rectangle
  QCOMPARE(receiver->client, QPoint(2, 25));
  QVERIFY(!receiver->hidden);
  QCOMPARE(shown.Focused()->window, kMeter);
  // The native window is in the list with window 0, yet a search for 0 must not find it, or an
  // unset id would match a Wayland client.
  QVERIFY(!shown.ByWindow(0));  // the Wayland client's window has no X11 id
  // Receiver, meter and native window; the root, outputs and workspaces are no views.
  QCOMPARE(shown.views.size(), std::size_t(3));
  const sway::Tree hidden = sway::ParseTree(TreeJson(true));
  QVERIFY(hidden.ByWindow(kMeter)->hidden);
  QVERIFY(!hidden.ByWindow(kReceiver)->hidden);
}

void TestSwayDesktop::badTree_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<bool>("error");
  QTest::addColumn<int>("views");
  // The outer container and 100 more make 101 open levels, closed by as many ends. The text is
  // valid JSON, so the error can come only from the depth.
  QByteArray deep = R"({"type": "con", "nodes": [)";
  for (int i = 0; i < 100; ++i) deep += R"({"type": "con", "nodes": [)";
  for (int i = 0; i < 101; ++i) deep += "]}";
  QTest::newRow("no JSON") << QByteArray("{\"id\": ") << true << 0;
  QTest::newRow("a list") << QByteArray("[]") << true << 0;
  QTest::newRow("nested beyond reason") << deep << true << 0;
  // From here on one bad value does not spoil the tree, so there is no error. An unusable
  // rectangle drops the view, whereas an unusable window id keeps it, with window 0.
  QTest::newRow("a rectangle of text") << QByteArray(R"({"id": 5, "type": "con", "pid": 1, "window": 9,
      "rect": {"x": "a", "y": 0, "width": 1, "height": 1}})") << false << 0;
  QTest::newRow("coordinates beyond reason") << QByteArray(R"({"id": 5, "type": "con", "pid": 1, "window": 9,
      "rect": {"x": 1e300, "y": 0, "width": 1, "height": 1}})") << false << 0;
  QTest::newRow("a window id beyond X11's") << QByteArray(R"({"id": 5, "type": "con", "pid": 1, "window": 1e20,
      "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})") << false << 1;
}

void TestSwayDesktop::badTree() {
  QFETCH(QByteArray, json);
  QFETCH(bool, error);
  QFETCH(int, views);
  const sway::Tree tree = sway::ParseTree(json);
  QCOMPARE(!tree.error.isEmpty(), error);
  QCOMPARE(int(tree.views.size()), views);
  for (const sway::View& view : tree.views) QCOMPARE(view.window, std::uint64_t(0));
}

void TestSwayDesktop::commandError_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("error");
  QTest::newRow("done") << QByteArray(R"([{"success": true}, {"success": true}])") << QString();
  // One request can carry several commands and gets one result for each, so a failure must be
  // found behind a success too.
  QTest::newRow("refused") << QByteArray(R"([{"success": true}, {"success": false, "error": "No matching node."}])")
                           << "No matching node.";
  QTest::newRow("refused, no reason") << QByteArray(R"([{"success": false}])") << "the command failed";
  QTest::newRow("no list") << QByteArray(R"({"success": true})") << "the command's reply is no JSON list";
}

void TestSwayDesktop::commandError() {
  QFETCH(QByteArray, json);
  QFETCH(QString, error);
  QCOMPARE(sway::CommandError(json), error);
}

// The meter is moved by its frame's corner (its client corner less the frame's
// part) and stands where it was asked to until sway's tree says otherwise;
// the hand-back focuses the receiver's container.
void TestSwayDesktop::placesOwnWindowThroughSway() {
  FakeSway sway(AsSway([] { return TreeJson(); }));
  SimDesktop x11;
  // The desktop reads its time from this variable, so the test can age the tree without waiting.
  qint64 now = 0;
  SwayDesktop desktop(x11, sway.Path(), [&] { return now; });
  QCOMPARE(desktop.WindowRect(kReceiver), QRect(100, 50, 964, 607));
  QCOMPARE(desktop.ForegroundWindow(), kMeter);
  QVERIFY(desktop.Move(kMeter, {695, 415}));
  // The fake tree still says (783, 442), so this answer can only come from the move just asked
  // for.
  QCOMPARE(desktop.Where(kMeter), QPoint(695, 415));
  desktop.Activate(kReceiver);
  QCOMPARE(sway.Commands(), (QList<QByteArray>{"[con_id=7] move absolute position 695 415", "[con_id=5] focus"}));
  QVERIFY(!desktop.Move(0x123, {1, 2}));  // a window sway does not know: Qt's move
  now += SwayDesktop::kTreeAgeMs + 2000;  // the tree never showed the move: it is forgotten
  QCOMPARE(desktop.Where(kMeter), QPoint(783, 442));
  QVERIFY(desktop.Trouble().isEmpty());
}

// Hidden with the receiver in the scratchpad, shown again at its place, and
// the focus given back to whichever window had it before the show.
void TestSwayDesktop::hidesAndShowsWithoutTakingTheFocus() {
  // Declared before the FakeSway, so that it outlives the thread that changes it.
  std::atomic<bool> hidden = false;
  FakeSway sway([&](sway::MessageType type, const QByteArray& command) -> std::optional<QByteArray> {
    if (command.contains("move scratchpad")) hidden = true;
    if (command.contains("scratchpad show")) hidden = false;
    // The receiver has the focus in each tree given here, which is why the show below ends with a
    // focus on container 5.
    return Reply(type, type == sway::MessageType::GetTree ? TreeJson(hidden, true) : kSuccess);
  });
  SimDesktop x11;
  SwayDesktop desktop(x11, sway.Path());
  QVERIFY(desktop.Hide(kMeter));
  QVERIFY(desktop.Hidden(kMeter));
  QVERIFY(desktop.IsMinimized(kMeter));
  QVERIFY(desktop.Hide(kMeter));  // hidden already: nothing more asked
  QVERIFY(desktop.Show(kMeter));
  QVERIFY(desktop.Show(kMeter));  // shown already: no show, which would hide it again
  // Four calls, three commands: the second Hide and the second Show add none. The show and the
  // move to the meter's old corner travel in one command.
  QCOMPARE(sway.Commands(), (QList<QByteArray>{"[con_id=7] move scratchpad",
                                               "[con_id=7] scratchpad show, move absolute position 783 442",
                                               "[con_id=5] focus"}));
}

void TestSwayDesktop::badPeer_data() {
  QTest::addColumn<QByteArray>("answer");  // "-": silence
  QTest::addColumn<QString>("trouble");
  QTest::newRow("garbage") << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") << "does not begin with i3-ipc";
  // The framing is right and only the payload is cut, so the reader accepts the reply and the
  // failure comes from the tree's parser.
  QTest::newRow("a tree of no JSON") << Reply(sway::MessageType::GetTree, "{\"nodes\": [") << "the tree is no JSON";
  QTest::newRow("silence") << QByteArray("-") << "no reply within";
  QTest::newRow("no sway there") << QByteArray() << "cannot connect";
}

void TestSwayDesktop::badPeer() {
  QFETCH(QByteArray, answer);
  QFETCH(QString, trouble);
  FakeSway sway([&](sway::MessageType, const QByteArray&) -> std::optional<QByteArray> {
    if (answer == "-") return std::nullopt;
    return answer;
  });
  SimDesktop x11;
  const WindowId receiver = x11.Add(QStringLiteral("Perseus"), QRect(10, 20, 300, 200));
  x11.SetForeground(receiver);
  // An empty answer stands for no sway: the path gets an ending under which no socket exists, and
  // the connect itself fails.
  const QString path = answer.isEmpty() ? sway.Path() + QStringLiteral(".none") : sway.Path();
  SwayDesktop desktop(x11, path);
  // The X11 desktop's answers stand in for sway's.
  QCOMPARE(desktop.WindowRect(receiver), QRect(10, 20, 300, 200));
  QCOMPARE(desktop.ForegroundWindow(), receiver);
  QVERIFY(!desktop.Move(kMeter, {1, 2}));
  QVERIFY2(desktop.Trouble().contains(trouble), qPrintable(desktop.Trouble()));
  // The garbage row contains line breaks, but the message must stay a single line.
  QVERIFY(!desktop.Trouble().contains(u'\n'));
}

// Runs without a GUI application, so no display is needed. The moc file is included after it
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestSwayDesktop)
#include "tst_swaydesktop.moc"
