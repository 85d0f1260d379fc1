#include "controls/UnitKelButton.h"

#include <QPainter>

TKelButton::TKelButton(QWidget* parent) : QWidget(parent) { setGeometry(0, 0, 50, 50); }
TKelButton::~TKelButton() = default;
void TKelButton::SetBitmapUp(const QImage& face) {
  FBitmapUp = face;
  if (!face.isNull()) resize(face.size());
  update();
}
void TKelButton::SetBitmapDown(const QImage& face) { FBitmapDown = face; }
void TKelButton::SetBitmapOver(const QImage& face) { FBitmapOver = face; }
void TKelButton::SetBitmapDisabled(const QImage& face) { FBitmapDisabled = face; }
void TKelButton::SetTransparentColor(const QColor& colour) { FTransparentColor = colour; }
void TKelButton::SetEnabled(bool on) {
  FEnabled = on;
  update();
}
void TKelButton::SetCaption(const QString& text) { FCaption = text; }
void TKelButton::SetCaptionUp(const QString& text) { FCaptionUp = text; }
void TKelButton::SetFontUp(const QFont& font) { FFontUp = font; }
void TKelButton::SetOffsetUpX(int v) { FOffsetUpX = v; }
void TKelButton::SetOffsetUpY(int v) { FOffsetUpY = v; }
void TKelButton::SetOffsetClickX(int v) { FOffsetClickX = v; }
void TKelButton::SetOffsetClickY(int v) { FOffsetClickY = v; }
void TKelButton::SetOffsetClick(bool on) { FOffsetClick = on; }
void TKelButton::SetAlignUpCaption(TAlignCaptionUp a) { FAlignUpCaption = a; }
bool TKelButton::PointInside(int, int) const { return true; }
bool TKelButton::DialogChar(QChar) { return false; }
void TKelButton::SysColorChange() {}
void TKelButton::Click() {
  if (FEnabled && OnClick) OnClick();
}
void TKelButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, ChosenFace());
}
void TKelButton::mousePressEvent(QMouseEvent*) {}
void TKelButton::mouseMoveEvent(QMouseEvent*) {}
void TKelButton::mouseReleaseEvent(QMouseEvent*) { Click(); }
void TKelButton::leaveEvent(QEvent*) {}
void TKelButton::BitmapUpChanged() {}
void TKelButton::BitmapOverChanged() {}
void TKelButton::RebuildMask(const QImage&) {}
void TKelButton::Invalidate() { update(); }
void TKelButton::RepaintNow() { repaint(); }
void TKelButton::RefreshFace() {}
const QImage& TKelButton::ChosenFace() const { return FEnabled ? FBitmapUp : FBitmapDisabled; }
