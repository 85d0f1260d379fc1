// The settings file's text rules. Everything here is linear in the size of the
// text: a hand-edited or damaged file of tens of megabytes, or a key repeated
// on a million lines, must not make a start or a save crawl.
#include "settings/Settings.h"

#include <QStringDecoder>
#include <QStringMatcher>
#include <algorithm>

namespace settings {

namespace {

constexpr char kUtf16LeMark[] = "\xFF\xFE";
constexpr char kUtf16BeMark[] = "\xFE\xFF";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char16_t kLastBlank = 0x20;
constexpr std::uint64_t kDecimalMax = 0x7FFFFFFF;          // 2147483647
constexpr std::uint64_t kDecimalMinMagnitude = 0x80000000;  // of -2147483648
constexpr std::uint64_t kHexMax = 0xFFFFFFFF;

QString DecodeAfterMark(QByteArrayView bytes, qsizetype markSize, QStringDecoder::Encoding encoding) {
  // The mark is already skipped; a second one is ordinary text and stays.
  QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes.sliced(markSize));
}

QString DecodeText(const QByteArray& bytes) {
  if (bytes.startsWith(kUtf16LeMark)) return DecodeAfterMark(bytes, 2, QStringDecoder::Utf16LE);
  if (bytes.startsWith(kUtf16BeMark)) return DecodeAfterMark(bytes, 2, QStringDecoder::Utf16BE);
  if (bytes.startsWith(kUtf8Mark)) return DecodeAfterMark(bytes, 3, QStringDecoder::Utf8);
  return QString::fromLatin1(bytes);
}

bool IsLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

QStringList SplitLines(QStringView text) {
  QStringList lines;
  qsizetype at = 0;
  while (at < text.size()) {
    const qsizetype start = at;
    while (at < text.size() && !IsLineEnd(text[at])) ++at;
    lines.append(text.sliced(start, at - start).toString());
    if (at < text.size() && text[at] == u'\r') ++at;
    if (at < text.size() && text[at] == u'\n') ++at;
  }
  return lines;
}

bool IsBlank(QChar c) { return c.unicode() <= kLastBlank; }

qsizetype LeadingBlanks(QStringView line) {
  qsizetype count = 0;
  while (count < line.size() && IsBlank(line[count])) ++count;
  return count;
}

// 0 to 15 for an ASCII hexadecimal digit, -1 for anything else.
int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// The magnitude of a run of digits that must be all of text, or nothing when
// it is empty, holds anything else or grows beyond limit.
std::optional<std::uint64_t> Magnitude(QStringView digits, int base, std::uint64_t limit) {
  if (digits.isEmpty()) return std::nullopt;
  std::uint64_t value = 0;
  for (QChar c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return value;
}

qsizetype HexPrefixSize(QStringView text) {
  if (text.startsWith(u'$') || text.startsWith(u'x') || text.startsWith(u'X')) return 1;
  if (text.startsWith(u"0x") || text.startsWith(u"0X")) return 2;
  return 0;
}

bool HoldsBreakOrNul(const QString& value) {
  return value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(u'\0'));
}

bool Begins(QStringView line, const QString& key) { return line.sliced(LeadingBlanks(line)).startsWith(key); }

// A line that begins with a longer key of keys is that key's, not this one's
// (PeakHoldMs=...; is no line of PeakHold).
bool ReadsAs(QStringView line, const QString& key, const QStringList& keys) {
  if (!Begins(line, key)) return false;
  return std::none_of(keys.begin(), keys.end(),
                      [&](const QString& other) { return other.size() > key.size() && Begins(line, other); });
}

bool ReadsAsAny(QStringView line, const QStringList& keys) {
  return std::any_of(keys.begin(), keys.end(), [line](const QString& key) { return Begins(line, key); });
}

qsizetype OwnLine(const QStringList& lines, const QString& key, const QStringList& keys) {
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (ReadsAs(lines[i], key, keys)) return i;
  return -1;
}

// The end of what reading a setting line looks at: up to and including the
// ";" after its first "=", or the whole line when there is none.
qsizetype SettingEnd(QStringView line) {
  const qsizetype equals = line.indexOf(u'=');
  const qsizetype semicolon = equals < 0 ? -1 : line.indexOf(u';', equals + 1);
  return semicolon < 0 ? line.size() : semicolon + 1;
}

// One pass that builds the result, so that a line holding the old text a
// million times costs no more than copying it once. Text before begin stays.
void ReplaceAll(QString& text, qsizetype begin, const QStringMatcher& old, qsizetype oldSize, const QString& with) {
  qsizetype found = old.indexIn(text, begin);
  if (found < 0) return;
  QString result;
  result.reserve(text.size());
  qsizetype from = 0;
  const QStringView source = text;
  while (found >= 0) {
    result += source.sliced(from, found - from);
    result += with;
    from = found + oldSize;
    found = old.indexIn(text, from);
  }
  result += source.sliced(from);
  text = std::move(result);
}

}  // namespace

