// The meter window's optional needle and face, on the offscreen platform:
// the moving needle's timer runs only while it moves, the peak mark holds
// and a double click puts it back on the needle, the readout shows the
// reading or that there is none, and the dark face stands in for the face
// ColorBackground chooses without changing that setting.
#include <QtTest>

#include "app/ReplyLamp.h"
#include "artwork/Readout.h"
#include "needle/Motion.h"
#include "needle/NeedleMath.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;
using testing::TemplateSettings;

namespace {

// A meter shown with the template and these lines added.
struct OptionsFixture : MeterFixture {
  explicit OptionsFixture(const QByteArray& lines) : MeterFixture(TemplateSettings() + lines) {
    Meter->ShowMainForm();
  }
  QImage Readout() const {
    const QRect area = artwork::ReadoutRect();
    return Meter->grab(area).toImage();
  }
};

constexpr int kFrameBudgetMs = 5000;

}  // namespace

class TestMeterOptions : public QObject {
  Q_OBJECT

 private slots:
  void movingNeedleTimesOnlyItsTravel_data();
  void movingNeedleTimesOnlyItsTravel();
  void peakMarkHoldsAndResets();
  void readoutShowsTheReadingOrNone();
  void darkFaceKeepsColorBackground();
};

void TestMeterOptions::movingNeedleTimesOnlyItsTravel_data() {
  QTest::addColumn<QByteArray>("lines");
  QTest::addColumn<bool>("moves");
  QTest::newRow("plain needle: no timer") << QByteArray("Ballistics=0;\r\n") << false;
  QTest::newRow("quasi-peak") << QByteArray("Ballistics=1;\r\n") << true;
  QTest::newRow("moving coil") << QByteArray("Ballistics=2;\r\n") << true;
}

void TestMeterOptions::movingNeedleTimesOnlyItsTravel() {
  QFETCH(QByteArray, lines);
  QFETCH(bool, moves);
  OptionsFixture f(lines);
  QVERIFY(!f.Meter->NeedleMoving());
  f.Meter->SetNeedle(150);
  QCOMPARE(f.Meter->NeedleMoving(), moves);
  if (moves) QVERIFY(f.Meter->NeedleAngle() < needle::AngleForLevel(150));
  // At rest: exactly where the plain needle stands, and no timer left.
  QTRY_VERIFY_WITH_TIMEOUT(!f.Meter->NeedleMoving(), kFrameBudgetMs);
  QCOMPARE(f.Meter->NeedleAngle(), needle::AngleForLevel(150));
  f.Meter->SetNeedle(150);  // the same reading again: nothing to move
  QVERIFY(!f.Meter->NeedleMoving());
}

void TestMeterOptions::peakMarkHoldsAndResets() {
  OptionsFixture f("PeakHold=1;\r\n");
  f.Meter->SetNeedle(200);
  f.Meter->SetNeedle(60);
  QCOMPARE(f.Meter->NeedleAngle(), needle::AngleForLevel(60));
  QCOMPARE(f.Meter->PeakAngle(), needle::AngleForLevel(200.0));
  QVERIFY(f.Meter->NeedleMoving());  // the wake-up at the end of the hold
  // Falling after its hold, until it meets the needle.
  QTRY_VERIFY_WITH_TIMEOUT(f.Meter->PeakAngle() < needle::AngleForLevel(195.0), kFrameBudgetMs);
  f.Meter->ImageSfondoBiancoMouseDown(Qt::LeftButton, true, 100, 100);
  QCOMPARE(f.Meter->PeakAngle(), f.Meter->NeedleAngle());
  QVERIFY(!f.Meter->NeedleMoving());
}

void TestMeterOptions::readoutShowsTheReadingOrNone() {
  OptionsFixture f("Readout=1;\r\n");
  f.Meter->SetNeedle(119);  // a level no reply vouches for
  const QImage none = f.Readout();
  f.Meter->ReplyLamp->ReplyArrived();
  const QImage lower = f.Readout();
  f.Meter->SetNeedle(150);
  const QImage high = f.Readout();
  f.Meter->SetNeedle(119);
  QCOMPARE(f.Readout(), lower);
  QVERIFY(lower != none);
  QVERIFY(high != lower);
  // The lamp going dark takes the reading off.
  QTRY_VERIFY_WITH_TIMEOUT(!f.Meter->ReplyLamp->Lit(), kFrameBudgetMs);
  QCOMPARE(f.Readout(), none);

  OptionsFixture plain("Readout=0;\r\n");
  plain.Meter->ReplyLamp->ReplyArrived();
  plain.Meter->SetNeedle(150);
  QVERIFY(plain.Readout() != high);
}

void TestMeterOptions::darkFaceKeepsColorBackground() {
  OptionsFixture f("DarkFace=1;\r\n");
  f.Edit([](settings::MeterSettings& v) { v.FOrangeBackground = true; });
  f.Meter->ApplyBackground();
  QVERIFY(f.Meter->ImageSfondoScuro && f.Meter->ImageSfondoScuro->isVisible());
  QVERIFY(!f.Meter->ImageSfondoAmbra->isVisible() && !f.Meter->ImageSfondoBianco->isVisible());
  QVERIFY(f.Meter->SaveConfig());
  QVERIFY(f.Meter->ConfigLines().contains(QStringLiteral("ColorBackground=0;")));
  QVERIFY(f.Meter->ConfigLines().contains(QStringLiteral("DarkFace=1;")));
  f.Edit([](settings::MeterSettings& v) { v.FDarkFace = false; });
  f.Meter->ApplyBackground();
  QVERIFY(f.Meter->ImageSfondoAmbra->isVisible() && !f.Meter->ImageSfondoScuro->isVisible());
}

QTEST_MAIN(TestMeterOptions)
#include "tst_meter_options.moc"
