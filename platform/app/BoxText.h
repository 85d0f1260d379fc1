// What an error box shows of its text. A port name is whatever the settings
// file holds, and a name of thousands of characters would make a box taller
// than the screen, its OK button out of reach, and slow to lay out: a line
// beyond kBoxLineLimit characters is shown as its beginning and its end with
// "..." between them.
#pragma once

#include <QString>

namespace platform {

inline constexpr qsizetype kBoxLineLimit = 300;

QString BoxText(const QString& text);

}  // namespace platform
