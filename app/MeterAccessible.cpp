/*
 * Gives Qt's accessibility layer a factory that presents the meter window in the Window role.
 */
#include "app/MeterAccessible.h"

#include <QAccessibleWidget>

#include "app/UnitSmeter.h"

namespace app {

namespace {

QAccessibleInterface* Make(const QString& className, QObject* object) {
  if (className == QLatin1String(TFormSmeter::staticMetaObject.className()))
    if (auto* window = qobject_cast<TFormSmeter*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
  // Null leaves other classes to Qt's remaining factories.
  return nullptr;
}

}  // namespace

void InstallMeterAccessible() {
  // A static's initializer runs once, so repeated calls install no second factory.
  static const bool installed = [] {
    QAccessible::installFactory(&Make);
    return true;
  }();
  (void)installed;
}

}  // namespace app
