// The pure rules of the level sources: the LevelSource value, good and
// malformed, the GqrxS9Dbfs value, a server's reply line, and dB over S9 onto
// the printed marks of the face.
#include <QTest>

#include "sources/DbLevel.h"
#include "sources/LevelSourceValue.h"
#include "sources/NetworkSource.h"

using sources::LevelSourceValue;
using sources::SourceKind;

// Checks the functions that read a level source, a Gqrx S9 figure and a server's reply line from
// text, and the one that turns dB over S9 into a level. Tables of rows feed these checks: a data
// function fills the columns, and the test of the same name fetches them by column name, makes one
// call and compares. No state passes from one row to the next. Good and malformed sources have
// separate tables, since one side checks the value and the other the wording of the reason.
Q_DECLARE_METATYPE(SourceKind)

class TestSourceValues : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs a test with its table by the _data ending and runs the test once per row, so the
  // two names must change together.
  void goodLevelSource_data();
  void goodLevelSource();
  void malformedLevelSource_data();
  void malformedLevelSource();
  void levelFromDb_data();
  void levelFromDb();
  void gqrxS9Dbfs_data();
  void gqrxS9Dbfs();
  void replyLine_data();
  void replyLine();
};

void TestSourceValues::goodLevelSource_data() {
  QTest::addColumn<QString>("text");
  // A column of this enum type works only because the type is declared to Qt's metatype system
  // above. Each row must stream its values in the order and types of the columns.
  QTest::addColumn<SourceKind>("kind");
  QTest::addColumn<QString>("host");
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("written");  // what it is written back as

  QTest::newRow("CAT") << "CAT" << SourceKind::Cat << "" << 0 << "CAT";
  QTest::newRow("cat, any case") << "cat" << SourceKind::Cat << "" << 0 << "CAT";
  QTest::newRow("empty: as if missing") << "" << SourceKind::Cat << "" << 0 << "CAT";
  QTest::newRow("blank: as if missing") << "   " << SourceKind::Cat << "" << 0 << "CAT";
  QTest::newRow("rigctld IPv4") << "rigctld:127.0.0.1:4532" << SourceKind::Rigctld << "127.0.0.1" << 4532
                                << "rigctld:127.0.0.1:4532";
  // The outer spaces are dropped in reading, so they do not come back in the written form.
  QTest::newRow("rigctld name, spaces around") << " rigctld:localhost:4533 " << SourceKind::Rigctld << "localhost"
                                               << 4533 << "rigctld:localhost:4533";
  QTest::newRow("word in capitals") << "RIGCTLD:shack-pc.lan:1" << SourceKind::Rigctld << "shack-pc.lan" << 1
                                    << "rigctld:shack-pc.lan:1";
  QTest::newRow("gqrx IPv6") << "gqrx:[::1]:7356" << SourceKind::Gqrx << "::1" << 7356 << "gqrx:[::1]:7356";
  // The brackets belong to the text, not to the host: they come off in reading and go back on in
  // writing. The address stays as typed and is not shortened to fd00::1.
  QTest::newRow("gqrx full IPv6, top port")
      << "Gqrx:[fd00:0:0:0:0:0:0:1]:65535" << SourceKind::Gqrx << "fd00:0:0:0:0:0:0:1" << 65535
      << "gqrx:[fd00:0:0:0:0:0:0:1]:65535";
}

void TestSourceValues::goodLevelSource() {
  QFETCH(QString, text);
  QFETCH(SourceKind, kind);
  QFETCH(QString, host);
  QFETCH(int, port);
  QFETCH(QString, written);
  const sources::ParsedLevelSource parsed = sources::ParseLevelSource(text);
  // Must come before the value is dereferenced: a failed check leaves the function here and shows
  // the parser's reason.
  QVERIFY2(parsed.value, qPrintable(parsed.reason));
  QCOMPARE(parsed.value->kind, kind);
  QCOMPARE(parsed.value->host, host);
  QCOMPARE(int(parsed.value->port), port);
  QCOMPARE(sources::FormatLevelSource(*parsed.value), written);
  // The written form must read back as the same value, so that saving and loading settle after one
  // pass.
  QCOMPARE(sources::ParseLevelSource(written).value, parsed.value);
}

