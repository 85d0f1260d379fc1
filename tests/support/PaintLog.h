// The needle's angle at every paint of the meter's face, in order: what a
// test reads to tell what the user saw between two replies, not only the
// needle's last place.
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>

#include "app/UnitSmeter.h"

namespace testing {

class PaintLog : public QObject {
 public:
  explicit PaintLog(TFormSmeter& meter) : FMeter(meter) { meter.PaintBoxSmeter->installEventFilter(this); }
  ~PaintLog() override { FMeter.PaintBoxSmeter->removeEventFilter(this); }
  PaintLog(const PaintLog&) = delete;
  PaintLog& operator=(const PaintLog&) = delete;

  QList<double> Angles;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Angles << FMeter.PaintBoxSmeter->Angle();
    return false;
  }

 private:
  TFormSmeter& FMeter;
};

}  // namespace testing
