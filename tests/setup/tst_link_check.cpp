// The CAT link check against simulated ports, with the receiver's bytes
// scripted by turn: each turn's sleep is where the bytes of that turn arrive.
#include <QPushButton>
#include <QTest>

#include "serial/CivFrame.h"
#include "serial/CivScanner.h"
#include "serial/LinkCheck.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

namespace {

// Runs the setup dialog's link check from button press to final status, with a simulated port in
// place of the radio. CheckFixture hooks the sleep that the check makes in each turn: the hook
// notes the status shown, injects the bytes scripted for that turn and lets a test act in the
// middle of the check. When Run returns the check has ended, and the tests look at the status box,
// the meter line, the bytes written and the state of the port. The last test feeds CivScanner and
// Judge directly, without the dialog.
const QString kPort = QStringLiteral("ttyCAT");
using Script = QMap<int, QByteArray>;  // turn -> bytes; turn 0: queued before the check

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// A mode reply as a CI-V frame: preamble FE FE, addressed to E1, sent by E0, command 04, two data
// bytes, end byte FD. The query travels the other way, so its echo has E0 and E1 swapped.
const QByteArray kReply = Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x04, 0x05, 0x01, 0xFD});

struct Status {
  QString text;
  QColor colour;
};

// A meter on the template settings with the CAT port named kPort, its dialog
// shown, and a peer that answers from a script.
struct CheckFixture : MeterFixture {
  // The port name is replaced in the template's bytes, and the port added, before Create builds
  // the meter and the dialog.
  CheckFixture() : MeterFixture(testing::TemplateSettings().replace("COM11", kPort.toLatin1()), false) {
    Comm.AddPort(kPort);
    Create();
    Meter->FormShow();
    Setup->FormShow();
    // The status is noted before this turn's bytes go in. The first entry is made in turn 2, so
    // Seen[0] belongs to turn 1, and a full run of 100 turns leaves 99 entries.
    OnSleep = [this](int) {
      ++Turn;
      // What the status box shows while the next turn sleeps: the last turn's.
      if (Turn > 1) Seen.append({Setup->StatusText(), Setup->StatusColour()});
      if (Script.contains(Turn)) Comm.Inject(kPort, Script.value(Turn));
      if (DuringTurn) DuringTurn(Turn);
    };
  }

  // The type is written ::Script because the member of the same name hides it inside this struct.
  // Bytes of turn 0 are queued before the button is pressed, and so before the query. Turn and
  // Seen start over, so one fixture can run several checks.
  void Run(const ::Script& script) {
    Script = script;
    if (Script.contains(0)) Comm.Inject(kPort, Script.value(0));
    Turn = 0;
    Seen.clear();
    Setup->ButtonTestPerseusClick();
  }

  // After every check that opened the port: closed, and free again.
  void VerifyReleased() {
    QVERIFY(!Port().open);
    QVERIFY(Setup->ButtonTestPerseus->isEnabled());
    // Opens are exclusive, so this one succeeds only if the check has let go of the port. It is
    // closed again at once to leave the port free.
    const platform::PortHandle again = Comm.Open(kPort);
    QVERIFY(platform::IsOpenHandle(again));
    Comm.Close(again);
  }

  platform::SimComm::Port& Port() { return *Comm.Find(kPort); }
  TFormSetup& D() { return *Setup; }

  ::Script Script;
  int Turn = 0;
  QList<Status> Seen;
  // Called after the turn's bytes are injected, while the check is still running, so a test can
  // press buttons in the middle of it. It may stay empty; the hook tests for that, since calling
  // an empty function would throw.
  std::function<void(int)> DuringTurn;
};

const QColor kYellow(255, 255, 0);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

}  // namespace

class TestLinkCheck : public QObject {
  Q_OBJECT

 private slots:
  void outcomes_data();
  void outcomes();
  void meterLine_data();
  void meterLine();
  void waitingTurnsCountAndBlink();
  void configuresTheLineAndSendsTheModeQuery();
  void queryFollowsTheAddressTexts();
  void receiverMissingSendsNothing_data();
  void receiverMissingSendsNothing();
  void openFailureShowsTheBoxOnly();
  void lineSettingsRefused();
  void secondPressWhileRunningStartsNothing();
  void closeDuringTheCheckWaitsForItsEnd();
  void judgeNeverReadsPastTheFrame_data();
  void judgeNeverReadsPastTheFrame();
};

