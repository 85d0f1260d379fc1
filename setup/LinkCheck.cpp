// The CAT link check of the setup dialog: it opens the port the selector
// shows, sends one read-mode query and gives the receiver up to 100 turns of
// 25 ms to answer, counting the turns in the status box. It leases the port
// from the meter's polling link, which is free because the dialog only opens
// while the link is stopped.
#include <QLabel>
#include <QPushButton>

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

void TFormSetup::ButtonTestPerseusClick() {
  if (FCheckRunning) return;
  const TCheckRun run(*this);
  platform::TApplication& application = FormSmeter.Application();

  const QString name = ComboBoxPerseus->currentText();
  const std::unique_ptr<civ::PortLease> port = FormSmeter.LeasePort(name);
  if (!port) {
    // The dialog is modal and in front already: no lowering around the box.
    application.ErrorBox(FormSmeter.OpenFailedText(name));
    return;
  }
  if (!port->SetCatLine()) {
    SetStatus(QStringLiteral("Error on set DCB"), kRed);
    return;
  }
  port->SetQueues();

  SetStatus(QStringLiteral("Send"), FButtonFace);
  port->Receive();  // what waited before the query does not count
  const settings::MeterSettings& values = FormSmeter.Settings();
  FormSmeter.SendModeQuery(*port, values.FToCat, values.FFromCat);
  QByteArray reply;

  for (int turn = 1; turn <= kTurns; ++turn) {
    application.Sleep(kTurnMs);
    SetStatus(QString::number(turn), setupdialog::IsYellowTurn(turn) ? kYellow : FButtonFace);
    application.ProcessMessages();
    reply.append(port->Receive());
    const setupdialog::ReplyVerdict verdict = setupdialog::JudgeModeReply(reply);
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
