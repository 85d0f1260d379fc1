// The settings file's text rules on their own: the number syntax, decoding
// bytes into lines, the line syntax and the in-place value rewrite.
#include <QtTest>
#include <limits>

#include "settings/Settings.h"

using NumberResult = std::optional<std::int32_t>;
// Checks the settings text functions with no file involved: byte arrays and lines go in, and the
// tests compare what comes back. DecodeLines and EncodeLines are the two ends of a load and a
// save; LineHasKey, LineValue and LineIntValue read a single line in between, and SetConfigValue
// edits a list of lines in place. The optional result is declared as a metatype because table
// columns keep their values as variants. An empty optional means "not a number", which is
// different from 0.
Q_DECLARE_METATYPE(NumberResult)

namespace {
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
const NumberResult kNoNumber = std::nullopt;
}  // namespace

class TestSettings : public QObject {
  Q_OBJECT

 private slots:
  void ParseNumber_data();
  void ParseNumber();
  void DecodeLines_data();
  void DecodeLines();
  void EncodeLines();
  void LineSyntax();
  void SetConfigValue_data();
  void SetConfigValue();
};

void TestSettings::ParseNumber_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<NumberResult>("expected");
  // Converts the arguments to the column types before they are streamed. Qt Test compares each
  // value's type with its column at run time, and a bare 365 would be an int, not a NumberResult.
  const auto row = [](const char* name, const QString& text, NumberResult expected) {
    QTest::newRow(name) << text << expected;
  };
  row("decimal", "365", 365);
  row("leading zeros", "007", 7);
  row("leading spaces", "   42", 42);
  row("plus sign", "+5", 5);
  row("minus sign", "-5", -5);
  row("minus zero", "-0", 0);
  row("int32 max", "2147483647", kMax);
  row("int32 min", "-2147483648", kMin);
  row("above int32 max", "2147483648", kNoNumber);
  row("below int32 min", "-2147483649", kNoNumber);
  row("many digits", "99999999999999999999999", kNoNumber);
  row("dollar prefix", "$E0", 0xE0);
  row("x prefix", "x5e", 0x5E);
  row("X prefix", "X5E", 0x5E);
  row("0x prefix", "0x5E", 0x5E);
  row("0X prefix, mixed case", "0XaBc", 0xABC);
  // Hex is read as a 32-bit pattern and then taken as signed, so eight F digits give -1. A minus
  // sign applies after that: -$FFFFFFFF is -(-1) = 1. Decimal text has no such wrap, so 2147483648
  // is refused above.
  row("hex all ones is -1", "$FFFFFFFF", -1);
  row("hex high bit", "$80000000", kMin);
  row("hex over 32 bits", "$100000000", kNoNumber);
  row("hex leading zeros do not count", "$0000000000FF", 255);
  row("sign before prefix", "-$10", -16);
  row("minus hex all ones", "-$FFFFFFFF", 1);
  row("spaces then sign then hex", "  +0x10", 16);
  row("empty", "", kNoNumber);
  row("only spaces", "   ", kNoNumber);
  row("lone plus", "+", kNoNumber);
  row("lone minus", "-", kNoNumber);
  row("lone dollar", "$", kNoNumber);
  row("lone 0x", "0x", kNoNumber);
  row("lone x", "x", kNoNumber);
  row("trailing space", "365 ", kNoNumber);
  row("space after sign", "- 5", kNoNumber);
  row("leading tab", "\t5", kNoNumber);
  row("two signs", "--5", kNoNumber);
  row("sign after prefix", "$-10", kNoNumber);
  row("hex digit without prefix", "1F", kNoNumber);
  row("non-hex after prefix", "$G1", kNoNumber);
  row("decimal point", "3.5", kNoNumber);
  // Only the ASCII digits 0 to 9 count; QChar::isDigit would accept these characters too.
  row("arabic-indic digits", QStringLiteral("\u0661\u0662"), kNoNumber);
  row("fullwidth digit", QStringLiteral("\uFF15"), kNoNumber);
}

void TestSettings::ParseNumber() {
  QFETCH(QString, text);
  QFETCH(NumberResult, expected);
  QCOMPARE(settings::ParseNumber(text), expected);
}

