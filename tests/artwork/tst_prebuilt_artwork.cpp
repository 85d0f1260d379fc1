// The pictures made at build time are pixel for pixel the ones drawn at run
// time, at ratios 1 and 2, and the meter window takes them where they exist
// and draws the others.
#include <QTest>
#include <algorithm>

#include "artwork/Prebuilt.h"

using artwork::FaceKind;
using artwork::Glyph;

class TestPrebuiltArtwork : public QObject {
  Q_OBJECT

 private slots:
  void sameAsDrawn_data();
  void sameAsDrawn();
  void shownAtEveryRatio_data();
  void shownAtEveryRatio();
};

void TestPrebuiltArtwork::sameAsDrawn_data() {
  QTest::addColumn<QString>("file");
  for (const artwork::PrebuiltPicture& picture : artwork::PrebuiltPictures())
    QTest::newRow(qPrintable(picture.File)) << picture.File;
}

void TestPrebuiltArtwork::sameAsDrawn() {
  QFETCH(QString, file);
  const auto pictures = artwork::PrebuiltPictures();
  const auto picture =
      std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) { return p.File == file; });
  const QImage drawn = picture->Draw();
  const QImage built = artwork::Prebuilt(file, drawn.devicePixelRatio());
  QVERIFY2(!built.isNull(), "not compiled in");
  QCOMPARE(built.size(), drawn.size());
  QCOMPARE(built.convertToFormat(drawn.format()), drawn);
}

// Ratio 1.5 has no built pictures: drawn for its pixels, never an enlarged one.
void TestPrebuiltArtwork::shownAtEveryRatio_data() {
  QTest::addColumn<qreal>("ratio");
  QTest::newRow("1") << 1.0;
  QTest::newRow("1.5") << 1.5;
  QTest::newRow("2") << 2.0;
  QTest::newRow("3") << 3.0;
}

void TestPrebuiltArtwork::shownAtEveryRatio() {
  QFETCH(qreal, ratio);
  for (bool amber : {false, true}) {
    const QImage shown = artwork::ShownMeterFace(amber, ratio);
    const QImage drawn = artwork::MeterFace(amber, ratio);
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QCOMPARE(shown.convertToFormat(drawn.format()), drawn);
  }
  for (Glyph glyph : {Glyph::Close, Glyph::LockOn, Glyph::SynchOn}) {
    for (FaceKind kind : {FaceKind::Up, FaceKind::Down, FaceKind::Disabled}) {
      const QImage shown = artwork::ShownButtonFace(glyph, kind, ratio);
      const QImage drawn = artwork::ButtonFace(glyph, kind, ratio);
      QCOMPARE(shown.devicePixelRatio(), ratio);
      QCOMPARE(shown.convertToFormat(drawn.format()), drawn);
    }
  }
}

QTEST_MAIN(TestPrebuiltArtwork)
#include "tst_prebuilt_artwork.moc"
