// The settings file's text rules as pure functions: decoding the bytes into
// lines, the key=value; line syntax, the number syntax, the in-place value
// rewrite, and encoding the lines back into bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace settings {

// Byte-order marks select UTF-16 LE/BE or UTF-8; otherwise ISO-8859-1. A line
// ends at CR, LF or CR LF; a NUL ends the whole text.
QStringList DecodeLines(const QByteArray& bytes);
// ISO-8859-1 without a mark, every line ending in CR LF.
QByteArray EncodeLines(const QStringList& lines);

// Leading spaces, an optional sign, then decimal digits or a hexadecimal
// prefix ($, x, X, 0x, 0X) and hex digits; nothing else.
std::optional<std::int32_t> ParseNumber(const QString& text);

// Every character up to U+0020 removed at both ends.
QString Trim(const QString& line);
bool LineHasKey(const QString& key, const QString& line);
QString LineValue(const QString& line);
std::int32_t LineIntValue(const QString& line);

// Rewrites key's value in lines (see the developers' notes in Settings.cpp);
// false when the key or its ";" is not found.
bool SetConfigValue(QStringList& lines, const QString& key, const QString& value);
bool SetConfigValue(QStringList& lines, const QString& key, std::int32_t value);

}  // namespace settings
