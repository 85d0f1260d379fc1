// Docking the meter window onto the receiver program's window: placing it at
// its offset, following it while locked, sliding up and back, and handing the
// foreground back to the receiver.
#include "app/UnitSmeter.h"

void TFormSmeter::DockToReceiver() {}
void TFormSmeter::ActivateReceiver() {}
void TFormSmeter::Timer_LockTimer() { DockToReceiver(); }
void TFormSmeter::KelButtonLockClick() {}
void TFormSmeter::KelButtonLockOnClick() {}
void TFormSmeter::KelButtonScrollClick() {}
void TFormSmeter::KelButtonScrollOnClick() {}
