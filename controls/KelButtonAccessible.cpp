#include "controls/KelButtonAccessible.h"

#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>

#include "controls/UnitKelButton.h"

namespace controls {

namespace {

class KelButtonAccessible : public QAccessibleWidget {
 public:
  explicit KelButtonAccessible(TKelButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return widget()->toolTip();
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // The button keeps its own enabled flag; the widget itself stays enabled.
    state.disabled = !Button()->Enabled();
    state.focusable = false;
    return state;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString& /*name*/) const override { return {}; }

  void doAction(const QString& name) override {
    if (name != pressAction()) return;
    // After the caller has its answer: a click may open a modal dialog, whose
    // loop would hold the answer back until the dialog closes.
    QPointer<TKelButton> button = Button();
    QMetaObject::invokeMethod(
        button, [button] { if (button) button->Click(); }, Qt::QueuedConnection);
  }

 private:
  TKelButton* Button() const { return static_cast<TKelButton*>(widget()); }
};

QAccessibleInterface* Make(const QString& className, QObject* object) {
  if (className != QLatin1String(TKelButton::staticMetaObject.className())) return nullptr;
  if (auto* button = qobject_cast<TKelButton*>(object)) return new KelButtonAccessible(button);
  return nullptr;
}

}  // namespace

void InstallAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(&Make);
    return true;
  }();
  (void)installed;
}

}  // namespace controls
