// The nine button faces: sizes, no pure white (white is every button's key
// colour), pressed differs from normal, disabled equals pressed, each glyph
// in its own ink, and every meter button opaque and clickable throughout.
#include <QTest>

#include "artwork/Artwork.h"
#include "controls/UnitKelButton.h"

using artwork::FaceKind;
using artwork::Glyph;

Q_DECLARE_METATYPE(Glyph)

namespace {

bool Orange(QRgb p) { return qRed(p) > 150 && qRed(p) > qGreen(p) + 50 && qGreen(p) > qBlue(p) + 30; }
bool NearWhite(QRgb p) { return qRed(p) > 215 && qGreen(p) > 215 && qBlue(p) > 215; }

int Count(const QImage& face, bool (*test)(QRgb)) {
  int n = 0;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) n += test(face.pixel(x, y));
  return n;
}

}  // namespace

class TestButtonFaces : public QObject {
  Q_OBJECT

 private slots:
  void faces_data();
  void faces();
  void disabledFacesBelongToFiveButtons();
};

void TestButtonFaces::faces_data() {
  QTest::addColumn<Glyph>("glyph");
  QTest::addColumn<bool>("orangeInk");
  QTest::newRow("close: white X") << Glyph::Close << false;
  QTest::newRow("minimize: white bar") << Glyph::Minimize << false;
  QTest::newRow("lock: open orange padlock") << Glyph::Lock << true;
  QTest::newRow("lock on: closed white padlock") << Glyph::LockOn << false;
  QTest::newRow("scroll: white triangle up") << Glyph::Scroll << false;
  QTest::newRow("scroll on: orange triangle down") << Glyph::ScrollOn << true;
  QTest::newRow("setup: white window") << Glyph::Setup << false;
  QTest::newRow("synch: white stripes") << Glyph::Synch << false;
  QTest::newRow("synch on: orange stripes") << Glyph::SynchOn << true;
}

void TestButtonFaces::faces() {
  QFETCH(Glyph, glyph);
  QFETCH(bool, orangeInk);
  const QImage up = artwork::ButtonFace(glyph, FaceKind::Up);
  const QImage down = artwork::ButtonFace(glyph, FaceKind::Down);
  const QImage disabled = artwork::ButtonFace(glyph, FaceKind::Disabled);
  for (const QImage& face : {up, down, disabled}) {
    QCOMPARE(face.size(), QSize(artwork::kButtonWidth, artwork::kButtonHeight));
    QVERIFY(!face.hasAlphaChannel());
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x)
        QVERIFY2(face.pixel(x, y) != qRgb(255, 255, 255), qPrintable(QStringLiteral("white at %1,%2").arg(x).arg(y)));
  }
  QVERIFY(down != up);
  QCOMPARE(disabled, down);
  QCOMPARE(artwork::ButtonFace(glyph, FaceKind::Up), up);  // drawn the same every time

  // The glyph's ink, lit on the normal face and dimmer when pressed.
  QVERIFY(Count(up, orangeInk ? Orange : NearWhite) >= 8);
  QCOMPARE(Count(up, orangeInk ? NearWhite : Orange), 0);
  QCOMPARE(Count(down, NearWhite), 0);

  // White is the meter buttons' key colour: these faces are solid throughout.
  TKelButton button;
  button.SetTransparentColor(QColor(255, 255, 255));
  button.SetBitmapUp(up);
  for (int y = 0; y < up.height(); ++y)
    for (int x = 0; x < up.width(); ++x) QVERIFY(button.PointInside(x, y));
}

void TestButtonFaces::disabledFacesBelongToFiveButtons() {
  const QList<Glyph> withDisabled{Glyph::Minimize, Glyph::Lock, Glyph::Scroll, Glyph::Setup, Glyph::ScrollOn};
  for (Glyph g : {Glyph::Close, Glyph::Minimize, Glyph::Lock, Glyph::LockOn, Glyph::Scroll, Glyph::ScrollOn,
                  Glyph::Setup, Glyph::Synch, Glyph::SynchOn})
    QCOMPARE(artwork::HasDisabledFace(g), withDisabled.contains(g));
}

QTEST_MAIN(TestButtonFaces)
#include "tst_buttonfaces.moc"
