// The history window, "Nimbrel history": the level over the last SECONDS on
// fixed limits (S0 to S9+60), in S-units on the left and dBm on the right,
// with its rolling average over a chosen span and the peak, a time axis in
// local time, the A/B comparison, and exports of what it shows. It draws
// what the trace holds at a few frames a second, never at each reply.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "measure/History.h"

namespace measure {

// Where the chart's parts go in a plot of a given size: the margins for the
// scales around the area the trace is drawn in.
struct ChartGeometry {
  QRect area;
  // The y of dB over S9 (clamped to the limits) and the x of a time.
  int YOf(double dbOverS9) const;
  int XOf(qint64 ms, qint64 nowMs, qint64 spanMs) const;
};
ChartGeometry ChartIn(const QSize& plotSize);

// What the chart draws, so that the window and its exports say the same.
struct ChartState {
  const HistoryTrace* trace = nullptr;
  qint64 nowMs = 0;
  qint64 averageSpanMs = 0;
  QString result;  // the A/B line
};
// Paints the chart of state into a plot of size (the window, the PNG).
// With fixedScales, what stays while the size does is kept there and drawn from it.
void PaintChart(QPainter& painter, const QSize& size, const ChartState& state, QPixmap* fixedScales = nullptr);

// The trace's colour: drawn without smoothing, so that its pixels are exact.
inline const QColor kTraceColour{0, 70, 200};

class HistoryPlot : public QWidget {
 public:
  explicit HistoryPlot(QWidget* parent) : QWidget(parent) {}
  std::function<ChartState()> State;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap FFixedScales;
};

class HistoryWindow : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTitle = QStringLiteral("Nimbrel history");
  // The clock the window reads for "now" (UTC milliseconds).
  using Clock = std::function<qint64()>;

  HistoryWindow(const HistoryTrace& trace, Clock clock);

  // A reply's reading, for a capture under way.
  void Take(const Reading& reading);
  // A finished capture's row, for the log and the publisher.
  std::function<void(const Reading&)> OnCaptureRow;
  // The window moved, was resized or closed: its place, "X,Y,W,H".
  std::function<void(const QString&)> OnPlaceChanged;

  // The exports of what the window shows; empty on success, else why not.
  QString ExportPng(const QString& path) const;
  QString ExportCsv(const QString& path) const;
  // Starts capture A or B of the chosen length.
  void StartCapture(const QString& name);
  QString ResultText() const { return FResult; }
  ChartState State() const;
  // "X,Y,W,H" read back; none when it does not read.
  static std::optional<QRect> PlaceFrom(const QString& text);
  void PlaceAt(const QRect& place);

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Frame();
  void FinishCapture();
  void TellPlace();
  void AskExport(bool png);

  const HistoryTrace& FTrace;
  Clock FClock;
  HistoryPlot* FPlot = nullptr;
  QComboBox* FAverage = nullptr;
  QSpinBox* FCaptureSeconds = nullptr;
  QPushButton* FButtonA = nullptr;
  QPushButton* FButtonB = nullptr;
  QLabel* FStatus = nullptr;
  QTimer FFrames;
  std::optional<qint64> FDrawnAt;  // when a frame last asked for the plot to be drawn
  std::optional<Capture> FCapture;
  std::optional<Spread> FSpreadA;
  QString FResult;
};

}  // namespace measure
