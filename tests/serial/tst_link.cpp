// The CI-V polling link through its own interface, on simulated ports: the
// reply assembler's byte rules, then the link's start, alternating ticks,
// drains, pause while the receiver is missing, silence report, stop and the
// port lease of the link check.
#include <QTest>

#include "platform/comm/SimComm.h"
#include "serial/CivFrame.h"
#include "serial/PollingLink.h"
#include "serial/ReplyAssembler.h"
#include "sources/CatScale.h"
#include "sources/DbLevel.h"
#include "sources/CatSource.h"

using serial::PollingLink;
using sources::CatSource;
using Outcome = sources::CatSource::Outcome;

namespace {

const QString kPort = QStringLiteral("ttyCAT");

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

QByteArray Reply(int first, int second) { return Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, first, second, 0xFD}); }

// Every level the bytes complete, in order.
QList<int> PushAll(serial::ReplyAssembler& assembler, const QByteArray& bytes) {
  QList<int> levels;
  for (char c : bytes)
    if (const std::optional<int> level = assembler.HandleReplyByte(static_cast<std::uint8_t>(c))) levels << *level;
  return levels;
}

// A link on one simulated port, with a receiver whose window a test removes.
struct LinkFixture {
  explicit LinkFixture(bool reportSilence = false) {
    Comm.AddPort(kPort);
    Target.reportSilence = reportSilence;
  }
  platform::SimComm::Port& Port() { return *Comm.Find(kPort); }
  Outcome Start() { return Link.Start(Target).outcome; }
  static QByteArray Query() { return serial::MeterQuery(0xE0, 0xE1); }

  platform::SimComm Comm;
  bool Missing = false;
  int Looks = 0;          // how often the link looked for the receiver
  int MissingFrom = -1;   // from this look on the receiver is missing; -1: never
  std::function<bool()> ReceiverMissing = [this] { return Missing || (MissingFrom >= 0 && ++Looks >= MissingFrom); };
  PollingLink Line{Comm, ReceiverMissing};
  CatSource Link{Line, ReceiverMissing};
  CatSource::Target Target{kPort, 0xE0, 0xE1, false};
};

}  // namespace

class TestLink : public QObject {
  Q_OBJECT

 private slots:
  void assemblerLevels_data();
  void assemblerLevels();
  void assemblerStaysBounded();
  void heardOnTheBus_data();
  void heardOnTheBus();
  void mayBeEcho_data();
  void mayBeEcho();
  void scannerCutsAtEveryEndByte_data();
  void scannerCutsAtEveryEndByte();
  void startOpensConfiguresAndSendsAtOnce();
  void ticksAlternateSendAndRead();
  void replySlowerThanATick_data();
  void replySlowerThanATick();
  void levelsOnTheRadiosScale_data();
  void levelsOnTheRadiosScale();
  void silentLineGetsOneQueryASecond();
  void frequencyBesideTheMeterQueries_data();
  void frequencyBesideTheMeterQueries();
  void drains_data();
  void drains();
  void drainReadsAtMostItsShare();
  void startWithUnopenablePort();
  void receiverMissingAtStart();
  void receiverMissingPausesThenPollingResumes();
  void receiverGoneBetweenTickAndSend();
  void silentReceiverReported();
  void silenceNeverReportedWhenOff();
  void stopClosesAndForgetsHalfFrames();
  void hungUpPortClosedAndOpenedAgainEachSecond();
  void leaseLendsThePortAndTakesItBack();
};

