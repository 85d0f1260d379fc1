// The window the meter looks for: an ordinary top-level window titled
// "Perseus" (movable, resizable, minimizable) that shows the level being sent,
// the frequency and mode a controller reads and sets, where the port is and
// how many queries came. Its lower right corner is left free and marked where
// the meter docks at its default offsets.
#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

#include "sim/ReceiverState.h"

namespace sim {

class Receiver;

// The big S-meter readout and a bar over the meter's scale.
class LevelDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit LevelDisplay(QWidget* parent = nullptr);
  void SetLevel(std::optional<int> level);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintBar(QPainter& painter, const QRect& area) const;

  std::optional<int> FLevel;
};

// The frequency and mode of the VFO in use, and the other VFO below them.
class TuningDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit TuningDisplay(QWidget* parent = nullptr);
  void SetState(const ReceiverState& state, const QString& radio);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ReceiverState FState;
  QString FRadio;
};

class ReceiverWindow : public QWidget {
  Q_OBJECT

 public:
  // Where the meter lands with its default offsets, from the outer top left.
  static constexpr int kDockLeft = 595;
  static constexpr int kDockTop = 365;
  static constexpr int kMeterWidth = 353;
  static constexpr int kMeterHeight = 196;

  ReceiverWindow(const Receiver& receiver, const QString& title, QWidget* parent = nullptr);

  QString ReadoutText() const;  // what the big readout says, for tests
  QString TuningText() const;   // the frequency and mode shown, for tests

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Refresh();
  QRect DockArea() const;

  const Receiver& FReceiver;
  LevelDisplay* FDisplay;
  TuningDisplay* FTuning;
  QLabel* FPort;
  QLabel* FSignal;
  QLabel* FCounters;
};

}  // namespace sim