// turns is the number of sleeps the mode query takes: 100 when no answer comes, otherwise the turn
// in which the answer was complete, which is also the number shown in an Ok status.
void TestLinkCheck::outcomes_data() {
  QTest::addColumn<Script>("script");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<int>("turns");
  QTest::newRow("reply in turn 3") << Script{{3, kReply}} << "3 - Ok" << kLime << 3;
  // The first four bytes are no frame yet, so turn 2 passes without a verdict. The status counts
  // the turn that brings the end byte.
  QTest::newRow("reply split over turns 2 and 3")
      << Script{{2, kReply.left(4)}, {3, kReply.mid(4)}} << "3 - Ok" << kLime << 3;
  // The bus's echo of the query, a transceive frame and a frame between other
  // parties are no answer: the reply after them is.
  QTest::newRow("echo of the query first")
      << Script{{1, Bytes({0xFE, 0xFE, 0xE0, 0xE1, 0x04, 0xFD})}, {2, kReply}} << "2 - Ok" << kLime << 2;
  QTest::newRow("only the echo of the query: a radio that is off")
      << Script{{1, Bytes({0xFE, 0xFE, 0xE0, 0xE1, 0x04, 0xFD})}} << "Error" << kRed << 100;
  QTest::newRow("a transceive frame just before the reply")
      << Script{{2, Bytes({0xFE, 0xFE, 0x00, 0xE0, 0x00, 0x00, 0x00, 0x20, 0x07, 0x00, 0xFD}) + kReply}} << "2 - Ok"
      << kLime << 2;
  QTest::newRow("another radio answering another controller first")
      << Script{{1, Bytes({0xFE, 0xFE, 0x7E, 0x7C, 0x04, 0x02, 0x01, 0xFD})}, {3, kReply}} << "3 - Ok" << kLime << 3;
  QTest::newRow("a 00 byte ahead") << Script{{3, Bytes({0x00}) + kReply}} << "3 - Ok" << kLime << 3;
  QTest::newRow("negative acknowledgement")
      << Script{{2, Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0xFA, 0xFD})}} << "Reply Error: $FA" << kYellow << 2;
  QTest::newRow("another command, lower-case free hex")
      << Script{{1, Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x0B, 0x00, 0xFD})}} << "Reply Error: $0B" << kYellow << 1;
  QTest::newRow("nothing at all") << Script{} << "Error" << kRed << 100;
  QTest::newRow("no end byte ever") << Script{{5, kReply.chopped(1)}} << "Error" << kRed << 100;
  QTest::newRow("no preamble ever") << Script{{5, kReply.mid(2)}} << "Error" << kRed << 100;
  QTest::newRow("bytes queued before the query do not count") << Script{{0, kReply}} << "Error" << kRed << 100;
  QTest::newRow("stray end byte, then the reply") << Script{{1, Bytes({0xFD})}, {4, kReply}} << "4 - Ok" << kLime << 4;
  // The short frame has no command and is passed over; the reply behind it in the same turn is
  // still judged.
  QTest::newRow("frame without command, then the reply")
      << Script{{1, Bytes({0xFE, 0xFE, 0xE1, 0xFD}) + kReply}} << "1 - Ok" << kLime << 1;
  QTest::newRow("only a frame without command") << Script{{1, Bytes({0xFE, 0xFE, 0xFD})}} << "Error" << kRed << 100;
  // The command is taken from the fifth byte, index 4. Here that is the end byte itself, so the
  // verdict is a wrong command FD, and the frame is not skipped like the shorter ones.
  QTest::newRow("five bytes: the end byte stands at the command place")
      << Script{{2, Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0xFD})}} << "Reply Error: $FD" << kYellow << 2;
  QTest::newRow("reply in the last turn") << Script{{100, kReply}} << "100 - Ok" << kLime << 100;
}

void TestLinkCheck::outcomes() {
  QFETCH(Script, script);
  QFETCH(QString, status);
  QFETCH(QColor, colour);
  QFETCH(int, turns);
  CheckFixture f;
  f.Run(script);
  QCOMPARE(f.D().StatusText(), status);
  QCOMPARE(f.D().StatusColour(), colour);
  // After an Ok the meter query gets its turns too; here it has no answer.
  const bool ok = colour == kLime;
  // Each turn sleeps once, with the value 25. A reply in turn 3 makes 3 sleeps for the mode query
  // plus kTurns for the unanswered meter query; without an Ok there is no meter query and only the
  // first part remains.
  QCOMPARE(f.Sleeps, QList<int>(turns + (ok ? serial::LinkCheck::kTurns : 0), 25));
  QCOMPARE(f.D().MeterLineText(), ok ? QStringLiteral("meter: no answer") : QString());
  f.VerifyReleased();
  QVERIFY(f.Errors.isEmpty());
}