void TestLink::assemblerLevels_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QList<int>>("levels");
  using L = QList<int>;
  QTest::newRow("01 23") << Reply(0x01, 0x23) << L{123};
  QTest::newRow("02 55") << Reply(0x02, 0x55) << L{255};
  QTest::newRow("00 00") << Reply(0x00, 0x00) << L{0};
  QTest::newRow("one level byte") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x45, 0xFD}) << L{45};
  QTest::newRow("01 A0: second byte not BCD") << Reply(0x01, 0xA0) << L{1};
  QTest::newRow("9A 00: no level") << Reply(0x9A, 0x00) << L{};
  QTest::newRow("echo of the query") << serial::MeterQuery(0xE0, 0xE1) << L{};
  QTest::newRow("two frames") << Reply(0x01, 0x23) + Reply(0x00, 0x45) << L{123, 45};
  QTest::newRow("echo then reply") << serial::MeterQuery(0xE0, 0xE1) + Reply(0x00, 0x45) << L{45};
  QTest::newRow("stray byte ahead drops the frame") << Bytes({0x00}) + Reply(0x00, 0x50) << L{};
  QTest::newRow("stray byte ahead, next frame decodes") << Bytes({0x00}) + Reply(0x00, 0x50) + Reply(0x00, 0x45)
                                                        << L{45};
  QTest::newRow("read-mode reply") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x04, 0x00, 0x01, 0xFD}) << L{};
  QTest::newRow("negative acknowledgement") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0xFA, 0xFD}) << L{};
  QTest::newRow("lone end byte") << Bytes({0xFD}) << L{};
}

void TestLink::assemblerLevels() {
  QFETCH(QByteArray, bytes);
  QFETCH(QList<int>, levels);
  serial::ReplyAssembler assembler;
  QCOMPARE(PushAll(assembler, bytes), levels);
  QVERIFY(assembler.Buffer().isEmpty());  // every row ends with an end byte
}

void TestLink::assemblerStaysBounded() {
  serial::ReplyAssembler assembler;
  for (int i = 0; i < 100000; ++i) {
    assembler.HandleReplyByte(0x11);
    QVERIFY(assembler.Buffer().size() <= serial::ReplyAssembler::kBufferLimit);
  }
  QCOMPARE(PushAll(assembler, Bytes({0xFD}) + Reply(0x01, 0x11)), QList<int>{111});
}

void TestLink::heardOnTheBus_data() {
  QTest::addColumn<QList<QByteArray>>("chunks");  // hex, as they arrive
  QTest::addColumn<QString>("heard");             // every frame or drop, in order
  using C = QList<QByteArray>;
  // Receiver E0, meter E1; the query just sent is FE FE E0 E1 15 02 FD.
  QTest::newRow("a reply") << C{"FEFEE1E015020123FD"} << "level 123";
  QTest::newRow("the echo, then the reply") << C{"FEFEE0E11502FD", "FEFEE1E015020123FD"} << "echo level 123";
  QTest::newRow("echo and reply split anyhow") << C{"FEFEE0E1", "1502FDFEFEE1", "E015020123FD"} << "echo level 123";
  QTest::newRow("a reply cut by a collision, then whole")
      << C{"FEFEE1E0150201FCFCFC", "FEFEE1E015020120FD"} << "drop drop drop level 120";
  QTest::newRow("a jam between the echo and the reply")
      << C{"FEFEE0E11502FD FC FEFEE1E015020120FD"} << "echo drop level 120";
  QTest::newRow("another radio to another controller") << C{"FEFE7E7C15020020FD"} << "other";
  QTest::newRow("our receiver to another controller") << C{"FEFE7EE015020060FD"} << "level 60";
  QTest::newRow("to all") << C{"FEFE00E015020050FD"} << "level 50";
  QTest::newRow("another radio to all") << C{"FEFE00E215020050FD"} << "other";
  QTest::newRow("another address answering us") << C{"FEFEE1E215020070FD"} << "level 70";
  QTest::newRow("a level beyond 255: 09 99") << C{"FEFEE1E015020999FD"} << "other";
  QTest::newRow("02 56, one above the scale") << C{"FEFEE1E015020256FD"} << "other";
  QTest::newRow("a refusal with its preamble cut into") << C{"00FEE1E0FAFD"} << "other";
  QTest::newRow("addresses unswapped, as some stand-ins reply") << C{"FEFEE0E115020070FD"} << "level 70";
  QTest::newRow("a refusal") << C{"FEFEE1E0FAFD"} << "refusal";
  QTest::newRow("another radio's refusal") << C{"FEFE7E7CFAFD"} << "other";
  QTest::newRow("a transceive frame, then the reply") << C{"FEFE00E0000000200700FD FEFEE1E015020001FD"}
                                                      << "other level 1";
  QTest::newRow("noise inside the frame") << C{"00FEFEE1E015020123FD"} << "other";
  QTest::newRow("another controller's query") << C{"FEFEE0E21502FD"} << "other";
  QTest::newRow("a frequency reply, 14.074 MHz") << C{"FEFEE1E0030040071400FD"} << "frequency 14074000";
  QTest::newRow("a frequency reply with a digit that is none") << C{"FEFEE1E003004007F400FD"} << "other";
  QTest::newRow("another radio's frequency") << C{"FEFE7E7C030040071400FD"} << "other";
}

