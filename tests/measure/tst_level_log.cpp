// The level log on a real file system: the rows as they are written, the
// header once, appending to what is there, a file a day, and the paths that
// cannot be written (each told once, nothing else harmed).
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "measure/LevelLog.h"
#include "measure/LevelRow.h"
#include "tests/support/OrdinaryUser.h"

using measure::LevelLog;
using measure::Reading;

namespace {

// 2027-01-02 10:47:03.120 UTC and the next day.
constexpr qint64 kDay1 = 1798886823120;
// Exactly 86,400,000 ms later, so the time of day stays the same and only the date differs between
// the two readings.
constexpr qint64 kDay2 = kDay1 + 24 * 3600 * 1000;

// Here ms is the absolute time, not an offset. Pass std::nullopt as hz for a reading without a
// frequency, since leaving it out gives 14074000.
Reading At(qint64 ms, int level, std::optional<std::int64_t> hz = 14074000) {
  return measure::ReadingOf(ms, level, hz, QStringLiteral("/run/user/1000/nimbrel-sim.tty"));
}

// A file that cannot be opened reads as empty, so a log that was never written shows up in the
// callers' line counts.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects what a log reports. The recorder holds a pointer to this object, so declare it before
// the log and let it outlive it. The lock covers calls from another thread; the tests read told
// without it, and only after the log is destroyed.
struct Failures {
  std::mutex lock;
  QStringList told;
  LevelLog::Failure Recorder() {
    return [this](const QString& path, const QString& reason) {
      std::lock_guard<std::mutex> hold(lock);
      told << path + QStringLiteral(": ") + reason;
    };
  }
};

}  // namespace

// The data-driven tests check the pure functions for rows, paths and intervals. The others run a
// LevelLog in a temporary folder and close its scope before they look at the files or failures, so
// they rely on its destructor having finished the work.
class TestLevelLog : public QObject {
  Q_OBJECT

 private slots:
  void rowsAsWritten_data();
  void rowsAsWritten();
  void pathForADay_data();
  void pathForADay();
  void rowDue_data();
  void rowDue();
  void headerOnceAndAppended();
  void aFileADay();
  void intervalAndMarks();
  void unwritable_data();
  void unwritable();
  void readOnlyFolderAsOrdinaryUser();
};

void TestLevelLog::rowsAsWritten_data() {
  QTest::addColumn<Reading>("reading");
  QTest::addColumn<QByteArray>("csv");
  QTest::addColumn<QByteArray>("json");
  // The CSV row carries its own line end and the JSON row has none. A reading without a mark
  // leaves the last CSV field empty, but has no mark key at all in JSON.
  QTest::newRow("S9 with a frequency")
      << At(kDay1, 101) << QByteArray("2027-01-02T10:47:03.120Z,101,S9,-73.0,14074000,/run/user/1000/nimbrel-sim.tty,\n")
      << QByteArray(R"({"dbm":-73,"frequency_hz":14074000,"level":101,"s_units":"S9","source":"/run/user/1000/nimbrel-sim.tty","time_utc":"2027-01-02T10:47:03.120Z"})");
  // A missing frequency is an empty field in CSV and null in JSON, never 0. The 5 ms added must
  // show as .125.
  QTest::newRow("over S9, no frequency")
      << measure::ReadingOf(kDay1 + 5, 130, std::nullopt, QStringLiteral("rigctld:127.0.0.1:4532"))
      << QByteArray("2027-01-02T10:47:03.125Z,130,S9+20,-53.0,,rigctld:127.0.0.1:4532,\n")
      << QByteArray(R"({"dbm":-53,"frequency_hz":null,"level":130,"s_units":"S9+20","source":"rigctld:127.0.0.1:4532","time_utc":"2027-01-02T10:47:03.125Z"})");
  // The mark set below is plain text that the row takes over as it stands: it says -85.1, while
  // the dBm field made from level 83 says -85.2.
  Reading marked = At(kDay1, 83, std::nullopt);  // on the printed 7
  marked.source = QStringLiteral("a \"quoted\", odd port");
  marked.mark = QStringLiteral("A: mean -85.1 dBm, spread 0.0 dB");
  // A field with a comma or a quote is put in quotes, with its inner quotes doubled. The line end
  // is a separate ordinary literal because a raw string would keep the backslash and the n.
  QTest::newRow("quoted fields")
      << marked
      << QByteArray(R"(2027-01-02T10:47:03.120Z,83,S7,-85.2,,"a ""quoted"", odd port","A: mean -85.1 dBm, spread 0.0 dB")" "\n")
      << QByteArray(R"({"dbm":-85.2,"frequency_hz":null,"level":83,"mark":"A: mean -85.1 dBm, spread 0.0 dB","s_units":"S7","source":"a \"quoted\", odd port","time_utc":"2027-01-02T10:47:03.120Z"})");
}

