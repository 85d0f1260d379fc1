// The meter's size bound: the drawing ratio times the size no more than the
// ratio's bound, the window no bigger than the screen, and never below the
// design's size.
#include <QTest>

#include "platform/app/RatioBound.h"

class TestRatioBound : public QObject {
  Q_OBJECT

 private slots:
  void meterScale_data();
  void meterScale();
};

void TestRatioBound::meterScale_data() {
  QTest::addColumn<double>("wanted");
  QTest::addColumn<double>("ratio");
  QTest::addColumn<QSizeF>("screen");  // in the pixels the window's 353 x 196 are counted in
  QTest::addColumn<double>("scale");
  const QSizeF big(10000, 10000);
  QTest::newRow("within every bound") << 2.0 << 1.0 << QSizeF(1920, 1080) << 2.0;
  QTest::newRow("ratio 8: the size adds nothing") << 3.0 << 8.0 << QSizeF(240, 135) << 1.0;
  QTest::newRow("ratio 4 on a big screen: size 2 at most") << 3.0 << 4.0 << big << 2.0;
  QTest::newRow("ratio 2.5: the product 8") << 4.0 << 2.5 << big << 3.2;
  QTest::newRow("the screen's width") << 3.0 << 1.0 << QSizeF(706, 1000) << 2.0;
  QTest::newRow("the screen's height") << 3.0 << 1.0 << QSizeF(2000, 294) << 1.5;
  QTest::newRow("a screen smaller than the design") << 2.0 << 1.0 << QSizeF(300, 150) << 1.0;
  QTest::newRow("no screen known") << 3.0 << 1.0 << QSizeF() << 3.0;
}

void TestRatioBound::meterScale() {
  QFETCH(double, wanted);
  QFETCH(double, ratio);
  QFETCH(QSizeF, screen);
  QFETCH(double, scale);
  const double bounded = platform::BoundedMeterScale(wanted, ratio, 353, 196, screen.width(), screen.height());
  QVERIFY2(qAbs(bounded - scale) < 1e-9, qPrintable(QString::number(bounded)));
}

QTEST_GUILESS_MAIN(TestRatioBound)
#include "tst_ratiobound.moc"