void TestLink::heardOnTheBus() {
  QFETCH(QList<QByteArray>, chunks);
  QFETCH(QString, heard);
  serial::ReplyAssembler assembler;
  assembler.Expect(0xE0, 0xE1);
  assembler.Sent(serial::MeterQuery(0xE0, 0xE1));
  QStringList seen;
  for (const QByteArray& chunk : chunks)
    for (const char c : QByteArray::fromHex(chunk)) {
      const serial::Heard h = assembler.Hear(static_cast<std::uint8_t>(c));
      switch (h.kind) {
        case serial::Heard::Gathering: break;
        case serial::Heard::Level: seen << QStringLiteral("level %1").arg(h.level); break;
        case serial::Heard::Frequency: seen << QStringLiteral("frequency %1").arg(h.frequencyHz); break;
        case serial::Heard::Refusal: seen << QStringLiteral("refusal"); break;
        case serial::Heard::Echo: seen << QStringLiteral("echo"); break;
        case serial::Heard::Other: seen << QStringLiteral("other"); break;
        case serial::Heard::Dropped: seen << QStringLiteral("drop"); break;
      }
    }
  QCOMPARE(seen.join(' '), heard);
  QVERIFY(assembler.Buffer().isEmpty());
}

void TestLink::mayBeEcho_data() {
  QTest::addColumn<QByteArray>("heard");  // hex, since the query FE FE E0 E1 15 02 FD went out
  QTest::addColumn<bool>("mayBeEcho");
  QTest::newRow("the query's first bytes") << QByteArray("FEFEE0E1") << true;
  QTest::newRow("a reply's first bytes, still like the query's") << QByteArray("FEFE") << true;
  QTest::newRow("a reply's address, unlike the query's") << QByteArray("FEFEE1") << false;
  QTest::newRow("noise ahead") << QByteArray("00FEFE") << false;
  QTest::newRow("the echo whole, then a reply's first bytes") << QByteArray("FEFEE0E11502FD FEFE") << false;
  QTest::newRow("the query's start after another frame") << QByteArray("FEFEE1E0FAFD FEFEE0") << true;
}

void TestLink::mayBeEcho() {
  QFETCH(QByteArray, heard);
  serial::ReplyAssembler assembler;
  assembler.Sent(serial::MeterQuery(0xE0, 0xE1));
  for (const char c : QByteArray::fromHex(heard)) assembler.Hear(static_cast<std::uint8_t>(c));
  QTEST(assembler.MayBeEcho(), "mayBeEcho");
}

