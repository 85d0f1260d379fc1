// The meter window's optional needle and face, on the offscreen platform:
// the moving needle's timer runs only while it moves, the peak mark holds
// and a double click puts it back on the needle, the readout shows the
// reading or that there is none, and the dark face stands in for the face
// ColorBackground chooses without changing that setting; at another size the
// window, its pictures, its buttons, the docking offsets and the slide grow.
#include <QtTest>

#include "app/ReplyLamp.h"
#include "artwork/Artwork.h"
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
  void partialRepaintsLeaveNothingBehind();
  void readoutShowsTheReadingOrNone();
  void darkFaceKeepsColorBackground();
  void sizeGrowsEverything_data();
  void sizeGrowsEverything();
  void sizeGrowsTheDocking();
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
  QVERIFY(!f.Meter->PaintBoxSmeter->Moving());
  f.Meter->SetNeedle(150);
  QCOMPARE(f.Meter->PaintBoxSmeter->Moving(), moves);
  if (moves) QVERIFY(f.Meter->PaintBoxSmeter->Angle() < needle::AngleForLevel(150));
  // At rest: exactly where the plain needle stands, and no timer left.
  QTRY_VERIFY_WITH_TIMEOUT(!f.Meter->PaintBoxSmeter->Moving(), kFrameBudgetMs);
  QCOMPARE(f.Meter->PaintBoxSmeter->Angle(), needle::AngleForLevel(150));
  f.Meter->SetNeedle(150);  // the same reading again: nothing to move
  QVERIFY(!f.Meter->PaintBoxSmeter->Moving());
}

void TestMeterOptions::peakMarkHoldsAndResets() {
  OptionsFixture f("PeakHold=1;\r\n");
  f.Meter->SetNeedle(200);
  f.Meter->SetNeedle(60);
  QCOMPARE(f.Meter->PaintBoxSmeter->Angle(), needle::AngleForLevel(60));
  QCOMPARE(f.Meter->PaintBoxSmeter->PeakAngle(), needle::AngleForLevel(200.0));
  QVERIFY(f.Meter->PaintBoxSmeter->Moving());  // the wake-up at the end of the hold
  // Falling after its hold, until it meets the needle.
  QTRY_VERIFY_WITH_TIMEOUT(f.Meter->PaintBoxSmeter->PeakAngle() < needle::AngleForLevel(195.0), kFrameBudgetMs);
  f.Meter->ImageSfondoBiancoMouseDown(Qt::LeftButton, true, 100, 100);
  QCOMPARE(f.Meter->PaintBoxSmeter->PeakAngle(), f.Meter->PaintBoxSmeter->Angle());
  QVERIFY(!f.Meter->PaintBoxSmeter->Moving());
}

// Frames, replies, the falling mark and the readout each repaint only their
// part; the window must then look as one whole repaint paints it.
void TestMeterOptions::partialRepaintsLeaveNothingBehind() {
  OptionsFixture f("Ballistics=1;\r\nPeakHold=1;\r\nReadout=1;\r\n");
  f.Meter->ReplyLamp->ReplyArrived();
  for (int level : {230, 120, 200, 60}) {
    f.Meter->SetNeedle(level);
    QTest::qWait(120);
    f.Meter->ReplyLamp->ReplyArrived();
  }
  QTest::qWait(1600);  // the mark's hold, and part of its fall
  // The offscreen screen's grab is what the repaints left; grab() paints anew.
  const QImage parts =
      f.Meter->screen()->grabWindow(f.Meter->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  QCOMPARE(parts, f.Meter->grab().toImage().convertToFormat(QImage::Format_RGB32));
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

void TestMeterOptions::sizeGrowsEverything_data() {
  QTest::addColumn<int>("percent");
  QTest::addColumn<QSize>("window");
  QTest::addColumn<QRect>("close");  // the Close button
  QTest::newRow("100 %") << 100 << QSize(353, 196) << QRect(329, 175, 22, 20);
  QTest::newRow("150 %") << 150 << QSize(530, 294) << QRect(493, 262, 33, 30);
  QTest::newRow("200 %") << 200 << QSize(706, 392) << QRect(658, 350, 44, 40);
}

void TestMeterOptions::sizeGrowsEverything() {
  QFETCH(int, percent);
  QFETCH(QSize, window);
  QFETCH(QRect, close);
  OptionsFixture f(QByteArray("MeterSize=") + QByteArray::number(percent) + ";\r\n");
  QCOMPARE(f.Meter->size(), window);
  QCOMPARE(f.Meter->KelButtonClose->geometry(), close);
  // A click hits the button over all of its face, the corners aside.
  QVERIFY(f.Meter->KelButtonClose->PointInside(close.width() / 2, close.height() / 2));
  QVERIFY(f.Meter->KelButtonClose->PointInside(close.width() - 4, close.height() / 2));
  // The face drawn for the size, not enlarged: the scale's right half, where
  // no needle and no button lies, pixel for pixel.
  const double scale = percent / 100.0;
  const QRect scaleArea = QRectF(180 * scale, 10 * scale, 140 * scale, 60 * scale).toAlignedRect();
  const QImage shown = f.Meter->grab(scaleArea).toImage().convertToFormat(QImage::Format_RGB32);
  QImage drawn = artwork::MeterFace(false, scale).copy(scaleArea).convertToFormat(QImage::Format_RGB32);
  drawn.setDevicePixelRatio(1.0);
  QCOMPARE(shown, drawn);
  // The needle over the face at its size: its tip at rest on the scaled point.
  const QPoint tip = needle::PointAt(needle::RestAngle(), needle::kTip) * scale;
  QVERIFY(qGray(f.Meter->grab(QRect(tip, QSize(1, 1))).toImage().pixel(0, 0)) < 100);
}

void TestMeterOptions::sizeGrowsTheDocking() {
  MeterFixture f(TemplateSettings().replace("LockOn=0;", "LockOn=1;") + "MeterSize=200;\r\n");
  f.Desktop.Add(tracking::kReceiverTitle, QRect(100, 50, 800, 600));
  f.Meter->ShowMainForm();
  f.Meter->DockToReceiver();  // the lock timer's tick
  const QPoint docked(100 + 2 * settings::Defaults().FOffsetLeft, 50 + 2 * settings::Defaults().FOffsetTop);
  QCOMPARE(f.Meter->pos(), docked);
  QCOMPARE(f.Meter->OffsetFromReceiver(), QPoint(settings::Defaults().FOffsetLeft, settings::Defaults().FOffsetTop));
  f.Meter->KelButtonScrollClick();
  QCOMPARE(f.Meter->pos(), docked + QPoint(0, 2 * tracking::kScrollOffset));
  f.Meter->KelButtonScrollOnClick();
  QCOMPARE(f.Meter->pos(), docked);
}

QTEST_MAIN(TestMeterOptions)
#include "tst_meter_options.moc"
