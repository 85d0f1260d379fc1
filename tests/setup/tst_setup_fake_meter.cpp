// The setup dialog against a small fake of MeterAccess, with no meter window:
// what the dialog asks of the meter on OK, on Cancel and for a check, and in
// which order.
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "platform/comm/SimComm.h"
#include "serial/CivFrame.h"
#include "serial/LinkCheck.h"
#include "serial/PollingLink.h"
#include "setup/UnitSetup.h"

namespace {

const QString kPort = QStringLiteral("ttyCAT");

// Records every call the dialog makes; the check runs on a real polling link
// over simulated ports.
class FakeMeter : public MeterAccess {
 public:
  // The port goes into both the simulated ports and the settings, so the dialog starts on one that
  // can open.
  FakeMeter() {
    Comm.AddPort(kPort);
    Values.FComPort = kPort;
  }
  const AboutTexts& About() const override { return Texts; }
  const settings::MeterSettings& Settings() const override { return Values; }
  // Keeps the values as well as logging the call, so that a test can read in Values what OK handed
  // over.
  void ApplySettings(const settings::MeterSettings& values) override {
    Calls << "settings";
    Values = values;
  }
  bool SaveConfig() override {
    Calls << "save";
    return true;
  }
  QRect MeterFrame() const override { return {100, 100, 353, 196}; }
  QPoint OffsetFromReceiver() const override { return {12, 34}; }
  // Runs a real check on Link with the addresses 0xE0 and 0xE1; the frames the tests inject or
  // expect have to use the same pair.
  std::unique_ptr<serial::LinkCheck> StartCheck(const QString& port) override {
    Calls << "check " + port;
    return Link.Check(port, 0xE0, 0xE1);
  }
  QString OpenFailedText(const QString& name) const override { return Link.OpenFailedText(name); }

  // Has to stay above Link, whose initialiser takes Comm: members are built in the order they are
  // declared.
  platform::SimComm Comm;
  serial::PollingLink Link{Comm, [] { return false; }};
  AboutTexts Texts{QStringLiteral("Version: 9.99"), {}, {}, {}, {}, {}, {}, {}};
  settings::MeterSettings Values;
  QStringList Calls;
};

struct Fixture {
  Fixture() {
    Application.RecordErrorBoxes([this](const QString& text) { Errors << text; });
    // A sleep becomes a call to OnSleep, so no real time passes and a test can act during the
    // wait. The guard matters, since calling an empty std::function throws.
    Application.SetSleeper([this](int) {
      if (OnSleep) OnSleep();
    });
    // ttyNone is offered in the list but never added to Comm, so a check on it fails to open.
    Dialog.SetPortList({kPort, QStringLiteral("ttyNone")}, kPort);
    Dialog.FormShow();
  }
  platform::TApplication Application;
  FakeMeter Meter;
  TFormSetup Dialog{Meter, Application};
  QStringList Errors;
  std::function<void()> OnSleep;
};

}  // namespace

class TestSetupFakeMeter : public QObject {
  Q_OBJECT
 private slots:
  void okWritesBackThenSaves();
  void cancelAsksNothing();
  void checkRunsOnTheShownPort();
  void checkOnAPortThatWillNotOpen();
};

void TestSetupFakeMeter::okWritesBackThenSaves() {
  Fixture f;
  f.Dialog.LabeledEditCATInterval->setText(QStringLiteral("40"));
  f.Dialog.ButtonOk->click();
  // The comparison covers the order too: settings first, then save, each once.
  QCOMPARE(f.Meter.Calls, (QStringList{"settings", "save"}));
  QCOMPARE(f.Meter.Values.FCatInterval, 40);
  QCOMPARE(f.Meter.Values.FComPort, kPort);
}

void TestSetupFakeMeter::cancelAsksNothing() {
  Fixture f;
  f.Dialog.LabeledEditCATInterval->setText(QStringLiteral("40"));
  f.Dialog.ButtonCancel->click();
  QVERIFY(f.Meter.Calls.isEmpty());
}

void TestSetupFakeMeter::checkRunsOnTheShownPort() {
  Fixture f;
  int turns = 0;
  f.OnSleep = [&] {
    // The reply arrives during the third sleep, and the status expected below starts with 3. Its
    // bytes E1 E0 are the check's two addresses, swapped.
    if (++turns == 3) f.Meter.Comm.Inject(kPort, QByteArray::fromHex("FEFEE1E0040501FD"));
  };
  f.Dialog.ButtonTestPerseusClick();
  QCOMPARE(f.Meter.Calls, QStringList{"check " + kPort});
  // After the Ok the meter is asked once too.
  QCOMPARE(f.Meter.Comm.Find(kPort)->written, serial::ModeQuery(0xE0, 0xE1) + serial::MeterQuery(0xE0, 0xE1));
  QCOMPARE(f.Dialog.StatusText(), QStringLiteral("3 - Ok"));
  QVERIFY(!f.Meter.Comm.Find(kPort)->open);  // the lease ended with the check
  QVERIFY(f.Errors.isEmpty());
}

void TestSetupFakeMeter::checkOnAPortThatWillNotOpen() {
  Fixture f;
  f.Dialog.ComboBoxPerseus->setCurrentText(QStringLiteral("ttyNone"));
  f.Dialog.ButtonTestPerseusClick();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Impossible to open serial port: ttyNone\n\rttyNone: no such device")});
  // A failed open must still leave the button usable for another try.
  QVERIFY(f.Dialog.ButtonTestPerseus->isEnabled());
}

QTEST_MAIN(TestSetupFakeMeter)
#include "tst_setup_fake_meter.moc"
