// What assistive technology sees of the needle: a level indicator whose value
// is the receiver's level (0 to 255), told as the reading the face prints (or
// "no reading"), and described by the level's own reading with its number.
#include <QAccessibleWidget>

#include "needle/NeedleWidget.h"
#include "needle/Readout.h"

namespace needle {

namespace {

class NeedleAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit NeedleAccessible(NeedleWidget* needle) : QAccessibleWidget(needle, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType kind) override {
    if (kind == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(kind);
  }

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name:
        return QStringLiteral("Signal level");
      case QAccessible::Description:
        return Needle()->DescriptionText();
      case QAccessible::Value:
        return Needle()->ValueText();
      default:
        return QAccessibleWidget::text(kind);
    }
  }

  QVariant currentValue() const override { return Needle()->Level(); }
  void setCurrentValue(const QVariant& /*value*/) override {}  // the receiver sets it, nobody else
  QVariant maximumValue() const override { return kMaxLevel; }
  QVariant minimumValue() const override { return kMinLevel; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  const NeedleWidget* Needle() const { return static_cast<const NeedleWidget*>(widget()); }
};

QAccessibleInterface* Make(const QString& className, QObject* object) {
  if (className == QLatin1String(NeedleWidget::staticMetaObject.className()))
    if (auto* needle = qobject_cast<NeedleWidget*>(object)) return new NeedleAccessible(needle);
  return nullptr;
}

}  // namespace

void InstallNeedleAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(&Make);
    return true;
  }();
  (void)installed;
}

void TellLevel(NeedleWidget* needle, int levelBefore, const QString& valueBefore) {
  if (!QAccessible::isActive()) return;
  if (needle->Level() != levelBefore) {
    QAccessibleValueChangeEvent value(needle, needle->Level());
    QAccessible::updateAccessibility(&value);
  }
  if (needle->ValueText() == valueBefore && needle->Level() == levelBefore) return;
  QAccessibleEvent description(needle, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&description);
}

}  // namespace needle