QStringList DecodeLines(const QByteArray& bytes) {
  const QString text = DecodeText(bytes);
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return SplitLines(QStringView(text).first(nul < 0 ? text.size() : nul));
}

QByteArray EncodeLines(const QStringList& lines) {
  qsizetype size = 0;
  for (const QString& line : lines) size += line.size() + 2;
  QByteArray out;
  out.reserve(size);
  for (const QString& line : lines) {
    out += line.toLatin1();
    out += "\r\n";
  }
  return out;
}

std::optional<std::int32_t> ParseNumber(QStringView text) {
  while (text.startsWith(u' ')) text = text.sliced(1);
  const bool negative = text.startsWith(u'-');
  if (negative || text.startsWith(u'+')) text = text.sliced(1);

  const qsizetype prefix = HexPrefixSize(text);
  const std::optional<std::uint64_t> magnitude =
      prefix > 0 ? Magnitude(text.sliced(prefix), 16, kHexMax)
                 : Magnitude(text, 10, negative ? kDecimalMinMagnitude : kDecimalMax);
  if (!magnitude) return std::nullopt;
  // Hex is a 32-bit pattern, so the negation wraps like the machine's does.
  const std::uint32_t pattern = static_cast<std::uint32_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
}

std::uint8_t AddressByte(QStringView text) {
  return static_cast<std::uint8_t>(ParseNumber(text).value_or(0) & 0xFF);
}

QString Trim(const QString& line) {
  QStringView view = line;
  view = view.sliced(LeadingBlanks(view));
  while (!view.isEmpty() && IsBlank(view.back())) view.chop(1);
  return view.toString();
}

bool LineHasKey(const QString& key, const QString& line) { return line.startsWith(key, Qt::CaseSensitive); }

QString LineValue(const QString& line) {
  const qsizetype equals = line.indexOf(u'=');
  if (equals < 0) return {};
  const qsizetype semicolon = line.indexOf(u';', equals + 1);
  if (semicolon < 0) return {};
  return line.mid(equals + 1, semicolon - equals - 1);
}

std::int32_t LineIntValue(const QString& line) { return ParseNumber(LineValue(line)).value_or(0); }

bool SetConfigValue(QStringList& lines, const QString& key, const QString& value, const QStringList& settingKeys) {
  if (key.isEmpty() || HoldsBreakOrNul(value)) return false;
  const qsizetype own = OwnLine(lines, key, settingKeys);
  if (own < 0) return false;

  const QString written = key + u'=' + value;
  QString& line = lines[own];
  const qsizetype start = LeadingBlanks(line);
  const qsizetype semicolon = line.indexOf(u';', start + key.size());
  if (semicolon < 0) {
    // Searching on past the line's end would swallow the lines below.
    line = line.left(start) + written + u';';
    return true;
  }
  const QString old = line.mid(start, semicolon - start);
  if (old == written) return true;  // the usual save: nothing to rewrite
  // Only where a ";" closes it is it the same old text: "OffsetTop=1" is also
  // the start of "OffsetTop=12;" on a second line of the key, which must not
  // become "OffsetTop=4002;".
  const QString oldSetting = old + u';';
  const QString newSetting = written + u';';
  const QStringMatcher matcher(oldSetting, Qt::CaseSensitive);
  // The old text holds no line break, so replacing it line by line is the
  // same as replacing it in the whole text joined with CR LF. What a setting
  // line reads as is left alone, unless it is exactly the old setting of this
  // key: saving one key must not change what another line of it, or another
  // key, reads as at the next start.
  for (QString& each : lines) {
    qsizetype begin = 0;
    const bool ownKey = ReadsAs(each, key, settingKeys);
    if (ownKey && QStringView(each).sliced(LeadingBlanks(each)).startsWith(oldSetting))
      begin = LeadingBlanks(each);
    else if (ownKey || ReadsAsAny(each, settingKeys))
      begin = SettingEnd(each);
    ReplaceAll(each, begin, matcher, oldSetting.size(), newSetting);
  }
  return true;
}

bool SetConfigValue(QStringList& lines, const QString& key, std::int32_t value, const QStringList& settingKeys) {
  return SetConfigValue(lines, key, QString::number(value), settingKeys);
}

}  // namespace settings