void TestLevelLog::rowsAsWritten() {
  QFETCH(Reading, reading);
  QFETCH(QByteArray, csv);
  QFETCH(QByteArray, json);
  QCOMPARE(measure::CsvRow(reading), csv);
  QCOMPARE(measure::JsonRow(reading), json);
}

void TestLevelLog::pathForADay_data() {
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QString>("path");
  QTest::newRow("plain") << "/var/log/level.csv" << "/var/log/level.csv";
  QTest::newRow("a file a day") << "/logs/level-%Y-%m-%d.csv" << "/logs/level-2027-01-02.csv";
  QTest::newRow("percent sign") << "/logs/100%%-%d" << "/logs/100%-02";
  // %H and %x are not among the replaced codes, and a lone % at the end has nothing after it; all
  // three must come through unchanged.
  QTest::newRow("others stay") << "/logs/%H%x%" << "/logs/%H%x%";
}

void TestLevelLog::pathForADay() {
  QFETCH(QString, pattern);
  QFETCH(QString, path);
  QCOMPARE(measure::LogPathFor(pattern, QDate(2027, 1, 2)), path);
}

void TestLevelLog::rowDue_data() {
  QTest::addColumn<std::optional<qint64>>("last");
  QTest::addColumn<qint64>("now");
  QTest::addColumn<std::optional<qint64>>("interval");
  QTest::addColumn<bool>("due");
  // Without an interval every reading is due, even 1 ms after the last.
  QTest::newRow("every reply") << std::optional<qint64>(1000) << qint64(1001) << std::optional<qint64>() << true;
  QTest::newRow("the first row") << std::optional<qint64>() << qint64(5) << std::optional<qint64>(1000) << true;
  // 999 ms have passed, one too few; the next case has exactly 1000 and is due, so the limit is
  // inclusive.
  QTest::newRow("too soon") << std::optional<qint64>(1000) << qint64(1999) << std::optional<qint64>(1000) << false;
  QTest::newRow("on time") << std::optional<qint64>(1000) << qint64(2000) << std::optional<qint64>(1000) << true;
  // The difference is -4000 ms, which is below the interval and yet due. Otherwise the log would
  // stay silent until the clock had caught up with the last row.
  QTest::newRow("clock set back") << std::optional<qint64>(5000) << qint64(1000) << std::optional<qint64>(1000) << true;
}

void TestLevelLog::rowDue() {
  QFETCH(std::optional<qint64>, last);
  QFETCH(qint64, now);
  QFETCH(std::optional<qint64>, interval);
  QFETCH(bool, due);
  QCOMPARE(measure::RowDue(last, now, interval), due);
}

void TestLevelLog::headerOnceAndAppended() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("level.csv"));
  Failures failures;
  {
    LevelLog log(path, std::nullopt, failures.Recorder());
    log.Take(At(kDay1, 101));
    log.Take(At(kDay1 + 40, 102));
  }
  {
    // A second log on the same path stands for a restart: it must find the file already there, add
    // its row at the end and write no second header.
    LevelLog log(path, std::nullopt, failures.Recorder());
    log.Take(At(kDay1 + 80, 103));
  }
  const QList<QByteArray> lines = Read(path).split('\n');
  QCOMPARE(lines.size(), 5);  // the header, three rows, and the empty rest after the last line end
  // The split took the line end away, and CsvHeader() includes it.
  QCOMPARE(lines[0] + '\n', measure::CsvHeader());
  QVERIFY(lines[1].startsWith("2027-01-02T10:47:03.120Z,101,"));
  QVERIFY(lines[3].startsWith("2027-01-02T10:47:03.200Z,103,"));
  QVERIFY(failures.told.isEmpty());
}

