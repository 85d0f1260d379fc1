// The CAT link check of the setup dialog: it opens the port the selector
// shows, sends one read-mode query and gives the receiver its turns of 25 ms
// to answer, counting them in the status box. The check itself (the port, the
// query, the reply rule) is serial/LinkCheck; here are its texts, colours and
// pace. The port is free because the dialog only opens while the link is
// stopped. The check of a network source asks its server for one level over
// the same turns.
#include <QLabel>
#include <QPushButton>

#include "serial/LinkCheck.h"
#include "needle/Readout.h"
#include "setup/UnitSetup.h"
#include "sources/LevelSourceValue.h"
#include "sources/NetworkSource.h"

namespace {

constexpr int kTurnMs = 25;

const QColor kYellow(255, 255, 0);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

QString HexByte(std::uint8_t byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

// The level with its reading on the face, and the address that answered when
// it is not the one asked (ToCat1), in the setting's own form, so that the
// user can set it.
QString MeterLevelLine(const serial::LinkCheck::MeterVerdict& verdict, std::uint8_t asked) {
  QString line = QStringLiteral("meter: level %1 (%2)").arg(verdict.level).arg(needle::SUnitsText(verdict.level));
  if (verdict.from != asked) line += QStringLiteral(", answered from $") + HexByte(verdict.from);
  return line;
}

}  // namespace

// For the duration of a check: the Check buttons are disabled, so that a
// second check cannot start inside the first, and a request to close the
// dialog waits until the check has ended.
class TCheckRun {
 public:
  explicit TCheckRun(TFormSetup& form)
      : FForm(form),
        FFocused(form.ButtonTestSource->hasFocus() ? form.ButtonTestSource
                 : form.ButtonTestPerseus->hasFocus() ? form.ButtonTestPerseus
                                                       : nullptr) {
    FForm.FCheckRunning = true;
    FForm.ButtonTestPerseus->setEnabled(false);
    FForm.ButtonTestSource->setEnabled(false);
  }
  ~TCheckRun() {
    FForm.FCheckRunning = false;
    FForm.ButtonTestPerseus->setEnabled(true);
    FForm.ButtonTestSource->setEnabled(true);
    if (FFocused && FForm.isVisible()) FFocused->setFocus(Qt::OtherFocusReason);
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
  QPushButton* FFocused;  // the Check button that had the focus, if one had
};

// After an Ok: one read-meter query, and a line saying what it came to.
void TFormSetup::CheckMeter(serial::LinkCheck& check) {
  check.AskMeter();
  for (int turn = 1; turn <= serial::LinkCheck::kTurns; ++turn) {
    FApplication.Sleep(kTurnMs);
    FApplication.ProcessMessages();
    const serial::LinkCheck::MeterVerdict verdict = check.MeterTurn();
    switch (verdict.meter) {
      case serial::LinkCheck::Meter::Level:
        StaticTextTestMeter->setText(MeterLevelLine(verdict, check.Receiver()));
        return;
      case serial::LinkCheck::Meter::Refused:
        StaticTextTestMeter->setText(QStringLiteral("meter: refused (FA)"));
        return;
      case serial::LinkCheck::Meter::NoAnswer:
        StaticTextTestMeter->setText(QStringLiteral("meter: no answer"));
        return;
      case serial::LinkCheck::Meter::Waiting:
        break;
    }
  }
}

void TFormSetup::ButtonTestPerseusClick() {
  if (FCheckRunning) return;
  const TCheckRun run(*this);
  RunCatCheck();
}

void TFormSetup::ButtonTestSourceClick() {
  if (FCheckRunning) return;
  const TCheckRun run(*this);
  // With no source chosen (the setting does not read) the check is of the
  // setting, whose box names it.
  QString source = ChosenSource();
  if (source.isEmpty()) source = FormSmeter.Settings().FLevelSource;
  const sources::ParsedLevelSource parsed = sources::ParseLevelSource(source);
  if (parsed.value && parsed.value->kind == sources::SourceKind::Cat) {
    RunCatCheck();  // on the CAT page's port
    return;
  }
  RunNetworkCheck(source);
}

void TFormSetup::RunCatCheck() {
  const QString name = ComboBoxPerseus->currentText();
  const std::unique_ptr<serial::LinkCheck> check = FormSmeter.StartCheck(name);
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

  for (int turn = 1; turn <= serial::LinkCheck::kTurns; ++turn) {
    FApplication.Sleep(kTurnMs);
    SetStatus(QString::number(turn), setup::IsYellowTurn(turn) ? kYellow : FButtonFace);
    FApplication.ProcessMessages();
    const serial::LinkCheck::Verdict verdict = check->Turn();
    switch (verdict.answer) {
      case serial::LinkCheck::Answer::Ok:
        SetStatus(QString::number(verdict.turn) + QStringLiteral(" - Ok"), kLime);
        CheckMeter(*check);
        return;
      case serial::LinkCheck::Answer::WrongCommand:
        SetStatus(QStringLiteral("Reply Error: $") + HexByte(verdict.command), kYellow);
        return;
      case serial::LinkCheck::Answer::TimedOut:
        SetStatus(QStringLiteral("Error"), kRed);
        return;
      case serial::LinkCheck::Answer::Waiting:
        break;
    }
  }
}

// The server gets the CAT check's turns: a query on one, what came back read
// on the next. A level is "n - Ok"; replies that are no level end it as an
// error, as does the last turn without one.
void TFormSetup::RunNetworkCheck(const QString& source) {
  const sources::ParsedLevelSource parsed = sources::ParseLevelSource(source);
  if (!parsed.value) {
    FApplication.ErrorBox(parsed.reason);
    return;
  }
  // The receiver's window is not asked for: the check is of the server.
  sources::NetworkSource server([] { return false; });
  server.Start({*parsed.value, sources::kDefaultGqrxS9Dbfs, false});
  SetStatus(QStringLiteral("Send"), FButtonFace);
  for (int turn = 1; turn <= serial::LinkCheck::kTurns; ++turn) {
    FApplication.Sleep(kTurnMs);
    SetStatus(QString::number(turn), setup::IsYellowTurn(turn) ? kYellow : FButtonFace);
    FApplication.ProcessMessages();
    const sources::NetworkSource::Result result = server.Tick();
    if (result.outcome == sources::NetworkSource::Outcome::Read && !result.levels.isEmpty()) {
      SetStatus(QString::number(turn) + QStringLiteral(" - Ok"), kLime);
      return;
    }
    if (result.outcome == sources::NetworkSource::Outcome::Refused) break;
  }
  SetStatus(QStringLiteral("Error"), kRed);
}
