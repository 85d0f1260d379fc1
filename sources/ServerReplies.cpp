#include "sources/ServerReplies.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>

namespace sources {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. digits], or [sign] . digits: what both servers print.
bool IsPlainDecimal(QByteArrayView text) {
  qsizetype i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  return digits > 0 && i == text.size();
}

}  // namespace

std::optional<double> ParseReading(QByteArrayView line) {
  const QByteArrayView text = line.trimmed();
  if (!IsPlainDecimal(text)) return std::nullopt;
  bool ok = false;
  const double value = text.toByteArray().toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

QString WhatCame(QByteArrayView line) {
  const QByteArrayView text = line.trimmed();
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return QStringLiteral("binary bytes, not a level");
  if (text.isEmpty()) return QStringLiteral("an empty line, not a level");
  const QString shown = QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 40)));
  if (text.startsWith("RPRT")) return QStringLiteral("the error report \"%1\"").arg(shown);
  return QStringLiteral("\"%1\", not a level").arg(shown);
}

std::optional<QVersionNumber> ParseGqrxVersion(QByteArrayView line) {
  QString word = QString::fromLatin1(line.trimmed()).split(u' ').last();
  if (word.startsWith(u'v') || word.startsWith(u'V')) word.remove(0, 1);
  qsizetype end = 0;
  const QVersionNumber version = QVersionNumber::fromString(word, &end);
  // Two numbers at least, and nothing after them but a suffix such as "-rc1".
  if (version.segmentCount() < 2 || (end < word.size() && word[end] != u'-')) return std::nullopt;
  return version;
}

std::optional<bool> ParseDspState(QByteArrayView line) {
  const QByteArrayView text = line.trimmed();
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

}  // namespace sources
