// TKelButton: an owner-drawn image button that looks windowless. It paints one
// of four faces chosen by its state and the mouse, treats pixels of one key
// colour as transparent (for drawing and for the hit test), keeps its own
// enabled flag with a disabled face, and clicks on the release of the left
// button or on its caption's accelerator.
//
// Two refresh paths matter for the transparent pixels. Invalidate (a deferred
// update) lets the parent repaint what lies beneath first. RepaintNow draws at
// once over what the button showed last, so a see-through pixel keeps the
// previous frame's pixel; the button remembers that frame for this.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "controls/KeyColour.h"

enum TAlignCaptionUp : unsigned char { cupLeft = 0, cupCenter = 1, cupRight = 2 };

class TKelButton : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCreatedSize = 50;
  static constexpr int kCaptionUpLift = 3;  // CaptionUp's top sits this far above the button

  explicit TKelButton(QWidget* parent = nullptr);
  ~TKelButton() override;

  // Faces are copied in; the button never keeps the caller's image.
  void SetBitmapUp(const QImage& face);
  void SetBitmapDown(const QImage& face);
  void SetBitmapOver(const QImage& face);
  void SetBitmapDisabled(const QImage& face);
  const QImage& BitmapUp() const { return FBitmapUp; }
  const QImage& BitmapDown() const { return FBitmapDown; }
  const QImage& BitmapOver() const { return FBitmapOver; }
  const QImage& BitmapDisabled() const { return FBitmapDisabled; }

  // A new key colour shows at the next paint; the hit test keeps the mask it
  // has until BitmapUp changes or the system colours change.
  QColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(const QColor& colour);

  // The button's own enabled flag; the widget itself stays enabled so that
  // mouse input keeps arriving, and every handler tests this flag.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on);
  bool Visible() const { return !isHidden(); }
  void SetVisible(bool on) { setVisible(on); }

  // Position and size; while BitmapUp has pixels the size is BitmapUp's.
  void SetBounds(int left, int top, int width, int height);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& text);
  QString CaptionUp() const { return FCaptionUp; }
  void SetCaptionUp(const QString& text);
  QFont FontUp() const { return FFontUp; }
  void SetFontUp(const QFont& font);
  // CaptionUp's colour; an invalid colour means the palette's window text.
  QColor FontUpColor() const { return FFontUpColor; }
  void SetFontUpColor(const QColor& colour);
  void SetOffsetUpX(int v);
  void SetOffsetUpY(int v);
  void SetOffsetClickX(int v);
  void SetOffsetClickY(int v);
  void SetOffsetClick(bool on);
  void SetAlignUpCaption(TAlignCaptionUp a);
  int OffsetUpX() const { return FOffsetUpX; }
  int OffsetUpY() const { return FOffsetUpY; }
  int OffsetClickX() const { return FOffsetClickX; }
  int OffsetClickY() const { return FOffsetClickY; }
  bool OffsetClick() const { return FOffsetClick; }
  TAlignCaptionUp AlignUpCaption() const { return FAlignUpCaption; }

  // 0 normal, 1 disabled, 2 pressed.
  static constexpr unsigned char kNormal = 0;
  static constexpr unsigned char kDisabled = 1;
  static constexpr unsigned char kPressed = 2;
  unsigned char State() const { return FState; }
  bool MouseInside() const { return FMouseInside; }
  // The hit test: inside where the normal face is not the key colour.
  bool PointInside(int x, int y) const;

  // The accelerator of Caption (the letter after "&"), letter case ignored.
  // True when it matched a shown, enabled button, which then clicked.
  bool DialogChar(QChar ch);
  // The system colours changed: rebuild the mask with the key colour anew.
  void SysColorChange();

  void Click();
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A double click is a second ordinary press.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BitmapUpChanged();
  void BitmapOverChanged();
  void RebuildMask(const QImage& from);
  void ApplySizeRule();
  void Invalidate();  // deferred: the parent repaints what lies beneath first
  void RepaintNow();  // immediate: the face is drawn over what is there now
  void RefreshFace();
  const QImage& ChosenFace() const;
  QRgb Key() const { return FTransparentColor.rgb(); }
  void WatchWindow();

  // What the parent and the siblings below show at the button's place.
  QImage RenderBeneath() const;
  void DrawFrame(QPainter& canvas) const;
  void DrawCaption(QPainter& canvas, const QString& text, QRect rect, unsigned char state) const;
  void DrawCaptionUp(QPainter& canvas, const QString& text, QRect rect, unsigned char state) const;

  const bool FSizeToBitmap = true;
  QImage FBitmapUp;
  QImage FBitmapDown;
  QImage FBitmapOver;
  QImage FBitmapDisabled;
  // No mask (it could not be made) means every point is inside.
  std::optional<controls::TKeyMask> FMask;
  QImage FLastFrame;  // what the button last showed, for the immediate path
  QPointer<QWidget> FWatchedWindow;  // tells of system colour changes
  bool FImmediate = false;
  bool FMouseInside = false;
  QColor FTransparentColor = QColor(255, 255, 255);
  QString FCaption;
  QString FCaptionUp;
  QFont FFontUp;
  QColor FFontUpColor;
  int FOffsetUpX = 0;
  int FOffsetUpY = 0;
  int FOffsetClickX = 1;
  int FOffsetClickY = 1;
  TAlignCaptionUp FAlignUpCaption = cupLeft;
  bool FOffsetClick = false;
  unsigned char FState = kNormal;
  bool FEnabled = true;
};
