// What an error box shows of its text. A port name is whatever the settings
// file holds, and a name of thousands of characters, or of hundreds of lines,
// would make a box taller than the screen, its OK button out of reach, and
// slow to lay out: a line beyond kBoxLineLimit characters is shown as its
// beginning and its end with "..." between them, and the lines after
// kBoxLinesLimit give way to one line "...". Every character the text layout
// breaks a line at counts as a break (CR, LF, the Unicode line and paragraph
// separators, NEL, vertical tab, form feed); CR LF and LF CR are one break.
#pragma once

#include <QString>

namespace platform {

inline constexpr qsizetype kBoxLineLimit = 300;
inline constexpr qsizetype kBoxLinesLimit = 12;

QString BoxText(const QString& text);

}  // namespace platform