void TestLink::scannerCutsAtEveryEndByte_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QList<QByteArray>>("frames");
  QTest::addColumn<int>("firstPreamble");  // in the last frame
  QTest::addColumn<int>("lastPreamble");
  using F = QList<QByteArray>;
  QTest::newRow("noise stays in the frame") << QByteArray::fromHex("00FEFEE1FD") << F{QByteArray::fromHex("00FEFEE1FD")}
                                            << 1 << 1;
  QTest::newRow("end bytes alone") << QByteArray::fromHex("FDFD") << F{"\xFD", "\xFD"} << -1 << -1;
  QTest::newRow("a fresh preamble inside") << QByteArray::fromHex("FEFEE115FEFEE1FD")
                                           << F{QByteArray::fromHex("FEFEE115FEFEE1FD")} << 0 << 4;
  QTest::newRow("three preamble bytes") << QByteArray::fromHex("FEFEFEE1FD") << F{QByteArray::fromHex("FEFEFEE1FD")}
                                        << 0 << 1;
  // A run beyond the bound is dropped when it passes it; what comes after is
  // gathered afresh.
  const QByteArray tail = QByteArray(10, '\x11') + QByteArray::fromHex("FEFEE1FD");
  QTest::newRow("noise beyond the bound") << QByteArray(serial::CivScanner::kLimit + 1, '\x11') + tail << F{tail} << 10
                                          << 10;
}

void TestLink::scannerCutsAtEveryEndByte() {
  QFETCH(QByteArray, bytes);
  QFETCH(QList<QByteArray>, frames);
  QFETCH(int, firstPreamble);
  QFETCH(int, lastPreamble);
  serial::CivScanner scanner;
  QList<QByteArray> got;
  for (const char c : bytes)
    if (const std::optional<QByteArray> frame = scanner.Push(static_cast<std::uint8_t>(c))) got << *frame;
  QCOMPARE(got, frames);
  QVERIFY(scanner.Pending().isEmpty());
  QCOMPARE(serial::FirstPreamble(got.last()), firstPreamble);
  QCOMPARE(serial::LastPreamble(got.last()), lastPreamble);
}

void TestLink::startOpensConfiguresAndSendsAtOnce() {
  LinkFixture f;
  QCOMPARE(f.Start(), Outcome::Started);
  QVERIFY(f.Link.Active());
  QVERIFY(f.Port().open);
  const platform::LineState& line = f.Port().state;
  QCOMPARE(line.BaudRate, 19200u);
  QCOMPARE(line.ByteSize, 8);
  QCOMPARE(line.Parity, 0);
  QCOMPARE(line.StopBits, 0);
  QCOMPARE(f.Port().written, f.Query());
  QVERIFY(f.Port().purges >= 1);
  QCOMPARE(f.Link.Unanswered(), 1);
}

void TestLink::ticksAlternateSendAndRead() {
  LinkFixture f;
  f.Start();
  // The first tick's turn to send; its query waits while the start's is unanswered.
  QCOMPARE(f.Link.Tick().outcome, Outcome::Sent);
  QCOMPARE(f.Port().written, f.Query());
  f.Comm.Inject(kPort, Reply(0x01, 0x13));
  const CatSource::Result read = f.Link.Tick();  // the second reads the reply
  QCOMPARE(read.outcome, Outcome::Read);
  QCOMPARE(read.levels, QList<int>{113});
  QCOMPARE(f.Link.Unanswered(), 0);
  QCOMPARE(f.Link.Tick().outcome, Outcome::Sent);  // and the third asks again
  QCOMPARE(f.Port().written, f.Query() + f.Query());
}

// A reply that takes longer than a tick to come in, as on a real line: the
// read turn finds part of it, and the next query goes at the first turn by
// which it is whole, an ask turn or a read turn, never while it is still coming.
void TestLink::replySlowerThanATick_data() {
  QTest::addColumn<int>("byRead");     // bytes of the reply there at the read turn
  QTest::addColumn<int>("byAsk");      // and at the ask turn after it
  QTest::addColumn<bool>("askedThen");  // whether that ask turn sends the next query
  QTest::newRow("whole by the read turn, as on a pty") << 9 << 9 << true;
  QTest::newRow("FE FE by the read turn, whole by the ask") << 2 << 9 << true;
  QTest::newRow("its addresses by the read turn, whole by the ask") << 4 << 9 << true;
  QTest::newRow("still coming at the ask turn") << 4 << 6 << false;
  // Nothing to go on at the ask turn: the read turn after it takes the reply in.
  QTest::newRow("nothing by the read turn, whole by the ask") << 0 << 9 << false;
}

