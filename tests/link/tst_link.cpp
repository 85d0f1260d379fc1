// The CI-V polling link: decoding, frame assembly from the byte stream, and
// the start, stop and poll-tick handlers on simulated ports and desktop.
#include <QTest>

#include "app/NeedleMath.h"
#include "serial/CivFrame.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

namespace {

// Drives the meter's main form through its polling link on a simulated port, with no hardware and
// no waiting for real time. A typical test builds a LinkFixture, starts the link with
// KelButtonSynchClick, queues receiver bytes with Inject, and then moves polling on by firing
// Timer_CAT by hand or by calling ReadReply directly. Results are read from the form's own fields
// and from the simulated port, which records what was written, opened and purged. Level decoding
// needs none of this and is checked on bare frames.
const QString kPort = QStringLiteral("ttyCAT");

// Takes ints because a braced list of char would reject 0xFE as a narrowing conversion where char
// is signed. Appending byte by byte also keeps zero bytes, at which a C string would end.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// A meter whose settings name the simulated port, with the presence check as
// asked and, optionally, a receiver window on the desktop.
struct LinkFixture : MeterFixture {
  explicit LinkFixture(bool checkPerseus = false, bool receiverWindow = true)
      : MeterFixture(testing::TemplateSettings()
                         .replace("COM11", kPort.toLatin1())
                         .replace("CheckPerseus=0", checkPerseus ? "CheckPerseus=1" : "CheckPerseus=0")) {
    // The port has to exist before a test touches it, since Port() dereferences the result of Find
    // without a check.
    Comm.AddPort(kPort);
    if (receiverWindow) Receiver = Desktop.Add(QStringLiteral("Perseus"), QRect(100, 50, 800, 600));
    Meter->FormShow();
  }
  platform::SimComm::Port& Port() { return *Comm.Find(kPort); }
  // The bytes a send tick must write. The query carries the addresses as E0 E1, a reply carries
  // them swapped as E1 E0, which is how an echo is told from an answer.
  QByteArray Query() const { return civ::MeterQuery(0xE0, 0xE1); }
  // Stays 0 when no window was added; otherwise the id to hand to Desktop.Remove to make the
  // receiver vanish.
  platform::WindowId Receiver = 0;
};

}  // namespace

// Qt Test runs each slot once per row of the _data slot of the same name. The tests that need a
// meter build their own fixture, so no link state passes from one test or row to the next.
class TestLink : public QObject {
  Q_OBJECT

 private slots:
  void decodeMeterLevel_data();
  void decodeMeterLevel();
  void frameAssembly_data();
  void frameAssembly();
  void longRunWithoutEndByteStaysBounded();
  void startOpensConfiguresAndSendsAtOnce();
  void ticksAlternateSendAndRead();
  void startWithUnopenablePort();
  void startWhileReceiverMissing_data();
  void startWhileReceiverMissing();
  void receiverDisappearsWhileRunning();
  void watchdogReportsSilentReceiver();
  void watchdogNeverFiresWithCheckOff();
  void stopRestsNeedleAndClosesPort();
  void closeWhileRunningClosesPortFirst();
};

// The level is read as two decimal digits per byte, so 01 23 gives 1 * 100 + 23 = 123. A bad
// second byte leaves the first to stand alone (01 A0 gives 1), while a bad first byte gives -1,
// meaning no level.
void TestLink::decodeMeterLevel_data() {
  QTest::addColumn<QByteArray>("frame");
  QTest::addColumn<int>("level");
  QTest::newRow("01 23") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x01, 0x23, 0xFD}) << 123;
  QTest::newRow("02 55") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x02, 0x55, 0xFD}) << 255;
  QTest::newRow("00 00") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x00, 0x00, 0xFD}) << 0;
  QTest::newRow("one level byte") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x45, 0xFD}) << 45;
  QTest::newRow("01 A0: second byte not BCD") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x01, 0xA0, 0xFD}) << 1;
  QTest::newRow("9A 00: no level") << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x9A, 0x00, 0xFD}) << -1;
  QTest::newRow("echo of the query") << Bytes({0xFE, 0xFE, 0xE0, 0xE1, 0x15, 0x02, 0xFD}) << -1;
}