void TestSourceValues::malformedLevelSource_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("because");  // part of the reason the box shows

  QTest::newRow("unknown word") << "hamlib:127.0.0.1:4532" << "not CAT, rigctld:HOST:PORT or gqrx:HOST:PORT";
  QTest::newRow("CAT with more") << "CAT:ttyS0" << "not CAT";
  QTest::newRow("word alone") << "rigctld" << "HOST:PORT is missing";
  QTest::newRow("no port") << "rigctld:127.0.0.1" << "the port is missing";
  // With the colon there but nothing after it, the port counts as out of range, not as missing as
  // in the row above.
  QTest::newRow("empty port") << "rigctld:127.0.0.1:" << "1 to 65535";
  QTest::newRow("port 0") << "gqrx:127.0.0.1:0" << "1 to 65535";
  QTest::newRow("port 65536") << "gqrx:127.0.0.1:65536" << "1 to 65535";
  QTest::newRow("signed port") << "gqrx:127.0.0.1:+7356" << "1 to 65535";
  QTest::newRow("port with a space") << "gqrx:127.0.0.1: 7356" << "1 to 65535";
  // 0x1CBC is 7356, a port in range, so only its notation can rule it out.
  QTest::newRow("hex port") << "gqrx:127.0.0.1:0x1CBC" << "1 to 65535";
  // These are the Arabic-Indic digits 4 and 5. Taken as digits they would make 45, a port in
  // range, so a check by Unicode digit class would let them through.
  QTest::newRow("port of foreign digits") << QString::fromUtf8("gqrx:127.0.0.1:\u0664\u0665") << "1 to 65535";
  QTest::newRow("no host") << "rigctld::4532" << "the host is missing";
  // Without brackets the text is ambiguous, because ::1:7356 is itself a valid IPv6 address.
  QTest::newRow("bare IPv6") << "gqrx:::1:7356" << "not a host name or address";
  // Some system address parsers accept three parts and read this as 192.168.0.1.
  QTest::newRow("short IPv4") << "rigctld:192.168.1:4532" << "\"192.168.1\" is not a host";
  QTest::newRow("IPv4 out of range") << "rigctld:256.0.0.1:4532" << "not a host name";
  QTest::newRow("IPv4 in brackets") << "rigctld:[127.0.0.1]:4532" << "not an IPv6 address";
  QTest::newRow("not IPv6 in brackets") << "rigctld:[localhost]:4532" << "not an IPv6 address";
  QTest::newRow("IPv6 with a zone") << "rigctld:[fe80::1%eth0]:4532" << "not an IPv6 address";
  QTest::newRow("space in host") << "rigctld:my host:4532" << "not a host name";
  QTest::newRow("underscore in host") << "rigctld:my_host:4532" << "not a host name";
  QTest::newRow("empty label") << "rigctld:host..lan:4532" << "not a host name";
  QTest::newRow("hyphen at a label's end") << "rigctld:host-.lan:4532" << "not a host name";
  QTest::newRow("URL") << "rigctld://127.0.0.1:4532" << "not a host name";
}

void TestSourceValues::malformedLevelSource() {
  QFETCH(QString, text);
  QFETCH(QString, because);
  const sources::ParsedLevelSource parsed = sources::ParseLevelSource(text);
  QVERIFY(!parsed.value);
  // The prefix quotes the user's own text. A single arg call fills it, so the percent sign in the
  // zone row is not taken for a place marker.
  QVERIFY2(parsed.reason.startsWith(QStringLiteral("LevelSource \"%1\": ").arg(text.trimmed())),
           qPrintable(parsed.reason));
  QVERIFY2(parsed.reason.contains(because), qPrintable(parsed.reason));
}

void TestSourceValues::levelFromDb_data() {
  QTest::addColumn<double>("db");  // over S9
  QTest::addColumn<int>("level");

  // The printed marks.
  QTest::newRow("S0") << -54.0 << 21;
  QTest::newRow("S9") << 0.0 << 101;
  // This stretch climbs 29 levels in 20 dB, or 1.45 per dB, against 80 in 54 below S9 and 62 in 40
  // above +20.
  QTest::newRow("+20") << 20.0 << 130;
  QTest::newRow("+60") << 60.0 << 192;
  // Linear in dB between them.
  QTest::newRow("S5, half way S0 to S9") << -27.0 << 61;
  QTest::newRow("S8") << -6.0 << 92;  // 101 - 6 * 80 / 54, rounded
  QTest::newRow("+10, half way S9 to +20") << 10.0 << 116;  // 115.5 rounds away
  QTest::newRow("+40, half way +20 to +60") << 40.0 << 161;
  // 101 + 0.4 * 1.45 is 101.58; cutting off instead of rounding would give 101.
  QTest::newRow("fraction of a dB") << 0.4 << 102;
  // Clamped beyond the ends.
  QTest::newRow("below S0") << -60.0 << 21;
  QTest::newRow("Gqrx idle, far below") << -140.0 << 21;
  QTest::newRow("above +60") << 64.0 << 192;
  QTest::newRow("far above") << 1e9 << 192;
  // Comparisons with NaN are false, so a plain clamp would pass it on; it has to land on the
  // lowest mark.
  QTest::newRow("not a number") << std::nan("") << 21;
}

