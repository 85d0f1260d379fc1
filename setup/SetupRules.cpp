/*
 * Decides what the setup dialog's fields accept, where the dialog stands and which turns of a link
 * check are coloured. The functions keep no state and touch no widget, so each result depends on
 * the arguments alone. TNumericEdit asks NumericKeyPasses about typed keys and NumericPaste about
 * pasted text.
 */
#include "setup/SetupRules.h"

#include "settings/Settings.h"

namespace setup {

// Text in range comes back as typed: with 0 to 100, "$20" stays "$20", "150" becomes "100" and an
// empty text "0".
QString ClampedText(const QString& text, std::int32_t min, std::int32_t max) {
  const std::optional<std::int32_t> value = settings::ParseNumber(text);
  if (!value || *value < min) return QString::number(min);
  if (*value > max) return QString::number(max);
  return text;
}

// Centred on the meter, tops level, then pulled back from the right and bottom edges: meter left
// 900 and width 200, dialog 420, screen 1024 gives 790, then 604.
QPoint Placement(const QRect& meterFrame, const QSize& dialogFrame, const QSize& screen) {
  int top = meterFrame.top();
  int left = meterFrame.left() + (meterFrame.width() - dialogFrame.width()) / 2;  // truncates toward zero
  if (left + dialogFrame.width() > screen.width()) left = screen.width() - dialogFrame.width();
  if (top + dialogFrame.height() > screen.height()) top = screen.height() - dialogFrame.height();
  return {left, top};
}

bool NumericKeyPasses(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // Keypad digits carry their own modifier, which must not count as a held key.
  const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
  if (key == Qt::Key_Insert && held == Qt::ShiftModifier) return false;  // paste
  // With Ctrl a letter types a control character (Ctrl+V is 22), which the
  // field drops; so does Ctrl+Backspace (127).
  const bool control = held.testFlag(Qt::ControlModifier) && !held.testFlag(Qt::AltModifier);
  if (control && ((key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Backspace)) return false;
  if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  // Keys that type nothing (arrows, Home, End, Delete) are not characters.
  if (key == Qt::Key_Delete || text.isEmpty()) return true;
  return text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

QString NumericPaste(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  return digits;
}

bool IsYellowTurn(int turn) {
  const int last = turn % 10;
  return last == 8 || last == 9 || last == 0;
}

// LineValue stops at the first ";", so "a;b" would read back as "a".
bool FitsASettingsLine(const QString& value) {
  return !value.contains(u'\r') && !value.contains(u'\n') && !value.contains(QChar(u'\0')) && !value.contains(u';');
}

}  // namespace setup
