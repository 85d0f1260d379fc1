// The receiver's side of CI-V: which frames get which answer, and how the
// byte stream is cut into frames.
#include <QTest>

#include "serial/CivFrame.h"
#include "sim/CivResponder.h"

using sim::CivResponder;

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// Every answer of one feed, joined, as the controller would read it.
QByteArray AllOut(const CivResponder::Output& out) {
  QByteArray all = out.echo;
  for (const QByteArray& r : out.replies) all += r;
  return all;
}

}  // namespace

class TestCivResponder : public QObject {
  Q_OBJECT

 private slots:
  void answers_data();
  void answers();
  void levelIsAskedOncePerMeterReply();
  void everyLevelDecodesOnTheMeterSide();
  void streamCutIntoFrames_data();
  void streamCutIntoFrames();
  void overlongFrameIsDropped();
  void echoComesFirstEvenWhenSilent();
  void statsCountEachKind();
};

void TestCivResponder::answers_data() {
  QTest::addColumn<QByteArray>("in");
  QTest::addColumn<int>("level");
  QTest::addColumn<QByteArray>("out");

  QTest::newRow("meter level 0") << Hex("FEFEE0E11502FD") << 0 << Hex("FEFEE1E015020000FD");
  QTest::newRow("meter level 3 (ETX, a cooked line's interrupt)") << Hex("FEFEE0E11502FD") << 3 << Hex("FEFEE1E015020003FD");
  QTest::newRow("meter level 111 (XON)") << Hex("FEFEE0E11502FD") << 111 << Hex("FEFEE1E015020111FD");
  QTest::newRow("meter level 113 (XOFF)") << Hex("FEFEE0E11502FD") << 113 << Hex("FEFEE1E015020113FD");
  QTest::newRow("meter level 255") << Hex("FEFEE0E11502FD") << 255 << Hex("FEFEE1E015020255FD");
  QTest::newRow("model out of range is clamped") << Hex("FEFEE0E11502FD") << 300 << Hex("FEFEE1E015020255FD");
  QTest::newRow("reply goes to whoever asked") << Hex("FEFEE07A1502FD") << 42 << Hex("FEFE7AE015020042FD");
  QTest::newRow("broadcast is answered from our address") << Hex("FEFE00E11502FD") << 5 << Hex("FEFEE1E015020005FD");
  QTest::newRow("mode query") << Hex("FEFEE0E104FD") << 0 << Hex("FEFEE1E0040201FD");
  QTest::newRow("unknown command is refused") << Hex("FEFEE0E119FD") << 0 << Hex("FEFEE1E0FAFD");
  QTest::newRow("other meter sub-command is refused") << Hex("FEFEE0E11501FD") << 0 << Hex("FEFEE1E0FAFD");
  QTest::newRow("mode query with data is refused") << Hex("FEFEE0E10401FD") << 0 << Hex("FEFEE1E0FAFD");
  QTest::newRow("frame for another address") << Hex("FEFE70E11502FD") << 0 << QByteArray();
  QTest::newRow("frame from ourselves") << Hex("FEFEE1E01502FD") << 0 << QByteArray();
  QTest::newRow("our own address as sender, broadcast") << Hex("FEFE00E01502FD") << 0 << QByteArray();
  QTest::newRow("too short to carry a command") << Hex("FEFEE0FD") << 0 << QByteArray();
}

void TestCivResponder::answers() {
  QFETCH(QByteArray, in);
  QFETCH(int, level);
  QFETCH(QByteArray, out);
  CivResponder responder({0xE0, false, false});
  QCOMPARE(AllOut(responder.Feed(in, [&] { return level; })).toHex(' '), out.toHex(' '));
}

void TestCivResponder::levelIsAskedOncePerMeterReply() {
  CivResponder responder({0xE0, false, false});
  int asked = 0;
  const auto out = responder.Feed(Hex("FEFEE0E11502FD" "FEFEE0E104FD" "FEFEE0E11502FD" "FEFE70E11502FD"),
                                  [&] { return ++asked * 10; });
  QCOMPARE(asked, 2);
  QCOMPARE(out.levels, (QList<int>{10, 20}));
  QCOMPARE(out.replies.size(), 3);
}

void TestCivResponder::everyLevelDecodesOnTheMeterSide() {
  CivResponder responder({0xE0, false, false});
  for (int level = 0; level <= 255; ++level) {
    const auto out = responder.Feed(civ::MeterQuery(0xE0, 0xE1), [&] { return level; });
    QCOMPARE(out.replies.size(), 1);
    QVERIFY(civ::IsMeterReply(out.replies.first()));
    QCOMPARE(civ::DecodeMeterLevel(out.replies.first()), level);
  }
}

void TestCivResponder::streamCutIntoFrames_data() {
  QTest::addColumn<QList<QByteArray>>("chunks");
  QTest::addColumn<int>("replies");

  QTest::newRow("one byte at a time")
      << QList<QByteArray>{Hex("FE"), Hex("FE"), Hex("E0"), Hex("E1"), Hex("15"), Hex("02"), Hex("FD")} << 1;
  QTest::newRow("split over two reads") << QList<QByteArray>{Hex("FEFEE0"), Hex("E11502FD")} << 1;
  QTest::newRow("noise ahead of the preamble") << QList<QByteArray>{Hex("0012FD7AFEFEE0E11502FD")} << 1;
  QTest::newRow("three preamble bytes") << QList<QByteArray>{Hex("FEFEFEE0E11502FD")} << 1;
  QTest::newRow("a lone FE is noise") << QList<QByteArray>{Hex("FE00FEFEE0E11502FD")} << 1;
  QTest::newRow("cut short, then a fresh preamble") << QList<QByteArray>{Hex("FEFEE0E115FEFEE0E11502FD")} << 1;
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
  QVERIFY(responder.Feed(Hex("1502FD"), [] { return 1; }).replies.isEmpty());
  QCOMPARE(responder.Feed(Hex("FEFEE0E11502FD"), [] { return 1; }).replies.size(), 1);
}

void TestCivResponder::echoComesFirstEvenWhenSilent() {
  const QByteArray query = Hex("FEFEE0E11502FD");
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

void TestCivResponder::statsCountEachKind() {
  CivResponder responder({0xE0, false, false});
  responder.Feed(Hex("FEFEE0E11502FD" "FEFEE0E11502FD" "FEFEE0E104FD" "FEFEE0E119FD" "FEFE70E11502FD"), [] { return 0; });
  const sim::ResponderStats& s = responder.Stats();
  QCOMPARE(s.meterQueries, 2);
  QCOMPARE(s.modeQueries, 1);
  QCOMPARE(s.refused, 1);
  QCOMPARE(s.ignored, 1);
  QCOMPARE(s.bytesIn, 7 + 7 + 6 + 6 + 7);
}

QTEST_APPLESS_MAIN(TestCivResponder)
#include "tst_civresponder.moc"