void TestLinkCheck::meterLine_data() {
  QTest::addColumn<Script>("script");  // the mode reply comes in turn 1
  QTest::addColumn<QString>("line");
  // The level stands in the two bytes before FD as decimal digits, two to a byte: 01 23 reads as
  // 123, and 00 70 further down as 70.
  const QByteArray meterReply = Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, 0x01, 0x23, 0xFD});
  const QByteArray echo = serial::MeterQuery(0xE0, 0xE1);
  QTest::newRow("a level") << Script{{1, kReply}, {3, meterReply}} << "meter: level 123 (S9+15)";
  QTest::newRow("refused") << Script{{1, kReply}, {2, Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0xFA, 0xFD})}}
                           << "meter: refused (FA)";
  QTest::newRow("the echo, then a level") << Script{{1, kReply}, {2, echo}, {4, meterReply}} << "meter: level 123 (S9+15)";
  QTest::newRow("only the echo") << Script{{1, kReply}, {2, echo}} << "meter: no answer";
  QTest::newRow("another radio's level only")
      << Script{{1, kReply}, {2, Bytes({0xFE, 0xFE, 0x7E, 0x7C, 0x15, 0x02, 0x00, 0x20, 0xFD})}} << "meter: no answer";
  // The frame is addressed to E1 but comes from E2, not from the E0 that was asked. The level is
  // still shown, with the sender added.
  QTest::newRow("a level from another address")
      << Script{{1, kReply}, {2, Bytes({0xFE, 0xFE, 0xE1, 0xE2, 0x15, 0x02, 0x00, 0x70, 0xFD})}}
      << "meter: level 70 (S6), answered from $E2";
  // Seven bytes of the reply arrive, then FC bytes in place of the rest. The broken frame must not
  // swallow the whole reply of turn 3.
  QTest::newRow("a jammed reply, then the whole one")
      << Script{{1, kReply}, {2, meterReply.left(7) + Bytes({0xFC, 0xFC, 0xFC})}, {3, meterReply}}
      << "meter: level 123 (S9+15)";
}

void TestLinkCheck::meterLine() {
  QFETCH(Script, script);
  QFETCH(QString, line);
  CheckFixture f;
  f.Run(script);
  QCOMPARE(f.D().StatusText(), QStringLiteral("1 - Ok"));
  QCOMPARE(f.D().MeterLineText(), line);
  QCOMPARE(f.Port().written, serial::ModeQuery(0xE0, 0xE1) + serial::MeterQuery(0xE0, 0xE1));
  f.VerifyReleased();
  f.Setup->ComboBoxPerseusChange();  // a new port: no old line under the box
  QCOMPARE(f.D().MeterLineText(), QString());
}

void TestLinkCheck::waitingTurnsCountAndBlink() {
  CheckFixture f;
  f.Run({});
  QCOMPARE(f.Seen.size(), 99);
  for (int turn = 1; turn <= 99; ++turn) {
    const Status& s = f.Seen.at(turn - 1);
    QCOMPARE(s.text, QString::number(turn));
    const int last = turn % 10;
    // Yellow falls on the turns whose last digit is 8, 9 or 0: turns 8 to 10 are yellow, 11 to 17
    // have the button colour, and 18 to 20 are yellow again.
    QCOMPARE(s.colour, (last == 8 || last == 9 || last == 0) ? kYellow : f.D().ButtonFace());
  }
  QCOMPARE(f.D().StatusText(), QStringLiteral("Error"));
  // The port is free again at once.
  QVERIFY(f.Comm.Open(kPort) != platform::kInvalidPort);
}

