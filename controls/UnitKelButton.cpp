#include "controls/UnitKelButton.h"

#include "controls/KelButtonAccessible.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

TKelButton::TKelButton(QWidget* parent) : QWidget(parent) {
  setGeometry(0, 0, kCreatedSize, kCreatedSize);
  // The over face follows the hit test on every move, not only while pressed.
  setMouseTracking(true);
  WatchWindow();
  controls::InstallAccessible();
}

TKelButton::~TKelButton() = default;

// ---- Faces and the hit-test mask ----

void TKelButton::SetBitmapUp(const QImage& face) {
  FBitmapUp = face;
  BitmapUpChanged();
}

void TKelButton::SetBitmapDown(const QImage& face) {
  FBitmapDown = face;
  Invalidate();
}

void TKelButton::SetBitmapOver(const QImage& face) {
  FBitmapOver = face;
  BitmapOverChanged();
}

void TKelButton::SetBitmapDisabled(const QImage& face) {
  FBitmapDisabled = face;
  Invalidate();
}

void TKelButton::BitmapUpChanged() {
  ApplySizeRule();
  RebuildMask(FBitmapUp);
  Invalidate();
}

void TKelButton::BitmapOverChanged() {
  // The over face stands in for the normal one only while there is none.
  if (FBitmapUp.isNull()) {
    resize(FBitmapOver.deviceIndependentSize().toSize());
    RebuildMask(FBitmapOver);
  }
  Invalidate();
}

void TKelButton::RebuildMask(const QImage& from) { FMask = controls::MakeMask(from, Key()); }

void TKelButton::SysColorChange() {
  BitmapUpChanged();
  BitmapOverChanged();
  Invalidate();  // the pressed and the disabled face
}

bool TKelButton::PointInside(int x, int y) const { return !FMask || !FMask->Transparent(x, y); }

// Fixing the size to BitmapUp's makes every later setGeometry, resize or
// SetBounds keep it, which is the rule; an empty BitmapUp frees the size.
void TKelButton::ApplySizeRule() {
  if (FSizeToBitmap && !FBitmapUp.isNull()) {
    setFixedSize(FBitmapUp.deviceIndependentSize().toSize());
  } else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TKelButton::SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

// ---- Properties that only repaint ----

void TKelButton::SetTransparentColor(const QColor& colour) {
  FTransparentColor = colour;
  Invalidate();
}

void TKelButton::SetEnabled(bool on) {
  if (on == FEnabled) return;
  FEnabled = on;
  FState = on ? kNormal : kDisabled;
  Invalidate();
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void TKelButton::SetCaption(const QString& text) {
  FCaption = text;
  Invalidate();
}

void TKelButton::SetCaptionUp(const QString& text) {
  FCaptionUp = text;
  Invalidate();
}

void TKelButton::SetFontUp(const QFont& font) {
  FFontUp = font;
  Invalidate();
}

void TKelButton::SetFontUpColor(const QColor& colour) {
  FFontUpColor = colour;
  Invalidate();
}

void TKelButton::SetOffsetUpX(int v) {
  FOffsetUpX = v;
  Invalidate();
}

void TKelButton::SetOffsetUpY(int v) {
  FOffsetUpY = v;
  Invalidate();
}

void TKelButton::SetOffsetClickX(int v) {
  FOffsetClickX = v;
  Invalidate();
}

void TKelButton::SetOffsetClickY(int v) {
  FOffsetClickY = v;
  Invalidate();
}

void TKelButton::SetOffsetClick(bool on) {
  FOffsetClick = on;
  Invalidate();
}

void TKelButton::SetAlignUpCaption(TAlignCaptionUp a) {
  FAlignUpCaption = a;
  Invalidate();
}

// ---- Clicks ----

void TKelButton::Click() {
  if (FEnabled && OnClick) OnClick();
}

// A hidden button takes no keys: its twin in the same place may be showing.
bool TKelButton::DialogChar(QChar ch) {
  if (!FEnabled || !Visible() || !controls::MatchesAccelerator(FCaption, ch)) return false;
  Click();
  return true;
}

void TKelButton::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && FEnabled && FState == kNormal && PointInside(at.x(), at.y())) {
    FState = kPressed;
    RepaintNow();
  }
}

void TKelButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TKelButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool inside = PointInside(at.x(), at.y());
  if (inside == FMouseInside) return;
  FMouseInside = inside;
  // While pressed the face does not follow the mouse.
  if (FState != kPressed) RefreshFace();
}

void TKelButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool inside = PointInside(at.x(), at.y());
  if (FState == kPressed) {
    FState = kNormal;
    RepaintNow();
    RefreshFace();
  }
  if (!inside) return;
  FMouseInside = true;
  // Last: the click may close the window that holds the button.
  if (event->button() == Qt::LeftButton && FEnabled) Click();
}

void TKelButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  FMouseInside = false;
  if (FState != kPressed) RefreshFace();
}

void TKelButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) Invalidate();
}

