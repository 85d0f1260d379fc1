// The receiver's side of CI-V: which frames get which answer, what the
// commands do to the receiver's state, and how the byte stream is cut into
// frames.
#include <QTest>

#include "serial/CivFrame.h"
#include "sim/CivResponder.h"
#include "sim/ReceiverState.h"

using sim::CivResponder;

namespace {

// Spaces are allowed for reading: fromHex skips them.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// Puts the responder at the model's own CI-V address, without bus echo and not silenced. The
// result of FindModel is dereferenced at once, so the name must be one it knows, as "default",
// "ic7300", "icr8600" and "icr75" are here.
CivResponder ForModel(const QString& name) {
  const sim::RadioModel* model = sim::FindModel(name);
  return CivResponder({model->address, false, false, model});
}

// Every answer of one feed, joined, as the controller would read it.
QByteArray AllOut(const CivResponder::Output& out) {
  // Echo before replies is the order on the wire: a one-wire bus gives the controller its own
  // bytes back before the answer follows.
  QByteArray all = out.echo;
  for (const QByteArray& r : out.replies) all += r;
  return all;
}

// The bytes of successive reads, in hex, split by "|": each read is answered
// before the next comes in.
QList<QByteArray> Reads(const char* text) {
  // Where the "|" stands matters to the result. A reply can only come back as an echo after it was
  // sent, so such a copy has to arrive in a later read than its query. "FEFEE0E01502FD |
  // FEFEE0E015020007FD" gives two reads, of 7 and 9 bytes; the spaces around the bar vanish in
  // fromHex.
  QList<QByteArray> reads;
  for (const QByteArray& chunk : QByteArray(text).split('|')) reads << QByteArray::fromHex(chunk);
  return reads;
}

// Every answer to the reads, joined.
QByteArray Exchange(CivResponder& responder, const QList<QByteArray>& reads, int level = 0) {
  // The same responder takes all the reads, so frequency, mode and the replies still expected back
  // as echoes carry over from one read to the next. The level goes in as a callable, because Feed
  // asks for it only when a meter reply needs one.
  QByteArray all;
  for (const QByteArray& chunk : reads) all += AllOut(responder.Feed(chunk, [=] { return level; }));
  return all;
}

}  // namespace

// Table tests feed hex frames to a responder and compare the joined answer bytes; the others look
// at what Feed returns besides: verdicts, levels, echo and counters. Tests that need a responder
// build a fresh one, so no state leaks between rows or tests. Qt Test finds the private slots by
// name and runs a slot once per row of the slot that has the same name plus _data.
class TestCivResponder : public QObject {
  Q_OBJECT

 private slots:
  void answers_data();
  void answers();
  void commands_data();
  void commands();
  void heardFramesAreJudged();
  void frequencyBcd_data();
  void frequencyBcd();
  void levelIsAskedOncePerMeterReply();
  void everyLevelDecodesOnTheMeterSide();
  void streamCutIntoFrames_data();
  void streamCutIntoFrames();
  void overlongFrameIsDropped();
  void echoComesFirstEvenWhenSilent();
  void statsCountEachKind();
  void busFaults_data();
  void busFaults();
  void unaskedFrames();
};