void TestLinkCheck::configuresTheLineAndSendsTheModeQuery() {
  CheckFixture f;
  // Copied during the first sleep, which shows that the whole mode query is out before the check
  // starts to wait.
  QByteArray writtenBeforeFirstTurn;
  f.DuringTurn = [&](int turn) {
    if (turn == 1) writtenBeforeFirstTurn = f.Port().written;
  };
  f.Run({{1, kReply}});
  QCOMPARE(f.Port().state.BaudRate, 19200u);
  QCOMPARE(f.Port().state.ByteSize, std::uint8_t(8));
  QCOMPARE(f.Port().state.Parity, std::uint8_t(0));
  QCOMPARE(f.Port().state.StopBits, std::uint8_t(0));
  QCOMPARE(f.Port().purges, 1);
  QCOMPARE(writtenBeforeFirstTurn, serial::ModeQuery(0xE0, 0xE1));
  // and after the Ok one meter query
  QCOMPARE(f.Port().written, serial::ModeQuery(0xE0, 0xE1) + serial::MeterQuery(0xE0, 0xE1));
}

void TestLinkCheck::queryFollowsTheAddressTexts() {
  CheckFixture f;
  f.Edit([](settings::MeterSettings& v) {
    // 124 is decimal, 7C in hex. $1E0 is 480, of which only the low byte E0 goes into the frame.
    v.FToCat = QStringLiteral("124");
    v.FFromCat = QStringLiteral("$1E0");  // low 8 bits
  });
  f.Run({{1, kReply}});
  // kReply is addressed to E1, while the check now has the address E0. It is no answer, so no Ok
  // comes and no meter query follows the mode query.
  QCOMPARE(f.Port().written, serial::ModeQuery(124, 0xE0));
}

void TestLinkCheck::receiverMissingSendsNothing_data() {
  QTest::addColumn<bool>("checkPerseus");
  QTest::addColumn<QString>("window");
  QTest::addColumn<bool>("sent");
  QTest::newRow("check on, receiver running") << true << "Perseus" << true;
  QTest::newRow("check on, no such window") << true << "" << false;
  QTest::newRow("check on, title differs in case") << true << "perseus" << false;
  QTest::newRow("check off, no window") << false << "" << true;
}

void TestLinkCheck::receiverMissingSendsNothing() {
  QFETCH(bool, checkPerseus);
  QFETCH(QString, window);
  QFETCH(bool, sent);
  CheckFixture f;
  f.Edit([&](settings::MeterSettings& v) { v.FCheckPerseus = checkPerseus; });
  if (!window.isEmpty()) f.Desktop.Add(window, QRect(0, 0, 800, 600));
  f.Run({});
  // No reply is scripted, so the status ends as Error with or without a query; only the bytes
  // written tell the rows apart.
  QCOMPARE(f.Port().written.isEmpty(), !sent);
  QCOMPARE(f.D().StatusText(), QStringLiteral("Error"));
  f.VerifyReleased();
}

void TestLinkCheck::openFailureShowsTheBoxOnly() {
  CheckFixture f;
  f.Run({});  // leaves "Error" in red
  f.Port().held = true;
  f.Run({{1, kReply}});
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Impossible to open serial port: ttyCAT\n\rttyCAT: in use by another program")});
  QCOMPARE(f.Application.TopMostLevel(), 0);  // shown without the lowering
  QCOMPARE(f.D().StatusText(), QStringLiteral("Error"));
  QCOMPARE(f.D().StatusColour(), kRed);
  // Run set Turn to 0 and no sleep followed, so the check ended before its first turn. The red
  // Error above is the one left by the first run.
  QCOMPARE(f.Turn, 0);
  QVERIFY(f.D().ButtonTestPerseus->isEnabled());

  // The port the selector shows, not the saved one.
  f.Errors.clear();
  f.D().ComboBoxPerseus->addItem(QStringLiteral("ttyNone"));
  f.D().ComboBoxPerseus->setCurrentText(QStringLiteral("ttyNone"));
  f.D().ButtonTestPerseusClick();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Impossible to open serial port: ttyNone\n\rttyNone: no such device")});
}

void TestLinkCheck::lineSettingsRefused() {
  CheckFixture f;
  // The port opens but refuses its settings. The check then stops before the query and the first
  // sleep, and still has to close the port.
  f.Port().refuseState = true;
  f.Run({{1, kReply}});
  QCOMPARE(f.D().StatusText(), QStringLiteral("Error on set DCB"));
  QCOMPARE(f.D().StatusColour(), kRed);
  QVERIFY(f.Port().written.isEmpty());
  QCOMPARE(f.Turn, 0);
  f.VerifyReleased();
  QVERIFY(f.Errors.isEmpty());
}

