/*
 * Stateless helpers between the settings file's bytes, its lines and the values in them. Reading a
 * number goes from LineValue, which cuts out the text, to ParseNumber.
 */
#include "app/Settings.h"

namespace settings {

// Empty input gives one empty line, not an empty list.
QStringList DecodeLines(const QByteArray& bytes) {
  return QString::fromLatin1(bytes).split(QLatin1Char('\n'));
}
QByteArray EncodeLines(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) out += line.toLatin1() + "\r\n";
  return out;
}
// Decimal is tried first, then hexadecimal after a $: "$1F" gives 31. Text that does not fit 32
// bits gives nothing.
std::optional<std::int32_t> ParseNumber(const QString& text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (ok) return v;
  if (text.startsWith(QLatin1Char('$'))) {
    const int h = text.mid(1).toInt(&ok, 16);
    if (ok) return h;
  }
  return std::nullopt;
}
QString Trim(const QString& line) { return line.trimmed(); }
bool LineHasKey(const QString& key, const QString& line) { return line.startsWith(key); }
QString LineValue(const QString& line) {
  const int e = line.indexOf(QLatin1Char('='));
  // Searched only after the "=": "Key=12;note" gives "12", and a line lacking either sign gives an
  // empty value.
  const int s = e < 0 ? -1 : line.indexOf(QLatin1Char(';'), e + 1);
  if (e < 0 || s < 0) return {};
  return line.mid(e + 1, s - e - 1);
}
std::int32_t LineIntValue(const QString& line) { return ParseNumber(LineValue(line)).value_or(0); }
bool SetConfigValue(QStringList&, const QString&, const QString&) { return false; }
bool SetConfigValue(QStringList& lines, const QString& key, std::int32_t value) {
  return SetConfigValue(lines, key, QString::number(value));
}

}  // namespace settings