// The application palette is this platform's set of system colours. Qt tells
// of its change to top-level windows only, so a button listens at its own.
bool TKelButton::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) SysColorChange();
  if (event->type() == QEvent::ParentChange) WatchWindow();
  return QWidget::event(event);
}

bool TKelButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWatchedWindow && event->type() == QEvent::ApplicationPaletteChange) SysColorChange();
  return QWidget::eventFilter(watched, event);
}

void TKelButton::WatchWindow() {
  if (FWatchedWindow) FWatchedWindow->removeEventFilter(this);
  FWatchedWindow = window() == this ? nullptr : window();
  if (FWatchedWindow) FWatchedWindow->installEventFilter(this);
}

// ---- Refresh ----

void TKelButton::Invalidate() { update(); }

void TKelButton::RepaintNow() {
  FImmediate = true;
  repaint();
  FImmediate = false;
}

// Without a normal face the deferred path lets the parent clear what an over
// face left behind; with one, drawing over the screen is enough.
void TKelButton::RefreshFace() {
  if (FBitmapUp.isNull() && FEnabled)
    Invalidate();
  else
    RepaintNow();
}

// ---- Painting ----

const QImage& TKelButton::ChosenFace() const {
  const auto orUp = [this](const QImage& face) -> const QImage& { return face.isNull() ? FBitmapUp : face; };
  switch (FState) {
    case kDisabled:
      return orUp(FBitmapDisabled);
    case kPressed:
      return orUp(FBitmapDown);
    default:
      return FMouseInside ? orUp(FBitmapOver) : FBitmapUp;
  }
}

QImage TKelButton::RenderBeneath() const {
  // At the screen's pixels, so that a scaled desktop gets no blurred copy.
  const qreal ratio = devicePixelRatioF();
  QImage beneath(size() * ratio, QImage::Format_RGB32);
  if (beneath.isNull()) return beneath;
  beneath.setDevicePixelRatio(ratio);
  QWidget* parent = parentWidget();
  if (!parent) {
    beneath.fill(palette().color(QPalette::Window));
    return beneath;
  }
  parent->render(&beneath, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
  // Siblings come in stacking order, bottom first; stop at this button.
  for (QObject* child : parent->children()) {
    if (child == this) break;
    auto* sibling = qobject_cast<QWidget*>(child);
    if (!sibling || sibling->isHidden() || sibling->isWindow()) continue;
    const QRect part = geometry().translated(-sibling->pos()) & sibling->rect();
    if (part.isEmpty()) continue;
    sibling->render(&beneath, part.topLeft() + sibling->pos() - pos(), QRegion(part), QWidget::DrawChildren);
  }
  return beneath;
}

void TKelButton::paintEvent(QPaintEvent*) {
  const bool overLastFrame = FImmediate && FLastFrame.deviceIndependentSize().toSize() == size() &&
                            FLastFrame.devicePixelRatio() == devicePixelRatioF();
  QImage frame = overLastFrame ? FLastFrame : RenderBeneath();
  if (!frame.isNull()) {
    QPainter canvas(&frame);
    DrawFrame(canvas);
  }
  FLastFrame = frame;

  QPainter canvas(this);
  if (FImmediate && !frame.isNull())
    canvas.drawImage(0, 0, frame);
  else
    DrawFrame(canvas);  // the parent has just painted what lies beneath
}

void TKelButton::DrawFrame(QPainter& canvas) const {
  const QImage& face = ChosenFace();
  if (!face.isNull()) canvas.drawImage(0, 0, controls::KeyedFace(face, Key(), size()));
  if (!FCaption.isEmpty()) {
    canvas.setFont(font());
    canvas.setPen(palette().color(QPalette::WindowText));
    DrawCaption(canvas, FCaption, rect(), FState);
  }
  if (!FCaptionUp.isEmpty()) {
    canvas.setFont(FFontUp);
    canvas.setPen(FFontUpColor.isValid() ? FFontUpColor : palette().color(QPalette::WindowText));
    DrawCaptionUp(canvas, FCaptionUp, rect(), FState);
  }
}

void TKelButton::DrawCaption(QPainter& canvas, const QString& text, QRect rect, unsigned char state) const {
  if (state == kPressed && FOffsetClick) rect.translate(FOffsetClickX, FOffsetClickY);
  canvas.save();
  canvas.setClipRect(rect, Qt::IntersectClip);
  canvas.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                  controls::CaptionForDrawing(text));
  canvas.restore();
}

void TKelButton::DrawCaptionUp(QPainter& canvas, const QString& text, QRect rect, unsigned char state) const {
  rect.translate(FOffsetUpX, FOffsetUpY - kCaptionUpLift);
  if (state == kPressed && FOffsetClick) rect.translate(FOffsetClickX, FOffsetClickY);
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (FAlignUpCaption == cupCenter) horizontal = Qt::AlignHCenter;
  if (FAlignUpCaption == cupRight) horizontal = Qt::AlignRight;
  canvas.save();
  canvas.setClipRect(rect, Qt::IntersectClip);
  canvas.drawText(rect, horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                  controls::CaptionForDrawing(text));
  canvas.restore();
}
