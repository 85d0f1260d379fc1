// The ReceiverTitle setting: which window the meter docks to and checks for.
// Pure text rules; the desktop lookup that uses them lives in platform/.
#pragma once

#include <QString>

namespace sources {

inline const QString kDefaultReceiverTitle = QStringLiteral("Perseus");

// The title to look for: the text with spaces around it removed, the default
// when nothing is left (a missing or empty line).
QString ReceiverTitleOrDefault(const QString& text);

// Whether a window's title is the one wanted: the whole title, letter case
// ignored. A wanted title holding '*' is a pattern over the whole title in
// which each '*' stands for any run of characters, none included; every other
// character, '?' and '[' too, stands for itself, so that titles such as
// "Perseus [COM3]" need no escapes.
bool TitleMatches(const QString& wanted, const QString& title);

}  // namespace sources