void TestLevelLog::aFileADay() {
  QTemporaryDir dir;
  Failures failures;
  {
    LevelLog log(dir.filePath(QStringLiteral("level-%Y-%m-%d.csv")), std::nullopt, failures.Recorder());
    log.Take(At(kDay1, 101));
    log.Take(At(kDay2, 120));
    log.Take(At(kDay2 + 40, 121));
  }
  const QByteArray first = Read(dir.filePath(QStringLiteral("level-2027-01-02.csv")));
  const QByteArray second = Read(dir.filePath(QStringLiteral("level-2027-01-03.csv")));
  // The header and one row; the second day's file has its own header and two rows.
  QCOMPARE(first.count('\n'), 2);
  QCOMPARE(second.count('\n'), 3);
  QVERIFY(second.startsWith(measure::CsvHeader()));
  QVERIFY(second.contains(",121,"));
}

void TestLevelLog::intervalAndMarks() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("level.csv"));
  {
    LevelLog log(path, 1000, {});
    // The level tells the time of the reading: 50 + t / 40 gives 50 at 0 ms, 75 at 1000 ms and 100
    // at 2000 ms, which are the rows looked for below.
    for (qint64 t = 0; t < 2500; t += 40) log.Take(At(kDay1 + t, 50 + int(t / 40)));
    Reading mark = At(kDay1 + 2500, 90);
    mark.mark = QStringLiteral("A: mean");
    // Only 500 ms after the last row, so this is written only because a mark does not wait for the
    // interval.
    log.Mark(mark);
  }
  const QList<QByteArray> lines = Read(path).trimmed().split('\n');
  // The header, the rows at 0, 1000 and 2000 ms, and the mark.
  QCOMPARE(lines.size(), 5);
  QVERIFY(lines[1].contains(",50,"));
  QVERIFY(lines[2].contains(",75,"));
  QVERIFY(lines[3].contains(",100,"));
  QVERIFY(lines[4].endsWith(",A: mean"));
}

void TestLevelLog::unwritable_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("no such folder") << "missing folder";
  QTest::newRow("a folder at the name") << "folder";
  QTest::newRow("a FIFO at the name") << "fifo";
  QTest::newRow("a link to a device") << "device link";
  QTest::newRow("a link to nothing") << "dangling link";
}

// One word for the whole run of failures, whatever the number of rows; a
// FIFO without a reader neither blocks the writer nor gets rows.
void TestLevelLog::unwritable() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("level.csv"));
  if (kind == "missing folder") path = dir.filePath(QStringLiteral("nothere/level.csv"));
  if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("level.csv")));
  if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  // Writing to /dev/null would succeed, so this case needs the log to refuse the target for what
  // it is, not for a write error.
  if (kind == "device link") QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
  if (kind == "dangling link") QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere.csv")), path));
  Failures failures;
  {
    LevelLog log(path, std::nullopt, failures.Recorder());
    // With no interval each of the 50 readings is due, so each could bring a failure of its own.
    for (int i = 0; i < 50; ++i) log.Take(At(kDay1 + i * 40, 100));
  }
  QCOMPARE(failures.told.size(), 1);
  QVERIFY2(failures.told[0].startsWith(path + ": "), qPrintable(failures.told[0]));
  // Matters for the dangling link: opening it for writing with creation would follow it and make
  // the target file.
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("elsewhere.csv"))));
}

// Root ignores the permission bits of a folder, so the log has to run as an ordinary user for mode
// 0555 to stop it.
void TestLevelLog::readOnlyFolderAsOrdinaryUser() {
  QTemporaryDir dir;
  ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
  const QString path = dir.filePath(QStringLiteral("level.csv"));
  // The callback returns an empty text for success and otherwise what went wrong, which is judged
  // once outside.
  const QString why = testing::AsOrdinaryUser([&] {
    Failures failures;
    {
      LevelLog log(path, std::nullopt, failures.Recorder());
      log.Take(At(kDay1, 100));
    }
    if (failures.told.size() != 1) return QStringLiteral("told %1 times").arg(failures.told.size());
    return failures.told[0].contains(QStringLiteral("Permission denied")) ? QString() : failures.told[0];
  });
  ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
  // A failed check leaves the function at once, so it comes after the folder's mode is put back.
  QVERIFY2(why.isEmpty(), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestLevelLog)
#include "tst_level_log.moc"
