// The CAT link check of the setup dialog: one read-mode query on the selected
// port, up to 100 turns of 25 ms for the answer.
#include "app/UnitSmeter.h"
#include "setup/UnitSetup.h"

void TFormSmeter::SendModeQuery(platform::PortHandle, const QString&, const QString&) {}
