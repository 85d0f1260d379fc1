// The S-unit reading of a level against the face's marks, between them, and
// at the ends of the level range.
#include <QTest>

#include "needle/Readout.h"

class TestSReading : public QObject {
  Q_OBJECT

 private slots:
  void reading_data();
  void reading();
};

void TestSReading::reading_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<QString>("expected");
  QTest::newRow("below the range") << -7 << "S0";
  QTest::newRow("no signal") << 0 << "S0";
  QTest::newRow("S0 mark") << 21 << "S0";
  QTest::newRow("just short of S1") << 29 << "S0";
  QTest::newRow("S1") << 30 << "S1";
  QTest::newRow("between S5 and S6") << 70 << "S5";
  QTest::newRow("just short of S9") << 100 << "S8";
  QTest::newRow("S9 mark") << 101 << "S9";
  // The 29 levels from 101 to 130 cover 20 dB, so one level over S9 is about 0.69 dB and the
  // fraction is dropped. Two levels, about 1.38 dB, give the +1 of the next row.
  QTest::newRow("under 1 dB over S9") << 102 << "S9";
  QTest::newRow("S9+1") << 103 << "S9+1";
  QTest::newRow("S9+20 mark") << 130 << "S9+20";
  QTest::newRow("S9+40, half way") << 161 << "S9+40";
  QTest::newRow("S9+60 mark") << 192 << "S9+60";
  QTest::newRow("1.5 levels per dB beyond") << 195 << "S9+62";
  // Past the 192 mark the 63 levels at 1.5 per dB make 42 dB, hence 60 + 42 = 102. The next row
  // expects the same text, so 300 must read as 255 does.
  QTest::newRow("top of the range") << 255 << "S9+102";
  QTest::newRow("above the range") << 300 << "S9+102";
}

void TestSReading::reading() {
  QFETCH(int, level);
  QFETCH(QString, expected);
  QCOMPARE(needle::SUnitsText(level), expected);
}

QTEST_APPLESS_MAIN(TestSReading)
#include "tst_sreading.moc"
