/*
 * Draws a trace of level readings as a chart that moves with the clock, and runs the A/B captures
 * beside it. A timer leads through Frame to a repaint of the plot, which asks State for the trace,
 * the time, the average's span and the A/B result. PaintChart draws that state for the screen and
 * for the PNG alike, and the CSV takes its time limits from it. StartCapture opens a capture, Take
 * feeds it, and whichever of Take and Frame first sees its end calls FinishCapture. A's spread is
 * kept there, so a B needs an A before it. The timer runs while the window is shown or a capture
 * is under way.
 */
#include "measure/HistoryWindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "measure/LevelRow.h"
#include "needle/Readout.h"

namespace measure {

namespace {

constexpr int kMarginLeft = 48;
constexpr int kMarginRight = 56;
constexpr int kMarginTop = 22;
constexpr int kMarginBottom = 24;
constexpr int kFrameMs = 200;  // five frames a second: the time axis moves on smoothly enough
constexpr qint64 kGapMs = 2000;  // samples further apart are not joined (the link was stopped)

const QColor kBackground{252, 252, 248};
const QColor kGrid{214, 214, 206};
const QColor kPrint{60, 60, 60};
const QColor kAverageColour{235, 130, 0};
const QColor kPeakColour{200, 0, 0};

struct Span {
  const char* name;
  qint64 ms;
};
// The combo box is filled from this table in order, so its index is an index here; State relies on
// that.
constexpr std::array<Span, 5> kAverageSpans{{{"1 s", 1000}, {"5 s", 5000}, {"10 s", 10000}, {"30 s", 30000}, {"60 s", 60000}}};
constexpr int kDefaultAverage = 1;
// Seconds between time labels, the first that leaves room for one.
constexpr std::array<int, 12> kTimeSteps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800};
constexpr int kTimeLabelWidth = 72;

// The S-unit lines, in dB over S9, with their labels.
struct Line {
  double db;
  const char* label;
};
constexpr std::array<Line, 9> kSLines{{{-54, "S0"}, {-42, "S2"}, {-30, "S4"}, {-18, "S6"}, {-6, "S8"}, {0, "S9"},
                                       {20, "+20"}, {40, "+40"}, {60, "+60"}}};
constexpr std::array<int, 6> kDbmTicks{-120, -100, -80, -60, -40, -20};

// An S-unit is 6 dB and S9 is -73 dBm: -80 dBm is -7 dB, (-7 + 54) / 6 = 7.83, so S7. Above S9 the
// whole dB are added: -60.8 dBm gives S9+12. Up to 0.5 dB over stays S9, so that S9+0 is not
// shown. The 1e-9 keeps a value that rounding left just under a whole S-unit from falling to the
// one below.
QString ReadingText(double dbm) {
  const double db = dbm - kS9Dbm;
  const QString s = db > 0.5 ? QStringLiteral("S9+%1").arg(std::lround(db))
                             : QStringLiteral("S%1").arg(std::clamp(int(std::floor((db + 54.0) / 6.0 + 1e-9)), 0, 9));
  return s + QStringLiteral(", ") + QString::number(dbm, 'f', 1) + QStringLiteral(" dBm");
}

// What stays while the size does: the backgrounds, the S-unit lines and the
// labels of both scales.
void PaintFixedScales(QPainter& p, const QSize& size, const ChartGeometry& g) {
  p.fillRect(QRect(QPoint(0, 0), size), QColor(236, 236, 232));
  p.fillRect(g.area, kBackground);
  p.setPen(kGrid);
  for (const Line& line : kSLines) p.drawLine(g.area.left(), g.YOf(line.db), g.area.right(), g.YOf(line.db));
  p.setPen(kPrint);
  for (const Line& line : kSLines)
    p.drawText(QRect(0, g.YOf(line.db) - 8, kMarginLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromLatin1(line.label));
  for (const int dbm : kDbmTicks) {
    const int y = g.YOf(dbm - kS9Dbm);
    p.drawLine(g.area.right(), y, g.area.right() + 4, y);
    p.drawText(QRect(g.area.right() + 6, y - 8, kMarginRight - 6, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(dbm));
  }
  p.drawText(QRect(g.area.right() + 6, g.area.bottom() + 4, kMarginRight - 6, 16), Qt::AlignLeft, QStringLiteral("dBm"));
}

// The time axis in local time, at whole steps of the clock, and the frame.
void PaintTimeScale(QPainter& p, const ChartGeometry& g, qint64 nowMs, qint64 spanMs) {
  const double pxPerSecond = double(g.area.width()) * 1000.0 / double(spanMs);
  // The longest step stands if none leaves room. With 616 pixels for 60 s a second takes 10.3
  // pixels: 5 s gives 51, too few for a label of 72, and 10 s gives 103, so 10 s is taken.
  int step = kTimeSteps.back();
  for (const int s : kTimeSteps)
    if (s * pxPerSecond >= kTimeLabelWidth) {
      step = s;
      break;
    }
  const qint64 stepMs = qint64(step) * 1000;
  const QString format = step >= 60 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss");
  const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(nowMs).offsetFromUtc()) * 1000;
  // Rounded down in local time, then taken back to UTC. Rounding UTC itself would put the lines
  // off the round local times where the zone's offset is no multiple of the step, as 5:45 h is not
  // of 10 minutes. The lines run from the newest back to the span's start.
  for (qint64 t = (nowMs + offsetMs) / stepMs * stepMs - offsetMs; t > nowMs - spanMs; t -= stepMs) {
    const int x = g.XOf(t, nowMs, spanMs);
    p.setPen(kGrid);
    p.drawLine(x, g.area.top(), x, g.area.bottom());
    p.setPen(kPrint);
    p.drawText(QRect(x - kTimeLabelWidth / 2, g.area.bottom() + 4, kTimeLabelWidth, 16), Qt::AlignHCenter,
               QDateTime::fromMSecsSinceEpoch(t).toString(format));
  }
  p.setPen(kPrint);
  p.drawRect(g.area.adjusted(0, 0, -1, -1));
}

// One column per pixel: its lowest and highest reading as a stroke, joined
// to the column before by its first reading.
void PaintTrace(QPainter& p, const ChartGeometry& g, const ChartState& s, const std::vector<double>* averages) {
  const std::deque<Sample>& samples = s.trace->Samples();
  const qint64 spanMs = s.trace->SpanMs();
  int column = -1, low = 0, high = 0, last = 0;
  std::optional<QPoint> before;
  qint64 beforeMs = 0;
  // Drawn in one call: a call per line costs more than the line.
  std::vector<QLine> lines;
  // Column -1 means that no sample has been met yet, so an empty trace adds no stroke.
  const auto flush = [&] {
    if (column >= 0) lines.emplace_back(column, low, column, high);
  };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& sample = samples[i];
    // Skipped here and not filtered beforehand, so that i still matches the sample's place in
    // averages. The limits are those of the CSV export: the span's start is out, now is in.
    if (sample.ms > s.nowMs || sample.ms <= s.nowMs - spanMs) continue;
    const int x = g.XOf(sample.ms, s.nowMs, spanMs);
    const int y = g.YOf((averages ? (*averages)[i] : sample.dbm) - kS9Dbm);
    const bool joined = before && sample.ms - beforeMs <= kGapMs;
    if (x != column) {
      if (!averages) flush();
      // Joined from the last point of the column before, while the stroke covers that column's
      // extremes.
      if (joined) lines.emplace_back(*before, QPoint(x, y));
      column = x;
      low = high = y;
    }
    low = std::min(low, y);
    high = std::max(high, y);
    last = y;
    before = QPoint(x, last);
    beforeMs = sample.ms;
  }
  // The loop draws a column when the next one begins, so the last is still open here.
  if (!averages) flush();
  p.setPen(QPen(averages ? kAverageColour : kTraceColour, averages ? 2 : 1));
  p.drawLines(lines.data(), int(lines.size()));
}

}  // namespace

