// The history's rules (what the trace keeps, its averages and peak, the A/B
// statistics) and its window on Qt's offscreen platform: the chart drawn at
// the right heights, the captures and their rows, the exports and the place.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "measure/History.h"
#include "measure/HistoryWindow.h"
#include "measure/LevelRow.h"
#include "needle/Readout.h"

using measure::HistoryTrace;
using measure::Reading;
using measure::Sample;

namespace {

constexpr qint64 kStart = 1798886823000;

Reading At(qint64 ms, int level) { return measure::ReadingOf(kStart + ms, level, 14074000, QStringLiteral("cat")); }

// Readings every 40 ms from..to (ms after kStart) at level.
void Fill(HistoryTrace& trace, qint64 from, qint64 to, int level) {
  for (qint64 t = from; t < to; t += 40) trace.Add(At(t, level));
}

std::vector<Sample> Steady(double dbm, int count, qint64 stepMs = 40) {
  std::vector<Sample> samples;
  for (int i = 0; i < count; ++i) samples.push_back({kStart + i * stepMs, 0, dbm, std::nullopt});
  return samples;
}

// The rows of the trace's colour in column x of picture.
QList<int> TraceRows(const QImage& picture, int x) {
  QList<int> rows;
  for (int y = 0; y < picture.height(); ++y)
    if (picture.pixelColor(x, y) == measure::kTraceColour) rows << y;
  return rows;
}

}  // namespace

class TestHistory : public QObject {
  Q_OBJECT

 private slots:
  void keepsItsSpan();
  void averagesAndPeak();
  void spreadAndComparison_data();
  void spreadAndComparison();
  void chartAtTheRightHeights_data();
  void chartAtTheRightHeights();
  void captureAThenB();
  void exports();
  void place_data();
  void place();
};

void TestHistory::keepsItsSpan() {
  HistoryTrace trace(10);
  Fill(trace, 0, 15000, 101);
  QCOMPARE(trace.Samples().front().ms, kStart + 5000);  // 10 s or more before the last: gone
  QCOMPARE(trace.Samples().back().ms, kStart + 14960);
  // A clock set back leaves nothing from the future.
  trace.Add(At(1000, 50));
  QCOMPARE(trace.Samples().size(), std::size_t(1));
}

void TestHistory::averagesAndPeak() {
  HistoryTrace trace(60);
  Fill(trace, 0, 5000, 101);      // S9, -73 dBm
  Fill(trace, 5000, 10000, 130);  // S9+20, -53 dBm
  trace.Add(At(10000, 192));       // one reading at +60
  QCOMPARE(*trace.Peak(), needle::DbmForLevel(192));
  QCOMPARE(*trace.AverageOver(kStart + 9960, 5000), -53.0);
  QCOMPARE(*trace.AverageOver(kStart + 9960, 10000), -63.0);
  QVERIFY(!trace.AverageOver(kStart - 1, 1000));
  const std::vector<double> rolling = trace.RollingAverage(5000);
  QCOMPARE(rolling.size(), trace.Samples().size());
  QCOMPARE(rolling[10], -73.0);
  QCOMPARE(rolling[rolling.size() - 2], -53.0);  // the last 5 s before the +60 reading
}

void TestHistory::spreadAndComparison_data() {
  QTest::addColumn<int>("levelA");
  QTest::addColumn<int>("levelB");
  QTest::addColumn<double>("difference");
  // S9 - 12 dB and S9 as the stand-in sends them: 12 dB apart on the face.
  QTest::newRow("12 dB up") << 83 << 101 << needle::DbmForLevel(101) - needle::DbmForLevel(83);
  QTest::newRow("20 dB down") << 130 << 101 << -20.0;
  QTest::newRow("the same") << 101 << 101 << 0.0;
}

void TestHistory::spreadAndComparison() {
  QFETCH(int, levelA);
  QFETCH(int, levelB);
  QFETCH(double, difference);
  const measure::Spread a = measure::SpreadOf(Steady(needle::DbmForLevel(levelA), 125));
  const measure::Spread b = measure::SpreadOf(Steady(needle::DbmForLevel(levelB), 125));
  QCOMPARE(a.count, 125);
  QCOMPARE(a.seconds, 5);
  const measure::Comparison c = measure::Compare(a, b);
  QCOMPARE(c.differenceDb, difference);
  QCOMPARE(c.within95Db, 0.0);  // steady levels: sure
}

