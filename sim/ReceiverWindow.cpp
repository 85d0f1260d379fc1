/*
 * Shows the receiver's state in a window: a panel for the last level, a panel for the tuning,
 * three text tables and a dashed outline for the meter. Refresh, run once by the constructor and
 * then at each Changed signal, reads the Receiver and passes what the two panels need to them;
 * they repaint from that. The window holds the receiver by reference and never changes it, so the
 * receiver must outlive the window.
 */
#include "sim/ReceiverWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <array>

#include "serial/CivFrame.h"
#include "sim/PtyPort.h"
#include "sim/Receiver.h"
#include "sim/SignalModels.h"
#include "sim/TrafficLog.h"

namespace sim {

namespace {

// The client size leaves room for the meter at its offsets, frame included.
constexpr int kWidth = 960;
constexpr int kHeight = 580;
constexpr int kPanelWidth = 560;
constexpr int kDisplayHeight = 156;
// 960 less two 20-pixel margins, the 560-pixel level panel and the 14-pixel gap leaves 346; the
// margins and the gap are set in ReceiverWindow's constructor and must change together with this.
constexpr int kTuningWidth = 346;  // what is left beside the level, within the margins

const QColor kBackground(0x1b, 0x21, 0x28);
const QColor kPanel(0x25, 0x2d, 0x37);
const QColor kPanelEdge(0x3a, 0x45, 0x52);
const QColor kReadout(0xff, 0xb9, 0x4f);
const QColor kText(0xd8, 0xde, 0xe6);
const QColor kDim(0x8a, 0x96, 0xa5);
const QColor kBarLow(0x4c, 0xc9, 0x6a);
const QColor kBarMid(0xe8, 0xd2, 0x4a);
const QColor kBarHigh(0xe5, 0x4b, 0x3c);

// Decides where the bar reaches yellow and which marks are red, so it has to stay equal to the
// level of the mark labelled 9.
constexpr int kS9 = 101;  // the level at S9 on the meter's scale
struct ScaleMark {
  int level;
  const char* label;
};
constexpr std::array<ScaleMark, 8> kMarks = {{{30, "1"}, {48, "3"}, {66, "5"}, {83, "7"}, {101, "9"},
                                              {130, "+20"}, {161, "+40"}, {192, "+60"}}};

QFont Sized(const QFont& base, int pixels, bool bold = false) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// font, made smaller where text would not fit into width (a frequency in GHz).
QFont Fitting(QFont font, const QString& text, int width) {
  constexpr int kSmallest = 12;
  // pixelSize is -1 for a font sized in points, so font has to be sized in pixels, as Sized does,
  // or the loop ends at once. At 12 pixels it stops even if the text is still too wide.
  while (font.pixelSize() > kSmallest && QFontMetrics(font).horizontalAdvance(text) > width)
    font.setPixelSize(font.pixelSize() - 1);
  return font;
}

// The rounded panel both displays sit on, and the caption at its top left;
// what is left inside for the display's own drawing.
QRect PaintPanel(QPainter& painter, const QWidget& widget, const QString& caption) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kPanelEdge);
  painter.setBrush(kPanel);
  // The half-pixel inset puts the one-pixel edge on whole pixels inside the widget; without it
  // antialiasing would smear the line and its outer half would be cut off.
  painter.drawRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QRect inner = widget.rect().adjusted(18, 12, -18, -14);
  QFont small = widget.font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  painter.setFont(small);
  painter.setPen(kDim);
  painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, caption);
  return inner;
}

QString HexByte(std::uint8_t b) { return QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

QLabel* InfoLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Both texts are escaped because the labels show rich text: a link path holding & or < would
// otherwise be read as markup. The arg with three texts fills its places in one pass, so a %1
// inside a value stays as it is.
QString Row(const QString& name, const QString& value) {
  return QStringLiteral("<tr><td style='color:%1; padding-right:12px'>%2</td><td>%3</td></tr>")
      .arg(kDim.name(), name.toHtmlEscaped(), value.toHtmlEscaped());
}

}  // namespace

LevelDisplay::LevelDisplay(QWidget* parent) : QWidget(parent) { setMinimumHeight(kDisplayHeight); }

QSize LevelDisplay::sizeHint() const { return {kPanelWidth, kDisplayHeight}; }

void LevelDisplay::SetLevel(std::optional<int> level) {
  // Changed also comes for traffic that leaves the level as it was, and this saves the repaint.
  if (level == FLevel) return;
  FLevel = level;
  update();
}

void LevelDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = PaintPanel(painter, *this, QStringLiteral("S-METER LEVEL SENT"));
  painter.setFont(Sized(font(), 60, true));
  painter.setPen(FLevel ? kReadout : kDim);
  const QRect readout(inner.left(), inner.top() + 18, inner.width(), 72);
  painter.drawText(readout, Qt::AlignLeft | Qt::AlignVCenter, FLevel ? SUnitsText(*FLevel) : QStringLiteral("\u2014"));

  painter.setFont(Sized(font(), 15));
  painter.setPen(kText);
  const QString side = FLevel ? QStringLiteral("level %1\nBCD %2").arg(*FLevel).arg(HexText(serial::EncodeLevel(*FLevel)))
                              : QStringLiteral("waiting for the\nfirst meter query");
  painter.drawText(readout, Qt::AlignRight | Qt::AlignVCenter, side);

  // The heights are fitted to a panel 156 pixels high: the readout covers rows 30 to 101, the bar
  // 111 to 132, and the labels below it end at row 151. Only four rows are left to spare.
  PaintBar(painter, QRect(inner.left(), readout.bottom() + 10, inner.width(), 22));
}

void LevelDisplay::PaintBar(QPainter& painter, const QRect& area) const {
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBackground);
  painter.drawRoundedRect(area, 4, 4);
  // Multiplies before it divides, because in whole numbers level / kMaxLevel would be 0 for each
  // level below the top. Level 0 falls on the left edge, kMaxLevel on the right end.
  auto x = [&](int level) { return area.left() + area.width() * level / kMaxLevel; };
  if (FLevel && *FLevel > 0) {
    // The gradient spans the whole bar and not just the filled part, so a colour belongs to a
    // level: a weak signal stays near green, and full yellow stands at S9 however long the fill
    // is.
    QLinearGradient fill(area.topLeft(), area.topRight());
    fill.setColorAt(0.0, kBarLow);
    fill.setColorAt(double(kS9) / kMaxLevel, kBarMid);
    fill.setColorAt(1.0, kBarHigh);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRect(area.left(), area.top(), x(*FLevel) - area.left(), area.height()), 4, 4);
  }
  painter.setFont(Sized(font(), 11));
  for (const ScaleMark& mark : kMarks) {
    const int at = x(mark.level);
    painter.setPen(QPen(mark.level > kS9 ? kBarHigh : kText, 1));
    painter.drawLine(at, area.bottom() + 2, at, area.bottom() + 6);
    painter.drawText(QRect(at - 20, area.bottom() + 6, 40, 14), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromLatin1(mark.label));
  }
}

namespace {

QString VfoName(int index) { return index == 0 ? QStringLiteral("VFO A") : QStringLiteral("VFO B"); }

QString SettingText(const VfoSetting& vfo) {
  return QStringLiteral("%1 %2 FIL%3").arg(FrequencyText(vfo.hz), ModeName(vfo.mode, vfo.data)).arg(vfo.filter);
}

}  // namespace

TuningDisplay::TuningDisplay(QWidget* parent) : QWidget(parent) { setMinimumHeight(kDisplayHeight); }

QSize TuningDisplay::sizeHint() const { return {kTuningWidth, kDisplayHeight}; }

void TuningDisplay::SetState(const ReceiverState& state, const QString& radio) {
  FState = state;
  FRadio = radio;
  update();
}

void TuningDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = PaintPanel(painter, *this, VfoName(FState.selected) + QStringLiteral("  \u2022  ") + FRadio);
  const VfoSetting& vfo = FState.Selected();
  // Measured on the very text that is drawn, since its length varies: 7200000 Hz reads 7.200.000
  // MHz, but 3000000000 Hz reads 3000.000.000 MHz.
  painter.setFont(Fitting(Sized(font(), 34, true), FrequencyText(vfo.hz), inner.width()));
  painter.setPen(kReadout);
  const QRect frequency(inner.left(), inner.top() + 22, inner.width(), 44);
  painter.drawText(frequency, Qt::AlignLeft | Qt::AlignVCenter, FrequencyText(vfo.hz));

  painter.setFont(Sized(font(), 20, true));
  painter.setPen(kText);
  const QRect mode(inner.left(), frequency.bottom() + 4, inner.width(), 28);
  painter.drawText(mode, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1   FIL%2").arg(ModeName(vfo.mode, vfo.data)).arg(vfo.filter));

  painter.setFont(Sized(font(), 13));
  painter.setPen(kDim);
  // 1 - selected names the other VFO, so selected must be 0 or 1.
  painter.drawText(inner, Qt::AlignLeft | Qt::AlignBottom,
                   VfoName(1 - FState.selected) + QStringLiteral("  ") + SettingText(FState.Unselected()));
}

ReceiverWindow::ReceiverWindow(const Receiver& receiver, const QString& title, QWidget* parent)
    : QWidget(parent), FReceiver(receiver) {
  setWindowTitle(title);
  resize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  pal.setColor(QPalette::WindowText, kText);
  // The labels take their text colour from here, as child widgets inherit the window's palette;
  // the painted panels use the constants directly.
  setPalette(pal);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 18);
  column->setSpacing(14);
  FDisplay = new LevelDisplay(this);
  FDisplay->setFixedWidth(kPanelWidth);
  FTuning = new TuningDisplay(this);
  FTuning->setFixedWidth(kTuningWidth);
  auto* displays = new QHBoxLayout;
  displays->setSpacing(14);
  displays->addWidget(FDisplay);
  displays->addWidget(FTuning);
  displays->addStretch();
  column->addLayout(displays);
  FPort = InfoLabel(this);
  FSignal = InfoLabel(this);
  FCounters = InfoLabel(this);
  for (QLabel* label : {FPort, FSignal, FCounters}) {
    label->setMaximumWidth(kPanelWidth);
    column->addWidget(label);
  }
  column->addStretch();

  connect(&receiver, &Receiver::Changed, this, &ReceiverWindow::Refresh);
  // The receiver emits Changed only on traffic, so without this call the tables would stay blank
  // until a client first sends something.
  Refresh();
}