// Counted from the top, as y grows downwards, with values beyond the limits held at the edge. An
// area 115 pixels high has one pixel per dB, which puts S9 60 pixels below its top.
int ChartGeometry::YOf(double db) const {
  db = std::clamp(db, kChartBottomDb, kChartTopDb);
  const double fraction = (kChartTopDb - db) / (kChartTopDb - kChartBottomDb);
  return area.top() + int(std::lround(fraction * (area.height() - 1)));
}

// Now lies on the last pixel column and now - spanMs on the first; times outside are held at the
// edges. The span divides, so it must be above zero.
int ChartGeometry::XOf(qint64 ms, qint64 nowMs, qint64 spanMs) const {
  const double fraction = 1.0 - double(nowMs - ms) / double(spanMs);
  return area.left() + int(std::lround(std::clamp(fraction, 0.0, 1.0) * (area.width() - 1)));
}

// A plot of 720 by 360 leaves an area of 616 by 314. A plot smaller than its margins still gets
// one pixel, so that the area is never empty.
ChartGeometry ChartIn(const QSize& size) {
  return {QRect(kMarginLeft, kMarginTop, std::max(1, size.width() - kMarginLeft - kMarginRight),
                std::max(1, size.height() - kMarginTop - kMarginBottom))};
}

// The order is the layering: scales, time lines, average, peak, readings, then the text above.
// state.trace must be set. Without fixedScales the scales are painted straight onto p, as the PNG
// export does.
void PaintChart(QPainter& p, const QSize& size, const ChartState& s, QPixmap* fixedScales) {
  const ChartGeometry g = ChartIn(size);
  if (!fixedScales) {
    PaintFixedScales(p, size, g);
  } else {
    // Their labels are most of a frame's drawing: drawn again only for a new size.
    const qreal ratio = p.device()->devicePixelRatioF();
    // A pixmap not yet filled has no size, so the first frame draws it too. The ratio is compared
    // as well because a window moved to a screen of another scaling keeps its size but needs other
    // pixels.
    if (fixedScales->deviceIndependentSize() != QSizeF(size) || fixedScales->devicePixelRatio() != ratio) {
      *fixedScales = QPixmap(size * ratio);
      fixedScales->setDevicePixelRatio(ratio);
      QPainter onto(fixedScales);
      // A new painter on a pixmap does not have the widget's font; without this the kept labels
      // would differ from those painted directly.
      onto.setFont(p.font());
      PaintFixedScales(onto, size, g);
    }
    p.drawPixmap(0, 0, *fixedScales);
  }
  PaintTimeScale(p, g, s.nowMs, s.trace->SpanMs());
  p.save();
  // Keeps the thick average line out of the margins, where the labels are.
  p.setClipRect(g.area);
  const std::vector<double> averages = s.trace->RollingAverage(s.averageSpanMs);
  PaintTrace(p, g, s, &averages);
  const std::optional<double> peak = s.trace->Peak();
  if (peak) {
    p.setPen(QPen(kPeakColour, 1, Qt::DashLine));
    p.drawLine(g.area.left(), g.YOf(*peak - kS9Dbm), g.area.right(), g.YOf(*peak - kS9Dbm));
  }
  PaintTrace(p, g, s, nullptr);  // last: over the average and the peak
  p.restore();
  // The line above the chart: the average, the peak, the frequency, the A/B result.
  QString head;
  const std::optional<double> average = s.trace->AverageOver(s.nowMs, s.averageSpanMs);
  if (average) head += QStringLiteral("average %1: %2").arg(QString::number(s.averageSpanMs / 1000) + " s", ReadingText(*average));
  if (peak) head += QStringLiteral("   peak: ") + ReadingText(*peak);
  if (!s.trace->Samples().empty() && s.trace->Samples().back().frequencyHz)
    head += QStringLiteral("   %1 MHz").arg(QString::number(double(*s.trace->Samples().back().frequencyHz) / 1e6, 'f', 6));
  p.setPen(kPrint);
  p.drawText(QRect(g.area.left(), 2, g.area.width(), kMarginTop - 4), Qt::AlignLeft | Qt::AlignVCenter, head);
  if (!s.result.isEmpty())
    p.drawText(QRect(g.area.left(), 2, g.area.width(), kMarginTop - 4), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("B - A: ") + s.result);
}

