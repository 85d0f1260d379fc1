/*
 * Turns one reply line at a time into a value or a text, keeping no state between calls. Each
 * parser drops white space at the ends and gives nullopt for a line it does not recognise. What
 * such a line said is worded separately, from the same bytes.
 */
#include "sources/ServerReplies.h"

#include <QByteArray>
#include <QList>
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
  // Checked first, so that whatever is quoted below is printable ASCII; a tab inside the line
  // counts as binary too.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return QStringLiteral("binary bytes, not a level");
  if (text.isEmpty()) return QStringLiteral("an empty line, not a level");
  const QString shown = QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 40)));
  if (text.startsWith("RPRT")) return QStringLiteral("the error report \"%1\"").arg(shown);
  return QStringLiteral("\"%1\", not a level").arg(shown);
}

std::optional<Version> ParseGqrxVersion(QByteArrayView line) {
  // The last word that is numbers between dots: "Gqrx 2.17.7", "v2.15.9".
  QList<QByteArray> words = line.toByteArray().simplified().split(' ');
  std::reverse(words.begin(), words.end());
  for (QByteArray word : words) {
    if (word.startsWith('v') || word.startsWith('V')) word.remove(0, 1);
    const QList<QByteArray> parts = word.split('.');
    // "2.17" passes with its patch left at 0.
    if (parts.size() < 2 || parts.size() > 3) continue;
    int numbers[3] = {0, 0, 0};
    bool all = true;
    for (qsizetype i = 0; i < parts.size() && all; ++i) {
      // A suffix is cut: "2.17.7-3-gabc" has the parts "2", "17" and "7-3-gabc" and gives 2.17.7.
      // The limit of four digits keeps toInt from overflowing.
      const QByteArray digits = parts[i].left(parts[i].indexOf('-') < 0 ? parts[i].size() : parts[i].indexOf('-'));
      all = !digits.isEmpty() && digits.size() <= 4 && std::all_of(digits.begin(), digits.end(), IsDigit);
      if (all) numbers[i] = digits.toInt();
    }
    if (all) return Version{numbers[0], numbers[1], numbers[2]};
  }
  return std::nullopt;
}

std::optional<bool> ParseDspState(QByteArrayView line) {
  const QByteArrayView text = line.trimmed();
  // An error report gives none rather than false, so it cannot pass for a stopped DSP.
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

}  // namespace sources
