// The stand-in's Gqrx remote control as a table: each line and its answer,
// the level in dBFS, what closes the connection, and the DSP's state over a
// run of lines.
#include <QTest>

#include "sim/GqrxResponder.h"

// The tests share one function, sim::AnswerGqrxLine, which gets the line, a default receiver
// state, the DSP state and a callback that supplies the level. The first two tests give each row a
// fresh GqrxState; dspState carries one through a run of lines.
class TestGqrxResponder : public QObject {
  Q_OBJECT

 private slots:
  void answers_data();
  void answers();
  void levelInDbfs_data();
  void levelInDbfs();
  void dspState_data();
  void dspState();
};

void TestGqrxResponder::answers_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<bool>("close");
  // Counts calls of the level callback: 1 for an answered level query, 0 for the rest, so that no
  // other line uses up a level from a source that moves on with each call.
  QTest::addColumn<int>("levelsTaken");

  QTest::newRow("level") << QByteArray("l STRENGTH") << QByteArray("-60.0\n") << false << 1;
  QTest::newRow("level, any case, spaces") << QByteArray("  l   strength ") << QByteArray("-60.0\n") << false << 1;
  QTest::newRow("bare l is the level") << QByteArray("l") << QByteArray("-60.0\n") << false << 1;
  QTest::newRow("frequency") << QByteArray("f") << QByteArray("7200000\n") << false << 0;
  QTest::newRow("mode and passband") << QByteArray("m") << QByteArray("AM\n10000\n") << false << 0;
  QTest::newRow("close") << QByteArray("q") << QByteArray() << true << 0;
  QTest::newRow("close, capital") << QByteArray("Q") << QByteArray() << true << 0;
  // An empty line gets silence and keeps the connection, unlike an unknown command, which is
  // refused with RPRT 1.
  QTest::newRow("empty line: no answer") << QByteArray("") << QByteArray() << false << 0;
  QTest::newRow("other level") << QByteArray("l SQL") << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("set frequency") << QByteArray("F 7100000") << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("rigctl's long form") << QByteArray("\\get_level STRENGTH") << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("f with more") << QByteArray("f x") << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("binary") << QByteArray("\xff\x01", 2) << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("version") << QByteArray("_") << QByteArray("Gqrx 2.17.7\n") << false << 0;
  QTest::newRow("DSP state") << QByteArray("u DSP") << QByteArray("1\n") << false << 0;
  QTest::newRow("DSP set to what") << QByteArray("U DSP 2") << QByteArray("RPRT 1\n") << false << 0;
}

void TestGqrxResponder::answers() {
  QFETCH(QByteArray, line);
  QFETCH(QByteArray, answer);
  QFETCH(bool, close);
  QFETCH(int, levelsTaken);
  int taken = 0;
  // The level rows expect -60.0, so they rest on a default state whose DSP is running; one that
  // never ran answers -200.0.
  sim::GqrxState gqrx;
  const sim::GqrxAnswer out = sim::AnswerGqrxLine(line, sim::ReceiverState{}, gqrx, [&taken] {
    ++taken;
    return 101;
  });
  QCOMPARE(out.text, answer);
  QCOMPARE(out.close, close);
  QCOMPARE(taken, levelsTaken);
}

void TestGqrxResponder::levelInDbfs_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<QByteArray>("answer");
  QTest::newRow("S9") << 101 << QByteArray("-60.0\n");
  // The rows fit -60 + (level - 101) * 2 / 3: here 30 levels above S9 give 20 dB, so -40.0.
  QTest::newRow("S9+20 on the receiver's scale") << 131 << QByteArray("-40.0\n");
  QTest::newRow("rest") << 0 << QByteArray("-127.3\n");
  QTest::newRow("full scale") << 191 << QByteArray("0.0\n");
  // The same slope would give about +42.7 here; the answer is held at the 0.0 reached at 191.
  QTest::newRow("never above full scale") << 255 << QByteArray("0.0\n");
}

void TestGqrxResponder::levelInDbfs() {
  QFETCH(int, level);
  QFETCH(QByteArray, answer);
  sim::GqrxState gqrx;
  QCOMPARE(sim::AnswerGqrxLine("l STRENGTH", sim::ReceiverState{}, gqrx, [level] { return level; }).text, answer);
}

void TestGqrxResponder::dspState_data() {
  QTest::addColumn<bool>("running");          // at the start
  QTest::addColumn<QByteArrayList>("lines");  // each answered in turn, the level rising by 3 each time it is taken
  QTest::addColumn<QByteArray>("answers");    // all of them
  // The closing -60.0 is level 101, the first the callback hands out, so the -200.0 answer took no
  // level.
  QTest::newRow("never run: -200 until started")
      << false << QByteArrayList{"l STRENGTH", "u DSP", "U DSP 1", "u DSP", "l STRENGTH"}
      << QByteArray("-200.0\n0\nRPRT 0\n1\n-60.0\n");
  // The stopped query repeats -60.0 without taking a level. After the restart comes 104, so -58.0;
  // had the stopped query taken one, it would be 107 and -56.0.
  QTest::newRow("stopped: the last level kept")
      << true << QByteArrayList{"l STRENGTH", "U DSP 0", "l STRENGTH", "u DSP", "U DSP 1", "l STRENGTH"}
      << QByteArray("-60.0\nRPRT 0\n-60.0\n0\nRPRT 0\n-58.0\n");
}

void TestGqrxResponder::dspState() {
  QFETCH(bool, running);
  QFETCH(QByteArrayList, lines);
  QFETCH(QByteArray, answers);
  sim::GqrxState gqrx;
  gqrx.dspRunning = running;
  int level = 101;
  QByteArray got;
  // gqrx and level live outside the loop, so each line sees what the earlier ones left. The
  // callback returns the level before its rise: 101, then 104.
  for (const QByteArray& line : lines)
    got += sim::AnswerGqrxLine(line, sim::ReceiverState{}, gqrx, [&level] { return (level += 3) - 3; }).text;
  QCOMPARE(got, answers);
}

QTEST_APPLESS_MAIN(TestGqrxResponder)
#include "tst_gqrxresponder.moc"