void HistoryPlot::paintEvent(QPaintEvent*) {
  // The state is asked for at each paint, so a repaint the system asks for shows the present time
  // as well.
  if (!State) return;
  QPainter painter(this);
  PaintChart(painter, size(), State(), &FFixedScales);
}

// The trace is held by reference and must outlive the window; the clock is called for each state
// and frame, so it must be set.
HistoryWindow::HistoryWindow(const HistoryTrace& trace, Clock clock) : FTrace(trace), FClock(std::move(clock)) {
  setWindowTitle(kTitle);
  setObjectName(QStringLiteral("HistoryWindow"));
  resize(720, 360);
  setMinimumSize(360, 200);
  FPlot = new HistoryPlot(this);
  FPlot->State = [this] { return State(); };
  FAverage = new QComboBox(this);
  for (const Span& span : kAverageSpans) FAverage->addItem(QString::fromLatin1(span.name));
  FAverage->setCurrentIndex(kDefaultAverage);
  FAverage->setToolTip(QStringLiteral("The span of the rolling average"));
  FCaptureSeconds = new QSpinBox(this);
  FCaptureSeconds->setRange(1, 600);
  FCaptureSeconds->setValue(5);
  FCaptureSeconds->setSuffix(QStringLiteral(" s"));
  FCaptureSeconds->setToolTip(QStringLiteral("How long A and B each capture"));
  FButtonA = new QPushButton(QStringLiteral("A"), this);
  FButtonB = new QPushButton(QStringLiteral("B"), this);
  FButtonA->setToolTip(QStringLiteral("Capture A: the average over the next seconds (key A)"));
  FButtonB->setToolTip(QStringLiteral("Capture B, then B - A (key B)"));
  FStatus = new QLabel(this);
  auto* png = new QPushButton(QStringLiteral("PNG..."), this);
  auto* csv = new QPushButton(QStringLiteral("CSV..."), this);
  png->setToolTip(QStringLiteral("Save the chart as a picture"));
  csv->setToolTip(QStringLiteral("Save the readings shown as CSV"));

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Average"), this));
  row->addWidget(FAverage);
  row->addSpacing(12);
  row->addWidget(new QLabel(QStringLiteral("A/B over"), this));
  row->addWidget(FCaptureSeconds);
  row->addWidget(FButtonA);
  row->addWidget(FButtonB);
  row->addWidget(FStatus, 1);
  row->addWidget(png);
  row->addWidget(csv);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 6);
  column->addWidget(FPlot, 1);
  column->addLayout(row);
  row->setContentsMargins(8, 0, 8, 0);

  connect(FButtonA, &QPushButton::clicked, this, [this] { StartCapture(QStringLiteral("A")); });
  connect(FButtonB, &QPushButton::clicked, this, [this] { StartCapture(QStringLiteral("B")); });
  // The keys click the buttons instead of starting a capture themselves: a disabled button ignores
  // the click, so a key cannot restart a capture under way.
  connect(new QShortcut(QKeySequence(Qt::Key_A), this), &QShortcut::activated, FButtonA, &QPushButton::click);
  connect(new QShortcut(QKeySequence(Qt::Key_B), this), &QShortcut::activated, FButtonB, &QPushButton::click);
  connect(FAverage, &QComboBox::currentIndexChanged, FPlot, qOverload<>(&QWidget::update));
  connect(png, &QPushButton::clicked, this, [this] { AskExport(true); });
  connect(csv, &QPushButton::clicked, this, [this] { AskExport(false); });
  FFrames.setInterval(kFrameMs);
  connect(&FFrames, &QTimer::timeout, this, &HistoryWindow::Frame);
}

