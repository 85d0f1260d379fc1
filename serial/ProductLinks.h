// Where this program's pty links lie in the user's runtime folder: the
// folder where the nimbrel-cat bridges put the meter's end of each port, and
// the link the stand-in receiver makes unless told otherwise. The meter's
// port list looks in both; the stand-in makes the second.
#pragma once

#include <QString>

#include "platform/comm/PosixComm.h"

namespace serial {

inline const QString kStandInLink = QStringLiteral("nimbrel-sim.tty");

inline platform::LinkNames ProductLinks() { return {QStringLiteral("nimbrel"), kStandInLink}; }

}  // namespace serial