void TestLink::decodeMeterLevel() {
  QFETCH(QByteArray, frame);
  QFETCH(int, level);
  QCOMPARE(TFormSmeter::DecodeMeterLevel(frame), level);
}

// The rows end with 0xFD, so the buffer must be empty after the last drain, whether the frame was
// accepted or dropped. The rows with a stray byte show that it costs only the frame it is stuck
// to: the 50 is lost, the 45 behind it is shown.
void TestLink::frameAssembly_data() {
  QTest::addColumn<QList<QByteArray>>("drains");  // each drained by one read tick
  QTest::addColumn<int>("level");                  // -1: the needle stays put
  const QByteArray reply123 = Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x01, 0x23, 0xFD});
  const QByteArray reply45 = Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x00, 0x45, 0xFD});
  QTest::newRow("one reply") << QList<QByteArray>{reply123} << 123;
  QTest::newRow("split over two reads") << QList<QByteArray>{reply123.left(4), reply123.mid(4)} << 123;
  QTest::newRow("two frames in one drain, the second wins") << QList<QByteArray>{reply123 + reply45} << 45;
  QTest::newRow("echo then reply") << QList<QByteArray>{civ::MeterQuery(0xE0, 0xE1) + reply45} << 45;
  QTest::newRow("stray byte ahead drops the frame")
      << QList<QByteArray>{Bytes({0x00, 0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x00, 0x50, 0xFD})} << -1;
  QTest::newRow("stray byte ahead, next frame decodes")
      << QList<QByteArray>{Bytes({0x00, 0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x00, 0x50, 0xFD}) + reply45} << 45;
  QTest::newRow("read-mode reply is dropped")
      << QList<QByteArray>{Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x04, 0x00, 0x01, 0xFD})} << -1;
  QTest::newRow("negative acknowledgement") << QList<QByteArray>{Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0xFA, 0xFD})} << -1;
  QTest::newRow("lone end byte") << QList<QByteArray>{Bytes({0xFD})} << -1;
}

void TestLink::frameAssembly() {
  QFETCH(QList<QByteArray>, drains);
  QFETCH(int, level);
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  // A known level other than those in the rows, so that a needle that wrongly moved, or failed to
  // move, shows up in the final comparison.
  m.SetNeedle(60);
  for (const QByteArray& bytes : drains) {
    f.Comm.Inject(kPort, bytes);
    // Called directly instead of through the timer, so that one list entry is exactly one drain
    // and no send tick raises the unanswered count in between.
    m.ReadReply(m.FPortHandle, m.FReplyBuffer);
    QCOMPARE(m.FUnanswered, 0);  // any byte resets the watchdog
  }
  QCOMPARE(m.FNeedleAngle, needle::AngleForLevel(level >= 0 ? level : 60));
  QVERIFY(m.FReplyBuffer.isEmpty());
}

// Offers 100,000 bytes without an end byte, as a wrong baud rate or a foreign device might, and
// checks the bound after every read rather than only at the end.
void TestLink::longRunWithoutEndByteStaysBounded() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  for (int i = 0; i < 100; ++i) {
    f.Comm.Inject(kPort, QByteArray(1000, '\x11'));
    m.ReadReply(m.FPortHandle, m.FReplyBuffer);
    QVERIFY(m.FReplyBuffer.size() <= 1024);
  }
  // The leading 0xFD closes the junk run, so the frame behind it starts on a clean buffer and must
  // decode to 111.
  f.Comm.Inject(kPort, Bytes({0xFD, 0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x01, 0x11, 0xFD}));
  m.ReadReply(m.FPortHandle, m.FReplyBuffer);
  QCOMPARE(m.FNeedleAngle, needle::AngleForLevel(111));
}

