#include "sources/ReceiverTitle.h"

#include <QStringList>

namespace sources {

QString ReceiverTitleOrDefault(const QString& text) {
  const QString title = text.trimmed();
  return title.isEmpty() ? kDefaultReceiverTitle : title;
}

bool TitleMatches(const QString& wanted, const QString& title) {
  if (!wanted.contains('*')) return title.compare(wanted, Qt::CaseInsensitive) == 0;
  // The pieces between the stars, in order: the first must start the title,
  // the last must end it, and those between are found leftmost first, which
  // is all a star-only pattern needs.
  const QStringList pieces = wanted.split('*');
  const QString& head = pieces.first();
  const QString& tail = pieces.last();
  if (title.size() < head.size() + tail.size()) return false;
  if (!title.startsWith(head, Qt::CaseInsensitive) || !title.endsWith(tail, Qt::CaseInsensitive)) return false;
  qsizetype from = head.size();
  const qsizetype end = title.size() - tail.size();
  for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
    const qsizetype at = title.indexOf(pieces[i], from, Qt::CaseInsensitive);
    if (at < 0 || at + pieces[i].size() > end) return false;
    from = at + pieces[i].size();
  }
  return true;
}

}  // namespace sources
