// The meter window's handlers of the link: Synch starts the level source and
// the poll timer, whose ticks the source turns into requests and levels; the
// window acts on what the source says, in this order: timers, boxes, needle,
// foreground. Only AimSource and StartCheck know which source it is: the
// CI-V link or a network server (rigctld, Gqrx).
#include "app/ReplyLamp.h"
#include "app/UnitSmeter.h"
#include "serial/LinkCheck.h"
#include "settings/Settings.h"
#include "sources/LevelSourceValue.h"
#include "sources/ReceiverTitle.h"

namespace {

// As for a port: the name on the first line, why (when known) on the second.
QString SourceOpenFailedText(const QString& name, const QString& reason) {
  return QStringLiteral("Impossible to open serial port: ") + name + QStringLiteral("\n\r") + reason;
}

}  // namespace

platform::WindowId TFormSmeter::FindReceiverWindow(const QString& title) { return FDocking.FindReceiverWindow(title); }

QString TFormSmeter::ReceiverTitle() const { return sources::ReceiverTitleOrDefault(FState.Settings.FReceiverTitle); }

bool TFormSmeter::ReceiverMissing() {
  return FState.Settings.FCheckPerseus && FindReceiverWindow(ReceiverTitle()) == 0;
}

void TFormSmeter::Timer_CATTimer() {
  const serial::LevelSource::Result result = Source().Tick();
  switch (result.outcome) {
    case serial::LevelSource::Outcome::ReceiverMissing:
      SetNeedle(0);
      SetTop(tracking::kHome.top);
      SetLeft(tracking::kHome.left);
      FApplication.Restore();
      return;
    case serial::LevelSource::Outcome::ReceiverSilent: {
      Timer_CAT.SetEnabled(false);
      const bool lockWasOn = Timer_Lock.Enabled();
      Timer_Lock.SetEnabled(false);
      ShowError(QStringLiteral("Perseus not reply on serial port ") + SourceName());
      Timer_Lock.SetEnabled(lockWasOn);
      return;
    }
    case serial::LevelSource::Outcome::Back:
      ReplyLamp->Clear();
      return;
    case serial::LevelSource::Outcome::Gone:
      if (FSource == FLink.get()) {
        // The CAT port hung up (its bridge ended): until it is back the
        // needle rests and the lamp says why.
        SetNeedle(0);
        ReplyLamp->PortGone();
        return;
      }
      [[fallthrough]];  // a server: the source reconnects by itself, the lamp dark meanwhile
    case serial::LevelSource::Outcome::Refused:  // a server's error line: shown as the receiver's refusal
    default:
      // Off and on again around the work, so that the next tick comes one
      // full interval after it and never runs inside it.
      Timer_CAT.SetEnabled(false);
      for (const int level : result.levels) {
        SetNeedle(level);
        if (FMeasure) FMeasure->Take(level, std::nullopt, SourceName());
      }
      if (!result.levels.isEmpty()) ReplyLamp->ReplyArrived();
      else if (result.refused || result.outcome == serial::LevelSource::Outcome::Refused)
        ReplyLamp->RefusalArrived();
      Timer_CAT.SetEnabled(true);
  }
}

QString TFormSmeter::AimSource() {
  const settings::MeterSettings& values = FState.Settings;
  const sources::ParsedLevelSource source = sources::ParseLevelSource(values.FLevelSource);
  if (!source.value) return source.reason;
  if (source.value->kind == sources::SourceKind::Cat) {
    FSource = FLink.get();
    FLink->Aim({values.FComPort, settings::AddressByte(values.FToCat), settings::AddressByte(values.FFromCat),
                values.FCheckPerseus, values.FCatInterval});
    return {};
  }
  FSource = FNetwork.get();
  FNetwork->Aim({*source.value, sources::ParseGqrxS9Dbfs(values.FGqrxS9Dbfs).value_or(sources::kDefaultGqrxS9Dbfs),
                 values.FCheckPerseus});
  return {};
}

QString TFormSmeter::SourceName() const {
  if (FSource == FLink.get()) return FState.Settings.FComPort;
  return FState.Settings.FLevelSource.trimmed();
}

void TFormSmeter::KelButtonSynchClick() {
  const settings::MeterSettings& values = FState.Settings;
  const QString unreadable = AimSource();
  if (!unreadable.isEmpty()) {
    ShowError(SourceOpenFailedText(values.FLevelSource.trimmed(), unreadable));
    ActivateReceiver();
    return;
  }
  const serial::LevelSource::Result started = Source().Start();
  switch (started.outcome) {
    case serial::LevelSource::Outcome::ReceiverMissing:
      ShowError(ReceiverTitle() + QStringLiteral(" is off. Please, start it!"));
      return;
    case serial::LevelSource::Outcome::OpenFailed:
      // The port's box says why from the device; the network source's reason
      // names the setting.
      ShowError(FSource == FLink.get() ? FLink->OpenFailedText(values.FComPort)
                                       : SourceOpenFailedText(SourceName(), started.reason));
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

std::unique_ptr<serial::LinkCheck> TFormSmeter::StartCheck(const QString& port) {
  const settings::MeterSettings& values = FState.Settings;
  return FLink->Check(port, settings::AddressByte(values.FToCat), settings::AddressByte(values.FFromCat));
}