void TestLink::startOpensConfiguresAndSendsAtOnce() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  // Set before the start, because the timer must take its interval from this field when the link
  // comes up.
  m.FCatInterval = 35;
  m.KelButtonSynchClick();
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(m.FLinkActive);
  QVERIFY(platform::IsOpenHandle(m.FPortHandle));
  const platform::LineState& line = f.Port().state;
  QCOMPARE(line.BaudRate, 19200u);
  QCOMPARE(line.ByteSize, 8);
  QCOMPARE(line.Parity, 0);
  QCOMPARE(line.StopBits, 0);
  // No tick has fired yet, so this single query comes from the start itself. It is already counted
  // as unanswered, while the phase stays 0 and the first tick therefore sends again.
  QCOMPARE(f.Port().written, f.Query());
  QVERIFY(f.Port().purges >= 1);
  QCOMPARE(m.FPollPhase, 0);
  QCOMPARE(m.FUnanswered, 1);
  QVERIFY(m.Timer_CAT.Enabled());
  QCOMPARE(m.Timer_CAT.Interval(), 35);
  QVERIFY(!m.KelButtonSynch->Visible());
  QVERIFY(m.KelButtonSynchOn->Visible());
  QVERIFY(!m.KelButtonSetup->Enabled());
}

void TestLink::ticksAlternateSendAndRead() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  m.Timer_CAT.Fire();  // the first tick sends a second query
  QCOMPARE(f.Port().written, f.Query() + f.Query());
  QCOMPARE(m.FPollPhase, 1);
  f.Comm.Inject(kPort, Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x01, 0x13, 0xFD}));
  m.Timer_CAT.Fire();  // the second reads the replies to both
  QCOMPARE(m.FPollPhase, 0);
  QCOMPARE(m.FNeedleAngle, needle::AngleForLevel(113));
  // Still two queries: a read tick writes nothing.
  QCOMPARE(f.Port().written.size(), 2 * f.Query().size());
  QVERIFY(m.Timer_CAT.Enabled());
}

void TestLink::startWithUnopenablePort() {
  LinkFixture f;
  // Makes the open fail, as when another program has the port. The form must then look as it did
  // before the start, with the start button visible and the setup button enabled.
  f.Port().held = true;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Impossible to open serial port: ttyCAT\n\r")});
  QCOMPARE(m.FPortHandle, platform::kInvalidPort);
  QVERIFY(!m.FLinkActive);
  QVERIFY(!m.Timer_CAT.Enabled());
  QVERIFY(m.KelButtonSynch->Visible());
  QVERIFY(!m.KelButtonSynchOn->Visible());
  QVERIFY(m.KelButtonSetup->Enabled());
}

// The title must match whole and in the same letter case; a null title means that no window is
// added at all.
void TestLink::startWhileReceiverMissing_data() {
  QTest::addColumn<QString>("title");
  QTest::newRow("no window") << QString();
  QTest::newRow("other letter case") << QStringLiteral("perseus");
  QTest::newRow("longer title") << QStringLiteral("Perseus - SDR");
}

void TestLink::startWhileReceiverMissing() {
  QFETCH(QString, title);
  LinkFixture f(true, false);
  if (!title.isEmpty()) f.Desktop.Add(title, QRect(0, 0, 100, 100));
  f.Meter->KelButtonSynchClick();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Perseus is off. Please, start it!")});
  // The presence check comes before the port is touched, so a refused start never opens it.
  QCOMPARE(f.Port().opens, 0);
  QVERIFY(!f.Meter->FLinkActive);
  QCOMPARE(f.Desktop.Activations, 0);
}

