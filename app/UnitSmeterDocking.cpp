// The meter window's handlers of the docking: it applies where the docking
// says the meter goes, follows the receiver while locked, slides up and back,
// and hands the foreground back to the receiver.
#include "app/UnitSmeter.h"

#include "app/ReplyLamp.h"

namespace {

// Each one-pixel step of a slide is followed by this pause, so that the slide
// is seen as a movement and not as a jump.
constexpr int kSlideStepPauseMs = 3;

}  // namespace

// No events between the steps: nothing may dock the window half-way.
void TFormSmeter::WalkSlide(const tracking::Slide& slide) {
  for (std::int64_t step = 0; step < slide.steps; ++step) {
    SetTop(tracking::SaturatedSum(std::int64_t{Top()} + slide.delta));
    FApplication.Sleep(kSlideStepPauseMs);
  }
}

platform::OwnWindow* TFormSmeter::CompositorPlaced() const {
  platform::OwnWindow* own = FDesktop.OwnWindowPlacement();
  return own && internalWinId() ? own : nullptr;
}

QPoint TFormSmeter::Position() const {
  if (platform::OwnWindow* own = CompositorPlaced())
    if (const std::optional<QPoint> at = own->Where(internalWinId())) return *at;
  return pos();
}

void TFormSmeter::MoveTo(QPoint corner) {
  if (platform::OwnWindow* own = CompositorPlaced(); own && own->Move(internalWinId(), corner)) return;
  move(corner);
}

void TFormSmeter::RestoreMeter() {
  if (platform::OwnWindow* own = CompositorPlaced()) own->Show(internalWinId());
  FApplication.Restore();
}

tracking::Placement TFormSmeter::DockingPlace() {
  const settings::MeterSettings& values = FState.Settings;
  // The offsets and the slide are the meter's own lengths, so they grow with its size.
  return FDocking.Place(ScaledLength(values.FOffsetTop), ScaledLength(values.FOffsetLeft), FState.FScrolled,
                        ScaledLength(tracking::kScrollOffset));
}

void TFormSmeter::DockToReceiver() {
  if (ReplyLamp) ReplyLamp->SetTrouble(FDesktop.Trouble());
  const tracking::Placement place = DockingPlace();
  switch (place.kind) {
    case tracking::Placement::Minimized:
      // A compositor without minimize (sway) hides the window its own way.
      if (platform::OwnWindow* own = CompositorPlaced(); own && own->Hide(internalWinId())) return;
      FApplication.Minimize();
      return;
    case tracking::Placement::Home:
      SetTop(place.position.top);
      SetLeft(place.position.left);
      RestoreMeter();
      return;
    case tracking::Placement::At:
      RestoreMeter();
      // Before the first show the window stays hidden: its first appearance is
      // at the centre of the screen, not here.
      if (isMinimized() || (ShownOnce() && !isVisible())) platform::ShowWithoutActivating(this);
      SetTop(place.position.top);
      SetLeft(place.position.left);
      return;
  }
}

// A click on the meter asks the window manager for the foreground as it is
// pressed; a tap's handler runs before the window manager has given it, and
// the desktop still names the receiver: the meter's own word counts.
void TFormSmeter::ActivateReceiver() { FDocking.HandBack(platform::TakesFocusByClick(this)); }

void TFormSmeter::Timer_LockTimer() { DockToReceiver(); }

void TFormSmeter::KelButtonLockClick() {
  SwitchLock(true);
  ActivateReceiver();
}

void TFormSmeter::KelButtonLockOnClick() {
  SwitchLock(false);
  ActivateReceiver();
}

void TFormSmeter::SwitchLock(bool on) {
  FState.Settings.FLockOn = on ? settings::kLocked : settings::kLockFree;
  if (on) {
    Timer_Lock.SetInterval(FState.Settings.FLockInterval);
    Timer_Lock.SetEnabled(true);
    DockToReceiver();
  } else {
    // The window stays where it is; the interval stays too.
    Timer_Lock.SetEnabled(false);
  }
  ShowCommandBar();
}

void TFormSmeter::KelButtonScrollClick() {
  const bool lockWasRunning = Timer_Lock.Enabled();
  Timer_Lock.SetEnabled(false);
  FApplication.ProcessMessages();
  WalkSlide(tracking::SlideBy(ScaledLength(tracking::kScrollOffset)));
  FState.FScrolled = true;
  ShowCommandBar();
  FApplication.ProcessMessages();
  ActivateReceiver();
  Timer_Lock.SetEnabled(lockWasRunning);
}

void TFormSmeter::KelButtonScrollOnClick() {
  const bool lockWasRunning = Timer_Lock.Enabled();
  Timer_Lock.SetEnabled(false);
  WalkSlide(tracking::SlideBackFrom(ScaledLength(tracking::kScrollOffset)));
  FState.FScrolled = false;
  ShowCommandBar();
  FApplication.ProcessMessages();
  ActivateReceiver();
  Timer_Lock.SetEnabled(lockWasRunning);
}