void TestSettings::DecodeLines_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("lines");
  const auto row = [](const char* name, const QByteArray& bytes, const QStringList& lines) {
    QTest::newRow(name) << bytes << lines;
  };
  row("empty file", "", {});
  row("CR LF", "a\r\nb\r\n", {"a", "b"});
  row("LF", "a\nb\n", {"a", "b"});
  row("CR", "a\rb\r", {"a", "b"});
  // Only CR followed by LF counts as one break. In LF CR each of the two ends a line, which leaves
  // an empty line between a and b.
  row("LF CR is two breaks", "a\n\rb", {"a", "", "b"});
  row("CR CR LF is two breaks", "a\r\r\nb", {"a", "", "b"});
  row("empty lines kept", "a\r\n\r\n\r\nb", {"a", "", "", "b"});
  row("lone break is one empty line", "\r\n", {""});
  row("last line without break", "a\r\nb", {"a", "b"});
  row("spaces kept as read", "  a = 1 ; \r\n", {"  a = 1 ; "});
  // The size is given because a QByteArray built from the literal alone would stop at the NUL. Of
  // the 9 bytes, the c and the line after it must be dropped.
  row("NUL ends the text", QByteArray("a\r\nb\0c\r\nd", 9), {"a", "b"});
  row("NUL first", QByteArray("\0a\r\nb", 5), {});
  row("high bytes are ISO-8859-1", "\xE9t\xE9\xFF", {QStringLiteral("\u00E9t\u00E9\u00FF")});
  row("UTF-8 without mark is ISO-8859-1", "\xC3\xA9", {QStringLiteral("\u00C3\u00A9")});
  row("UTF-8 mark", "\xEF\xBB\xBF" "K=\xC3\xA9;\r\nL", {QStringLiteral("K=\u00E9;"), "L"});
  row("UTF-8 mark twice keeps the second", "\xEF\xBB\xBF\xEF\xBB\xBFK", {QStringLiteral("\uFEFFK")});
  row("UTF-16 LE mark", QByteArray("\xFF\xFEK\0=\0\xE9\0;\0\r\0\n\0L\0", 16), {QStringLiteral("K=\u00E9;"), "L"});
  row("UTF-16 BE mark", QByteArray("\xFE\xFF\0K\0=\x01\x7E\0;\0\n\0L", 14), {QStringLiteral("K=\u017E;"), "L"});
  // The literal is split after FE because a is a hex digit and would otherwise be read as part of
  // the escape. The NUL is a whole 16-bit unit here: the zero byte that completes the letter a
  // does not end the text.
  row("UTF-16 NUL ends the text", QByteArray("\xFF\xFE" "a\0\0\0b\0", 8), {"a"});
  row("mark alone", "\xFF\xFE", {});
}

void TestSettings::DecodeLines() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, lines);
  QCOMPARE(settings::DecodeLines(bytes), lines);
}

void TestSettings::EncodeLines() {
  // Every byte but the breaks and NUL survives a read and a write unchanged.
  QByteArray all;
  // This makes 253 bytes without a break, so they decode to one line and the write adds one CR LF.
  // They start with 01 02, so no byte-order mark is recognised and they are read as ISO-8859-1.
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') all += char(b);
  QCOMPARE(settings::EncodeLines(settings::DecodeLines(all)), all + "\r\n");

  QCOMPARE(settings::EncodeLines({"a", "", "b"}), QByteArray("a\r\n\r\nb\r\n"));
  QCOMPARE(settings::EncodeLines({}), QByteArray());
  // No mark, and what ISO-8859-1 cannot hold becomes "?".
  QCOMPARE(settings::EncodeLines({QStringLiteral("\u00E9\u017E\uFEFF")}), QByteArray("\xE9??\r\n"));
}

