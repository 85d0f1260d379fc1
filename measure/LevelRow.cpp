/*
 * Turns a level into a full reading, and a reading into a CSV line or a JSON object. Both forms
 * share IsoUtc and Tenths, so the time and the dBm agree between them.
 */
#include "measure/LevelRow.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "needle/Readout.h"

namespace measure {

namespace {

// Quotes inside are doubled before the outer ones are added: a "b" becomes "a ""b""".
QByteArray CsvField(const QString& text) {
  QByteArray bytes = text.toUtf8();
  if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r')) return bytes;
  bytes.replace("\"", "\"\"");
  return '"' + bytes + '"';
}

QByteArray Tenths(double value) { return QByteArray::number(value, 'f', 1); }

}  // namespace

// S-units and dBm both come from the level, so they cannot disagree; the mark starts empty.
Reading ReadingOf(qint64 utcMs, int level, std::optional<std::int64_t> frequencyHz, const QString& source) {
  return {utcMs, level, needle::SUnitsText(level), needle::DbmForLevel(level), frequencyHz, source, {}};
}

QString IsoUtc(qint64 utcMs) {
  return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray CsvHeader() { return "time_utc,level,s_units,dbm,frequency_hz,source,mark\n"; }

QByteArray CsvRow(const Reading& r) {
  const QByteArray frequency = r.frequencyHz ? QByteArray::number(qlonglong(*r.frequencyHz)) : QByteArray();
  return IsoUtc(r.utcMs).toLatin1() + ',' + QByteArray::number(r.level) + ',' + CsvField(r.sUnits) + ',' +
         Tenths(r.dbm) + ',' + frequency + ',' + CsvField(r.source) + ',' + CsvField(r.mark) + '\n';
}

QByteArray JsonRow(const Reading& r) {
  QJsonObject row{{QStringLiteral("time_utc"), IsoUtc(r.utcMs)},
                  {QStringLiteral("level"), r.level},
                  {QStringLiteral("s_units"), r.sUnits},
                  {QStringLiteral("dbm"), Tenths(r.dbm).toDouble()},
                  {QStringLiteral("frequency_hz"), r.frequencyHz ? QJsonValue(double(*r.frequencyHz)) : QJsonValue()},
                  {QStringLiteral("source"), r.source}};
  if (!r.mark.isEmpty()) row.insert(QStringLiteral("mark"), r.mark);
  return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

}  // namespace measure