// Rows for the meter and mode queries, mostly from a meter at E1 to the receiver at E0. After the
// preamble FE FE a frame carries the destination, then the sender, so a reply has the two swapped.
// An empty expected answer means silence, which is not the same as the refusal FA.
void TestCivResponder::answers_data() {
  QTest::addColumn<QList<QByteArray>>("in");  // see Reads
  QTest::addColumn<int>("level");
  QTest::addColumn<QByteArray>("out");

  // The level is sent as four BCD digits in two bytes, hundreds first: 111 becomes 01 11 and 255
  // becomes 02 55. The levels 3, 111 and 113 therefore put the control bytes 03, 11 and 13 on the
  // line, which a serial port not set to raw mode would swallow or act on.
  QTest::newRow("meter level 0") << Reads("FEFEE0E11502FD") << 0 << Hex("FEFEE1E015020000FD");
  QTest::newRow("meter level 3 (ETX, a cooked line's interrupt)") << Reads("FEFEE0E11502FD") << 3 << Hex("FEFEE1E015020003FD");
  QTest::newRow("meter level 111 (XON)") << Reads("FEFEE0E11502FD") << 111 << Hex("FEFEE1E015020111FD");
  QTest::newRow("meter level 113 (XOFF)") << Reads("FEFEE0E11502FD") << 113 << Hex("FEFEE1E015020113FD");
  QTest::newRow("meter level 255") << Reads("FEFEE0E11502FD") << 255 << Hex("FEFEE1E015020255FD");
  // Clamping has to come before the BCD step: 300 would otherwise go out as 03 00, a level beyond
  // the scale's 255.
  QTest::newRow("model out of range is clamped") << Reads("FEFEE0E11502FD") << 300 << Hex("FEFEE1E015020255FD");
  QTest::newRow("reply goes to whoever asked") << Reads("FEFEE07A1502FD") << 42 << Hex("FEFE7AE015020042FD");
  // Address 00 reaches every device on the bus. The reply still names E0 as its sender, so the
  // controller learns who answered.
  QTest::newRow("broadcast is answered from our address") << Reads("FEFE00E11502FD") << 5 << Hex("FEFEE1E015020005FD");
  QTest::newRow("mode query") << Reads("FEFEE0E104FD") << 0 << Hex("FEFEE1E0040201FD");
  QTest::newRow("unknown command is refused") << Reads("FEFEE0E119FD") << 0 << Hex("FEFEE1E0FAFD");
  QTest::newRow("other meter sub-command is refused") << Reads("FEFEE0E11501FD") << 0 << Hex("FEFEE1E0FAFD");
  QTest::newRow("mode query with data is refused") << Reads("FEFEE0E10401FD") << 0 << Hex("FEFEE1E0FAFD");
  // From here to the "addresses only" row nothing may be sent, not even FA: a refusal to a frame
  // meant for another device would disturb that device's own answer, and a frame without a command
  // has nothing to refuse.
  QTest::newRow("frame for another address") << Reads("FEFE70E11502FD") << 0 << QByteArray();
  QTest::newRow("frame for the meter") << Reads("FEFEE1E01502FD") << 0 << QByteArray();
  QTest::newRow("too short to carry a command") << Reads("FEFEE0FD") << 0 << QByteArray();
  QTest::newRow("addresses only") << Reads("FEFEE0E1FD") << 0 << QByteArray();

  // Controllers default to E0 as well: their frames are no echo of ours.
  QTest::newRow("controller at our own address") << Reads("FEFEE0E01502FD") << 9 << Hex("FEFEE0E015020009FD");
  QTest::newRow("broadcast from our own address") << Reads("FEFE00E01502FD") << 5 << Hex("FEFEE0E015020005FD");
  // Both frames come in one read, and the second equals the first query, not the reply to it.
  // Echoes are matched against what was sent, so a repeated query still gets its answer.
  QTest::newRow("the same query twice is answered twice")
      << Reads("FEFEE0E01502FD FEFEE0E01502FD") << 7 << Hex("FEFEE0E015020007FD FEFEE0E015020007FD");
  // With controller and receiver both at E0 the addresses cannot tell an echo from a command; only
  // the bytes can. Without the match this copy would be read as 15 02 with data and draw a false
  // FA.
  QTest::newRow("a copy of the reply just sent is our echo")
      << Reads("FEFEE0E01502FD | FEFEE0E015020007FD") << 7 << Hex("FEFEE0E015020007FD");
  QTest::newRow("echoes of two replies, in order")
      << Reads("FEFEE0E01502FD FEFEE0E004FD | FEFEE0E015020007FD FEFEE0E0040201FD") << 7
      << Hex("FEFEE0E015020007FD FEFEE0E0040201FD");
  // The mode query comes between the meter reply and its copy, so the copy no longer counts as an
  // echo. It is judged as the command 15 02 with the data 00 07, which is refused; hence the FA at
  // the end.
  QTest::newRow("a copy after another frame is a command again")
      << Reads("FEFEE0E01502FD | FEFEE0E004FD | FEFEE0E015020007FD") << 7
      << Hex("FEFEE0E015020007FD FEFEE0E0040201FD FEFEE0E0FAFD");
  // This copy is addressed to E1, so the address check alone keeps it unanswered.
  QTest::newRow("an echo of the meter's reply is not for us")
      << Reads("FEFEE0E11502FD | FEFEE1E015020007FD") << 7 << Hex("FEFEE1E015020007FD");
}

void TestCivResponder::answers() {
  QFETCH(QList<QByteArray>, in);
  QFETCH(int, level);
  QFETCH(QByteArray, out);
  CivResponder responder({0xE0, false, false});
  QCOMPARE(Exchange(responder, in, level).toHex(' '), out.toHex(' '));
}

