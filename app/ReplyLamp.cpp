#include "app/ReplyLamp.h"

#include <QPainter>
#include <QRadialGradient>

TReplyLamp::TReplyLamp(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSize, kSize);
  // Part of the face: a drag that starts on it moves the window.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  FHold.setSingleShot(true);
  FHold.setInterval(kHoldMs);
  connect(&FHold, &QTimer::timeout, this, [this] {
    update();
    if (OnLitChanged) OnLitChanged();
  });
}

void TReplyLamp::ReplyArrived() {
  const bool wasLit = Lit();
  FHold.start();
  if (wasLit) return;
  update();  // repainted only when it changes
  if (OnLitChanged) OnLitChanged();
}

void TReplyLamp::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  canvas.setRenderHint(QPainter::Antialiasing);
  const QRectF bulb = QRectF(rect()).adjusted(1, 1, -1, -1);
  QRadialGradient glass(bulb.center() - QPointF(1.5, 1.5), bulb.width() / 2);
  if (Lit()) {
    glass.setColorAt(0, QColor(200, 255, 190));
    glass.setColorAt(1, QColor(40, 200, 60));
  } else {
    glass.setColorAt(0, QColor(70, 90, 70));
    glass.setColorAt(1, QColor(25, 40, 28));
  }
  canvas.setPen(QPen(QColor(15, 15, 15), 1));
  canvas.setBrush(glass);
  canvas.drawEllipse(bulb);
}