void TestLink::receiverDisappearsWhileRunning() {
  LinkFixture f(true, true);
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  m.SetNeedle(150);
  m.move(600, 500);
  f.Desktop.Remove(f.Receiver);
  const qsizetype sent = f.Port().written.size();
  const int unanswered = m.FUnanswered;
  // Four ticks would cover two full send and read cycles, so a query sent in either phase would be
  // noticed.
  for (int tick = 0; tick < 4; ++tick) m.Timer_CAT.Fire();
  QCOMPARE(m.FNeedleAngle, needle::RestAngle());
  QCOMPARE(m.pos(), QPoint(194, 108));
  QCOMPARE(f.Port().written.size(), sent);  // queries pause
  QCOMPARE(m.FUnanswered, unanswered);      // and are not counted
  QVERIFY(m.Timer_CAT.Enabled());
  // A new window of another size and place is enough, as the receiver is found by its title.
  f.Desktop.Add(QStringLiteral("Perseus"), QRect(0, 0, 10, 10));
  m.Timer_CAT.Fire();  // polling resumes by itself
  QVERIFY(f.Port().written.size() > sent || m.FPollPhase == 0);
}

void TestLink::watchdogReportsSilentReceiver() {
  LinkFixture f(true, true);
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  f.Comm.Inject(kPort, Bytes({0x00}));
  m.Timer_CAT.Fire();  // sends
  m.Timer_CAT.Fire();  // reads the byte: the count starts again from here
  QCOMPARE(m.FUnanswered, 0);
  int tick = 0;
  // The limit of 5000 turns a report that never comes into a failed comparison instead of an
  // endless loop.
  while (f.Errors.isEmpty() && tick < 5000) {
    ++tick;
    m.Timer_CAT.Fire();
  }
  // Counting from 0, the odd ticks send and the even ones read. Tick 1201 sends the 601st
  // unanswered query, and the read at tick 1202 reports it.
  QCOMPARE(tick, 1202);
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Perseus not reply on serial port ttyCAT")});
  QVERIFY(!m.Timer_CAT.Enabled());
  // The report stops only the timer: the link stays active with its port open, and the count is
  // back at 0.
  QVERIFY(m.FLinkActive);
  QVERIFY(f.Port().open);
  QCOMPARE(m.FUnanswered, 0);
}

void TestLink::watchdogNeverFiresWithCheckOff() {
  LinkFixture f(false, false);
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  // 5000 ticks send 2500 queries, far beyond the 601 that bring the report when the check is on.
  // There is no receiver window either, so its absence must not matter.
  for (int tick = 0; tick < 5000; ++tick) m.Timer_CAT.Fire();
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(m.Timer_CAT.Enabled());
}

void TestLink::stopRestsNeedleAndClosesPort() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  m.SetNeedle(200);
  m.KelButtonSynchOnClick();
  QVERIFY(!m.FLinkActive);
  QCOMPARE(m.FNeedleAngle, needle::RestAngle());
  QVERIFY(!f.Port().open);
  QCOMPARE(m.FPortHandle, platform::kInvalidPort);
  QVERIFY(!m.Timer_CAT.Enabled());
  QVERIFY(m.KelButtonSynch->Visible());
  QVERIFY(!m.KelButtonSynchOn->Visible());
  QVERIFY(m.KelButtonSetup->Enabled());

  // Cleared so that the comparison below sees only what the second start writes.
  f.Port().written.clear();
  m.KelButtonSynchClick();  // a second start opens the port again and asks at once
  QVERIFY(f.Port().open);
  QCOMPARE(f.Port().written, f.Query());
}

void TestLink::closeWhileRunningClosesPortFirst() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  // Taken after the start, which purges the port too, so that the one extra purge belongs to the
  // close.
  const int purges = f.Port().purges;
  m.Close();
  QCOMPARE(f.Port().purges, purges + 1);
  QVERIFY(!f.Port().open);
  QCOMPARE(m.FPortHandle, platform::kInvalidPort);
  QVERIFY(f.Application.Terminated());
}

QTEST_MAIN(TestLink)
#include "tst_link.moc"
