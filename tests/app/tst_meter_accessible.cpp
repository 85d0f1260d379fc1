// The meter as assistive technology queries it through Qt: the window's name
// and description, each button a push button named by its tooltip with a
// press action that clicks it later (never inside the caller's request) and
// only while it is enabled, and the needle's level as a value with its
// S-unit reading.
#include <QAccessible>
#include <QTest>

#include "app/ReplyLamp.h"
#include "needle/NeedleMath.h"
#include "tests/support/MeterFixture.h"

namespace {

QAccessibleInterface* Accessible(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  if (!iface) qFatal("no accessible interface");
  return iface;
}

}  // namespace

class TestMeterAccessible : public QObject {
  Q_OBJECT

 private slots:
  void windowSaysWhatItIs();
  void buttonsAreNamedPushButtons();
  void pressClicksLaterAndOnlyWhenEnabled();
  void levelIsAValueWithItsReading();
};

void TestMeterAccessible::windowSaysWhatItIs() {
  testing::MeterFixture f;
  QAccessibleInterface* window = Accessible(f.Meter.get());
  QCOMPARE(window->role(), QAccessible::Window);
  QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Nimbrel S-meter"));
  QVERIFY(window->text(QAccessible::Description).contains(QStringLiteral("signal level")));
  QCOMPARE(f.Meter->windowTitle(), QStringLiteral("FormSmeter"));
}

void TestMeterAccessible::buttonsAreNamedPushButtons() {
  testing::MeterFixture f;
  const QList<TKelButton*> buttons = f.Meter->findChildren<TKelButton*>();
  QCOMPARE(buttons.size(), 9);
  for (TKelButton* button : buttons) {
    QAccessibleInterface* iface = Accessible(button);
    QCOMPARE(iface->role(), QAccessible::Button);
    // Named by the tooltip's words; the tooltip and the description add the key.
    const QString name = iface->text(QAccessible::Name);
    QVERIFY(!name.isEmpty());
    QVERIFY2(button->toolTip().startsWith(name + QStringLiteral(" (key ")), qPrintable(button->toolTip()));
    const QString key = button->toolTip().section(QStringLiteral("(key "), 1).chopped(1);
    QVERIFY(!key.isEmpty() && key != QStringLiteral("Esc"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Key %1 while the meter has the focus").arg(key));
    QVERIFY(!iface->state().focusable);
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QCOMPARE(iface->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  }
}

void TestMeterAccessible::pressClicksLaterAndOnlyWhenEnabled() {
  testing::MeterFixture f;
  f.Meter->FormShow();  // free: Scroll disabled, Lock offered
  QAccessibleInterface* scroll = Accessible(f.Meter->KelButtonScroll);
  QVERIFY(scroll->state().disabled);
  scroll->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCoreApplication::processEvents();
  QVERIFY(!f.Meter->Scrolled());

  QAccessibleInterface* lock = Accessible(f.Meter->KelButtonLock);
  QVERIFY(!lock->state().disabled);
  lock->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QVERIFY(f.Meter->KelButtonLock->Visible());  // not yet: the request has its answer first
  QCoreApplication::processEvents();
  QVERIFY(f.Meter->KelButtonLockOn->Visible());
  QVERIFY(!f.Meter->KelButtonLock->Visible());
  QVERIFY(!Accessible(f.Meter->KelButtonScroll)->state().disabled);
}

void TestMeterAccessible::levelIsAValueWithItsReading() {
  testing::MeterFixture f;
  QAccessibleInterface* needle = Accessible(f.Meter->PaintBoxSmeter);
  QAccessibleValueInterface* value = needle->valueInterface();
  QVERIFY(value);
  QCOMPARE(needle->role(), QAccessible::ProgressBar);
  QCOMPARE(needle->text(QAccessible::Name), QStringLiteral("Signal level"));
  QCOMPARE(value->minimumValue().toInt(), 0);
  QCOMPARE(value->maximumValue().toInt(), 255);
  // Nothing read yet: the needle at rest is no S0.
  QCOMPARE(value->currentValue().toInt(), 0);
  QCOMPARE(needle->text(QAccessible::Value), QStringLiteral("no reading"));
  QCOMPARE(needle->text(QAccessible::Description), QStringLiteral("no reading"));
  f.Meter->SetNeedle(130);
  f.Meter->ReplyLamp->ReplyArrived();
  QCOMPARE(value->currentValue().toInt(), 130);
  QCOMPARE(needle->text(QAccessible::Value), QStringLiteral("S9+20"));
  QCOMPARE(needle->text(QAccessible::Description), QStringLiteral("S9+20 -53 dBm (level 130 of 255)"));
  // Read-only: the receiver sets the level, nobody else.
  value->setCurrentValue(5);
  QCOMPARE(value->currentValue().toInt(), 130);
  // A source gone or silent: no reading, whatever the level last told.
  f.Meter->PaintBoxSmeter->ShowNoReading();
  QCOMPARE(value->currentValue().toInt(), 0);
  QCOMPARE(needle->text(QAccessible::Value), QStringLiteral("no reading"));
  QCOMPARE(needle->text(QAccessible::Description), QStringLiteral("no reading"));
  QCOMPARE(f.Meter->PaintBoxSmeter->Angle(), needle::RestAngle());
}

QTEST_MAIN(TestMeterAccessible)
#include "tst_meter_accessible.moc"
