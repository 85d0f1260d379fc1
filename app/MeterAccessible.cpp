/*
 * Lets a screen reader follow the needle. A factory installed once gives Qt an interface for the
 * paint box and one for the form; the needle's keeps no copy of the level but reads the box at
 * each query. Changes are pushed separately, and the box must hold its new level by then.
 */
#include "app/MeterAccessible.h"

#include <QAccessibleWidget>

#include "app/UnitSmeter.h"
#include "needle/Readout.h"

namespace app {

namespace {

QString Reading(int level) {
  return QStringLiteral("%1 (level %2 of %3)").arg(needle::SUnitsText(level)).arg(level).arg(needle::kMaxLevel);
}

class NeedleAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit NeedleAccessible(TPaintBox* box) : QAccessibleWidget(box, QAccessible::ProgressBar) {}

  // Qt asks here whether the object has a value. The cast matters: the result is a void pointer,
  // and the value base lies at another address than the QAccessibleWidget base.
  void* interface_cast(QAccessible::InterfaceType kind) override {
    if (kind == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(kind);
  }

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name:
        return QStringLiteral("Signal level");
      case QAccessible::Description:
        return Reading(Level());
      case QAccessible::Value:
        return needle::SUnitsText(Level());
      default:
        return QAccessibleWidget::text(kind);
    }
  }

  QVariant currentValue() const override { return Level(); }
  void setCurrentValue(const QVariant& /*value*/) override {}  // the receiver sets it, nobody else
  QVariant maximumValue() const override { return needle::kMaxLevel; }
  QVariant minimumValue() const override { return needle::kMinLevel; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  // The cast holds because the constructor accepts nothing but a TPaintBox.
  int Level() const { return static_cast<const TPaintBox*>(widget())->Level; }
};

// Null for other classes lets Qt go on to its other factories.
QAccessibleInterface* Make(const QString& className, QObject* object) {
  if (className == QLatin1String(TPaintBox::staticMetaObject.className()))
    if (auto* box = qobject_cast<TPaintBox*>(object)) return new NeedleAccessible(box);
  if (className == QLatin1String(TFormSmeter::staticMetaObject.className()))
    if (auto* window = qobject_cast<TFormSmeter*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
  return nullptr;
}

}  // namespace

void InstallMeterAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(&Make);
    return true;
  }();
  (void)installed;
}

// Call it after box->Level is set, with the old level in before. A move within one S reading sends
// the value event alone; the description event follows only when the S text differs.
void NeedleLevelChanged(TPaintBox* box, int before) {
  if (!QAccessible::isActive() || box->Level == before) return;
  QAccessibleValueChangeEvent value(box, box->Level);
  QAccessible::updateAccessibility(&value);
  if (needle::SUnitsText(box->Level) == needle::SUnitsText(before)) return;
  QAccessibleEvent description(box, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&description);
}

}  // namespace app
