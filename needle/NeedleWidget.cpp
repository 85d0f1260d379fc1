#include "needle/NeedleWidget.h"

#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "needle/NeedleMath.h"
#include "needle/Readout.h"

namespace needle {

namespace {

constexpr int kPeakFrom = 60;  // the peak mark: the outer part of the needle's path
constexpr double kFallbackRefreshHz = 60.0;
// A frame that would move the needle's tip by less than this many pixels is
// not painted: the smoothed needle would look the same.
constexpr double kLeastTipMove = 0.25;
const QColor kInnerColour(32, 32, 32);
constexpr qsizetype kKeptPictures = 256;
// A timer set for a whole millisecond may run out in the one before it.
constexpr std::int64_t kTimerSlackMs = 1;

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

bool SameFace(const artwork::FaceColours& a, const artwork::FaceColours& b) {
  return a.Top == b.Top && a.Bottom == b.Bottom && a.Red == b.Red && a.Ink == b.Ink && a.LastDigit == b.LastDigit &&
         a.PlateInk == b.PlateInk;
}

QString Described(int level) {
  const Reading reading = ReadingFor(level);
  return QStringLiteral("%1 %2 (level %3 of %4)").arg(reading.Units(), reading.Dbm()).arg(level).arg(kMaxLevel);
}

}  // namespace

bool operator==(const NeedleOptions& a, const NeedleOptions& b) {
  return a.Kind == b.Kind && a.PeakHold == b.PeakHold && a.Readout == b.Readout && a.PeakHoldMs == b.PeakHoldMs &&
         a.PeakFallDbPerS == b.PeakFallDbPerS && a.Outer == b.Outer && SameFace(a.Face, b.Face) && a.Scale == b.Scale;
}

NeedleWidget::NeedleWidget(QWidget* parent)
    : QWidget(parent), FAngle(RestAngle()), FMotion{needle::ShownLevel(0), 0.0}, FPeakAngle(RestAngle()) {
  InstallNeedleAccessible();
  FFrames.setParent(this);  // found by name, as the benchmark times its ticks
  FFrames.setObjectName(QStringLiteral("NeedleFrames"));
  FFrames.setSingleShot(true);
  FFrames.setTimerType(Qt::PreciseTimer);
  connect(&FFrames, &QTimer::timeout, this, [this] { Frame(); });
  FClock.start();
  FToldValue = ValueText();
}

void NeedleWidget::SetLevel(int level) {
  const std::int64_t now = FClock.elapsed();
  Advance(now);  // up to now towards the level it had
  FLevel = level;
  FNoReading = false;
  Advance(now);  // none of the new level's way yet, but the direct needle is there at once
  Show(now, false);
}

void NeedleWidget::ShowNoReading() {
  const std::int64_t now = FClock.elapsed();
  Advance(now);
  FLevel = 0;
  FNoReading = true;
  Advance(now);
  Show(now, false);
}

void NeedleWidget::SetVouched(bool vouched) {
  if (vouched == FVouched) return;
  const std::int64_t now = FClock.elapsed();
  Advance(now);
  FVouched = vouched;
  Show(now, false);
}

void NeedleWidget::SetOptions(const NeedleOptions& options) {
  if (options == FOptions) return;
  FOptions = options;
  FPeak.SetTimes(options.PeakHoldMs, options.PeakFallDbPerS);
  const std::int64_t now = FClock.elapsed();
  Advance(now);
  Show(now, false);
  update();  // the look changed everywhere: colour, size, what is shown
}

void NeedleWidget::ResetPeak() {
  const std::int64_t now = FClock.elapsed();
  Advance(now);
  FPeak.Reset(now);
  Show(now, false);
}

void NeedleWidget::Advance(std::int64_t now) {
  const double target = needle::ShownLevel(FLevel);
  FMotion = needle::Advance(FOptions.Kind, FMotion, target, static_cast<double>(now - FLastStep));
  FLastStep = now;
}

void NeedleWidget::Show(std::int64_t now, bool frame) {
  const double target = needle::ShownLevel(FLevel);
  // Close enough is the level's own angle, so that a needle at rest stands
  // exactly where the direct needle would.
  const bool resting = AtRest(FMotion, target);
  if (resting) FMotion = {target, 0.0};
  FResting = resting;
  const double angleBefore = FAngle;
  const double angle = resting ? AngleForLevel(FLevel) : AngleForLevel(FMotion.Level);
  if (resting || std::abs(angle - angleBefore) * kTip >= kLeastTipMove) FAngle = angle;

  const bool peakBefore = FPeakShown;
  const double peakAngleBefore = FPeakAngle;
  FPeak.Needle(FMotion.Level, now);
  FPeakShown = FOptions.PeakHold && FPeak.Above(now);
  FPeakAngle = AngleForLevel(FPeak.Level(now));

  // What the needle points at is what is printed: the level itself once it
  // stands, the level it passes while it travels.
  const artwork::ReadoutTexts readoutBefore = FReadout;
  FReadout = {};
  if (FOptions.Readout) {
    if (FNoReading || !FVouched) {
      FReadout = {QStringLiteral("S--"), QStringLiteral("--- dBm"), {}};
    } else {
      const Reading shown = ReadingFor(resting ? FLevel : static_cast<int>(std::lround(FMotion.Level)));
      FReadout.Units = shown.Units();
      FReadout.Dbm = shown.Dbm();
      if (FOptions.PeakHold)
        FReadout.Peak = FPeakShown ? ReadingFor(static_cast<int>(std::lround(FPeak.Level(now)))).Units() : shown.Units();
    }
  }

  if (FAngle != angleBefore) FDirty.push_back(Bounds(angleBefore) | Bounds(FAngle));
  if (peakBefore != FPeakShown || (peakBefore && FPeakAngle != peakAngleBefore)) {
    if (peakBefore) FDirty.push_back(Bounds(peakAngleBefore));
    if (FPeakShown) FDirty.push_back(Bounds(FPeakAngle));
  }
  if (!(FReadout == readoutBefore)) FDirty.push_back(artwork::ReadoutRect());
  Schedule(now, resting, frame);
}

// At most one paint a frame: what changed since the last paint is painted
// once the work that changed it is done, or a frame after the last paint,
// however many levels came meanwhile. The next
// frame comes at the screen's refresh while the needle or the falling mark
// moves; one wake-up at the end of the mark's hold; no timer otherwise.
void NeedleWidget::Schedule(std::int64_t now, bool resting, bool frame) {
  const std::int64_t frameMs = FrameMs();
  std::int64_t wake = resting ? -1 : now + frameMs;
  const std::int64_t peakChange = FPeakShown ? FPeak.NextChange(now) : -1;
  if (peakChange >= 0) {
    const std::int64_t at = std::max(peakChange, now + frameMs);
    wake = wake < 0 ? at : std::min(wake, at);
  }
  FFramesRunning = wake == now + frameMs;
  FWaiting = wake >= 0;
  const bool untold = FLevel != FToldLevel || ValueText() != FToldValue;
  if (!FDirty.empty() || untold) {
    // Never inside the caller's work (a poll tick reads on): once it is done,
    // and a frame after the last paint.
    const std::int64_t flushAt = FLastFlush < 0 ? now : std::max(now, FLastFlush + frameMs);
    if (frame && flushAt <= now + kTimerSlackMs)
      Flush(now);
    else
      wake = wake < 0 ? flushAt : std::min(wake, flushAt);
  }
  if (wake < 0) {
    FFrames.stop();
    return;
  }
  // A wake-up already due sooner stands: a flood of levels must not put the
  // next frame off for ever.
  if (FFrames.isActive() && FWakeAt >= now && FWakeAt <= wake) return;
  FWakeAt = wake;
  FFrames.start(static_cast<int>(wake - now));
}

void NeedleWidget::Frame() {
  const std::int64_t now = FClock.elapsed();
  Advance(now);
  Show(now, true);
}

void NeedleWidget::Flush(std::int64_t now) {
  for (const QRect& area : Merged(FDirty)) update(Scaled(area));
  FDirty.clear();
  FLastFlush = now;
  const int levelBefore = FToldLevel;
  const QString valueBefore = FToldValue;
  FToldLevel = FLevel;
  FToldValue = ValueText();
  TellLevel(this, levelBefore, valueBefore);
}

std::int64_t NeedleWidget::FrameMs() const {
  const QScreen* shown = screen();
  const double hz = shown && shown->refreshRate() > 1.0 ? shown->refreshRate() : kFallbackRefreshHz;
  return std::max<std::int64_t>(1, std::llround(1000.0 / hz));
}

QRect NeedleWidget::Scaled(const QRect& rect) const {
  const double s = FOptions.Scale;
  if (s == 1.0) return rect;
  return QRectF(rect.x() * s, rect.y() * s, rect.width() * s, rect.height() * s).toAlignedRect();
}

QString NeedleWidget::ValueText() const {
  if (FNoReading || !FVouched) return QStringLiteral("no reading");
  return ReadingFor(FResting ? FLevel : static_cast<int>(std::lround(FMotion.Level))).Units();
}

QString NeedleWidget::DescriptionText() const {
  if (FNoReading) return QStringLiteral("no reading");
  return Described(FLevel);
}

// The readout's print for what Show last decided it shows. A fading signal
// goes through the same few dozen readings again and again: each is drawn
// once for the face and the size, and kept.
const QImage& NeedleWidget::ReadoutPicture() {
  const qreal ratio = devicePixelRatioF() * FOptions.Scale;
  const artwork::FaceColours& face = FOptions.Face;
  const QString look = QStringLiteral("%1 %2 %3 %4").arg(face.Ink.name(), face.Red.name(), face.Top.name()).arg(ratio);
  if (look != FReadoutPicturesOf || FReadoutPictures.size() >= kKeptPictures) {
    FReadoutPictures.clear();
    FReadoutPicturesOf = look;
  }
  const QString key = FReadout.Units + u'|' + FReadout.Dbm + u'|' + FReadout.Peak;
  auto kept = FReadoutPictures.find(key);
  if (kept == FReadoutPictures.end())
    kept = FReadoutPictures.insert(key, artwork::ReadoutPicture(FReadout, face, kPeakColour, ratio));
  return *kept;
}

void NeedleWidget::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  Paint(canvas);
}

