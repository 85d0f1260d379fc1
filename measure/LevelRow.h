// A reading as one row of the level log (CSV) and as one published message
// (JSON): the same fields, in the same order, by the same names.
#pragma once

#include <QByteArray>

#include "measure/Reading.h"

namespace measure {

// "time_utc,level,s_units,dbm,frequency_hz,source,mark" and a line end.
QByteArray CsvHeader();
// One line, ended: the time in ISO 8601 UTC to the millisecond, dBm to a
// tenth, the frequency in Hz or empty; a field holding a comma, a quote or a
// line break is quoted.
QByteArray CsvRow(const Reading& reading);
// {"time_utc":"...","level":101,...}: no line end; frequency_hz null where
// there is none, mark only on a capture.
QByteArray JsonRow(const Reading& reading);
// "2027-01-02T10:47:03.120Z"
QString IsoUtc(qint64 utcMs);

}  // namespace measure
