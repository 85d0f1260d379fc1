#include "platform/app/BoxText.h"

namespace platform {

namespace {

const QString kElision = QStringLiteral("...");

bool IsLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }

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
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsLineBreak(text.at(i))) continue;
    shown += Elided(QStringView(text).mid(start, i - start));
    if (i < text.size()) shown += text.at(i);
    start = i + 1;
  }
  return shown;
}

}  // namespace platform
