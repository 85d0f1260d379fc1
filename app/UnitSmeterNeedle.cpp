// The needle: a level becomes an angle, and the angle is drawn as two strokes
// over the meter face. With the optional settings the needle travels to the
// level as an instrument's does, a peak mark holds the highest recent level,
// and the reading is printed on the face; all of it is repainted in the one
// rectangle that changed, at the screen's refresh while anything moves and
// not at all when nothing does.
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <vector>

#include "app/MeterAccessible.h"
#include "app/ReplyLamp.h"
#include "app/UnitSmeter.h"
#include "artwork/Readout.h"
#include "needle/Motion.h"
#include "needle/NeedleMath.h"
#include "needle/Readout.h"

namespace {
// A needle point names a pixel; a smoothed stroke is laid through the pixel's
// middle, so that the named pixels are the ones fully covered, the tip's
// among them, at any device pixel ratio.
constexpr qreal kPixelMiddle = 0.5;
constexpr int kPeakFrom = 60;  // the peak mark: the outer part of the needle's path
constexpr qreal kPeakWidth = 1.5;
constexpr double kFallbackRefreshHz = 60.0;
// A frame that would move the needle's tip by less than this many pixels is
// not painted: the smoothed needle would look the same.
constexpr double kLeastTipMove = 0.25;

std::int64_t FrameMs(const QWidget* window) {
  const QScreen* screen = window->screen();
  const double hz = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : kFallbackRefreshHz;
  return std::max<std::int64_t>(1, std::llround(1000.0 / hz));
}

// The rectangles to repaint, as few as pays: two that lie close together are
// painted as the one spanning both (a paint under a clip of several costs
// more than the pixels saved), two far apart (the needle at one end of the
// scale, its peak mark at the other) each on its own.
std::vector<QRect> Merged(const std::vector<QRect>& areas) {
  const auto size = [](const QRect& r) { return qint64(r.width()) * r.height(); };
  std::vector<QRect> merged;
  for (const QRect& area : areas) {
    bool joined = false;
    for (QRect& each : merged) {
      const QRect both = each | area;
      if (size(both) > 2 * (size(each) + size(area))) continue;
      each = both;
      joined = true;
      break;
    }
    if (!joined) merged.push_back(area);
  }
  return merged;
}

needle::Ballistics Kind(const settings::MeterSettings& values) {
  return static_cast<needle::Ballistics>(values.FBallistics);
}
}  // namespace

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (OnPaint) OnPaint(canvas);
}

bool TFormSmeter::PlainNeedle() const {
  const settings::MeterSettings& values = FState.Settings;
  return values.FBallistics == 0 && !values.FPeakHold && !values.FReadout;
}

void TFormSmeter::SetNeedle(int level) {
  const int levelBefore = PaintBoxSmeter->Level;
  PaintBoxSmeter->Level = level;
  app::NeedleLevelChanged(PaintBoxSmeter, levelBefore);
  if (!PlainNeedle()) {
    const std::int64_t now = FClock.elapsed();
    MoveNeedle(now);  // up to now towards the level it had
    FState.FLevel = level;
    MoveNeedle(now);  // none of the new level's way yet, but the direct needle is there at once
    // While frames run, the next one (within a refresh) shows the new level
    // with the rest: one paint a frame, however many replies come.
    if (!FState.FFramesRunning || Kind(FState.Settings) == needle::Ballistics::Direct) ShowNeedle(now);
    return;
  }
  FState.FLevel = level;
  FState.FMotion = {needle::ShownLevel(level), 0.0};
  const double before = FState.FNeedleAngle;
  FState.FNeedleAngle = needle::AngleForLevel(level);
  // Repainted at once, but only the rectangle spanning where the needle was
  // and now is: the face beneath is redrawn there, then the needle. The rest
  // of the box would come out the same, pixel for pixel; so would all of it
  // when the angle stays. One rectangle, not the union of the two: painting
  // under a clip of several rectangles costs more than the pixels saved.
  if (FState.FNeedleAngle == before) return;
  PaintBoxSmeter->repaint(ScaledRect(needle::Bounds(before) | needle::Bounds(FState.FNeedleAngle)));
}

void TFormSmeter::MoveNeedle(std::int64_t now) {
  const double target = needle::ShownLevel(FState.FLevel);
  FState.FMotion = needle::Advance(Kind(FState.Settings), FState.FMotion, target,
                                   static_cast<double>(now - FState.FLastStep));
  FState.FLastStep = now;
}

