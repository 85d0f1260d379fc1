// The setup dialog's rules that need no window: the interval clamp, the
// placement, the numeric key filter and the check's blink.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

// The dialog's rules that need no window, kept apart so that tests call them.
namespace setup {

// The range clamp of an interval field on leaving: the text it should read.
// Not a 32-bit integer gives the minimum; a number outside the range the
// nearer bound; anything else the text as it was.
QString ClampedText(const QString& text, std::int32_t min, std::int32_t max);

// The dialog's outer top-left: its top at the meter's, centred on the
// meter's width, then pulled in from the right and bottom screen edges only.
QPoint Placement(const QRect& meterFrame, const QSize& dialogFrame, const QSize& screen);

// Whether a key press may reach a numeric field: digits, Backspace and Return
// pass; other characters and the control characters of other Ctrl+letters
// are dropped; keys that type nothing (arrows, Delete) pass. The editing
// shortcuts (select all, copy, cut, paste, undo) are the field's own, before
// this filter: a paste goes through NumericPaste.
bool NumericKeyPasses(int key, Qt::KeyboardModifiers modifiers, const QString& text);
// What a paste puts into a numeric field: the digits of the text, nothing else.
QString NumericPaste(const QString& text);

// Whether a typed value can be written as the value of a settings line: a
// line break would split the line, a NUL end the file's text, and ";" end
// the value, so that the file would read back as something else.
bool FitsASettingsLine(const QString& value);

// The waiting turns blink: yellow when the turn ends in 8, 9 or 0.
bool IsYellowTurn(int turn);

}  // namespace setup
