// The meter window's handlers of the link: Synch starts the level source and
// the poll timer, whose ticks the source turns into requests and levels; the
// window acts on what the source says, in this order: timers, boxes, needle,
// foreground. Only AimSource and StartCheck know the source is the CI-V link.
#include "app/ReplyLamp.h"
#include "app/UnitSmeter.h"
#include "serial/LinkCheck.h"
#include "settings/Settings.h"

platform::WindowId TFormSmeter::FindReceiverWindow(const QString& title) { return FDocking.FindReceiverWindow(title); }

bool TFormSmeter::ReceiverMissing() {
  return FState.Settings.FCheckPerseus && FindReceiverWindow(docking::kReceiverTitle) == 0;
}

void TFormSmeter::Timer_CATTimer() {
  const serial::LevelSource::Result result = Source().Tick();
  switch (result.outcome) {
    case serial::LevelSource::Outcome::ReceiverMissing:
      SetNeedle(0);
      SetTop(docking::kHome.top);
      SetLeft(docking::kHome.left);
      FApplication.Restore();
      return;
    case serial::LevelSource::Outcome::ReceiverSilent: {
      Timer_CAT.SetEnabled(false);
      const bool lockWasOn = Timer_Lock.Enabled();
      Timer_Lock.SetEnabled(false);
      ShowError(QStringLiteral("Perseus not reply on serial port ") + FState.Settings.FComPort);
      Timer_Lock.SetEnabled(lockWasOn);
      return;
    }
    case serial::LevelSource::Outcome::Gone:
      // Until it is back the needle rests and the lamp says why.
      SetNeedle(0);
      ReplyLamp->PortGone();
      return;
    case serial::LevelSource::Outcome::Back:
      ReplyLamp->Clear();
      return;
    default:
      // Off and on again around the work, so that the next tick comes one
      // full interval after it and never runs inside it.
      Timer_CAT.SetEnabled(false);
      for (const int level : result.levels) SetNeedle(level);
      if (!result.levels.isEmpty()) ReplyLamp->ReplyArrived();
      else if (result.refused) ReplyLamp->RefusalArrived();
      Timer_CAT.SetEnabled(true);
  }
}

void TFormSmeter::AimSource() {
  const settings::MeterSettings& values = FState.Settings;
  FLink->Aim({values.FComPort, settings::AddressByte(values.FToCat), settings::AddressByte(values.FFromCat),
              values.FCheckPerseus, values.FCatInterval});
}

void TFormSmeter::KelButtonSynchClick() {
  const settings::MeterSettings& values = FState.Settings;
  AimSource();
  switch (Source().Start().outcome) {
    case serial::LevelSource::Outcome::ReceiverMissing:
      ShowError(QStringLiteral("Perseus is off. Please, start it!"));
      return;
    case serial::LevelSource::Outcome::OpenFailed:
      ShowError(FLink->OpenFailedText(values.FComPort));
      ActivateReceiver();
      return;
    default:
      break;
  }
  ShowCommandBar();
  ApplyBackground();
  Timer_CAT.SetInterval(values.FCatInterval);
  Timer_CAT.SetEnabled(true);
  ActivateReceiver();
}

void TFormSmeter::KelButtonSynchOnClick() {
  ApplyBackground();
  Timer_CAT.SetEnabled(false);
  SetNeedle(0);
  Source().Stop();
  ReplyLamp->Clear();
  ShowCommandBar();
  ActivateReceiver();
}

std::unique_ptr<civ::LinkCheck> TFormSmeter::StartCheck(const QString& port) {
  const settings::MeterSettings& values = FState.Settings;
  return FLink->Check(port, settings::AddressByte(values.FToCat), settings::AddressByte(values.FFromCat));
}