void TestLinkCheck::secondPressWhileRunningStartsNothing() {
  CheckFixture f;
  bool disabledMeanwhile = false;
  f.DuringTurn = [&](int turn) {
    if (turn != 2) return;
    disabledMeanwhile = !f.D().ButtonTestPerseus->isEnabled();
    // click() does nothing on a disabled button, so the handler is also called directly on the
    // next line: it has to refuse by itself while a check runs.
    f.D().ButtonTestPerseus->click();
    f.D().ButtonTestPerseusClick();
  };
  f.Run({{3, kReply}});
  QVERIFY(disabledMeanwhile);
  QCOMPARE(f.Port().opens, 1);
  QCOMPARE(f.D().StatusText(), QStringLiteral("3 - Ok"));
  QCOMPARE(f.Sleeps.size(), 3 + serial::LinkCheck::kTurns);  // and the meter's turns
  f.VerifyReleased();
}

void TestLinkCheck::closeDuringTheCheckWaitsForItsEnd() {
  for (const bool ok : {false, true}) {
    CheckFixture f;
    QPushButton* button = ok ? f.D().ButtonOk : f.D().ButtonCancel;
    f.Setup->show();
    // -1 is neither Accepted (1) nor Rejected (0), so the result matches only if the dialog really
    // closed with it.
    f.Setup->setResult(-1);
    bool visibleAfterPress = false;
    // The press comes in turn 2 and the reply in turn 4. In between the dialog stays visible and
    // the check runs on to its Ok; only then does the dialog close, with the result of the button
    // pressed.
    f.DuringTurn = [&](int turn) {
      if (turn != 2) return;
      button->click();
      visibleAfterPress = f.Setup->isVisible();
    };
    f.Run({{4, kReply}});
    QVERIFY(visibleAfterPress);
    QCOMPARE(f.D().StatusText(), QStringLiteral("4 - Ok"));
    QVERIFY(!f.Setup->isVisible());
    const int expected = ok ? QDialog::Accepted : QDialog::Rejected;
    QCOMPARE(f.Setup->result(), expected);
    f.VerifyReleased();
  }
}

void TestLinkCheck::judgeNeverReadsPastTheFrame_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("command");
  using A = serial::LinkCheck::Answer;
  QTest::newRow("end byte before the preamble") << Bytes({0xFD, 0xFE, 0xFE}) << int(A::Waiting) << 0;
  QTest::newRow("FE FE FD") << Bytes({0xFE, 0xFE, 0xFD}) << int(A::Waiting) << 0;
  QTest::newRow("FE FE xx FD") << Bytes({0xFE, 0xFE, 0xE1, 0xFD}) << int(A::Waiting) << 0;
  QTest::newRow("only end bytes") << Bytes({0xFD, 0xFD}) << int(A::Waiting) << 0;
  QTest::newRow("the reply, after noise") << Bytes({0x11, 0x00}) + kReply + Bytes({0x22}) << int(A::Ok) << 0x04;
  // FB is not the command asked for, and this frame already gives a verdict, so the good reply
  // behind it is not reached.
  QTest::newRow("the first frame decides")
      << Bytes({0xFE, 0xFE, 0xE1, 0xE0, 0xFB, 0xFD}) + kReply << int(A::WrongCommand) << 0xFB;
  QTest::newRow("a short frame, then the reply") << Bytes({0xFE, 0xFE, 0xFD}) + kReply << int(A::Ok) << 0x04;
}

void TestLinkCheck::judgeNeverReadsPastTheFrame() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, answer);
  QFETCH(int, command);
  // The scanner's frames, each of its own size exactly, so that a read past
  // one is caught; the first that is an answer decides.
  serial::CivScanner scanner;
  // If the scanner completes no frame, Judge is not called at all, and this default must itself
  // read as Waiting with command 0.
  serial::LinkCheck::Verdict verdict;
  for (const char c : bytes) {
    const std::optional<QByteArray> frame = scanner.Push(static_cast<std::uint8_t>(c));
    if (!frame) continue;
    const QByteArray exact(frame->constData(), frame->size());
    verdict = serial::LinkCheck::Judge(exact);
    if (verdict.answer != serial::LinkCheck::Answer::Waiting) break;
  }
  QCOMPARE(int(verdict.answer), answer);
  QCOMPARE(int(verdict.command), command);
}

// The fixture shows real widgets, so these tests need the full application object that QTEST_MAIN
// creates.
QTEST_MAIN(TestLinkCheck)
#include "tst_link_check.moc"