void TestSettings::LineSyntax() {
  QCOMPARE(settings::Trim(QStringLiteral("\t\x01 a b \x1F\r")), QStringLiteral("a b"));
  // The no-break space stays, while control characters such as 01 and 1F go. QString::trimmed
  // differs in both: it removes U+00A0 and keeps 01.
  QCOMPARE(settings::Trim(QStringLiteral("\u00A0a\u00A0")), QStringLiteral("\u00A0a\u00A0"));
  QCOMPARE(settings::Trim(QStringLiteral(" \t ")), QString());

  // LineHasKey is a case-sensitive prefix test from the first character, so a line starting with
  // OffsetTopX also counts as having the key.
  QVERIFY(settings::LineHasKey("OffsetTop", "OffsetTop=365;"));
  QVERIFY(settings::LineHasKey("OffsetTop", "OffsetTopX 1"));
  QVERIFY(!settings::LineHasKey("OffsetTop", "offsettop=365;"));
  QVERIFY(!settings::LineHasKey("OffsetTop", "Offset"));
  QVERIFY(!settings::LineHasKey("OffsetTop", " OffsetTop=365;"));

  // The value runs from the first equals sign to the next semicolon, blanks included, and is empty
  // when either is missing. So "K=a=b;" gives "a=b", and "K=a" gives nothing.
  const QList<std::pair<QString, QString>> values = {
      {"OffsetTop= 365;", " 365"}, {"K=a;b;c", "a"}, {"K==a;", "=a"}, {"K=;", ""},
      {"K=a", ""},                 {"K a;", ""},     {"K;a=b", ""},   {"K=a=b;", "a=b"}};
  for (const auto& [line, value] : values) QCOMPARE(settings::LineValue(line), value);

  QCOMPARE(settings::LineIntValue("OffsetTop= 365;"), 365);
  // The value is 365 with a trailing space, which is no number. LineIntValue gives 0 for that, so
  // its result alone does not tell a bad number from a real zero.
  QCOMPARE(settings::LineIntValue("OffsetTop=365 ;"), 0);
  QCOMPARE(settings::LineIntValue("LockOn=-$10;"), -16);
  QCOMPARE(settings::LineIntValue("LockOn=1"), 0);
}