void TFormSmeter::ShowNeedle(std::int64_t now) {
  const settings::MeterSettings& values = FState.Settings;
  const double target = needle::ShownLevel(FState.FLevel);
  // Close enough is the plain needle's own angle, so that a needle at rest
  // stands exactly where the plain one would.
  const bool resting = needle::AtRest(FState.FMotion, target);
  if (resting) FState.FMotion = {target, 0.0};
  const double angleBefore = FState.FNeedleAngle;
  const double angle = resting ? needle::AngleForLevel(FState.FLevel) : needle::AngleForLevel(FState.FMotion.Level);
  if (resting || std::abs(angle - angleBefore) * needle::kTip >= kLeastTipMove) FState.FNeedleAngle = angle;

  const bool peakBefore = FState.FPeakShown;
  const double peakAngleBefore = FState.FPeakAngle;
  FState.FPeak.Needle(FState.FMotion.Level, now);
  FState.FPeakShown = values.FPeakHold && FState.FPeak.Above(now);
  FState.FPeakAngle = needle::AngleForLevel(FState.FPeak.Level(now));

  // Off: nothing; a reading the lamp no longer vouches for: "-".
  const QString readoutBefore = FState.FReadoutShown;
  FState.FReadoutShown = !values.FReadout   ? QString()
                         : !ReplyLamp->Lit() ? QStringLiteral("-")
                                             : needle::SUnitsText(FState.FLevel) + u'|' + needle::DbmText(FState.FLevel);

  std::vector<QRect> dirty;
  if (FState.FNeedleAngle != angleBefore)
    dirty.push_back(needle::Bounds(angleBefore) | needle::Bounds(FState.FNeedleAngle));
  if (peakBefore != FState.FPeakShown || (peakBefore && FState.FPeakAngle != peakAngleBefore)) {
    if (peakBefore) dirty.push_back(needle::Bounds(peakAngleBefore));
    if (FState.FPeakShown) dirty.push_back(needle::Bounds(FState.FPeakAngle));
  }
  if (FState.FReadoutShown != readoutBefore) dirty.push_back(artwork::ReadoutRect());
  for (const QRect& area : Merged(dirty)) PaintBoxSmeter->repaint(ScaledRect(area));
  ScheduleNeedle(now, resting);
}

// The next frame at the screen's refresh while the needle or the falling mark
// moves; one wake-up at the end of the mark's hold; no timer otherwise.
void TFormSmeter::ScheduleNeedle(std::int64_t now, bool resting) {
  const std::int64_t frame = FrameMs(this);
  std::int64_t wake = resting ? -1 : now + frame;
  const std::int64_t peakChange = FState.FPeakShown ? FState.FPeak.NextChange(now) : -1;
  if (peakChange >= 0) {
    const std::int64_t at = std::max(peakChange, now + frame);
    wake = wake < 0 ? at : std::min(wake, at);
  }
  FState.FFramesRunning = wake == now + frame;
  if (wake < 0)
    FNeedleFrames.stop();
  else
    FNeedleFrames.start(static_cast<int>(wake - now));
}

void TFormSmeter::NeedleFrame() {
  const std::int64_t now = FClock.elapsed();
  MoveNeedle(now);
  ShowNeedle(now);
}

void TFormSmeter::NeedleOptionsChanged() {
  const settings::MeterSettings& values = FState.Settings;
  const QString options = QStringLiteral("%1 %2 %3 %4")
                              .arg(values.FBallistics)
                              .arg(values.FPeakHold)
                              .arg(values.FReadout)
                              .arg(values.FDarkFace);
  if (options == FState.FNeedleOptions) return;
  // At the first show the whole window is painted anyway.
  const bool first = FState.FNeedleOptions.isEmpty();
  FState.FNeedleOptions = options;
  const std::int64_t now = FClock.elapsed();
  MoveNeedle(now);
  ShowNeedle(now);
  if (!first) PaintBoxSmeter->update();
}

// The readout's print for what ShowNeedle last decided it shows. A fading
// signal goes through the same few dozen readings again and again: each is
// drawn once for the face and the size, and kept.
const QImage& TFormSmeter::ReadoutPicture() {
  constexpr qsizetype kKeptPictures = 256;
  const QString look = QStringLiteral("%1 %2 %3")
                           .arg(FState.Settings.FDarkFace)
                           .arg(FState.Settings.FOrangeBackground)
                           .arg(PictureRatio());
  if (look != FState.FReadoutPicturesOf || FState.FReadoutPictures.size() >= kKeptPictures) {
    FState.FReadoutPictures.clear();
    FState.FReadoutPicturesOf = look;
  }
  // A reading the receiver has stopped sending is no reading.
  const bool stale = !FState.FReadoutShown.contains(u'|');
  const QString shown = stale ? QStringLiteral("S--|--- dBm") : FState.FReadoutShown;
  auto kept = FState.FReadoutPictures.find(shown);
  if (kept == FState.FReadoutPictures.end()) {
    const QStringList texts = shown.split(u'|');
    kept = FState.FReadoutPictures.insert(
        shown, artwork::ReadoutPicture(texts.first(), texts.last(), ShownFaceColours(), PictureRatio()));
  }
  return *kept;
}

artwork::FaceColours TFormSmeter::ShownFaceColours() const {
  if (FState.Settings.FDarkFace) return artwork::DarkFaceColours();
  return artwork::FaceColoursOf(FState.Settings.FOrangeBackground);
}

void TFormSmeter::PaintBoxSmeterPaint(QPainter& canvas) {
  const settings::MeterSettings& values = FState.Settings;
  // Drawn in the meter's own pixels, at its size.
  if (FState.FScale != 1.0) canvas.scale(FState.FScale, FState.FScale);
  if (values.FReadout) canvas.drawImage(artwork::ReadoutRect().topLeft(), ReadoutPicture());
  // The paint box lies at the window's origin, so its coordinates are the
  // window's. The needle is clipped to the paint box: the few pixels the
  // strokes reach below row 161 at the upper stop would otherwise stay behind.
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.translate(kPixelMiddle, kPixelMiddle);
  const auto line = [&](double angle, const QColor& colour, qreal width, int from) {
    canvas.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.drawLine(needle::PointAt(angle, from), needle::PointAt(angle, needle::kTip));
  };
  if (FState.FPeakShown) line(FState.FPeakAngle, ShownFaceColours().Red, kPeakWidth, kPeakFrom);
  line(FState.FNeedleAngle, FState.FNeedleColour, 3, needle::kOuterFrom);
  line(FState.FNeedleAngle, QColor(32, 32, 32), 2, needle::kInnerFrom);
  canvas.restore();
}