void TestLink::replySlowerThanATick() {
  QFETCH(int, byRead);
  QFETCH(int, byAsk);
  QFETCH(bool, askedThen);
  LinkFixture f;
  f.Start();
  f.Link.Tick();  // the first ask turn: the start's query is still out
  const QByteArray reply = Reply(0x01, 0x23);
  f.Comm.Inject(kPort, reply.left(byRead));
  QList<int> levels = f.Link.Tick().levels;
  f.Comm.Inject(kPort, reply.mid(byRead, byAsk - byRead));
  const CatSource::Result asked = f.Link.Tick();
  QCOMPARE(asked.outcome, Outcome::Sent);
  levels += asked.levels;
  QCOMPARE(f.Port().written, askedThen ? f.Query() + f.Query() : f.Query());
  f.Comm.Inject(kPort, reply.mid(byAsk));
  levels += f.Link.Tick().levels;  // a read turn: the reply whole, a query held back goes now
  QCOMPARE(levels, QList<int>{123});
  QCOMPARE(f.Port().written, f.Query() + f.Query());
  f.Link.Tick();  // an ask turn, with that query still out
  QCOMPARE(f.Port().written, f.Query() + f.Query());  // one in flight
}

// Replies read on the radio's scale, the offset added, whichever turn takes them in.
void TestLink::levelsOnTheRadiosScale_data() {
  QTest::addColumn<QString>("scale");
  QTest::addColumn<double>("offsetDb");
  QTest::addColumn<QList<int>>("levels");  // of the replies 01 20 and 02 41
  QTest::newRow("the receiver's own, as it stands") << "receiver" << 0.0 << QList<int>{120, 241};
  QTest::newRow("the receiver's own, 10 dB of attenuator") << "receiver" << 10.0 << QList<int>{135, 255};
  QTest::newRow("icom: S9 and the top") << "icom" << 0.0 << QList<int>{101, 192};
  QTest::newRow("icom, a 6 dB preamplifier") << "icom" << -6.0 << QList<int>{sources::LevelFromDbOverS9(-6), sources::LevelFromDbOverS9(64 - 6)};
}

void TestLink::levelsOnTheRadiosScale() {
  QFETCH(QString, scale);
  QFETCH(double, offsetDb);
  QFETCH(QList<int>, levels);
  LinkFixture f;
  f.Link.Aim(f.Target, {*sources::ParseCatScale(scale), offsetDb});
  f.Link.Start();
  f.Link.Tick();
  f.Comm.Inject(kPort, Reply(0x01, 0x20));
  QCOMPARE(f.Link.Tick().levels, levels.mid(0, 1));  // the read turn
  f.Comm.Inject(kPort, Reply(0x02, 0x41).left(4));
  f.Link.Tick();
  f.Link.Tick();
  f.Comm.Inject(kPort, Reply(0x02, 0x41).mid(4));
  QCOMPARE(f.Link.Tick().levels, levels.mid(1));  // the ask turn, taking in the rest
}

void TestLink::frequencyBesideTheMeterQueries_data() {
  QTest::addColumn<bool>("ask");
  QTest::addColumn<int>("frequencyQueries");
  QTest::newRow("asked for: once a second") << true << 4;  // at 0, 1, 2 and 3 s
  QTest::newRow("not asked for: never") << false << 0;
}