void TestSettings::SetConfigValue_data() {
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("result");
  QTest::addColumn<QStringList>("expected");
  QTest::addColumn<QStringList>("settingKeys");
  const auto row = [](const char* name, const QStringList& lines, const QString& key, const QString& value,
                      bool result, const QStringList& expected, const QStringList& settingKeys = {}) {
    QTest::newRow(name) << lines << key << value << result << expected << settingKeys;
  };
  row("value replaced", {"free", "OffsetTop=365;"}, "OffsetTop", "400", true, {"free", "OffsetTop=400;"});
  row("spaces around equals dropped", {"OffsetTop = 365;"}, "OffsetTop", "365", true, {"OffsetTop=365;"});
  row("text after semicolon kept", {"OffsetTop=365; top offset"}, "OffsetTop", "400", true,
      {"OffsetTop=400; top offset"});
  row("leading blanks kept", {" \tOffsetTop=365;"}, "OffsetTop", "400", true, {" \tOffsetTop=400;"});
  row("no equals sign", {"ToCat1 $E0;"}, "ToCat1", "$EE", true, {"ToCat1=$EE;"});
  row("empty value", {"ComCat1=COM3;"}, "ComCat1", "", true, {"ComCat1=;"});
  row("key twice, same text: both", {"OffsetTop=365;", "x", "OffsetTop=365;"}, "OffsetTop", "400", true,
      {"OffsetTop=400;", "x", "OffsetTop=400;"});
  row("key twice, other text: first only", {"OffsetTop=365;", "OffsetTop=300;"}, "OffsetTop", "300", true,
      {"OffsetTop=300;", "OffsetTop=300;"});
  // The old setting is matched with its semicolon. Replacing "OffsetTop=1" alone would also hit
  // the second line and turn it into "OffsetTop=122;".
  row("key twice, first value the start of the second", {"OffsetTop=1;", "OffsetTop=12;"}, "OffsetTop", "12",
      true, {"OffsetTop=12;", "OffsetTop=12;"});
  row("key twice, first value empty", {"OffsetTop=;", "x", "OffsetTop=12;"}, "OffsetTop", "12", true,
      {"OffsetTop=12;", "x", "OffsetTop=12;"});
  // The last line holds the old setting inside its own value. Replacing it there would give
  // "ComCat1=ComCat1=ComCat1=x;", so that line must stay as it is.
  row("key twice, the last line's value holding the old setting", {"ComCat1=x;", "ComCat1=ComCat1=x;"}, "ComCat1",
      "ComCat1=x", true, {"ComCat1=ComCat1=x;", "ComCat1=ComCat1=x;"});
  // The text up to the semicolon is the value of ComCat1, a key named in settingKeys, so the match
  // inside it is left alone. In the next row the match stands after that semicolon and is
  // replaced.
  row("old setting inside another key's value", {"ToCat1=$100;", "ComCat1=ToCat1=$100;"}, "ToCat1", "$EE", true,
      {"ToCat1=$EE;", "ComCat1=ToCat1=$100;"}, {"ComCat1", "ToCat1"});
  row("old setting after another key's setting", {"ToCat1=$100;", "ComCat1=COM3; ToCat1=$100;"}, "ToCat1", "$EE",
      true, {"ToCat1=$EE;", "ComCat1=COM3; ToCat1=$EE;"}, {"ComCat1", "ToCat1"});
  row("old text inside a free-text line too", {"was OffsetTop=365; once", "OffsetTop=365;"}, "OffsetTop", "1",
      true, {"was OffsetTop=1; once", "OffsetTop=1;"});
  row("key named in free text above", {"Set OffsetTop in pixels", "OffsetTop=365;"}, "OffsetTop", "400", true,
      {"Set OffsetTop in pixels", "OffsetTop=400;"});
  row("key named after another setting", {"OffsetLeft=595; not OffsetTop", "OffsetTop=365;"}, "OffsetTop",
      "400", true, {"OffsetLeft=595; not OffsetTop", "OffsetTop=400;"});
  // With no semicolon to end the value, everything from the key to the end of the line is replaced
  // and the semicolon added.
  row("line without semicolon completed", {"OffsetTop=365", "OffsetLeft=595;"}, "OffsetTop", "0", true,
      {"OffsetTop=0;", "OffsetLeft=595;"});
  row("line without equals or semicolon completed", {"  OffsetTop 365 px", "x;"}, "OffsetTop", "7", true,
      {"  OffsetTop=7;", "x;"});
  // PeakHoldMs starts with PeakHold, so a prefix test alone would pick the wrong line. The longer
  // name in settingKeys claims it.
  row("a longer key's line is not this key's", {"PeakHoldMs=1000;", "PeakHold=0;"}, "PeakHold", "1", true,
      {"PeakHoldMs=1000;", "PeakHold=1;"}, {"PeakHold", "PeakHoldMs"});
  row("only a longer key's line: missing", {"PeakHoldMs=1000;", "x"}, "PeakHold", "1", false,
      {"PeakHoldMs=1000;", "x"}, {"PeakHoldMs", "PeakHold"});
  row("key in other case is missing", {"comcat1=COM3;"}, "ComCat1", "COM5", false, {"comcat1=COM3;"});
  row("key only in free text is missing", {"see OffsetTop; pixels"}, "OffsetTop", "400", false,
      {"see OffsetTop; pixels"});
  row("no lines", {}, "OffsetTop", "400", false, {});
  // Written out, this value would become two lines, and the next read would find a LockOn setting
  // of its own.
  row("value with a line break refused", {"ComCat1=COM3;"}, "ComCat1", "COM1\r\nLockOn=1", false,
      {"ComCat1=COM3;"});
  // A NUL ends the text when the file is decoded, so storing one would cut off everything after it
  // at the next read.
  row("value with NUL refused", {"ComCat1=COM3;"}, "ComCat1", QString::fromLatin1("A\0B", 3), false, {"ComCat1=COM3;"});
}

void TestSettings::SetConfigValue() {
  QFETCH(QStringList, lines);
  QFETCH(QString, key);
  QFETCH(QString, value);
  QFETCH(bool, result);
  QFETCH(QStringList, expected);
  QFETCH(QStringList, settingKeys);
  // Edits lines in place. The rows that expect false also expect the lines unchanged, so a refusal
  // must leave no partial edit.
  QCOMPARE(settings::SetConfigValue(lines, key, value, settingKeys), result);
  QCOMPARE(lines, expected);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
