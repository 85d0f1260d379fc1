// Each radio's scale: the face's level for every raw reading 0..255 on the
// receiver's own scale, on the Icom family's table and on a table of the
// user's, with and without a calibration offset; and the two settings' texts.
#include <QTest>

#include "needle/Readout.h"
#include "sources/CatScale.h"
#include "sources/DbLevel.h"

using sources::CatScale;
using sources::FaceLevel;

namespace {

// The optional is dereferenced unchecked, so the text must be one that ParseCatScale accepts;
// texts it rejects belong in catScaleText_data.
CatScale Scale(const char* text) { return *sources::ParseCatScale(QString::fromLatin1(text)); }

// The face's marks, as levels.
constexpr int kS0 = 21;
constexpr int kS9 = 101;
constexpr int kTop = 192;  // S9+60

}  // namespace

// Lets QTest carry a CatScale in a data column; it has to stand at global scope, ahead of the
// first addColumn<CatScale>.
Q_DECLARE_METATYPE(CatScale)

class TestCatScale : public QObject {
  Q_OBJECT

 private slots:
  void receiverScaleIsTheFace() {
    const CatScale receiver = Scale("receiver");
    for (int raw = 0; raw <= 255; ++raw) {
      QCOMPARE(FaceLevel(receiver, raw, 0.0), raw);
      // The sum is held at the end of the raw range: raw 250 with +10 dB would be 265 and must
      // come out as 255.
      QCOMPARE(FaceLevel(receiver, raw, 10.0), std::min(raw + 15, 255));  // 1.5 levels a dB
      // Likewise at the bottom: raw 20 less 30 would be -10 and must come out as 0.
      QCOMPARE(FaceLevel(receiver, raw, -20.0), std::max(raw - 30, 0));
    }
  }

  void pointsOnTheFace_data() {
    QTest::addColumn<CatScale>("scale");
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("calibrationDb");
    QTest::addColumn<int>("level");
    const CatScale icom = Scale("icom");
    QTest::newRow("icom 0: S0") << icom << 0 << 0.0 << kS0;
    QTest::newRow("icom 10: S1") << icom << 10 << 0.0 << sources::LevelFromDbOverS9(-48);
    QTest::newRow("icom 60: S5") << icom << 60 << 0.0 << sources::LevelFromDbOverS9(-24);
    QTest::newRow("icom 120: S9") << icom << 120 << 0.0 << kS9;
    // Between two points the dB value is interpolated: 180 lies 60 of the 121 steps from 120 (0
    // dB) to 241 (64 dB), so about 31.7 dB over S9.
    QTest::newRow("icom 180: S9+32") << icom << 180 << 0.0 << sources::LevelFromDbOverS9(60.0 * 64 / 121);
    // The point at 241 stands for 64 dB, yet the level expected is the S9+60 mark: a table's
    // result stops there.
    QTest::newRow("icom 241: the top") << icom << 241 << 0.0 << kTop;
    QTest::newRow("icom 255: beyond the table") << icom << 255 << 0.0 << kTop;
    // The offset is added in dB after the table lookup: 0 dB at raw 120 becomes +10 dB.
    QTest::newRow("icom 120, 10 dB of attenuator made good") << icom << 120 << 10.0 << sources::LevelFromDbOverS9(10);
    QTest::newRow("icom 120, a 20 dB preamplifier taken off") << icom << 120 << -20.0
                                                               << sources::LevelFromDbOverS9(-20);
    const CatScale two = Scale("table:0=-54,255=60");
    QTest::newRow("a table's ends") << two << 0 << 0.0 << kS0;
    QTest::newRow("a table's other end") << two << 255 << 0.0 << kTop;
    // The table spans 114 dB over 255 steps, so raw 128 is -54 + 57.2, about 3.2 dB over S9.
    QTest::newRow("a table's middle") << two << 128 << 0.0 << sources::LevelFromDbOverS9(-54 + 114.0 * 128 / 255);
    // Outside its points a table holds its end values. Carrying on the slope of 0.54 dB a step
    // would put raw 200 at +27 dB instead of S9.
    const CatScale late = Scale("table:50=-54,150=0");
    QTest::newRow("below a table's first point") << late << 10 << 0.0 << kS0;
    QTest::newRow("above its last") << late << 200 << 0.0 << kS9;
  }

  void pointsOnTheFace() {
    QFETCH(CatScale, scale);
    QFETCH(int, raw);
    QFETCH(double, calibrationDb);
    QTEST(FaceLevel(scale, raw, calibrationDb), "level");
  }

