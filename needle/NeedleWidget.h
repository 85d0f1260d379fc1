// The needle over the meter face: a transparent widget that owns the level it
// shows and paints itself. A level becomes an angle at once (one level rule,
// NeedleMath.h); the paint follows at the screen's next frame, never more than
// one a frame however many levels come, and only in the rectangles that
// changed. With its options the needle travels to the level as an
// instrument's does, a peak mark holds the highest recent level, and the
// reading is printed on the face; a frame timer runs only while anything moves.
// Assistive technology sees it as a level indicator (NeedleAccessible.cpp).
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "artwork/Artwork.h"
#include "artwork/Readout.h"
#include "needle/Motion.h"
#include "needle/PeakHold.h"

namespace needle {

// How the needle moves and what it shows beside itself.
struct NeedleOptions {
  Ballistics Kind = Ballistics::Direct;
  bool PeakHold = false;
  bool Readout = false;
  std::int64_t PeakHoldMs = PeakHold::kHoldMs;
  double PeakFallDbPerS = PeakHold::kFallDbPerS;
  QColor Outer = QColor(128, 128, 128);  // the outer stroke's colour
  artwork::FaceColours Face = artwork::FaceColoursOf(false);  // the readout's print
  double Scale = 1.0;  // the meter's size over its own pixels
  friend bool operator==(const NeedleOptions& a, const NeedleOptions& b);
};

class NeedleWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int level READ Level WRITE SetLevel)

 public:
  static constexpr int kFaceWidth = 353;  // the widget's own pixels, before the scale
  // The peak mark: clear of the scale's red and black on every face.
  static inline const QColor kPeakColour = QColor(20, 110, 235);
  static constexpr double kPeakWidth = 2.5;

  explicit NeedleWidget(QWidget* parent = nullptr);

  // A reply's level: the needle's angle at once, its paint at the next frame.
  void SetLevel(int level);
  int Level() const { return FLevel; }
  // The source is gone or silent: the needle rests, the readout says "S--"
  // and assistive technology "no reading" until the next level.
  void ShowNoReading();
  bool NoReading() const { return FNoReading; }
  // Whether a reply still vouches for the level (the reply lamp is lit): the
  // readout prints a level no reply vouches for as none.
  void SetVouched(bool vouched);
  void SetOptions(const NeedleOptions& options);
  const NeedleOptions& Options() const { return FOptions; }
  // The peak mark back onto the needle.
  void ResetPeak();

  double Angle() const { return FAngle; }
  // The peak mark's angle, or the needle's while no mark shows.
  double PeakAngle() const { return FPeakShown ? FPeakAngle : FAngle; }
  // The level the needle points at now (between two whole levels while it
  // travels), and what the readout prints.
  double ShownLevel() const { return FMotion.Level; }
  artwork::ReadoutTexts ReadoutShown() const { return FReadout; }
  // The texts assistive technology reads: the reading as printed, and the
  // level's own reading with its number.
  QString ValueText() const;
  QString DescriptionText() const;
  // Whether the needle or its peak mark has a frame to come (it travels, or
  // the mark holds or falls), and whether that frame comes within a refresh.
  bool Moving() const { return FWaiting && FFrames.isActive(); }
  bool Animating() const { return FFramesRunning; }

  // Draws the needle, its mark and the readout with the painter, in the
  // widget's own pixels.
  void Paint(QPainter& canvas);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Advance(std::int64_t now);
  // frame: at a frame's timer, when a paint is due whatever came since the last.
  void Show(std::int64_t now, bool frame);
  void Schedule(std::int64_t now, bool resting, bool frame);
  void Frame();
  void Flush(std::int64_t now);
  std::int64_t FrameMs() const;
  QRect Scaled(const QRect& rect) const;
  const QImage& ReadoutPicture();

  NeedleOptions FOptions;
  int FLevel = 0;
  bool FNoReading = true;  // until the first level comes
  bool FVouched = false;
  double FAngle;
  Motion FMotion;
  bool FResting = true;  // standing on its level, not travelling
  std::int64_t FLastStep = 0;  // when the motion was last brought up to date
  PeakHold FPeak;
  bool FPeakShown = false;
  double FPeakAngle;
  artwork::ReadoutTexts FReadout;
  std::vector<QRect> FDirty;      // to repaint at the next frame
  int FToldLevel = 0;             // what assistive technology was last told
  QString FToldValue;
  std::int64_t FLastFlush = -1;   // when a paint was last asked for
  std::int64_t FWakeAt = -1;      // when the frame timer runs out
  bool FFramesRunning = false;
  bool FWaiting = false;  // a frame is due for the motion or the mark, not only a paint
  QTimer FFrames;  // runs only while something is to be shown or moves
  QElapsedTimer FClock;
  QHash<QString, QImage> FReadoutPictures;  // the readout's prints drawn, by text
  QString FReadoutPicturesOf;               // for this face and ratio
};

// Registers the needle's accessible interface; once is enough.
void InstallNeedleAccessible();
// Tells assistive technology, when one listens, what changed since it was last told.
void TellLevel(NeedleWidget* needle, int levelBefore, const QString& valueBefore);

}  // namespace needle