ChartState HistoryWindow::State() const {
  return {&FTrace, FClock(), kAverageSpans[std::clamp(FAverage->currentIndex(), 0, int(kAverageSpans.size()) - 1)].ms,
          FResult};
}

// The reading is added before the end is checked, so that finishing sees it in the capture.
void HistoryWindow::Take(const Reading& reading) {
  if (!FCapture) return;
  FCapture->Add(reading);
  if (FCapture->DoneAt(reading.utcMs)) FinishCapture();
}

void HistoryWindow::Frame() {
  const qint64 now = FClock();
  // Ends a capture for which no more readings come, which Take alone would leave open.
  if (FCapture && FCapture->DoneAt(now)) FinishCapture();
  // A long span moves the time axis by less than a pixel in a frame: drawn
  // again once it has moved by a pixel column, and at least once a second
  // for the line above the chart.
  const qint64 columnMs = FTrace.SpanMs() / std::max(1, ChartIn(FPlot->size()).area.width());
  // With 616 pixels, a span of 300 s moves a column in 487 ms, and the first tick at or after that
  // draws. 60 s gives 97 ms, raised to 200; an hour gives 5844 ms, lowered to 1000.
  const qint64 dueMs = std::clamp<qint64>(columnMs, kFrameMs, 1000);
  // A clock set back draws at once; without that test the chart would stand still until the clock
  // caught up.
  if (FDrawnAt && now >= *FDrawnAt && now - *FDrawnAt < dueMs) return;
  FDrawnAt = now;
  FPlot->update();
}

// The name is "A" or "B": FinishCapture takes anything else as B and then reads A's spread.
void HistoryWindow::StartCapture(const QString& name) {
  if (name == QStringLiteral("B") && !FSpreadA) {
    FStatus->setText(QStringLiteral("Capture A first"));
    return;
  }
  FCapture.emplace(name, FClock(), qint64(FCaptureSeconds->value()) * 1000);
  FButtonA->setEnabled(false);
  FButtonB->setEnabled(false);
  FStatus->setText(QStringLiteral("Capturing %1 for %2 s...").arg(name).arg(FCaptureSeconds->value()));
  if (!FFrames.isActive()) FFrames.start();  // the capture ends on time even while hidden
}

