// The reply lamp printed on the meter's face: lit while the receiver's meter
// replies arrive, dark within a second of the last one. Without it a link
// that gets no answers would look like a needle resting on S0.
#pragma once

#include <QTimer>
#include <functional>
#include <QWidget>

class TReplyLamp : public QWidget {
  Q_OBJECT

 public:
  // How long one reply keeps the lamp lit: less than a second, and more than
  // the time between replies at the usual poll intervals (a query every
  // second tick), so that the lamp glows steadily while they come.
  static constexpr int kHoldMs = 800;
  static constexpr int kSize = 10;

  explicit TReplyLamp(QWidget* parent);
  void ReplyArrived();
  bool Lit() const { return FHold.isActive(); }
  // Told when the lamp lights up or goes dark.
  std::function<void()> OnLitChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer FHold;
};