// A stepped trace lands at the height of each step's reading, and the line
// it makes rises where the step is.
void TestHistory::chartAtTheRightHeights_data() {
  QTest::addColumn<int>("level");
  QTest::newRow("S0") << 21;
  QTest::newRow("S5") << 56;
  QTest::newRow("S9") << 101;
  QTest::newRow("S9+20") << 130;
  QTest::newRow("S9+60") << 192;
}

void TestHistory::chartAtTheRightHeights() {
  QFETCH(int, level);
  HistoryTrace trace(60);
  Fill(trace, 0, 30000, 21);
  Fill(trace, 30000, 60000, level);
  const QSize size(704, 300);
  QImage picture(size, QImage::Format_RGB32);
  QPainter painter(&picture);
  measure::PaintChart(painter, size, {&trace, kStart + 60000, 5000, {}});
  painter.end();
  const measure::ChartGeometry g = measure::ChartIn(size);
  const int expected = g.YOf(needle::DbmForLevel(level) - measure::kS9Dbm);
  const int quarter = g.area.left() + g.area.width() / 4;
  const int threeQuarters = g.area.left() + g.area.width() * 3 / 4;
  QCOMPARE(TraceRows(picture, threeQuarters), QList<int>{expected});
  QCOMPARE(TraceRows(picture, quarter), QList<int>{g.YOf(-54.0)});
  QCOMPARE(g.YOf(-54.0), g.area.bottom());
  QCOMPARE(g.YOf(60.0), g.area.top());
}

void TestHistory::captureAThenB() {
  HistoryTrace trace(60);
  qint64 now = kStart;
  measure::HistoryWindow window(trace, [&] { return now; });
  QList<Reading> rows;
  window.OnCaptureRow = [&](const Reading& row) { rows << row; };
  window.StartCapture(QStringLiteral("B"));  // no A yet: nothing
  const auto feed = [&](int level, qint64 ms) {
    for (const qint64 end = now + ms; now <= end; now += 40) {
      const Reading r = measure::ReadingOf(now, level, std::nullopt, QStringLiteral("cat"));
      trace.Add(r);
      window.Take(r);
    }
  };
  window.StartCapture(QStringLiteral("A"));
  feed(83, 5000);
  QCOMPARE(rows.size(), 1);
  feed(101, 2000);  // switched over: not captured
  window.StartCapture(QStringLiteral("B"));
  feed(101, 5000);
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows[0].level, 83);
  QVERIFY(rows[0].mark.startsWith(QStringLiteral("A: mean -85.1 dBm, spread 0.0 dB, 125 readings")));
  QCOMPARE(rows[1].level, 101);
  QVERIFY2(rows[1].mark.endsWith(QStringLiteral("B - A +12.1 dB \u00b1 0.0 dB (95 %)")), qPrintable(rows[1].mark));
  QCOMPARE(window.ResultText(), QStringLiteral("+12.1 dB \u00b1 0.0 dB (95 %)"));
}

void TestHistory::exports() {
  HistoryTrace trace(10);
  Fill(trace, 0, 20000, 101);
  measure::HistoryWindow window(trace, [] { return kStart + 19960; });
  window.resize(600, 300);
  QTemporaryDir dir;
  QCOMPARE(window.ExportCsv(dir.filePath("shown.csv")), QString());
  QFile csv(dir.filePath("shown.csv"));
  QVERIFY(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
  QCOMPARE(lines.first() + '\n', measure::CsvHeader());
  QCOMPARE(lines.size(), 1 + 250);  // what the last 10 s hold
  QCOMPARE(lines.last(), measure::CsvRow(At(19960, 101)).trimmed());
  QCOMPARE(window.ExportPng(dir.filePath("shown.png")), QString());
  QImage png(dir.filePath("shown.png"));
  QVERIFY(!png.isNull());
  QVERIFY(!TraceRows(png, png.width() / 2).isEmpty());
  QVERIFY(!window.ExportCsv(dir.filePath("no/such/folder.csv")).isEmpty());
}

void TestHistory::place_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("place");
  QTest::newRow("a place") << "100,50,720,360" << QRect(100, 50, 720, 360);
  QTest::newRow("off the left") << "-200, 10, 400, 300" << QRect(-200, 10, 400, 300);
  QTest::newRow("empty") << "" << QRect();
  QTest::newRow("no size") << "10,10,0,300" << QRect();
  QTest::newRow("words") << "left,top,720,360" << QRect();
}

void TestHistory::place() {
  QFETCH(QString, text);
  QFETCH(QRect, place);
  QCOMPARE(measure::HistoryWindow::PlaceFrom(text).value_or(QRect()), place);
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
