// The button's pure key-colour logic: the hit-test mask, the see-through
// face, the accelerator letter and the cut of long captions.
#include <QTest>

#include "controls/KeyColour.h"

using namespace controls;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// 3 x 2: white, red, white / red, white, nearly white.
QImage Checker() {
  QImage face(3, 2, QImage::Format_RGB32);
  face.setPixel(0, 0, kWhite);
  face.setPixel(1, 0, qRgb(200, 0, 0));
  face.setPixel(2, 0, kWhite);
  face.setPixel(0, 1, qRgb(200, 0, 0));
  face.setPixel(1, 1, kWhite);
  face.setPixel(2, 1, qRgb(255, 255, 254));
  return face;
}

}  // namespace

class TestKeyColour : public QObject {
  Q_OBJECT

 private slots:
  void maskMarksExactlyTheKeyColour();
  void maskOfAnEmptyFaceLetsEverythingThrough();
  void maskIgnoresAlphaOfFaceAndKey();
  void keyedFace();
  void faceAtTwiceTheRatio();
  void accelerator_data();
  void accelerator();
  void captionCut_data();
  void captionCut();
};

void TestKeyColour::maskMarksExactlyTheKeyColour() {
  const auto mask = MakeMask(Checker(), kWhite);
  QVERIFY(mask);
  QCOMPARE(mask->Size(), QSize(3, 2));
  const bool expected[2][3] = {{true, false, true}, {false, true, false}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) QCOMPARE(mask->Transparent(x, y), expected[y][x]);
  QVERIFY(mask->Transparent(-1, 0));
  QVERIFY(mask->Transparent(3, 0));
  QVERIFY(mask->Transparent(0, 2));
}

void TestKeyColour::maskOfAnEmptyFaceLetsEverythingThrough() {
  const auto mask = MakeMask(QImage(), kWhite);
  QVERIFY(mask);  // a mask with no pixels is not "no mask"
  QVERIFY(mask->Transparent(0, 0));
}

void TestKeyColour::maskIgnoresAlphaOfFaceAndKey() {
  QImage face(2, 1, QImage::Format_ARGB32);
  face.setPixel(0, 0, qRgba(10, 20, 30, 255));
  face.setPixel(1, 0, qRgba(200, 0, 0, 255));
  const auto mask = MakeMask(face, qRgba(10, 20, 30, 0));
  QVERIFY(mask);
  QVERIFY(mask->Transparent(0, 0));
  QVERIFY(!mask->Transparent(1, 0));
}

void TestKeyColour::keyedFace() {
  const QImage keyed = KeyedFace(Checker(), kWhite, QSize(4, 3));
  QCOMPARE(keyed.size(), QSize(4, 3));
  QCOMPARE(qAlpha(keyed.pixel(0, 0)), 0);
  QCOMPARE(keyed.pixel(1, 0), qRgb(200, 0, 0));
  QCOMPARE(keyed.pixel(2, 1), qRgb(255, 255, 254));  // near the key is not the key
  QCOMPARE(qAlpha(keyed.pixel(3, 0)), 0);             // beyond the face
  QCOMPARE(qAlpha(keyed.pixel(0, 2)), 0);
  QCOMPARE(KeyedFace(Checker(), kWhite, QSize(1, 1)).size(), QSize(1, 1));
  QCOMPARE(qAlpha(KeyedFace(QImage(), kWhite, QSize(2, 2)).pixel(1, 1)), 0);
}

void TestKeyColour::faceAtTwiceTheRatio() {
  // The checker drawn for a desktop at 200 %: 6 x 4 pixels, 3 x 2 logical.
  QImage face = Checker().scaled(6, 4);
  face.setDevicePixelRatio(2.0);
  const auto mask = MakeMask(face, kWhite);
  QVERIFY(mask);
  // Asked in logical pixels: the same answers as the checker's own.
  const bool expected[2][3] = {{true, false, true}, {false, true, false}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) QCOMPARE(mask->Transparent(x, y), expected[y][x]);
  QVERIFY(mask->Transparent(3, 0));
  QVERIFY(mask->Transparent(0, 2));
  // Laid over a logical area: the face's pixels, at the face's ratio.
  const QImage keyed = KeyedFace(face, kWhite, QSize(4, 3));
  QCOMPARE(keyed.size(), QSize(8, 6));
  QCOMPARE(keyed.devicePixelRatio(), 2.0);
  QCOMPARE(keyed.pixel(3, 1), qRgb(200, 0, 0));
  QCOMPARE(qAlpha(keyed.pixel(7, 0)), 0);
}

void TestKeyColour::accelerator_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QChar>("letter");
  QTest::newRow("none") << "Setup" << QChar();
  QTest::newRow("first letter") << "&Setup" << QChar('S');
  QTest::newRow("inside") << "Se&tup" << QChar('t');
  QTest::newRow("doubled ampersand") << "&&Setup" << QChar();
  QTest::newRow("after a doubled ampersand") << "&&&Go" << QChar('G');
  QTest::newRow("the first of two") << "&A&B" << QChar('A');
  QTest::newRow("ampersand last") << "Go&" << QChar();
  QTest::newRow("empty") << "" << QChar();
}

void TestKeyColour::accelerator() {
  QFETCH(QString, caption);
  QFETCH(QChar, letter);
  QCOMPARE(AcceleratorOf(caption), letter);
}

void TestKeyColour::captionCut_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("drawnLength");
  QTest::newRow("short") << "OK" << 2;
  QTest::newRow("255 drawn whole") << QString(255, 'x') << 255;
  QTest::newRow("256 cut to 255") << QString(256, 'x') << 255;
  QTest::newRow("long") << QString(5000, 'x') << 255;
  // U+1F4E1 as a surrogate pair at units 254 and 255.
  QTest::newRow("pair across the cut") << QString(254, 'x') + QString::fromUcs4(U"\U0001F4E1") + "y" << 254;
  QTest::newRow("pair before the cut") << QString(253, 'x') + QString::fromUcs4(U"\U0001F4E1") + "y" << 255;
}

void TestKeyColour::captionCut() {
  QFETCH(QString, caption);
  QFETCH(int, drawnLength);
  const QString drawn = CaptionForDrawing(caption);
  QCOMPARE(drawn.size(), drawnLength);
  QVERIFY(caption.startsWith(drawn));
}

QTEST_APPLESS_MAIN(TestKeyColour)
#include "tst_keycolour.moc"
