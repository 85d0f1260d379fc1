#include "app/ReplyLamp.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QToolTip>

namespace {

QString TipFor(TReplyLamp::State state, const QString& why) {
  switch (state) {
    case TReplyLamp::State::Lit: return QStringLiteral("Meter replies arrive");
    case TReplyLamp::State::Refused:
    case TReplyLamp::State::PortGone:
    case TReplyLamp::State::NoReading: return why;
    case TReplyLamp::State::Silent: break;
  }
  return QStringLiteral("No meter reply in the last second");
}

}  // namespace

TReplyLamp::TReplyLamp(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSize, kSize);
  // Part of the face: a drag that starts on it moves the window. So the face
  // beneath gets the mouse, and the lamp shows its tip from there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Needed because the mouse attribute above sends tooltip events to the parent instead of the
  // lamp.
  if (parent) parent->installEventFilter(this);
  FHold.setSingleShot(true);
  FHold.setInterval(kHoldMs);
  connect(&FHold, &QTimer::timeout, this, [this] { Show(State::Silent); });
  // Called directly: Show(Silent) would return early, the state being Silent already, and leave no
  // tip.
  ShowTip();
}

void TReplyLamp::ReplyArrived() { Show(State::Lit); }

void TReplyLamp::RefusalArrived(const QString& what) {
  FWhy = what;
  Show(State::Refused);
}

void TReplyLamp::Gone(const QString& why) {
  FHold.stop();
  FWhy = why;
  Show(State::PortGone);
}

void TReplyLamp::NoReading(const QString& why) {
  FHold.stop();
  FWhy = why;
  Show(State::NoReading);
}

void TReplyLamp::SetNote(const QString& note) {
  if (note == FNote) return;
  FNote = note;
  ShowTip();
}

void TReplyLamp::Clear() {
  FHold.stop();
  Show(State::Silent);
}

void TReplyLamp::Show(State state) {
  if (state == State::Lit || state == State::Refused) FHold.start();
  if (state == FShown) {
    ShowTip();  // what it says may have changed
    return;     // repainted only when it changes
  }
  const bool wasLit = Lit();
  FShown = state;
  ShowTip();
  update();
  if (Lit() != wasLit && OnLitChanged) OnLitChanged();
}

void TReplyLamp::SetTrouble(const QString& trouble) {
  if (trouble == FTrouble) return;
  FTrouble = trouble;
  ShowTip();
}

void TReplyLamp::ShowTip() {
  QString tip = TipFor(Shown(), FWhy);
  if (!FNote.isEmpty()) tip += QStringLiteral("\n") + FNote;
  if (!FTrouble.isEmpty()) tip += u'\n' + FTrouble;
  if (tip != toolTip()) setToolTip(tip);
}

bool TReplyLamp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || watched != parent()) return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  // The event's own position is relative to the parent, hence the mapping from the screen. Outside
  // the lamp, false leaves the parent its own tip.
  if (!rect().contains(mapFromGlobal(help->globalPos()))) return false;
  QToolTip::showText(help->globalPos(), toolTip(), this);
  return true;
}

// Each state has a shape of its own as well as a colour, so that it reads
// without telling colours apart: a disc lit, a square refused, a triangle
// gone, a ring dark.
void TReplyLamp::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  canvas.setRenderHint(QPainter::Antialiasing);
  const QRectF bulb = QRectF(rect()).adjusted(1, 1, -1, -1);
  QRadialGradient glass(bulb.center() - bulb.bottomRight() * 0.15 + bulb.topLeft() * 0.15, bulb.width() / 2);
  switch (Shown()) {
    case State::Lit:
      glass.setColorAt(0, QColor(200, 255, 190));
      glass.setColorAt(1, QColor(40, 200, 60));
      break;
    case State::Refused:
      glass.setColorAt(0, QColor(255, 190, 180));
      glass.setColorAt(1, QColor(210, 30, 30));
      break;
    case State::PortGone:
      glass.setColorAt(0, QColor(255, 205, 90));
      glass.setColorAt(1, QColor(225, 120, 0));
      break;
    case State::Silent:
    case State::NoReading:
      glass.setColorAt(0, QColor(70, 90, 70));
      glass.setColorAt(1, QColor(25, 40, 28));
      break;
  }
  canvas.setPen(QPen(QColor(15, 15, 15), 1));
  canvas.setBrush(glass);
  switch (Shown()) {
    case State::Lit:
      canvas.drawEllipse(bulb);
      break;
    case State::Refused:
      canvas.drawRect(bulb.adjusted(0.5, 0.5, -0.5, -0.5));
      break;
    case State::PortGone:
      canvas.drawPolygon(QPolygonF{{bulb.center().x(), bulb.top()}, bulb.bottomRight(), bulb.bottomLeft()});
      break;
    case State::Silent:
    case State::NoReading: {
      // A ring: the dark glass with a hole through which the face shows.
      QPainterPath ring;
      ring.addEllipse(bulb);
      const qreal hole = bulb.width() * 0.22;
      ring.addEllipse(bulb.adjusted(hole, hole, -hole, -hole));
      canvas.drawPath(ring);
      break;
    }
  }
}
