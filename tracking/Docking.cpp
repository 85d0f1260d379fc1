// Docking the meter window onto the receiver program's window: placing it at
// its offset, following it while locked, sliding up and back, and handing the
// foreground back to the receiver.
#include "app/UnitSmeter.h"
#include "tracking/DockingMath.h"

namespace {

// Each one-pixel step of a slide is followed by this pause, so that the slide
// is seen as a movement and not as a jump.
constexpr int kSlideStepPauseMs = 3;

// No events between the steps: nothing may dock the window half-way.
void WalkSlide(TFormSmeter& form, const docking::Slide& slide) {
  for (std::int64_t step = 0; step < slide.steps; ++step) {
    form.SetTop(docking::SaturatedSum(std::int64_t{form.Top()} + slide.delta));
    form.Application.Sleep(kSlideStepPauseMs);
  }
}

}  // namespace

void TFormSmeter::DockToReceiver() {
  const platform::WindowId receiver = Desktop.FindWindow(kReceiverTitle);
  const std::optional<QRect> rect = receiver ? Desktop.WindowRect(receiver) : std::nullopt;
  if (!rect) {  // none, or gone between the lookup and the measuring
    SetTop(docking::kHome.top);
    SetLeft(docking::kHome.left);
    Application.Restore();
    FReceiverTop = docking::kHome.top;
    FReceiverLeft = docking::kHome.left;
    return;
  }
  const docking::Position corner{rect->left(), rect->top()};
  if (Desktop.IsMinimized(receiver)) {
    Application.Minimize();
  } else {
    Application.Restore();
    if (isMinimized()) showNormal();
    // Before the first show the window stays hidden: its first appearance is
    // at the centre of the screen, not here.
    if (ShownOnce() && !isVisible()) show();
    const docking::Position place = docking::Docked(corner, FOffsetTop, FOffsetLeft, FScrollOffset, FScrolled);
    SetTop(place.top);
    SetLeft(place.left);
  }
  FReceiverTop = corner.top;
  FReceiverLeft = corner.left;
}

void TFormSmeter::ActivateReceiver() {
  const platform::OwnerId foregroundOwner = Desktop.WindowOwner(Desktop.ForegroundWindow());
  const platform::WindowId receiver = Desktop.FindWindow(kReceiverTitle);
  if (foregroundOwner != Desktop.WindowOwner(receiver)) Desktop.Activate(receiver);
}

void TFormSmeter::Timer_LockTimer() { DockToReceiver(); }

void TFormSmeter::KelButtonLockClick() {
  FLockOn = 1;
  Timer_Lock.SetInterval(FLockInterval);
  Timer_Lock.SetEnabled(true);
  DockToReceiver();
  KelButtonBackGround->SetEnabled(false);
  KelButtonLock->SetVisible(false);
  KelButtonLockOn->SetVisible(true);
  KelButtonScroll->SetEnabled(true);
  KelButtonScrollOn->SetEnabled(true);
  ActivateReceiver();
}

void TFormSmeter::KelButtonLockOnClick() {
  FLockOn = 0;
  Timer_Lock.SetEnabled(false);
  KelButtonBackGround->SetEnabled(true);
  KelButtonLock->SetVisible(true);
  KelButtonLockOn->SetVisible(false);
  KelButtonScroll->SetEnabled(false);
  KelButtonScrollOn->SetEnabled(false);
  ActivateReceiver();
}

void TFormSmeter::KelButtonScrollClick() {
  const bool lockWasRunning = Timer_Lock.Enabled();
  Timer_Lock.SetEnabled(false);
  Application.ProcessMessages();
  WalkSlide(*this, docking::SlideBy(FScrollOffset));
  FScrolled = true;
  KelButtonScroll->SetVisible(false);
  KelButtonScrollOn->SetVisible(true);
  Application.ProcessMessages();
  ActivateReceiver();
  Timer_Lock.SetEnabled(lockWasRunning);
}

void TFormSmeter::KelButtonScrollOnClick() {
  const bool lockWasRunning = Timer_Lock.Enabled();
  Timer_Lock.SetEnabled(false);
  WalkSlide(*this, docking::SlideBackFrom(FScrollOffset));
  FScrolled = false;
  KelButtonScroll->SetVisible(true);
  KelButtonScrollOn->SetVisible(false);
  Application.ProcessMessages();
  ActivateReceiver();
  Timer_Lock.SetEnabled(lockWasRunning);
}