// Three seconds of ticks at 20 ms, each query answered at once (the echo of
// each query first, as on a shared bus): the meter queries go out at every
// ask turn either way, and the frequency query, when asked for, goes beside
// the first and then one a second; its reply says the frequency.
void TestLink::frequencyBesideTheMeterQueries() {
  QFETCH(bool, ask);
  QFETCH(int, frequencyQueries);
  LinkFixture f;
  f.Link.AskFrequency(ask);
  const QByteArray frequencyQuery = serial::FrequencyQuery(0xE0, 0xE1);
  const QByteArray frequencyReply = QByteArray::fromHex("FEFEE1E0030040071400FD");  // 14.074 MHz
  qsizetype answered = 0;
  const auto answer = [&] {
    const QByteArray sent = f.Port().written.mid(answered);
    answered = f.Port().written.size();
    QByteArray bytes = sent;  // the bus's echo
    if (sent.contains(f.Query())) bytes += Reply(0x01, 0x01);
    if (sent.contains(frequencyQuery)) bytes += frequencyReply;
    f.Comm.Inject(kPort, bytes);
  };
  QCOMPARE(f.Start(), Outcome::Started);
  answer();
  std::optional<std::int64_t> frequency;
  for (int tick = 0; tick < 150; ++tick) {
    const CatSource::Result result = f.Link.Tick();
    if (result.frequencyHz) frequency = result.frequencyHz;
    QVERIFY(result.outcome != Outcome::Refused);
    answer();
  }
  const QByteArray written = f.Port().written;
  QCOMPARE(written.count(f.Query()), 76);  // the start's, then one every second tick, either way
  QCOMPARE(written.count(frequencyQuery), frequencyQueries);
  QCOMPARE(written.size(), 76 * f.Query().size() + frequencyQueries * frequencyQuery.size());
  QCOMPARE(frequency, ask ? std::optional<std::int64_t>(14074000) : std::nullopt);
}

// Unanswered, a query waits for a second's worth of turns before the next
// goes out, so that a receiver program that opens its port late finds one
// query waiting, not one for every turn it was away.
void TestLink::silentLineGetsOneQueryASecond() {
  LinkFixture f;
  f.Target.intervalMs = 20;  // 25 query turns to the second
  f.Start();
  for (int tick = 0; tick < 2 * 24; ++tick) f.Link.Tick();
  QCOMPARE(f.Port().written, f.Query());
  f.Link.Tick();
  QCOMPARE(f.Port().written, f.Query() + f.Query());
  QCOMPARE(f.Link.Unanswered(), 26);  // every turn counts, sent or not
  f.Comm.Inject(kPort, serial::MeterQuery(0xE0, 0xE1));  // the bus's echo: no answer
  f.Link.Tick();
  f.Link.Tick();
  QCOMPARE(f.Port().written.size(), 2 * f.Query().size());
  QCOMPARE(f.Link.Unanswered(), 27);
  f.Comm.Inject(kPort, Bytes({0x00}));  // any other byte is
  f.Link.Tick();
  QCOMPARE(f.Link.Unanswered(), 0);
  f.Link.Tick();
  QCOMPARE(f.Port().written.size(), 3 * f.Query().size());
}

void TestLink::drains_data() {
  QTest::addColumn<QList<QByteArray>>("drains");  // each drained by one read tick
  QTest::addColumn<QList<int>>("levels");
  const QByteArray reply = Reply(0x01, 0x23);
  using D = QList<QByteArray>;
  QTest::newRow("one reply") << D{reply} << QList<int>{123};
  QTest::newRow("split over two reads") << D{reply.left(4), reply.mid(4)} << QList<int>{123};
  QTest::newRow("two frames in one drain, both in order") << D{reply + Reply(0x00, 0x45)} << QList<int>{123, 45};
  QTest::newRow("a byte that ends nothing") << D{Bytes({0x00})} << QList<int>{};
  QTest::newRow("09 99 beyond the scale: life, no level") << D{Reply(0x09, 0x99), Reply(0x00, 0x45)} << QList<int>{45};
}

void TestLink::drains() {
  QFETCH(QList<QByteArray>, drains);
  QFETCH(QList<int>, levels);
  LinkFixture f;
  f.Start();
  QList<int> seen;
  for (const QByteArray& bytes : drains) {
    QCOMPARE(f.Link.Tick().outcome, Outcome::Sent);
    f.Comm.Inject(kPort, bytes);
    const CatSource::Result read = f.Link.Tick();
    QCOMPARE(read.outcome, Outcome::Read);
    QCOMPARE(f.Link.Unanswered(), 0);  // any byte resets the count
    seen += read.levels;
  }
  QCOMPARE(seen, levels);
}

