// The reading of a level: the nearest S-unit and the nearest dB over S9 from
// one figure, the face's marks read as printed, the ends of the scale said
// as such with the dBm the level still tells, and the needle over the
// printed mark of the reading it is given.
#include <QTest>
#include <cmath>
#include <numbers>

#include "artwork/Scale.h"
#include "needle/NeedleMath.h"
#include "needle/Readout.h"

namespace {
// How near the middle between two printed marks the needle may stand and
// read as either: the marks are printed to a tenth of a degree.
constexpr double kBetweenMarksDegrees = 0.35;
}  // namespace

class TestSReading : public QObject {
  Q_OBJECT

 private slots:
  void reading_data();
  void reading();
  void needleStandsOverTheReading();
};

void TestSReading::reading_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<QString>("units");
  QTest::addColumn<QString>("dbm");
  QTest::newRow("below the range") << -7 << "<S0" << "-141 dBm";
  QTest::newRow("no signal") << 0 << "<S0" << "-141 dBm";
  QTest::newRow("just under S0") << 20 << "<S0" << "-128 dBm";
  QTest::newRow("S0 mark") << 21 << "S0" << "-127 dBm";
  QTest::newRow("nearer S0 than S1") << 25 << "S0" << "-124 dBm";
  QTest::newRow("nearer S1 than S0") << 26 << "S1" << "-124 dBm";
  QTest::newRow("S2.7 reads S3") << 45 << "S3" << "-111 dBm";
  QTest::newRow("S6.75 reads S7") << 81 << "S7" << "-87 dBm";
  QTest::newRow("S8 mark") << 92 << "S8" << "-79 dBm";
  QTest::newRow("a level under S9 reads S9") << 100 << "S9" << "-74 dBm";
  QTest::newRow("S9 mark") << 101 << "S9" << "-73 dBm";
  QTest::newRow("S9+1") << 102 << "S9+1" << "-72 dBm";
  QTest::newRow("S9+11.7 reads S9+12") << 118 << "S9+12" << "-61 dBm";
  QTest::newRow("+20 mark") << 130 << "S9+20" << "-53 dBm";
  QTest::newRow("S9+32.9 reads S9+33") << 150 << "S9+33" << "-40 dBm";
  QTest::newRow("+40, half way") << 161 << "S9+40" << "-33 dBm";
  QTest::newRow("+60 mark") << 192 << "S9+60" << "-13 dBm";
  QTest::newRow("past the scale") << 193 << ">+60" << "-12 dBm";
  QTest::newRow("top of the range") << 255 << ">+60" << "29 dBm";
  QTest::newRow("above the range") << 300 << ">+60" << "29 dBm";
}

void TestSReading::reading() {
  QFETCH(int, level);
  QFETCH(QString, units);
  QFETCH(QString, dbm);
  QCOMPARE(needle::SUnitsText(level), units);
  QCOMPARE(needle::DbmText(level), dbm);
  // The S-units and the dBm are one figure: S9 is -73 dBm, 6 dB an S-unit.
  const needle::Reading reading = needle::ReadingFor(level);
  QCOMPARE(needle::DbmText(level), QStringLiteral("%1 dBm").arg(-73 + reading.db));
}

// Over the printed scale, the mark nearest the needle is the one the reading
// names: an S-unit below S9, a ten of dB over it; only a needle about midway
// between two marks may read as either.
void TestSReading::needleStandsOverTheReading() {
  const auto& marks = artwork::kScaleMarks;
  for (int level = needle::kFaceMarks.front().level; level <= needle::kFaceMarks.back().level; ++level) {
    const double degrees = needle::AngleForLevel(level) * 180.0 / std::numbers::pi;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < marks.size(); ++i)
      if (std::abs(marks[i].Degrees - degrees) < std::abs(marks[nearest].Degrees - degrees)) nearest = i;
    const std::size_t other = marks[nearest].Degrees < degrees ? std::min(nearest + 1, marks.size() - 1)
                                                                : (nearest == 0 ? 0 : nearest - 1);
    const double midway = (marks[nearest].Degrees + marks[other].Degrees) / 2;
    const bool ambiguous = other != nearest && std::abs(degrees - midway) < kBetweenMarksDegrees;
    const needle::Reading reading = needle::ReadingFor(level);
    // The mark a reading names: S0..S9 are marks 0..9, S9+10..S9+60 marks 10..15.
    const double named = reading.db > 0 ? 9.0 + reading.dbOverS9 / 10.0 : reading.sUnit;
    const std::size_t expected = static_cast<std::size_t>(std::lround(named));
    QVERIFY2(expected == nearest || (ambiguous && expected == other),
             qPrintable(QStringLiteral("level %1 at %2 degrees reads %3, nearest mark %4")
                            .arg(level)
                            .arg(degrees)
                            .arg(reading.Units())
                            .arg(QString::fromLatin1(marks[nearest].Label))));
  }
}

QTEST_APPLESS_MAIN(TestSReading)
#include "tst_sreading.moc"