void TestSourceValues::levelFromDb() {
  QFETCH(double, db);
  QFETCH(int, level);
  QCOMPARE(sources::LevelFromDbOverS9(db), level);
}

void TestSourceValues::gqrxS9Dbfs_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("reads");
  QTest::addColumn<double>("value");

  QTest::newRow("whole") << "-60" << true << -60.0;
  QTest::newRow("fraction, spaces") << " -72.5 " << true << -72.5;
  QTest::newRow("lowest") << "-150" << true << -150.0;
  QTest::newRow("full scale") << "0" << true << 0.0;
  QTest::newRow("below range") << "-150.5" << false << 0.0;
  QTest::newRow("above full scale") << "3" << false << 0.0;
  // This equals -60, which is in range, so it is refused for its form alone.
  QTest::newRow("exponent") << "-6e1" << false << 0.0;
  QTest::newRow("not a number") << "nan" << false << 0.0;
  QTest::newRow("unit") << "-60dBFS" << false << 0.0;
  QTest::newRow("empty") << "" << false << 0.0;
}

void TestSourceValues::gqrxS9Dbfs() {
  QFETCH(QString, text);
  QFETCH(bool, reads);
  QFETCH(double, value);
  const std::optional<double> parsed = sources::ParseGqrxS9Dbfs(text);
  QCOMPARE(parsed.has_value(), reads);
  // Rows that must not read carry 0.0 only to fill the column; there is no value to dereference
  // for them.
  if (reads) QCOMPARE(*parsed, value);
}

void TestSourceValues::replyLine_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("reads");
  QTest::addColumn<double>("value");

  // The QByteArray is spelled out because Qt Test stores a bare literal as a QString, which would
  // not match the column's type.
  QTest::newRow("rigctld, S9") << QByteArray("0") << true << 0.0;
  QTest::newRow("rigctld, below") << QByteArray("-54") << true << -54.0;
  QTest::newRow("Gqrx dBFS") << QByteArray("-73.4") << true << -73.4;
  // Lower than the -150 that ends the S9 setting's range: a reading is not held to those limits.
  QTest::newRow("Gqrx idle") << QByteArray("-200.0") << true << -200.0;
  QTest::newRow("CR of a CR LF line end") << QByteArray("12\r") << true << 12.0;
  // The line ends in a number, which must not be picked out as a reading of -11.
  QTest::newRow("error report") << QByteArray("RPRT -11") << false << 0.0;
  QTest::newRow("Gqrx error report") << QByteArray("RPRT 1") << false << 0.0;
  QTest::newRow("empty") << QByteArray("") << false << 0.0;
  QTest::newRow("sign alone") << QByteArray("-") << false << 0.0;
  QTest::newRow("two numbers") << QByteArray("12 13") << false << 0.0;
  QTest::newRow("exponent") << QByteArray("1e3") << false << 0.0;
  QTest::newRow("infinity") << QByteArray("inf") << false << 0.0;
  QTest::newRow("hex") << QByteArray("0x10") << false << 0.0;
  // The length is given because the array would otherwise end at the NUL and read as a good 1. The
  // literal is split because \02 would be one octal escape.
  QTest::newRow("NUL inside") << QByteArray("1\0" "2", 3) << false << 0.0;
}

void TestSourceValues::replyLine() {
  QFETCH(QByteArray, line);
  QFETCH(bool, reads);
  QFETCH(double, value);
  const std::optional<double> parsed = sources::ParseReading(line);
  QCOMPARE(parsed.has_value(), reads);
  if (reads) QCOMPARE(*parsed, value);
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestSourceValues)
#include "tst_source_values.moc"