void NeedleWidget::Paint(QPainter& canvas) {
  // Drawn in the meter's own pixels, at its size.
  if (FOptions.Scale != 1.0) canvas.scale(FOptions.Scale, FOptions.Scale);
  if (FOptions.Readout) canvas.drawImage(artwork::ReadoutRect().topLeft(), ReadoutPicture());
  // The widget lies at the window's origin, so its coordinates are the
  // window's. The needle is clipped to the widget: the few pixels the strokes
  // reach below its last row at the upper stop would otherwise stay behind.
  // Each stroke is a smoothed flat-ended line with a smoothed disc on each
  // end: the shape of a round-capped pen for well under half its cost (Qt
  // fills a flat-ended line directly, a round-capped one through its general
  // outline fill, the dearest part of a paint).
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setBrush(Qt::NoBrush);
  const auto stroke = [&](double angle, const QColor& colour, double width, int from) {
    const QLineF line = StrokeLine(angle, from, kTip);
    canvas.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    canvas.drawLine(line);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    canvas.drawEllipse(line.p1(), width / 2, width / 2);
    canvas.drawEllipse(line.p2(), width / 2, width / 2);
    canvas.setBrush(Qt::NoBrush);
  };
  if (FPeakShown) stroke(FPeakAngle, kPeakColour, kPeakWidth, kPeakFrom);
  stroke(FAngle, FOptions.Outer, kOuterWidth, kOuterFrom);
  stroke(FAngle, kInnerColour, kInnerWidth, kInnerFrom);
  canvas.restore();
}

}  // namespace needle
