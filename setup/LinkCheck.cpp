// The CAT link check of the setup dialog: it opens the port the selector
// shows, sends one read-mode query and gives the receiver its turns of 25 ms
// to answer, counting them in the status box. The check itself (the port, the
// query, the reply rule) is serial/LinkCheck; here are its texts, colours and
// pace. The port is free because the dialog only opens while the link is
// stopped.
#include <QLabel>
#include <QPushButton>

#include "serial/LinkCheck.h"
#include "setup/UnitSetup.h"

namespace {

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

// After an Ok: one read-meter query, and a line saying what it came to.
void TFormSetup::CheckMeter(civ::LinkCheck& check) {
  check.AskMeter();
  for (int turn = 1; turn <= civ::LinkCheck::kTurns; ++turn) {
    FApplication.Sleep(kTurnMs);
    FApplication.ProcessMessages();
    const civ::LinkCheck::MeterVerdict verdict = check.MeterTurn();
    switch (verdict.meter) {
      case civ::LinkCheck::Meter::Level:
        StaticTextTestMeter->setText(QStringLiteral("meter: level %1").arg(verdict.level));
        return;
      case civ::LinkCheck::Meter::Refused:
        StaticTextTestMeter->setText(QStringLiteral("meter: refused (FA)"));
        return;
      case civ::LinkCheck::Meter::NoAnswer:
        StaticTextTestMeter->setText(QStringLiteral("meter: no answer"));
        return;
      case civ::LinkCheck::Meter::Waiting:
        break;
    }
  }
}

void TFormSetup::ButtonTestPerseusClick() {
  if (FCheckRunning) return;
  const TCheckRun run(*this);

  const QString name = ComboBoxPerseus->currentText();
  const std::unique_ptr<civ::LinkCheck> check = FormSmeter.StartCheck(name);
  if (!check) {
    // The dialog is modal and in front already: no lowering around the box.
    FApplication.ErrorBox(FormSmeter.OpenFailedText(name));
    return;
  }
  if (!check->Begin()) {
    SetStatus(QStringLiteral("Error on set DCB"), kRed);
    return;
  }
  SetStatus(QStringLiteral("Send"), FButtonFace);

  for (int turn = 1; turn <= civ::LinkCheck::kTurns; ++turn) {
    FApplication.Sleep(kTurnMs);
    SetStatus(QString::number(turn), setupdialog::IsYellowTurn(turn) ? kYellow : FButtonFace);
    FApplication.ProcessMessages();
    const civ::LinkCheck::Verdict verdict = check->Turn();
    switch (verdict.answer) {
      case civ::LinkCheck::Answer::Ok:
        SetStatus(QString::number(verdict.turn) + QStringLiteral(" - Ok"), kLime);
        CheckMeter(*check);
        return;
      case civ::LinkCheck::Answer::WrongCommand:
        SetStatus(QStringLiteral("Reply Error: $") + HexByte(verdict.command), kYellow);
        return;
      case civ::LinkCheck::Answer::TimedOut:
        SetStatus(QStringLiteral("Error"), kRed);
        return;
      case civ::LinkCheck::Answer::Waiting:
        break;
    }
  }
}
