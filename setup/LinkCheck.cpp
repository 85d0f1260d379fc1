// The CAT link check of the setup dialog: it opens the port the selector
// shows, sends one read-mode query and gives the receiver up to 100 turns of
// 25 ms to answer, counting the turns in the status box. It borrows the meter
// window's port object, handle and reply buffer, which are free because the
// dialog only opens while the polling link is stopped.
#include <QLabel>
#include <QPushButton>

#include "app/Settings.h"
#include "app/UnitSmeter.h"
#include "serial/CivFrame.h"
#include "setup/UnitSetup.h"

namespace {

constexpr int kTurns = 100;
constexpr int kTurnMs = 25;

const QColor kYellow(255, 255, 0);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

QString HexByte(std::uint8_t byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

// For the duration of a check: the Check button is disabled, so that a second
// check cannot start inside the first, and a request to close the dialog
// waits until the check has ended.
class TCheckRun {
 public:
  explicit TCheckRun(TFormSetup& form) : FForm(form), FHadFocus(form.ButtonTestPerseus->hasFocus()) {
    FForm.FCheckRunning = true;
    FForm.ButtonTestPerseus->setEnabled(false);
  }
  ~TCheckRun() {
    FForm.FCheckRunning = false;
    FForm.ButtonTestPerseus->setEnabled(true);
    if (FHadFocus && FForm.isVisible()) FForm.ButtonTestPerseus->setFocus(Qt::OtherFocusReason);
    if (FForm.FDeferredResult >= 0) {
      const int result = FForm.FDeferredResult;
      FForm.FDeferredResult = -1;
      FForm.done(result);
    }
  }
  TCheckRun(const TCheckRun&) = delete;
  TCheckRun& operator=(const TCheckRun&) = delete;

 private:
  TFormSetup& FForm;
  bool FHadFocus;
};

namespace {

// Once the port is open: on every way out it is closed again and the meter
// window holds no port and no reply bytes.
class TPortLease {
 public:
  explicit TPortLease(TFormSmeter& meter) : FMeter(meter) {}
  ~TPortLease() {
    FMeter.FReplyBuffer.clear();
    FMeter.FPort->ClosePort(FMeter.FPortHandle);
    FMeter.FPortHandle = platform::kInvalidPort;
  }
  TPortLease(const TPortLease&) = delete;
  TPortLease& operator=(const TPortLease&) = delete;

 private:
  TFormSmeter& FMeter;
};

}  // namespace

void TFormSetup::ButtonTestPerseusClick() {
  if (FCheckRunning) return;
  const TCheckRun run(*this);
  TFormSmeter& meter = FormSmeter;
  TPortaSeriale& port = *meter.FPort;

  const QString name = ComboBoxPerseus->currentText();
  if (!port.OpenPort(name, meter.FPortHandle)) {
    // The dialog is modal and in front already: no lowering around the box.
    meter.Application.ErrorBox(QStringLiteral("Impossible to open serial port: ") + name + QStringLiteral("\n\r"));
    return;
  }
  const TPortLease lease(meter);

  if (!port.SetCatLine(meter.FPortHandle)) {
    SetStatus(QStringLiteral("Error on set DCB"), kRed);
    return;
  }
  port.SetQueues(meter.FPortHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  port.PurgeTx(meter.FPortHandle);

  SetStatus(QStringLiteral("Send"), FButtonFace);
  port.ReceiveText(meter.FPortHandle);  // what waited before the query does not count
  meter.SendModeQuery(meter.FPortHandle, meter.FToCat, meter.FFromCat);
  meter.FReplyBuffer.clear();

  for (int turn = 1; turn <= kTurns; ++turn) {
    meter.Application.Sleep(kTurnMs);
    SetStatus(QString::number(turn), setupdialog::IsYellowTurn(turn) ? kYellow : FButtonFace);
    meter.Application.ProcessMessages();
    meter.FReplyBuffer.append(port.ReceiveText(meter.FPortHandle));
    const setupdialog::ReplyVerdict verdict = setupdialog::JudgeModeReply(meter.FReplyBuffer);
    if (verdict.kind == setupdialog::ReplyVerdict::Ok) {
      SetStatus(QString::number(turn) + QStringLiteral(" - Ok"), kLime);
      return;
    }
    if (verdict.kind == setupdialog::ReplyVerdict::WrongCommand) {
      SetStatus(QStringLiteral("Reply Error: $") + HexByte(verdict.command), kYellow);
      return;
    }
  }
  SetStatus(QStringLiteral("Error"), kRed);
}

void TFormSmeter::SendModeQuery(platform::PortHandle handle, const QString& toCat, const QString& fromCat) {
  // Unlike the meter query it does not count towards the silent-receiver limit.
  if (ReceiverMissing()) return;
  const QByteArray query = civ::ModeQuery(settings::AddressByte(toCat), settings::AddressByte(fromCat));
  FPort->SendText(handle, QString::fromLatin1(query));
}