void HistoryWindow::FinishCapture() {
  // Copied, then reset before anything else, so that OnCaptureRow finds no capture under way.
  const Capture capture = *FCapture;
  FCapture.reset();
  FButtonA->setEnabled(true);
  FButtonB->setEnabled(true);
  // While hidden the timer ran for the capture alone.
  if (!isVisible()) FFrames.stop();
  if (capture.Samples().empty()) {
    FStatus->setText(QStringLiteral("%1: no readings came (is the link running?)").arg(capture.Name()));
    return;
  }
  const Spread spread = SpreadOf(capture.Samples());
  std::optional<Comparison> comparison;
  if (capture.Name() == QStringLiteral("A")) {
    FSpreadA = spread;
    // The old difference was against the A before. A itself stays after a B, so several Bs can be
    // compared with the same A.
    FResult.clear();
    FStatus->setText(QStringLiteral("A: %1 dBm \u00b1 %2 dB").arg(QString::number(spread.meanDbm, 'f', 1),
                                                                  QString::number(spread.sdDb, 'f', 1)));
  } else {
    comparison = Compare(*FSpreadA, spread);
    FResult = ComparisonText(*comparison);
    FStatus->setText(QStringLiteral("B - A: ") + FResult);
  }
  // The row bears the capture's planned end, not the time of the reading or tick that closed it.
  if (OnCaptureRow) OnCaptureRow(CaptureRow(capture.Name(), spread, capture.EndMs(), FTrace.Source(), comparison));
  FPlot->update();
}

// Written through QSaveFile, which replaces the target at commit: a failed export leaves an
// earlier file as it was. The picture is at least 360 by 160, even from a smaller plot.
QString HistoryWindow::ExportPng(const QString& path) const {
  QImage picture(FPlot->size().expandedTo(QSize(360, 160)), QImage::Format_RGB32);
  QPainter painter(&picture);
  PaintChart(painter, picture.size(), State());
  painter.end();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
    return file.errorString().isEmpty() ? QStringLiteral("the picture could not be written") : file.errorString();
  return {};
}

QString HistoryWindow::ExportCsv(const QString& path) const {
  // One reading of the clock for all rows, so that the limits do not move while they are gathered.
  // Each row is built again from its level and bears the trace's present source.
  const ChartState state = State();
  QByteArray bytes = CsvHeader();
  for (const Sample& s : FTrace.Samples())
    if (s.ms <= state.nowMs && s.ms > state.nowMs - FTrace.SpanMs())
      bytes += CsvRow(ReadingOf(s.ms, s.level, s.frequencyHz, FTrace.Source()));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
  return {};
}

void HistoryWindow::AskExport(bool png) {
  const QString path = QFileDialog::getSaveFileName(this, png ? QStringLiteral("Save the chart") : QStringLiteral("Save the readings"),
                                                    png ? QStringLiteral("history.png") : QStringLiteral("history.csv"),
                                                    png ? QStringLiteral("PNG pictures (*.png)") : QStringLiteral("CSV files (*.csv)"),
                                                    nullptr, QFileDialog::DontUseNativeDialog);
  // Empty when the dialog was cancelled; the status then stays as it is. The export reads the
  // clock after the dialog closes, so it shows that moment and not the one of the click.
  if (path.isEmpty()) return;
  const QString failure = png ? ExportPng(path) : ExportCsv(path);
  FStatus->setText(failure.isEmpty() ? QStringLiteral("Saved ") + path : QStringLiteral("Not saved: ") + failure);
}

// "100,80,720,360" gives a window of 720 by 360 at 100,80. X and Y may be negative, as on a screen
// left of the main one; a width or height outside 1 to 16384 refuses the whole text.
std::optional<QRect> HistoryWindow::PlaceFrom(const QString& text) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 4) return std::nullopt;
  std::array<int, 4> n{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    n[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
  }
  if (n[2] < 1 || n[3] < 1 || n[2] > 16384 || n[3] > 16384) return std::nullopt;
  return QRect(n[0], n[1], n[2], n[3]);
}

void HistoryWindow::PlaceAt(const QRect& place) {
  resize(place.size());
  move(place.topLeft());
}

// The position is the frame's and the size is the inside's, since move() counts the frame and
// resize() does not. Taking both from one rectangle would shift or grow the window at each
// restore. Moves before the window is shown are not told.
void HistoryWindow::TellPlace() {
  if (!OnPlaceChanged || !isVisible()) return;
  const QRect frame = frameGeometry();
  OnPlaceChanged(QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(width()).arg(height()));
}

void HistoryWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  TellPlace();
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  TellPlace();
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
  // Told while the window is still visible; once it is hidden TellPlace says nothing.
  TellPlace();
  QWidget::closeEvent(event);
}

void HistoryWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FFrames.start();
}

void HistoryWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A capture keeps the timer going so that it ends on time; FinishCapture then stops it.
  if (!FCapture) FFrames.stop();
}

}  // namespace measure
