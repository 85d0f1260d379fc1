// The meter window with a level source other than the CAT port: rigctld and
// Gqrx servers on a loopback socket moving the needle through the window's
// own poll ticks, a server that refuses or goes away (no box, the lamp
// saying what came or why it is gone, the needle at rest, the link running),
// a silent server's box naming it, a LevelSource that does not read (the
// open box names it), and the ReceiverTitle setting as a whole title or a pattern for the
// presence message and the docking.
#include <QTest>

#include "app/ReplyLamp.h"
#include "needle/NeedleMath.h"
#include "sources/DbLevel.h"
#include "sources/LevelSource.h"
#include "tests/support/LineServer.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

namespace {

// Bounds the waits on the loopback socket, both in TickUntil and in the QTRY check of the refusal
// test. It is a limit, not a delay: a passing test goes on as soon as its condition holds.
constexpr int kWaitMs = 5000;

using FakeServer = testing::LineServer;

QByteArray WithLines(const QByteArray& extra) { return testing::TemplateSettings() + extra; }

// Fires the poll timer until the needle stands at angle or the wait ends.
bool TickUntil(TFormSmeter& m, double angle) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kWaitMs) {
    m.Timer_CAT.Fire();
    if (qFuzzyCompare(m.PaintBoxSmeter->Angle(), angle)) return true;
    QTest::qWait(10);
  }
  return false;
}

}  // namespace

class TestMeterSources : public QObject {
  Q_OBJECT

 private slots:
  void serverMovesTheNeedle_data();
  void serverMovesTheNeedle();
  void refusalsAndAServerGoneShowNoBox_data();
  void refusalsAndAServerGoneShowNoBox();
  void silentServerNamedInTheBox();
  void silentServerRestsTheNeedle();
  void unreadableSourceShowsTheOpenBox_data();
  void unreadableSourceShowsTheOpenBox();
  void receiverTitleForPresenceAndDocking_data();
  void receiverTitleForPresenceAndDocking();
};

// Every row that stands at exactly S9 must give level 101, whatever the source. rigctld answers in
// dB relative to S9, so 0 is S9. Gqrx answers in dBFS, so the S9 reference is taken off first: -80
// with GqrxS9Dbfs=-80 is 0 dB over S9, again 101.
void TestMeterSources::serverMovesTheNeedle_data() {
  QTest::addColumn<QByteArray>("kind");
  QTest::addColumn<QByteArray>("extra");
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<int>("level");
  QTest::newRow("rigctld at S9") << QByteArray("rigctld") << QByteArray() << QByteArray("0\n") << 101;
  QTest::newRow("rigctld at S9+20") << QByteArray("rigctld") << QByteArray() << QByteArray("20\n") << 130;
  QTest::newRow("gqrx at its default S9") << QByteArray("gqrx") << QByteArray() << QByteArray("-60.0\n") << 101;
  QTest::newRow("gqrx with its S9 set") << QByteArray("gqrx") << QByteArray("GqrxS9Dbfs=-80;\r\n")
                                        << QByteArray("-80\n") << 101;
  // A reference that is no number falls back to the default: -60 gives 101 here, just as in the
  // row without the key.
  QTest::newRow("gqrx with an S9 that does not read") << QByteArray("gqrx") << QByteArray("GqrxS9Dbfs=loud;\r\n")
                                                      << QByteArray("-60\n") << 101;
}

void TestMeterSources::serverMovesTheNeedle() {
  QFETCH(QByteArray, kind);
  QFETCH(QByteArray, extra);
  QFETCH(QByteArray, reply);
  QFETCH(int, level);
  FakeServer server(reply);
  MeterFixture f(WithLines("LevelSource=" + kind + ":127.0.0.1:" + QByteArray::number(server.Port()) + ";\r\n" + extra));
  TFormSmeter& m = *f.Meter;
  m.FormShow();
  m.KelButtonSynchClick();
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(m.LinkActive());
  QVERIFY(TickUntil(m, needle::AngleForLevel(level)));
  QVERIFY(m.ReplyLamp->Lit());
  QVERIFY(!server.Lines.isEmpty());
  QCOMPARE(server.Lines.first(), QByteArray("l STRENGTH\n"));
  m.KelButtonSynchOnClick();
  QVERIFY(!m.LinkActive());
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(0));
}

void TestMeterSources::refusalsAndAServerGoneShowNoBox_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QString>("says");  // after "rigctld at 127.0.0.1:PORT answers "
  QTest::newRow("an error report") << QByteArray("RPRT -11\n") << "the error report \"RPRT -11\"";
  QTest::newRow("binary bytes") << QByteArray("\x01\xFE\x80\n") << "binary bytes, not a level";
  QTest::newRow("not a number") << QByteArray("nan\n") << "\"nan\", not a level";
}

void TestMeterSources::refusalsAndAServerGoneShowNoBox() {
  QFETCH(QByteArray, reply);
  QFETCH(QString, says);
  FakeServer server(reply);
  MeterFixture f(WithLines("LevelSource=rigctld:127.0.0.1:" + QByteArray::number(server.Port()) +
                           ";\r\nCheckPerseus=0;\r\n"));
  TFormSmeter& m = *f.Meter;
  m.FormShow();
  m.KelButtonSynchClick();
  const QString name = QStringLiteral("rigctld at 127.0.0.1:%1").arg(server.Port());
  QTRY_VERIFY_WITH_TIMEOUT((m.Timer_CAT.Fire(), m.ReplyLamp->Shown() == TReplyLamp::State::Refused), kWaitMs);
  QCOMPARE(m.ReplyLamp->toolTip(), name + " answers " + says);

  server.Close();
  QTRY_VERIFY_WITH_TIMEOUT((m.Timer_CAT.Fire(), m.ReplyLamp->Shown() == TReplyLamp::State::PortGone), kWaitMs);
  QVERIFY2(m.ReplyLamp->toolTip().startsWith(name + ": "), qPrintable(m.ReplyLamp->toolTip()));
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(m.LinkActive());
  QVERIFY(m.Timer_CAT.Enabled());
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(0));
}

