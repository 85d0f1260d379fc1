// The signal models and the S-meter wording: ranges, repeatability with a
// seed, and the script's steps on the clock and per reply.
#include <QTest>
#include <algorithm>

#include "sim/SignalModels.h"
#include "sources/CatScale.h"

using sim::ScriptModel;

namespace {

QList<int> Levels(sim::SignalModel& model, int count, qint64 stepMs) {
  QList<int> out;
  for (int i = 0; i < count; ++i) out << model.NextLevel(i * stepMs);
  return out;
}

ScriptModel Script(std::initializer_list<const char*> lines) {
  ScriptModel model;
  for (const char* line : lines) {
    const ScriptModel::Line parsed = ScriptModel::ParseLine(QString::fromLatin1(line));
    if (parsed.step) model.Append(*parsed.step);
  }
  return model;
}

}  // namespace

class TestSignalModels : public QObject {
  Q_OBJECT

 private slots:
  void fixedStaysAndIsClamped();
  void sweepRisesAndFalls();
  void bandStaysInRangeAndVaries();
  void bandRepeatsWithItsSeed();
  void icomScale_data();
  void icomScale();
  void icomScaleReadsBackOnTheMeter();
  void scriptLine_data();
  void scriptLine();
  void scriptStepsPerReply();
  void scriptHoldsFollowTheClock();
  void scriptTakesStepsAddedLater();
  void strayNoiseNeverFramesAnything();
  void sUnits_data();
  void sUnits();
};

void TestSignalModels::fixedStaysAndIsClamped() {
  sim::FixedModel fixed(77);
  QCOMPARE(Levels(fixed, 3, 1000), (QList<int>{77, 77, 77}));
  QCOMPARE(sim::FixedModel(999).NextLevel(0), 255);
  QCOMPARE(sim::FixedModel(-5).NextLevel(0), 0);
}

void TestSignalModels::sweepRisesAndFalls() {
  sim::SweepModel sweep(10.0);
  QCOMPARE(sweep.NextLevel(0), 0);
  QCOMPARE(sweep.NextLevel(2500), 128);
  QCOMPARE(sweep.NextLevel(5000), 255);
  QCOMPARE(sweep.NextLevel(7500), 128);
  QCOMPARE(sweep.NextLevel(10000), 0);  // the next period begins
  const QList<int> levels = Levels(sweep, 1000, 10);
  QCOMPARE(*std::min_element(levels.begin(), levels.end()), 0);
  QCOMPARE(*std::max_element(levels.begin(), levels.end()), 255);
}

void TestSignalModels::bandStaysInRangeAndVaries() {
  for (std::uint32_t seed : {0u, 1u, 42u, 0xFFFFFFFFu}) {
    sim::BandModel band(seed);
    const QList<int> levels = Levels(band, 6000, 50);  // five minutes of polling
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    QVERIFY2(*low >= 0 && *high <= 255, qPrintable(QStringLiteral("seed %1").arg(seed)));
    // It fades: a real band swings over several S-units, not a flat line.
    QVERIFY2(*high - *low >= 20, qPrintable(QStringLiteral("seed %1 swings only %2").arg(seed).arg(*high - *low)));
  }
}

void TestSignalModels::bandRepeatsWithItsSeed() {
  sim::BandModel a(7), b(7), c(8);
  const QList<int> first = Levels(a, 500, 40);
  QCOMPARE(Levels(b, 500, 40), first);
  QVERIFY(Levels(c, 500, 40) != first);
}

void TestSignalModels::icomScale_data() {
  QTest::addColumn<int>("level");  // on the receiver's scale
  QTest::addColumn<int>("raw");    // as an IC-7300 sends it
  QTest::newRow("S9") << 101 << 120;
  QTest::newRow("S9+20") << 131 << 158;
  QTest::newRow("below S0") << 0 << 0;
  QTest::newRow("the top, beyond S9+64") << 255 << 241;
}

void TestSignalModels::icomScale() {
  QFETCH(int, level);
  QFETCH(int, raw);
  QCOMPARE(sim::IcomScaleModel::RawFor(level), raw);
  sim::IcomScaleModel model(std::make_unique<sim::FixedModel>(level));
  QCOMPARE(model.NextLevel(0), raw);
}

// What the stand-in sends as an Icom, the meter reads on the Icom scale as
// the level it stood for, from S0 to S9+60, within a level.
void TestSignalModels::icomScaleReadsBackOnTheMeter() {
  const sources::CatScale icom = *sources::ParseCatScale(QStringLiteral("icom"));
  for (int level = 21; level <= 192; ++level) {
    const int read = sources::FaceLevel(icom, sim::IcomScaleModel::RawFor(level), 0);
    QVERIFY2(std::abs(read - level) <= 1, qPrintable(QStringLiteral("%1 read as %2").arg(level).arg(read)));
  }
}