// Rows for the commands that read or change the receiver. FB confirms a setting, FA refuses it,
// and a read repeats the command bytes ahead of its data. Rows often end with a read, since FB
// alone would not show that the value was stored.
void TestCivResponder::commands_data() {
  QTest::addColumn<QString>("model");
  QTest::addColumn<QList<QByteArray>>("in");  // from a controller at E0; see Reads
  QTest::addColumn<QByteArray>("out");

  // 7.200.000 MHz, AM, filter 1 at the start; the default model at E0.
  const QString plain = QStringLiteral("default");
  // A frequency is ten BCD digits in five bytes, lowest pair first. 7,200,000 Hz is 00 07 20 00 00
  // when written from the top, so it travels as 00 00 20 07 00.
  QTest::newRow("read the frequency") << plain << Reads("FEFEE0E003FD") << Hex("FEFEE0E0 03 0000200700 FD");
  QTest::newRow("read the frequency, data given") << plain << Reads("FEFEE0E00301FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("set the frequency, read it back")
      << plain << Reads("FEFEE0E0 05 0040071400 FD FEFEE0E003FD") << Hex("FEFEE0E0FBFD FEFEE0E0 03 0040071400 FD");
  QTest::newRow("set a frequency with a digit above 9")
      << plain << Reads("FEFEE0E0 05 00400A1400 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("set a frequency of four bytes") << plain << Reads("FEFEE0E0 05 00400714 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("set a frequency of six bytes") << plain << Reads("FEFEE0E0 05 004007140000 FD") << Hex("FEFEE0E0FAFD");
  // These two rows have well-formed BCD and fail on the value alone: 0 Hz, and 00 00 00 05 01,
  // which is 105 MHz and beyond the default model's range.
  QTest::newRow("set a frequency below the range")
      << plain << Reads("FEFEE0E0 05 0000000000 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("set a frequency above the range")
      << plain << Reads("FEFEE0E0 05 0000000501 FD") << Hex("FEFEE0E0FAFD");
  // Commands 00 and 01 carry the same data as 05 and 06 but get no FB when they succeed, so the
  // read that follows is the only proof that they took effect. A malformed one is still refused,
  // as the next row shows.
  QTest::newRow("transceive frequency, no reply")
      << plain << Reads("FEFEE0E0 00 0050350000 FD FEFEE0E003FD") << Hex("FEFEE0E0 03 0050350000 FD");
  QTest::newRow("transceive frequency, malformed") << plain << Reads("FEFEE0E0 00 0050 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("transceive mode, no reply")
      << plain << Reads("FEFEE0E0 01 0302 FD FEFEE0E004FD") << Hex("FEFEE0E0 04 0302 FD");
  QTest::newRow("set mode and filter")
      << plain << Reads("FEFEE0E0 06 0102 FD FEFEE0E004FD") << Hex("FEFEE0E0FBFD FEFEE0E0 04 0102 FD");
  // The first command selects filter 3, the second gives a mode only. The read returns filter 1,
  // so a missing filter byte means filter 1 and not "keep the present one".
  QTest::newRow("set mode, filter left out") << plain << Reads("FEFEE0E0 06 0503 FD FEFEE0E0 06 00 FD FEFEE0E004FD")
                                             << Hex("FEFEE0E0FBFD FEFEE0E0FBFD FEFEE0E0 04 0001 FD");
  QTest::newRow("set an unknown mode") << plain << Reads("FEFEE0E0 06 09 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("set filter 4") << plain << Reads("FEFEE0E0 06 0104 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("set mode without a mode") << plain << Reads("FEFEE0E0 06 FD") << Hex("FEFEE0E0FAFD");
  // 07 01 selects VFO B and 07 00 goes back to A. B still reads 7.2 MHz after A was set to 14.074
  // MHz, and A has kept its value on return.
  QTest::newRow("VFO B keeps its own frequency")
      << plain << Reads("FEFEE0E0 05 0040071400 FD FEFEE0E0 0701 FD FEFEE0E003FD FEFEE0E0 0700 FD FEFEE0E003FD")
      << Hex("FEFEE0E0FBFD FEFEE0E0FBFD FEFEE0E0 03 0000200700 FD FEFEE0E0FBFD FEFEE0E0 03 0040071400 FD");
  // After the exchange the selected VFO reads 7.2 MHz, and 25 01, which addresses the VFO not
  // selected, reads the 14.074 MHz set before.
  QTest::newRow("exchange A and B")
      << plain << Reads("FEFEE0E0 05 0040071400 FD FEFEE0E0 07B0 FD FEFEE0E003FD FEFEE0E0 2501 FD")
      << Hex("FEFEE0E0FBFD FEFEE0E0FBFD FEFEE0E0 03 0000200700 FD FEFEE0E0 2501 0040071400 FD");
  // 26 orders its data as mode, data mode, filter, while 04 and 06 use mode, filter. Mode 03 with
  // filter 02 thus comes back as 03 00 02, with the data mode off in the middle.
  QTest::newRow("A=B") << plain << Reads("FEFEE0E0 06 0302 FD FEFEE0E0 07A0 FD FEFEE0E0 2601 FD")
                       << Hex("FEFEE0E0FBFD FEFEE0E0FBFD FEFEE0E0 2601 030002 FD");
  QTest::newRow("VFO operation") << plain << Reads("FEFEE0E0 07 FD") << Hex("FEFEE0E0FBFD");
  QTest::newRow("main and sub bands are not there") << plain << Reads("FEFEE0E0 07D0 FD") << Hex("FEFEE0E0FAFD");
  // The ID is the responder's CI-V address, so it follows the model: E0 here, 94 for the IC-7300
  // and 5A for the IC-R75 further down.
  QTest::newRow("read ID") << plain << Reads("FEFEE0E0 1900 FD") << Hex("FEFEE0E0 1900 E0 FD");
  QTest::newRow("read ID, other sub-command") << plain << Reads("FEFEE0E0 1901 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("the other VFO, set and read")
      << plain << Reads("FEFEE0E0 2501 0000500300 FD FEFEE0E0 2501 FD FEFEE0E003FD")
      << Hex("FEFEE0E0FBFD FEFEE0E0 2501 0000500300 FD FEFEE0E0 03 0000200700 FD");
  QTest::newRow("VFO frequency, no such VFO") << plain << Reads("FEFEE0E0 2502 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("VFO frequency, no sub-command") << plain << Reads("FEFEE0E0 25 FD") << Hex("FEFEE0E0FAFD");
  // The data mode set through 26 stays out of the answer to 04, which has no place for it: 01 01
  // 02 reads there as 01 02.
  QTest::newRow("VFO mode with data mode, set and read")
      << plain << Reads("FEFEE0E0 2600 010102 FD FEFEE0E0 2600 FD FEFEE0E004FD")
      << Hex("FEFEE0E0FBFD FEFEE0E0 2600 010102 FD FEFEE0E0 04 0102 FD");
  QTest::newRow("VFO mode, data mode 2") << plain << Reads("FEFEE0E0 2600 010201 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("VFO mode, a byte too many") << plain << Reads("FEFEE0E0 2600 01000101 FD") << Hex("FEFEE0E0FAFD");
  QTest::newRow("an IC-7300 at its own address")
      << "ic7300" << Reads("FEFE94E0 1900 FD FEFE94E0 2600 FD") << Hex("FEFEE094 1900 94 FD FEFEE094 2600 020001 FD");
  // The frequency range belongs to the model. The bytes 00 00 00 00 01 are 100 MHz and refused
  // here; 00 00 00 00 10 in the next row are 1 GHz, which the IC-R8600 accepts.
  QTest::newRow("an IC-7300 does not tune 100 MHz")
      << "ic7300" << Reads("FEFE94E0 05 0000000001 FD") << Hex("FEFEE094FAFD");
  QTest::newRow("an IC-R8600 tunes 1 GHz")
      << "icr8600" << Reads("FEFE96E0 05 0000000010 FD FEFE96E003FD") << Hex("FEFEE096FBFD FEFEE096 03 0000000010 FD");
  QTest::newRow("an IC-R75 knows no 25 and 26")
      << "icr75" << Reads("FEFE5AE0 2500 FD FEFE5AE0 2600 FD FEFE5AE0 1900 FD")
      << Hex("FEFEE05AFAFD FEFEE05AFAFD FEFEE05A 1900 5A FD");
  QTest::newRow("an unknown command") << plain << Reads("FEFEE0E0 1E00 FD") << Hex("FEFEE0E0FAFD");

  // What control programs ask a transceiver at start, as an IC-7300 answers.
  const QString ic7300 = QStringLiteral("ic7300");
  QTest::newRow("split, read, set, read")
      << ic7300 << Reads("FEFE94E0 0F FD FEFE94E0 0F01 FD FEFE94E0 0F FD")
      << Hex("FEFEE094 0F00 FD FEFEE094FBFD FEFEE094 0F01 FD");
  QTest::newRow("split 02") << ic7300 << Reads("FEFE94E0 0F02 FD") << Hex("FEFEE094FAFD");
  QTest::newRow("key speed, read, set, read")
      << ic7300 << Reads("FEFE94E0 140C FD FEFE94E0 140C 0128 FD FEFE94E0 140C FD")
      << Hex("FEFEE094 140C 0085 FD FEFEE094FBFD FEFEE094 140C 0128 FD");
  // 02 56 is valid BCD, so this is refused for its value, one above the highest level 255; the
  // next row fails on the digit A instead.
  QTest::newRow("key speed 256") << ic7300 << Reads("FEFE94E0 140C 0256 FD") << Hex("FEFEE094FAFD");
  QTest::newRow("key speed not BCD") << ic7300 << Reads("FEFE94E0 140C 01A0 FD") << Hex("FEFEE094FAFD");
  // The width travels as a code whose meaning depends on the mode: 44 is 9 kHz in AM, 28 is 2.4
  // kHz in USB and 04 is 250 Hz in CW. Until one is set, the width follows from mode and filter
  // together.
  QTest::newRow("filter width in AM, FIL1: 9 kHz")
      << ic7300 << Reads("FEFE94E0 1A03 FD") << Hex("FEFEE094 1A03 44 FD");
  QTest::newRow("filter width in USB, FIL2: 2.4 kHz")
      << ic7300 << Reads("FEFE94E0 06 0102 FD FEFE94E0 1A03 FD") << Hex("FEFEE094FBFD FEFEE094 1A03 28 FD");
  QTest::newRow("filter width in CW, FIL3: 250 Hz")
      << ic7300 << Reads("FEFE94E0 06 0303 FD FEFE94E0 1A03 FD") << Hex("FEFEE094FBFD FEFEE094 1A03 04 FD");
  // The mode command names AM and filter 1, which are already in use, yet the width drops from 49
  // back to 44. Giving the command is what resets it, not a change of mode or filter.
  QTest::newRow("filter width set, kept until the mode changes")
      << ic7300 << Reads("FEFE94E0 1A03 49 FD FEFE94E0 1A03 FD FEFE94E0 06 0201 FD FEFE94E0 1A03 FD")
      << Hex("FEFEE094FBFD FEFEE094 1A03 49 FD FEFEE094FBFD FEFEE094 1A03 44 FD");
  // The limit depends on the mode as well: 41 is too wide for USB, though AM took 49 in the row
  // above.
  QTest::newRow("filter width above 3.6 kHz in USB")
      << ic7300 << Reads("FEFE94E0 06 01 FD FEFE94E0 1A03 41 FD") << Hex("FEFEE094FBFD FEFEE094FAFD");
  QTest::newRow("no filter width in FM")
      << ic7300 << Reads("FEFE94E0 06 05 FD FEFE94E0 1A03 FD") << Hex("FEFEE094FBFD FEFEE094FAFD");
  QTest::newRow("no dual watch, satellite mode, main or sub band")
      << ic7300 << Reads("FEFE94E0 1659 FD FEFE94E0 165A FD FEFE94E0 07D0 FD FEFE94E0 07D2 FD")
      << Hex("FEFEE094FAFD FEFEE094FAFD FEFEE094FAFD FEFEE094FAFD");
  // Without data these are reads and get fixed values. The next row sends two of them with data,
  // which makes them settings, and those are refused so that a program does not believe it changed
  // something.
  QTest::newRow("readings it never changes")
      << ic7300 << Reads("FEFE94E0 1C00 FD FEFE94E0 11 FD FEFE94E0 1402 FD FEFE94E0 1A06 FD")
      << Hex("FEFEE094 1C00 00 FD FEFEE094 11 00 FD FEFEE094 1402 0255 FD FEFEE094 1A06 0000 FD");
  QTest::newRow("which are not set")
      << ic7300 << Reads("FEFE94E0 1C00 01 FD FEFE94E0 1402 0100 FD") << Hex("FEFEE094FAFD FEFEE094FAFD");
  // These are queries the IC-7300 answered in the rows above. Whether they are known depends on
  // the model, so the same bytes draw FA from a receiver.
  QTest::newRow("a receiver has no split, keyer or these widths")
      << "icr8600" << Reads("FEFE96E0 0F FD FEFE96E0 140C FD FEFE96E0 1A03 FD FEFE96E0 1C00 FD")
      << Hex("FEFEE096FAFD FEFEE096FAFD FEFEE096FAFD FEFEE096FAFD");
}

void TestCivResponder::commands() {
  QFETCH(QString, model);
  QFETCH(QList<QByteArray>, in);
  QFETCH(QByteArray, out);
  CivResponder responder = ForModel(model);
  QCOMPARE(Exchange(responder, in).toHex(' '), out.toHex(' '));
}

// Checks the verdict on each frame, including those that get no answer. Two reads are needed: the
// first draws a frequency reply, and the second opens with that reply's exact bytes, which can
// only then count as an echo. The rest of the second read is a foreign frame, a setting, an
// unknown command and a frame with one address only.
void TestCivResponder::heardFramesAreJudged() {
  CivResponder responder({0xE0, false, false});
  QList<CivResponder::Heard> heard = responder.Feed(Hex("FEFEE0E003FD"), [] { return 0; }).heard;
  heard += responder.Feed(Hex("FEFEE0E0030000200700FD FEFE70E003FD FEFEE0E0 05 0040071400 FD FEFEE0E01E00FD FEFEE0FD"),
                          [] { return 0; })
               .heard;
  QList<sim::Verdict> verdicts;
  for (const CivResponder::Heard& h : heard) verdicts << h.verdict;
  using V = sim::Verdict;
  QCOMPARE(verdicts, (QList<V>{V::Answered, V::OwnEcho, V::NotForUs, V::Obeyed, V::Refused, V::TooShort}));
  // The third entry is the foreign frame, kept whole with preamble and end byte.
  QCOMPARE(heard.at(2).frame, Hex("FEFE70E003FD"));
  // Of all these frames only the 05 may change the state; the echo ahead of it carries 7.2 MHz and
  // must not be obeyed.
  QCOMPARE(responder.State().Selected().hz, quint64(14'074'000));
}

void TestCivResponder::frequencyBcd_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<qint64>("hz");  // -1: not a frequency
  QTest::addColumn<QString>("text");
  QTest::newRow("7.2 MHz") << Hex("0000200700") << qint64(7'200'000) << "7.200.000 MHz";
  // Ten different digits show a swapped byte or nibble at once: 90 78 56 34 12 is read from the
  // last byte back to the first, giving 1,234,567,890.
  QTest::newRow("every digit in its place") << Hex("9078563412") << qint64(1'234'567'890) << "1234.567.890 MHz";
  QTest::newRow("below 1 MHz") << Hex("0150000000") << qint64(5001) << "0.005.001 MHz";
  // The largest value five BCD bytes can hold does not fit into 32 bits, hence the 64-bit types
  // throughout.
  QTest::newRow("highest") << Hex("9999999999") << qint64(9'999'999'999) << "9999.999.999 MHz";
  QTest::newRow("low nibble above 9") << Hex("0A00200700") << qint64(-1) << "";
  QTest::newRow("high nibble above 9") << Hex("00002007A0") << qint64(-1) << "";
  QTest::newRow("four bytes") << Hex("00002007") << qint64(-1) << "";
}

void TestCivResponder::frequencyBcd() {
  QFETCH(QByteArray, bytes);
  QFETCH(qint64, hz);
  QFETCH(QString, text);
  const std::optional<std::uint64_t> decoded = sim::DecodeFrequency(bytes);
  QCOMPARE(decoded ? qint64(*decoded) : -1, hz);
  // Rejected rows have no frequency to encode or print. The others must give back the very same
  // bytes, so decoding and encoding are checked against each other.
  if (hz < 0) return;
  QCOMPARE(sim::EncodeFrequency(std::uint64_t(hz)).toHex(' '), bytes.toHex(' '));
  QCOMPARE(sim::FrequencyText(std::uint64_t(hz)), text);
}

// A level source may move on with each call, as a script that gives one level per reply does, so a
// needless call would skip a level. Of the four frames here only the two meter queries to E0 may
// ask: the mode query needs no level and the last frame is for 70. That makes levels 10 and 20,
// but three replies.
void TestCivResponder::levelIsAskedOncePerMeterReply() {
  CivResponder responder({0xE0, false, false});
  int asked = 0;
  const auto out = responder.Feed(Hex("FEFEE0E11502FD" "FEFEE0E104FD" "FEFEE0E11502FD" "FEFE70E11502FD"),
                                  [&] { return ++asked * 10; });
  QCOMPARE(asked, 2);
  QCOMPARE(out.levels, (QList<int>{10, 20}));
  QCOMPARE(out.replies.size(), 3);
}

// Runs all 256 levels through both ends, with the query built and the reply decoded by the serial
// code, so the two sides cannot drift apart in their reading of the format.
void TestCivResponder::everyLevelDecodesOnTheMeterSide() {
  CivResponder responder({0xE0, false, false});
  for (int level = 0; level <= 255; ++level) {
    const auto out = responder.Feed(serial::MeterQuery(0xE0, 0xE1), [&] { return level; });
    // QCOMPARE leaves the test when it fails, so first() below is never called on an empty list.
    QCOMPARE(out.replies.size(), 1);
    QVERIFY(serial::IsMeterReply(out.replies.first()));
    QCOMPARE(serial::DecodeMeterLevel(out.replies.first()), level);
  }
}

void TestCivResponder::streamCutIntoFrames_data() {
  QTest::addColumn<QList<QByteArray>>("chunks");
  QTest::addColumn<int>("replies");

  QTest::newRow("one byte at a time")
      << QList<QByteArray>{Hex("FE"), Hex("FE"), Hex("E0"), Hex("E1"), Hex("15"), Hex("02"), Hex("FD")} << 1;
  QTest::newRow("split over two reads") << QList<QByteArray>{Hex("FEFEE0"), Hex("E11502FD")} << 1;
  // The noise holds an FD of its own, which must not end anything, as no frame has begun.
  QTest::newRow("noise ahead of the preamble") << QList<QByteArray>{Hex("0012FD7AFEFEE0E11502FD")} << 1;
  QTest::newRow("three preamble bytes") << QList<QByteArray>{Hex("FEFEFEE0E11502FD")} << 1;
  QTest::newRow("a lone FE is noise") << QList<QByteArray>{Hex("FE00FEFEE0E11502FD")} << 1;
  // A preamble inside an unfinished frame starts over. The cut-off part gets no answer of its own,
  // so the count is 1 and not 2.
  QTest::newRow("cut short, then a fresh preamble") << QList<QByteArray>{Hex("FEFEE0E115FEFEE0E11502FD")} << 1;
  QTest::newRow("cut short by a jam, then whole") << QList<QByteArray>{Hex("FEFEE0E11502FCFCFCFEFEE0E11502FD")} << 1;
  // FC marks a collision on the bus. The frame is spoilt even though an FD follows, and it is
  // dropped without an FA, which would count as a reply here.
  QTest::newRow("a jam just before the end byte") << QList<QByteArray>{Hex("FEFEE0E11502FCFD")} << 0;
  QTest::newRow("two frames in one read") << QList<QByteArray>{Hex("FEFEE0E11502FDFEFEE0E104FD")} << 2;
  QTest::newRow("end byte with no frame") << QList<QByteArray>{Hex("FDFDFD")} << 0;
}

void TestCivResponder::streamCutIntoFrames() {
  QFETCH(QList<QByteArray>, chunks);
  QFETCH(int, replies);
  CivResponder responder({0xE0, false, false});
  int got = 0;
  for (const QByteArray& chunk : chunks) got += static_cast<int>(responder.Feed(chunk, [] { return 7; }).replies.size());
  QCOMPARE(got, replies);
}

void TestCivResponder::overlongFrameIsDropped() {
  // A peer that never sends FD must not grow the buffer without end, and the
  // next good frame must still be answered.
  CivResponder responder({0xE0, false, false});
  const QByteArray junk = Hex("FEFEE0E1") + QByteArray(10000, '\x11');
  QVERIFY(responder.Feed(junk, [] { return 1; }).replies.isEmpty());
  // Had the start of the long frame been kept, this FD would complete it and draw at least a
  // refusal. No reply at all shows that the whole frame is gone, and only a new preamble starts
  // the next one.
  QVERIFY(responder.Feed(Hex("1502FD"), [] { return 1; }).replies.isEmpty());
  QCOMPARE(responder.Feed(Hex("FEFEE0E11502FD"), [] { return 1; }).replies.size(), 1);
}

void TestCivResponder::echoComesFirstEvenWhenSilent() {
  const QByteArray query = Hex("FEFEE0E11502FD");
  // The second setting turns the bus echo on, the third silences the answers.
  CivResponder echoing({0xE0, true, false});
  QCOMPARE(AllOut(echoing.Feed(query, [] { return 123; })).toHex(' '), (query + Hex("FEFEE1E015020123FD")).toHex(' '));

  // The bus echoes whatever goes over it, noise and other addresses too;
  // silence only stops the answers.
  CivResponder silent({0xE0, true, true});
  const QByteArray stream = Hex("00FEFE70E11502FD") + query;
  const auto out = silent.Feed(stream, [] { return 123; });
  QCOMPARE(out.echo, stream);
  QVERIFY(out.replies.isEmpty());
}

// Six frames, one counter for each kind: the frequency read counts as a command, 19 without a
// sub-command as refused and the frame for 70 as ignored. bytesIn also takes in the refused and
// ignored frames, 39 bytes in all.
void TestCivResponder::statsCountEachKind() {
  CivResponder responder({0xE0, false, false});
  responder.Feed(Hex("FEFEE0E11502FD" "FEFEE0E11502FD" "FEFEE0E104FD" "FEFEE0E119FD" "FEFE70E11502FD" "FEFEE0E103FD"),
                 [] { return 0; });
  const sim::ResponderStats& s = responder.Stats();
  QCOMPARE(s.meterQueries, 2);
  QCOMPARE(s.modeQueries, 1);
  QCOMPARE(s.commands, 1);
  QCOMPARE(s.refused, 1);
  QCOMPARE(s.ignored, 1);
  QCOMPARE(s.bytesIn, 7 + 7 + 6 + 6 + 7 + 6);
}

// Rows for the faults the responder can play: refusing the meter query alone, and jamming every
// n-th reply, where 0 means none. A jammed reply breaks off and ends in FC FC FC without its FD.
// At level 123 the data would be 01 23; the jam leaves the 01 and swallows the 23.
void TestCivResponder::busFaults_data() {
  QTest::addColumn<bool>("refuseMeter");
  QTest::addColumn<int>("collisionEvery");
  QTest::addColumn<QList<QByteArray>>("in");  // see Reads
  QTest::addColumn<QByteArray>("out");

  const QList<QByteArray> threeMeterQueries = Reads("FEFEE0E11502FD | FEFEE0E11502FD | FEFEE0E11502FD");
  QTest::newRow("meter refused, the rest answered")
      << true << 0 << Reads("FEFEE0E11502FD FEFEE0E104FD") << Hex("FEFEE1E0FAFD FEFEE1E0040201FD");
  QTest::newRow("every reply jammed, cut after the first level byte")
      << false << 1 << Reads("FEFEE0E11502FD") << Hex("FEFEE1E0 150201 FCFCFC");
  // The count runs on across reads: two replies go out whole and the third is cut.
  QTest::newRow("every third reply jammed")
      << false << 3 << threeMeterQueries
      << Hex("FEFEE1E015020123FD FEFEE1E015020123FD FEFEE1E0 150201 FCFCFC");
  QTest::newRow("a short reply jammed before its FD")
      << false << 1 << Reads("FEFEE0E1 05 0040071400 FD") << Hex("FEFEE1E0FB FCFCFC");
  QTest::newRow("a refusal is a reply too") << true << 2 << Reads("FEFEE0E11502FD | FEFEE0E11502FD")
                                            << Hex("FEFEE1E0FAFD FEFEE1E0FA FCFCFC");
}

void TestCivResponder::busFaults() {
  QFETCH(bool, refuseMeter);
  QFETCH(int, collisionEvery);
  QFETCH(QList<QByteArray>, in);
  QFETCH(QByteArray, out);
  CivResponder responder({0xE0, false, false, &sim::DefaultModel(), refuseMeter, collisionEvery});
  QCOMPARE(Exchange(responder, in, 123).toHex(' '), out.toHex(' '));
}

// Frames sent without a query. The transceive frame goes to address 00 and is built from the
// present state, so it shows 14.074 MHz after the setting. The foreign meter reply runs between 7C
// and 7E, neither of them ours, with level 20; it is static and needs no responder.
void TestCivResponder::unaskedFrames() {
  CivResponder responder = ForModel(QStringLiteral("ic7300"));
  QCOMPARE(responder.TransceiveFrame().toHex(' '), Hex("FEFE0094 00 0000200700 FD").toHex(' '));
  responder.Feed(Hex("FEFE94E0 05 0040071400 FD"), [] { return 0; });
  QCOMPARE(responder.TransceiveFrame().toHex(' '), Hex("FEFE0094 00 0040071400 FD").toHex(' '));
  QCOMPARE(CivResponder::ForeignMeterReply().toHex(' '), Hex("FEFE7E7C 1502 0020 FD").toHex(' '));
}

// Starts the tests without an application object, so nothing here may rely on an event loop. The
// moc file is included below because the Q_OBJECT class is defined in this .cpp.
QTEST_APPLESS_MAIN(TestCivResponder)
#include "tst_civresponder.moc"
