// The settings file's text rules as pure functions: decoding the bytes into
// lines, the key=value; line syntax, the number syntax, the in-place value
// rewrite, and encoding the lines back into bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace settings {

// Byte-order marks select UTF-16 LE/BE or UTF-8; otherwise ISO-8859-1. A line
// ends at CR, LF or CR LF; a NUL ends the whole text.
QStringList DecodeLines(const QByteArray& bytes);
// ISO-8859-1 without a mark, every line ending in CR LF. Characters outside
// ISO-8859-1 become "?".
QByteArray EncodeLines(const QStringList& lines);

// Leading spaces, an optional sign, then decimal digits or a hexadecimal
// prefix ($, x, X, 0x, 0X) and hex digits; nothing else. Decimal must lie in
// the 32-bit signed range; hex must fit in 32 bits and is read as a two's-
// complement pattern ($FFFFFFFF is -1); a sign before the prefix negates.
std::optional<std::int32_t> ParseNumber(QStringView text);
// A CI-V address as it goes on the line: the low 8 bits of the number the
// text holds (the loader has checked it is 0..255), 0 when it holds none.
std::uint8_t AddressByte(QStringView text);

// Every character up to U+0020 removed at both ends.
QString Trim(const QString& line);
bool LineHasKey(const QString& key, const QString& line);
// The text between the line's first "=" and the first ";" after it; empty
// when either is missing.
QString LineValue(const QString& line);
// LineValue read as a number, 0 when it is not one.
std::int32_t LineIntValue(const QString& line);

// Rewrites key's value. The key's own line is the first line that reads as
// that key (trimmed, it begins with the key, and with no longer one of
// settingKeys). The text from the key up to the
// first ";" after it is the old text; every occurrence of that old text that
// a ";" closes becomes key=value. Setting lines (those that read as key or as
// one of settingKeys) keep what they read as, up to the ";" after their first
// "=", unless that is exactly the old text; free text and the text after a
// setting change anywhere. When the own line has no ";", the text from the
// key to the line's end becomes key=value; instead. Lines are never removed,
// merged or added. False, and nothing changed, when the key has no line of its
// own or the value holds a line break or NUL.
bool SetConfigValue(QStringList& lines, const QString& key, const QString& value,
                    const QStringList& settingKeys = {});
bool SetConfigValue(QStringList& lines, const QString& key, std::int32_t value, const QStringList& settingKeys = {});

}  // namespace settings
