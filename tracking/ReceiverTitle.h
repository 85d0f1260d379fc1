// The ReceiverTitle setting: which window the meter docks to and checks for.
// Pure text rules; the docking applies them to the desktop's windows.
#pragma once

#include <QString>
#include <vector>

namespace tracking {

inline const QString kReceiverTitle = QStringLiteral("Perseus");

// Window titles come back through a buffer of 255 characters, terminator
// included, as the receiver program's window lookup always had them; a wanted
// title longer than that could never be found.
inline constexpr qsizetype kTitleLimit = 254;

// The title to look for: the text with spaces around it removed; the default
// when nothing is left (a missing or empty line) or when what is left is
// longer than kTitleLimit (ReceiverTitleProblem says so).
QString ReceiverTitleOrDefault(const QString& text);
// Why the text is not the title looked for, in a line for the user; empty
// when it is, or when it is blank (the default, silently).
QString ReceiverTitleProblem(const QString& text);

// Whether a window's title is the one wanted: the whole title, letter case
// ignored. A wanted title holding '*' is a pattern over the whole title in
// which each '*' stands for any run of characters, none included; every other
// character, '?' and '[' too, stands for itself, so that titles such as
// "Perseus [COM3]" need no escapes.
// Made once for a wanted title; a match then takes time linear in the title,
// however the pattern is made.
class TitlePattern {
 public:
  explicit TitlePattern(const QString& wanted = kReceiverTitle);

  bool IsPattern() const { return FIsPattern; }
  bool Matches(const QString& title) const;

 private:
  // A piece between two stars, letter case folded, with the table of the
  // search that never steps back in the title: for each prefix, the longest
  // proper prefix that is also its suffix.
  struct Piece {
    QString text;
    std::vector<qsizetype> fallback;
  };
  static Piece MakePiece(const QString& folded);
  static qsizetype EndOfFirst(const Piece& piece, const QString& title, qsizetype from, qsizetype end);

  QString FWanted;
  bool FIsPattern = false;
  // The first piece must start the title, the last must end it; those
  // between are found leftmost first, which is all a star-only pattern needs.
  QString FHead, FTail;
  std::vector<Piece> FMiddle;
};

// For a single question; a caller that asks again keeps a TitlePattern.
bool TitleMatches(const QString& wanted, const QString& title);

}  // namespace tracking
