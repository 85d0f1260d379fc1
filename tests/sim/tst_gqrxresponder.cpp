// The stand-in's Gqrx remote control as a table: each line and its answer,
// the level in dBFS, and what closes the connection.
#include <QTest>

#include "sim/GqrxResponder.h"

// Feeds single command lines to AnswerGqrxLine, which gets the receiver's state and a level source
// as arguments, so no socket or event loop is needed.
class TestGqrxResponder : public QObject {
  Q_OBJECT

 private slots:
  void answers_data();
  void answers();
  void levelInDbfs_data();
  void levelInDbfs();
};

// levelsTaken says how often a line may ask for a level. Only the strength query takes one; a
// refused line such as "l SQL" must not use up a step of a scripted signal.
void TestGqrxResponder::answers_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<bool>("close");
  QTest::addColumn<int>("levelsTaken");

  QTest::newRow("level") << QByteArray("l STRENGTH") << QByteArray("-60.0\n") << false << 1;
  QTest::newRow("level, any case, spaces") << QByteArray("  l   strength ") << QByteArray("-60.0\n") << false << 1;
  QTest::newRow("bare l is the level") << QByteArray("l") << QByteArray("-60.0\n") << false << 1;
  QTest::newRow("frequency") << QByteArray("f") << QByteArray("7200000\n") << false << 0;
  QTest::newRow("mode and passband") << QByteArray("m") << QByteArray("AM\n10000\n") << false << 0;
  // Closing is reported through the flag alone, without any text.
  QTest::newRow("close") << QByteArray("q") << QByteArray() << true << 0;
  QTest::newRow("close, capital") << QByteArray("Q") << QByteArray() << true << 0;
  QTest::newRow("empty line: no answer") << QByteArray("") << QByteArray() << false << 0;
  QTest::newRow("other level") << QByteArray("l SQL") << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("set frequency") << QByteArray("F 7100000") << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("rigctl's long form") << QByteArray("\\get_level STRENGTH") << QByteArray("RPRT 1\n") << false << 0;
  QTest::newRow("f with more") << QByteArray("f x") << QByteArray("RPRT 1\n") << false << 0;
  // The length is given because these bytes are no text.
  QTest::newRow("binary") << QByteArray("\xff\x01", 2) << QByteArray("RPRT 1\n") << false << 0;
}

void TestGqrxResponder::answers() {
  QFETCH(QByteArray, line);
  QFETCH(QByteArray, answer);
  QFETCH(bool, close);
  QFETCH(int, levelsTaken);
  int taken = 0;
  const sim::GqrxAnswer out = sim::AnswerGqrxLine(line, sim::ReceiverState{}, [&taken] {
    ++taken;
    return 101;
  });
  QCOMPARE(out.text, answer);
  QCOMPARE(out.close, close);
  QCOMPARE(taken, levelsTaken);
}

// Level 101 is S9 at -60 dBFS, and a level step is 2/3 dB: 131 lies 30 steps higher, so -40.0, and
// 0 lies 101 steps lower, so -127.3. 191 reaches 0.0, where the value is capped; 255 would
// otherwise give about +42.7.
void TestGqrxResponder::levelInDbfs_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<QByteArray>("answer");
  QTest::newRow("S9") << 101 << QByteArray("-60.0\n");
  QTest::newRow("S9+20 on the receiver's scale") << 131 << QByteArray("-40.0\n");
  QTest::newRow("rest") << 0 << QByteArray("-127.3\n");
  QTest::newRow("full scale") << 191 << QByteArray("0.0\n");
  QTest::newRow("never above full scale") << 255 << QByteArray("0.0\n");
}

void TestGqrxResponder::levelInDbfs() {
  QFETCH(int, level);
  QFETCH(QByteArray, answer);
  QCOMPARE(sim::AnswerGqrxLine("l STRENGTH", sim::ReceiverState{}, [level] { return level; }).text, answer);
}

QTEST_APPLESS_MAIN(TestGqrxResponder)
#include "tst_gqrxresponder.moc"