QString ReceiverWindow::ReadoutText() const {
  const std::optional<int> level = FReceiver.LastLevel();
  return level ? SUnitsText(*level) : QString();
}

QString ReceiverWindow::TuningText() const { return SettingText(FReceiver.State().Selected()); }

void ReceiverWindow::Refresh() {
  FDisplay->SetLevel(FReceiver.LastLevel());
  const CivResponder::Config& cfg = FReceiver.Settings();
  // cfg.model is followed without a check, here and in the table below, so the configuration must
  // point to a model.
  FTuning->SetState(FReceiver.State(), QLatin1String(cfg.model->label));
  const PtyPort& port = FReceiver.Port();
  FPort->setText(QStringLiteral("<table>") + Row(QStringLiteral("CAT port"), port.LinkPath()) +
                 Row(QStringLiteral("terminal"), port.TerminalPath()) +
                 Row(QStringLiteral("CI-V address"), QStringLiteral("%1, ID %2 (%3)")
                                                         .arg(HexByte(cfg.address), HexByte(cfg.model->id),
                                                              QLatin1String(cfg.model->label))) +
                 QStringLiteral("</table>"));
  // Lists just the settings that are switched on: echo with a 20 ms delay reads "echo, 20 ms
  // delay".
  QStringList line;
  if (cfg.echo) line << QStringLiteral("echo");
  if (cfg.silent) line << QStringLiteral("silent");
  if (cfg.refuseMeter) line << QStringLiteral("meter refused");
  if (cfg.collisionEvery > 0) line << QStringLiteral("one reply in %1 jammed").arg(cfg.collisionEvery);
  const Receiver::Line& settings = FReceiver.LineSettings();
  if (settings.noiseSeed) line << QStringLiteral("stray bytes");
  if (settings.delayMs > 0) line << QStringLiteral("%1 ms delay").arg(settings.delayMs);
  if (settings.transceiveMs > 0) line << QStringLiteral("transceive every %1 ms").arg(settings.transceiveMs);
  if (settings.foreignMs > 0) line << QStringLiteral("another radio every %1 ms").arg(settings.foreignMs);
  FSignal->setText(QStringLiteral("<table>") + Row(QStringLiteral("signal"), FReceiver.ModelDescription()) +
                   Row(QStringLiteral("line"), line.isEmpty() ? QStringLiteral("clean, no delay") : line.join(", ")) +
                   QStringLiteral("</table>"));
  // These counts come from the responder, but replies sent is counted by the receiver as it writes
  // them, so with a delay set that number can lag behind the queries.
  const ResponderStats& s = FReceiver.Stats();
  FCounters->setText(QStringLiteral("<table>") +
                     Row(QStringLiteral("meter queries"), QString::number(s.meterQueries)) +
                     Row(QStringLiteral("mode queries"), QString::number(s.modeQueries)) +
                     Row(QStringLiteral("other commands"), QString::number(s.commands)) +
                     Row(QStringLiteral("refused (FA)"), QString::number(s.refused)) +
                     Row(QStringLiteral("ignored"), QString::number(s.ignored)) +
                     Row(QStringLiteral("jammed"), QString::number(s.jammed)) +
                     Row(QStringLiteral("bytes received"), QString::number(s.bytesIn)) +
                     Row(QStringLiteral("replies sent"), QString::number(FReceiver.RepliesSent())) +
                     QStringLiteral("</table>"));
}

QRect ReceiverWindow::DockArea() const {
  // The offsets count from the outer corner; the frame is the window manager's.
  const QPoint frame = geometry().topLeft() - frameGeometry().topLeft();
  // Painting coordinates start inside the frame, so its thickness comes off: with a 1-pixel border
  // and a 30-pixel title bar the area starts at kDockLeft - 1 and kDockTop - 30. While the window
  // has no frame, nothing is taken off.
  return QRect(kDockLeft - frame.x(), kDockTop - frame.y(), kMeterWidth, kMeterHeight);
}

void ReceiverWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Worked out anew at each paint, as the frame's size may be known only after the window is
  // shown.
  const QRect dock = DockArea();
  painter.setPen(QPen(kPanelEdge, 1.5, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(dock).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.setPen(kDim);
  painter.drawText(dock, Qt::AlignCenter, QStringLiteral("the meter docks here"));
}

}  // namespace sim