// A server that answers, then takes the queries and answers nothing: the
// needle rests once the next level should have come, the link running.
void TestMeterSources::silentServerRestsTheNeedle() {
  FakeServer server("20\n");
  MeterFixture f(WithLines("LevelSource=rigctld:127.0.0.1:" + QByteArray::number(server.Port()) + ";\r\n"));
  TFormSmeter& m = *f.Meter;
  m.FormShow();
  m.KelButtonSynchClick();
  QVERIFY(TickUntil(m, needle::AngleForLevel(130)));
  server.SetReply({});
  QVERIFY(TickUntil(m, needle::AngleForLevel(0)));
  QVERIFY(m.LinkActive());
  QVERIFY(f.Errors.isEmpty());
}

// A server that takes the queries and never answers: the silence box names
// it as a server, not as a serial port.
void TestMeterSources::silentServerNamedInTheBox() {
  FakeServer server(QByteArray{});
  MeterFixture f(WithLines("LevelSource=gqrx:127.0.0.1:" + QByteArray::number(server.Port()) +
                           ";\r\n").replace("CheckPerseus=0", "CheckPerseus=1"));
  f.Desktop.Add(QStringLiteral("Perseus"), QRect(100, 50, 800, 600));
  TFormSmeter& m = *f.Meter;
  m.FormShow();
  m.KelButtonSynchClick();
  QVERIFY(f.Errors.isEmpty());
  for (int tick = 0; tick < 2 * sources::LevelSource::kMaxUnanswered + 10 && f.Errors.isEmpty(); ++tick)
    m.Timer_CAT.Fire();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Gqrx at 127.0.0.1:%1 does not answer").arg(server.Port())});
  QVERIFY(!m.Timer_CAT.Enabled());
}

void TestMeterSources::unreadableSourceShowsTheOpenBox_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<QString>("box");
  QTest::newRow("no port") << QByteArray("rigctld:localhost")
                           << "LevelSource \"rigctld:localhost\": the port is missing";
  QTest::newRow("unknown word") << QByteArray("flrig:127.0.0.1:12345")
                                << "LevelSource \"flrig:127.0.0.1:12345\": not CAT, rigctld:HOST:PORT or gqrx:HOST:PORT";
}

void TestMeterSources::unreadableSourceShowsTheOpenBox() {
  QFETCH(QByteArray, value);
  QFETCH(QString, box);
  MeterFixture f(WithLines("LevelSource=" + value + ";\r\n"));
  f.Meter->FormShow();
  f.Meter->KelButtonSynchClick();
  // The comparison is on the whole list, so a second box would fail as well as a wrong text.
  QCOMPARE(f.Errors, QStringList{box});
  QVERIFY(!f.Meter->LinkActive());
  QVERIFY(!f.Meter->Timer_CAT.Enabled());
  // Saved back as it was written.
  f.Meter->SaveConfig();
  QVERIFY(f.ReadFile(testing::kConfigFile).contains("LevelSource=" + value + ";"));
}

void TestMeterSources::receiverTitleForPresenceAndDocking_data() {
  QTest::addColumn<QByteArray>("setting");
  QTest::addColumn<QString>("window");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("docks");
  QTest::newRow("pattern, matching") << QByteArray("Gqrx*") << "Gqrx 2.17 - rtl=0" << QString() << true;
  QTest::newRow("pattern, letter case aside") << QByteArray("gqrx*") << "GQRX 2.17" << QString() << true;
  QTest::newRow("pattern, no match") << QByteArray("Gqrx*") << "SDR++" << "Gqrx* is off. Please, start it!" << false;
  QTest::newRow("whole title") << QByteArray("SDRangel") << "SDRangel" << QString() << true;
  QTest::newRow("whole title, not a prefix") << QByteArray("SDR") << "SDRangel" << "SDR is off. Please, start it!"
                                             << false;
  QTest::newRow("empty is Perseus") << QByteArray("") << "Perseus" << QString() << true;
  // Longer than any window's title: set aside for the default.
  const QByteArray overlong = "Gqrx*" + QByteArray("a*").repeated(4998);
  QTest::newRow("over-long pattern is Perseus") << overlong << "Perseus" << QString() << true;
  QTest::newRow("over-long pattern, no Perseus") << overlong << "Gqrx 2.17" << "Perseus is off. Please, start it!"
                                                 << false;
}

void TestMeterSources::receiverTitleForPresenceAndDocking() {
  QFETCH(QByteArray, setting);
  QFETCH(QString, window);
  QFETCH(QString, message);
  QFETCH(bool, docks);
  MeterFixture f(WithLines("ReceiverTitle=" + setting + ";\r\n").replace("CheckPerseus=0", "CheckPerseus=1"));
  f.Comm.AddPort(QStringLiteral("COM11"));
  f.Desktop.Add(window, QRect(100, 50, 800, 600));
  f.Meter->FormShow();
  const bool docked = f.Meter->Top() == 50 + settings::Defaults().FOffsetTop &&
                      f.Meter->Left() == 100 + settings::Defaults().FOffsetLeft;
  QCOMPARE(docked, docks);
  f.Meter->KelButtonSynchClick();
  QCOMPARE(f.Errors, message.isEmpty() ? QStringList{} : QStringList{message});
  QCOMPARE(f.Meter->LinkActive(), message.isEmpty());
}

QTEST_MAIN(TestMeterSources)
#include "tst_meter_sources.moc"
