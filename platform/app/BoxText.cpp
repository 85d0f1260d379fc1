#include "platform/app/BoxText.h"

namespace platform {

namespace {

const QString kElision = QStringLiteral("...");

bool IsLineBreak(QChar c) {
  switch (c.unicode()) {
    case u'\n': case u'\r': case u'\v': case u'\f': case 0x0085: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

// LF CR, as the program's own messages end their first line, and CR LF.
bool IsPairedBreak(QChar first, QChar second) {
  return (first == u'\n' && second == u'\r') || (first == u'\r' && second == u'\n');
}

// A line of at most kBoxLineLimit characters, never splitting a character
// that takes two UTF-16 units.
QString Elided(QStringView line) {
  if (line.size() <= kBoxLineLimit) return line.toString();
  qsizetype head = (kBoxLineLimit - kElision.size()) / 2;
  qsizetype tail = kBoxLineLimit - kElision.size() - head;
  if (line.at(head - 1).isHighSurrogate()) --head;
  if (line.at(line.size() - tail).isLowSurrogate()) --tail;
  return line.first(head).toString() + kElision + line.last(tail).toString();
}

}  // namespace

QString BoxText(const QString& text) {
  QString shown;
  qsizetype start = 0;
  qsizetype lines = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsLineBreak(text.at(i))) continue;
    if (++lines > kBoxLinesLimit) return shown + kElision;
    shown += Elided(QStringView(text).mid(start, i - start));
    if (i < text.size()) {
      shown += text.at(i);
      if (i + 1 < text.size() && IsPairedBreak(text.at(i), text.at(i + 1))) shown += text.at(++i);
    }
    start = i + 1;
  }
  return shown;
}

}  // namespace platform
