// The meter window's handlers of the link: Synch makes the level source the
// settings name and starts it and the poll timer, whose ticks the source
// turns into requests and levels; the window acts on what the source says,
// in this order: timers, boxes, needle, foreground. Which source it is, the
// window never asks: the source words its own boxes and lamp.
#include <algorithm>

#include "app/ReplyLamp.h"
#include "app/UnitSmeter.h"
#include "serial/LinkCheck.h"
#include "settings/Settings.h"
#include "sources/CatScale.h"
#include "sources/DbLevel.h"
#include "sources/MakeSource.h"
#include "tracking/ReceiverTitle.h"

using Outcome = sources::LevelSource::Outcome;

namespace {

// How long a level stands without the next: a second, or four queries'
// time at the slower poll intervals, so that the needle never drops between
// two replies that come as they should.
int LevelLifeMs(int catIntervalMs) { return std::max(1000, 8 * catIntervalMs); }

}  // namespace

platform::WindowId TFormSmeter::FindReceiverWindow(const QString& title) { return FDocking.FindReceiverWindow(title); }

QString TFormSmeter::ReceiverTitle() const { return tracking::ReceiverTitleOrDefault(FState.Settings.FReceiverTitle); }

bool TFormSmeter::ReceiverMissing() {
  return FState.Settings.FCheckPerseus && FindReceiverWindow(ReceiverTitle()) == 0;
}

void TFormSmeter::Timer_CATTimer() {
  const sources::LevelSource::Result result = FSource->Tick();
  switch (result.outcome) {
    case Outcome::ReceiverMissing:
      SetNeedle(0);
      SetTop(tracking::kHome.top);
      SetLeft(tracking::kHome.left);
      FApplication.Restore();
      return;
    case Outcome::ReceiverSilent: {
      Timer_CAT.SetEnabled(false);
      const bool lockWasOn = Timer_Lock.Enabled();
      Timer_Lock.SetEnabled(false);
      ShowError(FSource->SilenceText());
      Timer_Lock.SetEnabled(lockWasOn);
      return;
    }
    case Outcome::Back:
      ReplyLamp->Clear();
      return;
    case Outcome::Gone:
      // Until the far end is back (the source tries it again by itself) the
      // needle rests and the lamp says why.
      SetNeedle(0);
      ReplyLamp->Gone(result.reason);
      return;
    case Outcome::NoReading:
      SetNeedle(0);
      ReplyLamp->NoReading(result.reason);
      ReplyLamp->SetNote(FSource->Note());
      return;
    default:
      // Off and on again around the work, so that the next tick comes one
      // full interval after it and never runs inside it.
      Timer_CAT.SetEnabled(false);
      if (FMeasure && result.frequencyHz) FMeasure->SetFrequency(result.frequencyHz);
      for (const int level : result.levels) {
        SetNeedle(level);
        if (FMeasure) FMeasure->Take(level, FSource->Name());
      }
      if (!result.levels.isEmpty()) {
        ReplyLamp->ReplyArrived();
        FLevelAge.start(LevelLifeMs(FState.Settings.FCatInterval));
      }
      else if (result.outcome == Outcome::Refused) ReplyLamp->RefusalArrived(result.reason);
      ReplyLamp->SetNote(FSource->Note());
      Timer_CAT.SetEnabled(true);
  }
}

QString TFormSmeter::AimSource() {
  const settings::MeterSettings& values = FState.Settings;
  const sources::ParsedLevelSource source = sources::ParseLevelSource(values.FLevelSource);
  if (!source.value) return source.reason;
  sources::SourceAim aim{*source.value,
                         {values.FComPort, settings::AddressByte(values.FToCat),
                          settings::AddressByte(values.FFromCat), values.FCheckPerseus, values.FCatInterval},
                         sources::ParseGqrxS9Dbfs(values.FGqrxS9Dbfs).value_or(sources::kDefaultGqrxS9Dbfs),
                         {sources::ParseCatScale(values.FCatScale).value_or(sources::CatScale{}),
                          sources::ParseCalibrationDb(values.FCalibrationDb).value_or(0.0)}};
  // Only for the readings' consumers: without them, not a byte more on the line.
  aim.askFrequency = FMeasure && FMeasure->WantsFrequency();
  FSource = sources::MakeSource(aim, {*FLink, [this] { return ReceiverMissing(); }});
  return {};
}

void TFormSmeter::KelButtonSynchClick() {
  const settings::MeterSettings& values = FState.Settings;
  const QString unreadable = AimSource();
  if (!unreadable.isEmpty()) {
    ShowError(unreadable);
    ActivateReceiver();
    return;
  }
  const sources::LevelSource::Result started = FSource->Start();
  switch (started.outcome) {
    case Outcome::ReceiverMissing:
      ShowError(ReceiverTitle() + QStringLiteral(" is off. Please, start it!"));
      return;
    case Outcome::OpenFailed:
      ShowError(FSource->OpenFailedText(started.reason));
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
  FLevelAge.stop();
  SetNeedle(0);
  FSource->Stop();
  if (FMeasure) FMeasure->SetFrequency(std::nullopt);  // the next source says its own
  ReplyLamp->Clear();
  ReplyLamp->SetNote({});
  ShowCommandBar();
  ActivateReceiver();
}

std::unique_ptr<serial::LinkCheck> TFormSmeter::StartCheck(const QString& port) {
  const settings::MeterSettings& values = FState.Settings;
  return FLink->Check(port, settings::AddressByte(values.FToCat), settings::AddressByte(values.FFromCat));
}
