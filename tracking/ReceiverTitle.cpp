/*
 * Turns the setting's text into a usable title and matches window titles against it. A title
 * without a star is compared whole; one with stars is split once, at construction, into a head, a
 * tail and middle pieces, each with its fallback table. Matching checks head and tail first, then
 * searches the middle pieces in order between them.
 */
#include "tracking/ReceiverTitle.h"

#include <QStringList>

namespace tracking {

QString ReceiverTitleOrDefault(const QString& text) {
  const QString title = text.trimmed();
  return title.isEmpty() || title.size() > kTitleLimit ? kReceiverTitle : title;
}

QString ReceiverTitleProblem(const QString& text) {
  const qsizetype length = text.trimmed().size();
  if (length <= kTitleLimit) return {};
  return QStringLiteral("ReceiverTitle has %1 characters, more than the %2 of any window's title: looking for \"%3\"")
      .arg(length)
      .arg(kTitleLimit)
      .arg(kReceiverTitle);
}

TitlePattern::TitlePattern(const QString& wanted) : FWanted(wanted), FIsPattern(wanted.contains(u'*')) {
  if (!FIsPattern) return;
  const QStringList pieces = wanted.toCaseFolded().split(u'*');
  FHead = pieces.first();
  FTail = pieces.last();
  // Skips the first and last pieces, kept as head and tail. Empty pieces, as from "**", ask for
  // nothing, and EndOfFirst relies on a piece having a character to read.
  for (qsizetype i = 1; i + 1 < pieces.size(); ++i)
    if (!pieces[i].isEmpty()) FMiddle.push_back(MakePiece(pieces[i]));
}

TitlePattern::Piece TitlePattern::MakePiece(const QString& folded) {
  Piece piece{folded, std::vector<qsizetype>(static_cast<std::size_t>(folded.size()), 0)};
  for (qsizetype i = 1, k = 0; i < folded.size(); ++i) {
    while (k > 0 && folded[i] != folded[k]) k = piece.fallback[static_cast<std::size_t>(k - 1)];
    // For "abcabd" the table becomes 0 0 0 1 2 0.
    if (folded[i] == folded[k]) ++k;
    piece.fallback[static_cast<std::size_t>(i)] = k;
  }
  return piece;
}

// Where the first whole occurrence of the piece within title[from, end) ends;
// -1 when there is none. Each character of the title is looked at once.
qsizetype TitlePattern::EndOfFirst(const Piece& piece, const QString& title, qsizetype from, qsizetype end) {
  const QString& p = piece.text;
  for (qsizetype i = from, k = 0; i < end; ++i) {
    while (k > 0 && title[i] != p[k]) k = piece.fallback[static_cast<std::size_t>(k - 1)];
    if (title[i] == p[k]) ++k;
    if (k == p.size()) return i + 1;
  }
  return -1;
}

bool TitlePattern::Matches(const QString& title) const {
  if (!FIsPattern) return title.compare(FWanted, Qt::CaseInsensitive) == 0;
  const QString folded = title.toCaseFolded();
  // Keeps head and tail from sharing characters, and so end from falling below from.
  if (folded.size() < FHead.size() + FTail.size()) return false;
  if (!folded.startsWith(FHead) || !folded.endsWith(FTail)) return false;
  qsizetype from = FHead.size();
  const qsizetype end = folded.size() - FTail.size();
  for (const Piece& piece : FMiddle) {
    // The next piece starts where this one ended; taking the earliest end leaves the most room for
    // the rest.
    from = EndOfFirst(piece, folded, from, end);
    if (from < 0) return false;
  }
  return true;
}

bool TitleMatches(const QString& wanted, const QString& title) { return TitlePattern(wanted).Matches(title); }

}  // namespace tracking