void TestSignalModels::scriptLine_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("isStep");
  QTest::addColumn<int>("level");
  QTest::addColumn<qint64>("holdMs");  // 0: no hold
  QTest::addColumn<bool>("isError");

  QTest::newRow("level alone") << "120" << true << 120 << qint64(0) << false;
  QTest::newRow("level and hold") << "  7   250 " << true << 7 << qint64(250) << false;
  QTest::newRow("hold with ms") << "255 1500ms" << true << 255 << qint64(1500) << false;
  QTest::newRow("windows line end") << "3\r" << true << 3 << qint64(0) << false;
  QTest::newRow("comment after a level") << "40 # S2" << true << 40 << qint64(0) << false;
  QTest::newRow("blank") << "   " << false << 0 << qint64(0) << false;
  QTest::newRow("comment line") << "# levels for the demo" << false << 0 << qint64(0) << false;
  QTest::newRow("level above 255") << "256" << false << 0 << qint64(0) << true;
  QTest::newRow("negative level") << "-1" << false << 0 << qint64(0) << true;
  QTest::newRow("not a number") << "loud" << false << 0 << qint64(0) << true;
  QTest::newRow("zero hold") << "10 0" << false << 0 << qint64(0) << true;
  QTest::newRow("hold in seconds") << "10 2s" << false << 0 << qint64(0) << true;
  QTest::newRow("three words") << "10 20 30" << false << 0 << qint64(0) << true;
}

void TestSignalModels::scriptLine() {
  QFETCH(QString, text);
  QFETCH(bool, isStep);
  QFETCH(int, level);
  QFETCH(qint64, holdMs);
  QFETCH(bool, isError);
  const ScriptModel::Line line = ScriptModel::ParseLine(text);
  QCOMPARE(line.step.has_value(), isStep);
  QCOMPARE(!line.error.isEmpty(), isError);
  if (!isStep) return;
  QCOMPARE(line.step->level, level);
  QCOMPARE(line.step->holdMs.value_or(0), holdMs);
}

void TestSignalModels::scriptStepsPerReply() {
  ScriptModel script = Script({"3", "111", "113"});
  // However fast the queries come, each step answers exactly one; the last stays.
  QCOMPARE(Levels(script, 5, 0), (QList<int>{3, 111, 113, 113, 113}));
  ScriptModel empty;
  QCOMPARE(empty.NextLevel(0), 0);
}

void TestSignalModels::scriptHoldsFollowTheClock() {
  ScriptModel script = Script({"10 100", "20 100", "30", "40 50"});
  QCOMPARE(script.NextLevel(1000), 10);  // the script starts with the first reply
  QCOMPARE(script.NextLevel(1099), 10);
  QCOMPARE(script.NextLevel(1100), 20);
  // Nobody asked for a long while: both held steps are over, the one-reply
  // step still gets its reply.
  QCOMPARE(script.NextLevel(5000), 30);
  QCOMPARE(script.NextLevel(5001), 40);
  QCOMPARE(script.NextLevel(5051), 40);  // the last level stays
}

void TestSignalModels::scriptTakesStepsAddedLater() {
  ScriptModel script = Script({"5"});
  QCOMPARE(script.NextLevel(0), 5);
  QCOMPARE(script.NextLevel(10), 5);  // used up: the last level stays
  // Lines read from standard input later on: a held step that comes after
  // the script ran dry starts with the reply that first uses it.
  script.Append({70, 100});
  script.Append({80, std::nullopt});
  QCOMPARE(script.NextLevel(500), 70);
  QCOMPARE(script.NextLevel(599), 70);
  QCOMPARE(script.NextLevel(600), 80);
  QCOMPARE(script.NextLevel(601), 80);
}

void TestSignalModels::strayNoiseNeverFramesAnything() {
  sim::StrayNoise noise(3), again(3);
  int bursts = 0;
  for (int i = 0; i < 2000; ++i) {
    const QByteArray bytes = noise.Next();
    QCOMPARE(again.Next(), bytes);
    QVERIFY(bytes.size() <= 3);
    QVERIFY(!bytes.contains('\xFE') && !bytes.contains('\xFD'));
    bursts += bytes.isEmpty() ? 0 : 1;
  }
  QVERIFY(bursts > 300 && bursts < 700);  // now and then, not on every reply
}

void TestSignalModels::sUnits_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<QString>("text");
  QTest::newRow("silence") << 0 << "S0";
  QTest::newRow("rest of the needle") << 21 << "S0";
  QTest::newRow("S1 mark") << 30 << "S1";
  QTest::newRow("between S4 and S5, nearer S5") << 63 << "S5";
  QTest::newRow("S9 mark") << 101 << "S9";
  QTest::newRow("S9+20 mark") << 130 << "S9+20 dB";
  QTest::newRow("S9+60 mark") << 192 << "S9+60 dB";
  QTest::newRow("beyond the printed scale") << 255 << "S9+101 dB";
}

void TestSignalModels::sUnits() {
  QFETCH(int, level);
  QFETCH(QString, text);
  QCOMPARE(sim::SUnitsText(level), text);
}

QTEST_APPLESS_MAIN(TestSignalModels)
#include "tst_signalmodels.moc"