void TestLink::drainReadsAtMostItsShare() {
  LinkFixture f;
  f.Start();
  f.Link.Tick();
  // A run of noise, an end byte that closes it, then a reply.
  f.Comm.Inject(kPort, QByteArray(PollingLink::kDrainLimit + 100, '\x11') + Bytes({0xFD}) + Reply(0x02, 0x00));
  QCOMPARE(f.Link.Tick().levels, QList<int>{});
  QCOMPARE(f.Port().incoming.size(), 100 + 1 + 9);  // the rest waits for the next drain
  QList<int> levels = f.Link.Tick().levels;
  levels += f.Link.Tick().levels;
  QCOMPARE(levels, QList<int>{200});
}

void TestLink::startWithUnopenablePort() {
  LinkFixture f;
  f.Port().held = true;
  QCOMPARE(f.Start(), Outcome::OpenFailed);
  QVERIFY(!f.Link.Active());
  QVERIFY(f.Port().written.isEmpty());
}

void TestLink::receiverMissingAtStart() {
  LinkFixture f;
  f.Missing = true;
  QCOMPARE(f.Start(), Outcome::ReceiverMissing);
  QCOMPARE(f.Port().opens, 0);
  QVERIFY(!f.Link.Active());
}

void TestLink::receiverMissingPausesThenPollingResumes() {
  LinkFixture f(true);
  f.Start();
  f.Missing = true;
  const qsizetype sent = f.Port().written.size();
  const int unanswered = f.Link.Unanswered();
  for (int tick = 0; tick < 2000; ++tick) QCOMPARE(f.Link.Tick().outcome, Outcome::ReceiverMissing);
  // What was asked before the program went is no longer waited for.
  QCOMPARE(f.Port().written.size(), sent);       // queries pause
  QCOMPARE(f.Link.Unanswered(), unanswered);     // are not counted
  f.Missing = false;
  // Polling resumes by itself: a query goes out within one send and one read tick.
  for (int tick = 0; tick < 2 && f.Port().written.size() == sent; ++tick) f.Link.Tick();
  QCOMPARE(f.Port().written, f.Query() + f.Query());
}

void TestLink::receiverGoneBetweenTickAndSend() {
  LinkFixture f;
  f.Start();
  const int unanswered = f.Link.Unanswered();
  f.MissingFrom = 2;  // the tick's look finds it, the send's does not
  QCOMPARE(f.Link.Tick().outcome, Outcome::Sent);
  QCOMPARE(f.Port().written, f.Query());       // no second query went out
  QCOMPARE(f.Link.Unanswered(), unanswered + 1);  // but it was counted
}

void TestLink::silentReceiverReported() {
  LinkFixture f(true);
  f.Start();
  f.Comm.Inject(kPort, Bytes({0x00}));
  f.Link.Tick();  // sends
  f.Link.Tick();  // reads the byte: the count starts again from here
  QCOMPARE(f.Link.Unanswered(), 0);
  int tick = 0;
  Outcome outcome = Outcome::Sent;
  while (outcome != Outcome::ReceiverSilent && tick < 5000) {
    ++tick;
    outcome = f.Link.Tick().outcome;
  }
  QCOMPARE(tick, 1202);  // 601 unanswered queries
  QVERIFY(f.Link.Active());
  QVERIFY(f.Port().open);
  QCOMPARE(f.Link.Unanswered(), 0);
}

void TestLink::silenceNeverReportedWhenOff() {
  LinkFixture f(false);
  f.Start();
  for (int tick = 0; tick < 5000; ++tick) QVERIFY(f.Link.Tick().outcome != Outcome::ReceiverSilent);
}