  // Over every raw reading: on the face, and never falling as the signal rises.
  void everyRawReading_data() {
    QTest::addColumn<CatScale>("scale");
    QTest::addColumn<double>("calibrationDb");
    QTest::newRow("icom") << Scale("icom") << 0.0;
    QTest::newRow("icom, +100 dB") << Scale("icom") << 100.0;
    QTest::newRow("icom, -100 dB") << Scale("icom") << -100.0;
    // 400 dB between neighbouring readings, both ends far off the face, so clamping has to work
    // within a single step.
    QTest::newRow("a steep table") << Scale("table:0=-200,1=200") << 0.0;
    // 100 dB is 150 levels here, so raw 0 to 150 all rest at the bottom and only the readings
    // above move.
    QTest::newRow("receiver, -100 dB") << Scale("receiver") << -100.0;
  }

  void everyRawReading() {
    QFETCH(CatScale, scale);
    QFETCH(double, calibrationDb);
    // Starting from the lowest level makes the first comparison the lower bound check too; later
    // readings inherit it through previous.
    int previous = needle::kMinLevel;
    for (int raw = 0; raw <= 255; ++raw) {
      const int level = FaceLevel(scale, raw, calibrationDb);
      // Equal levels pass, since clamped stretches are flat. The message names the raw reading
      // that failed.
      QVERIFY2(level >= previous && level <= needle::kMaxLevel, qPrintable(QString::number(raw)));
      previous = level;
    }
  }

  void catScaleText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    // Compared only for texts that read; the 0 in the rejected rows is a filler.
    QTest::addColumn<int>("points");
    // This scale reads with an empty table, as it needs no points: raw is already the level.
    QTest::newRow("receiver") << "receiver" << true << 0;
    QTest::newRow("Icom, any letter case, spaces around") << " ICOM " << true << 7;
    QTest::newRow("a table") << "table:0=-54,120=0,241=60" << true << 3;
    QTest::newRow("a table with spaces and decimals") << "Table: 0 = -54.5 , 255 = +60" << true << 2;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("an unknown radio") << "yaesu" << false << 0;
    QTest::newRow("a table of nothing") << "table:" << false << 0;
    QTest::newRow("one point") << "table:0=-54" << false << 0;
    QTest::newRow("raw falling") << "table:10=0,5=3" << false << 0;
    // Raw values must rise strictly; two points at one raw would leave no width to interpolate
    // over.
    QTest::newRow("raw twice") << "table:10=0,10=3" << false << 0;
    QTest::newRow("raw above 255") << "table:0=-54,256=60" << false << 0;
    QTest::newRow("raw below 0") << "table:-1=-54,20=60" << false << 0;
    QTest::newRow("raw not whole") << "table:0.5=-54,20=60" << false << 0;
    // 1e2 would be 100 dB, within the limit, so this row fails for its notation alone.
    QTest::newRow("dB in exponent form") << "table:0=1e2,10=0" << false << 0;
    QTest::newRow("dB not a number") << "table:0=nan,10=0" << false << 0;
    // The limit itself is allowed: the steep table above uses both -200 and 200.
    QTest::newRow("dB beyond 200") << "table:0=-201,10=0" << false << 0;
    QTest::newRow("a point without =") << "table:0=-54,120" << false << 0;
    QTest::newRow("a point with two") << "table:0=-54=3,120=0" << false << 0;
    QTest::newRow("a trailing comma") << "table:0=-54,120=0," << false << 0;
  }

  void catScaleText() {
    QFETCH(QString, text);
    QFETCH(bool, reads);
    const std::optional<CatScale> scale = sources::ParseCatScale(text);
    // A mismatch ends the test function here, so the size below is looked at only when reading was
    // expected.
    QCOMPARE(scale.has_value(), reads);
    if (scale) QTEST(int(scale->table.size()), "points");
  }

  void calibrationText_data() {
    QTest::addColumn<QString>("text");
    // An optional column keeps a rejected text, D(), apart from a valid offset of zero.
    QTest::addColumn<std::optional<double>>("db");
    using D = std::optional<double>;
    QTest::newRow("whole") << "10" << D(10);
    QTest::newRow("negative decimal, spaces") << " -6.5 " << D(-6.5);
    QTest::newRow("the limit") << "100" << D(100);
    QTest::newRow("beyond it") << "-100.5" << D();
    // As a plain number this would be 10, well within the limit, so only the notation can be the
    // reason to reject it.
    QTest::newRow("exponent form") << "1e1" << D();
    QTest::newRow("infinite") << "inf" << D();
    QTest::newRow("empty") << "" << D();
    QTest::newRow("a word") << "ten" << D();
  }

  void calibrationText() {
    QFETCH(QString, text);
    QTEST(sources::ParseCalibrationDb(text), "db");
  }
};

QTEST_APPLESS_MAIN(TestCatScale)
#include "tst_cat_scale.moc"
