// The meter window's handlers of the CI-V link: Synch starts the polling link
// and the poll timer, whose ticks the link turns into queries and levels; the
// window acts on what the link says, in this order: timers, boxes, needle,
// foreground.
#include "app/ReplyLamp.h"
#include "app/UnitSmeter.h"
#include "serial/CivFrame.h"
#include "settings/Settings.h"

platform::WindowId TFormSmeter::FindReceiverWindow(const QString& title) { return FDocking.FindReceiverWindow(title); }

bool TFormSmeter::ReceiverMissing() {
  return FState.Settings.FCheckPerseus && FindReceiverWindow(docking::kReceiverTitle) == 0;
}

void TFormSmeter::Timer_CATTimer() {
  const civ::PollingLink::Result result = FLink->Tick();
  switch (result.outcome) {
    case civ::PollingLink::Outcome::ReceiverMissing:
      SetNeedle(0);
      SetTop(docking::kHome.top);
      SetLeft(docking::kHome.left);
      FApplication.Restore();
      return;
    case civ::PollingLink::Outcome::ReceiverSilent: {
      Timer_CAT.SetEnabled(false);
      const bool lockWasOn = Timer_Lock.Enabled();
      Timer_Lock.SetEnabled(false);
      ShowError(QStringLiteral("Perseus not reply on serial port ") + FState.Settings.FComPort);
      Timer_Lock.SetEnabled(lockWasOn);
      return;
    }
    default:
      // Off and on again around the work, so that the next tick comes one
      // full interval after it and never runs inside it.
      Timer_CAT.SetEnabled(false);
      for (const int level : result.levels) SetNeedle(level);
      if (!result.levels.isEmpty()) ReplyLamp->ReplyArrived();
      Timer_CAT.SetEnabled(true);
  }
}

void TFormSmeter::KelButtonSynchClick() {
  const settings::MeterSettings& values = FState.Settings;
  const civ::PollingLink::Target target{values.FComPort, settings::AddressByte(values.FToCat),
                                        settings::AddressByte(values.FFromCat), values.FCheckPerseus};
  switch (FLink->Start(target).outcome) {
    case civ::PollingLink::Outcome::ReceiverMissing:
      ShowError(QStringLiteral("Perseus is off. Please, start it!"));
      return;
    case civ::PollingLink::Outcome::OpenFailed:
      ShowError(FLink->OpenFailedText(values.FComPort));
      ActivateReceiver();
      return;
    default:
      break;
  }
  KelButtonSynch->SetVisible(false);
  KelButtonSynchOn->SetVisible(true);
  KelButtonSetup->SetEnabled(false);
  ApplyBackground();
  Timer_CAT.SetInterval(values.FCatInterval);
  Timer_CAT.SetEnabled(true);
  ActivateReceiver();
}

void TFormSmeter::KelButtonSynchOnClick() {
  KelButtonSynch->SetVisible(true);
  KelButtonSynchOn->SetVisible(false);
  KelButtonSetup->SetEnabled(true);
  ApplyBackground();
  Timer_CAT.SetEnabled(false);
  SetNeedle(0);
  FLink->Stop();
  ActivateReceiver();
}

std::unique_ptr<civ::PortLease> TFormSmeter::LeasePort(const QString& name) { return FLink->Lease(name); }

void TFormSmeter::SendModeQuery(civ::PortLease& port, const QString& toCat, const QString& fromCat) {
  // Unlike the meter query it does not count towards the silent-receiver limit.
  if (ReceiverMissing()) return;
  port.Send(civ::ModeQuery(settings::AddressByte(toCat), settings::AddressByte(fromCat)));
}