void TestLink::stopClosesAndForgetsHalfFrames() {
  LinkFixture f;
  f.Start();
  f.Link.Tick();
  const QByteArray reply = Reply(0x01, 0x50);
  f.Comm.Inject(kPort, reply.left(5));
  f.Link.Tick();  // half a frame read
  f.Link.Stop();
  QVERIFY(!f.Link.Active());
  QVERIFY(!f.Port().open);

  f.Port().written.clear();
  QCOMPARE(f.Start(), Outcome::Started);  // a second start opens the port again and asks at once
  QVERIFY(f.Port().open);
  QCOMPARE(f.Port().written, f.Query());
  f.Link.Tick();
  f.Comm.Inject(kPort, reply);
  QCOMPARE(f.Link.Tick().levels, QList<int>{150});  // the old half frame spoils nothing
}

// The bridge ended: at the next read turn the link finds the port hung up,
// holds it (its terminal number then goes to no other program) and tries
// its name once a second; once the name stands for a new port, the link
// lets the dead one go and polls the new one, the silence count started
// afresh. A stop ends the tries and closes the dead port.
void TestLink::hungUpPortClosedAndOpenedAgainEachSecond() {
  LinkFixture f(true);
  f.Target.intervalMs = 100;  // ten turns to the second
  f.Start();
  f.Link.Tick();
  f.Port().hungUp = true;
  QCOMPARE(f.Link.Tick().outcome, Outcome::Gone);
  QVERIFY(f.Link.Active());
  QCOMPARE(f.Comm.OpenHandles(), 1);  // the dead port, held
  QCOMPARE(f.Line.Lease(kPort), nullptr);  // still the running link's port

  const int tries = f.Port().tries;
  for (int tick = 0; tick < 30; ++tick) QCOMPARE(f.Link.Tick().outcome, Outcome::Gone);
  QCOMPARE(f.Port().tries, tries + 3);  // one try a second, none of them silence

  f.Comm.Renew(kPort);  // the bridge made its pty anew
  f.Port().written.clear();
  Outcome outcome = Outcome::Gone;
  for (int tick = 0; tick < 10 && outcome == Outcome::Gone; ++tick) outcome = f.Link.Tick().outcome;
  QCOMPARE(outcome, Outcome::Back);
  QVERIFY(f.Port().open);
  QCOMPARE(f.Comm.OpenHandles(), 1);  // the dead one let go
  QCOMPARE(f.Port().written, f.Query());  // asked at once
  QCOMPARE(f.Link.Unanswered(), 1);
  f.Link.Tick();
  f.Comm.Inject(kPort, Reply(0x01, 0x20));
  QCOMPARE(f.Link.Tick().levels, QList<int>{120});

  f.Port().hungUp = true;
  f.Link.Tick();
  QCOMPARE(f.Link.Tick().outcome, Outcome::Gone);
  f.Link.Stop();
  QVERIFY(!f.Link.Active());
  QCOMPARE(f.Comm.OpenHandles(), 0);
}

void TestLink::leaseLendsThePortAndTakesItBack() {
  LinkFixture f;
  QVERIFY(!f.Line.Lease(QStringLiteral("ttyNone")));
  f.Port().held = true;
  QVERIFY(!f.Line.Lease(kPort));
  f.Port().held = false;
  {
    const std::unique_ptr<serial::PortLease> lease = f.Line.Lease(kPort);
    QVERIFY(lease);
    QVERIFY(f.Port().open);
    QVERIFY(lease->SetCatLine());
    QCOMPARE(f.Port().state.BaudRate, 19200u);
    lease->Send(serial::ModeQuery(0xE0, 0xE1));
    QCOMPARE(f.Port().written, serial::ModeQuery(0xE0, 0xE1));
    f.Comm.Inject(kPort, Bytes({0x01, 0x02}));
    QCOMPARE(lease->Receive(), Bytes({0x01, 0x02}));
  }
  QVERIFY(!f.Port().open);
  f.Port().written.clear();
  QCOMPARE(f.Start(), Outcome::Started);  // free again for the link
  QVERIFY(!f.Line.Lease(kPort));          // and not lent while it runs,
  QCOMPARE(f.Port().written, f.Query());  // which goes on on its port
}

QTEST_MAIN(TestLink)
#include "tst_link.moc"
