// The settings file through the meter window, on a real folder: the initial
// read, LoadConfig into the state record, SaveConfig with its backup, a save
// that cannot be written, and damaged or huge files.
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "app/Settings.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;
using testing::TemplateSettings;

namespace {

// Both names are relative to the fixture's folder. In a listing sorted by name "bak" comes before
// "txt", which is why the expected folder contents below are written with kBak first.
const QString kTxt = QStringLiteral("ConfigSmeter.txt");
const QString kBak = QStringLiteral("ConfigSmeter.bak");
const QString kNotFound = QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe");
const QString kNotSaved = QStringLiteral("File ConfigSmeter.txt not saved.");

// The template with the line of one key replaced.
QByteArray TemplateWith(const QByteArray& key, const QByteArray& line) {
  // Splitting at LF leaves the CR at the end of each line, so a replacement needs its own CR to
  // keep the file's CR LF endings. The match is on the line's start plus "=", so free text that
  // merely mentions the key stays. A key the template lacks gives the template back unchanged.
  QList<QByteArray> lines = TemplateSettings().split('\n');
  for (QByteArray& each : lines)
    if (each.startsWith(key + '=')) each = line + '\r';
  return lines.join('\n');
}

// Turns one state field into text, so that a single table column can hold ports, numbers and
// flags. The addresses are kept as strings in the meter, which lets a row tell "0x5E" from "$5E".
// A mistyped field name comes back as a text that matches no row, and so fails the comparison with
// the name in it.
QString FieldText(const TFormSmeter& m, const QString& field) {
  if (field == "ComCat1") return m.FComPort;
  if (field == "ToCat1") return m.FToCat;
  if (field == "FromCat1") return m.FFromCat;
  if (field == "ColorBackground") return m.FOrangeBackground ? "amber" : "off-white";
  if (field == "OffsetTop") return QString::number(m.FOffsetTop);
  if (field == "OffsetLeft") return QString::number(m.FOffsetLeft);
  if (field == "TimerInterval") return QString::number(m.FCatInterval);
  if (field == "TimerLock") return QString::number(m.FLockInterval);
  if (field == "LockOn") return QString::number(m.FLockOn);
  if (field == "CheckPerseus") return m.FCheckPerseus ? "on" : "off";
  return "unknown field " + field;
}

// What the folder holds besides the fixture's own instance lock.
QStringList FolderEntries(const MeterFixture& f) {
  // Hidden and System are listed too, so that a leftover temporary file with a leading dot, a
  // dangling link or a FIFO would show up in the comparison.
  QStringList entries =
      QDir(f.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  entries.removeAll(TFormSmeter::kInstanceName + QStringLiteral(".lock"));
  return entries;
}

// Regular files may grow no larger than this while it lives, so that the next
// write fails for real, also for root.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process; ignored, the write past the limit returns an error
  // instead, which is what the save has to cope with. Only the soft limit is lowered: the hard one
  // stays, so the destructor may raise the limit again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = FOld;
    limited.rlim_cur = bytes;
    FActive = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  // The limit goes first and the handler second: the other way round, a write in between could
  // still meet the limit with the default, fatal action in place.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  bool Active() const { return FActive; }

 private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
  bool FActive = false;
};

}  // namespace

// A slot with a "_data" partner runs once per row of its table. The usual path is a fixture with
// given bytes, LoadConfig into the meter's fields, perhaps a changed field, SaveConfig, then a
// byte comparison of the settings file and its backup. Each run makes its own fixture, so no row
// sees another's files.
class TestConfigFile : public QObject {
  Q_OBJECT

 private slots:
  void InitialReadFails_data();
  void InitialReadFails();
  void SingleLine_data();
  void SingleLine();
  void WholeFile_data();
  void WholeFile();
  void TooShortIsNeverWritten();
  void BackupHoldsThePreviousFile();
  void BackupNameTakenByADirectory();
  void SymbolicLinkKeepsItsTarget();
  void FailedWriteKeepsTheFile();
  void BadInput_data();
  void BadInput();
};

void TestConfigFile::InitialReadFails_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("missing") << "missing";
  QTest::newRow("a directory") << "directory";
  QTest::newRow("a FIFO, which would block") << "fifo";
}

void TestConfigFile::InitialReadFails() {
  QFETCH(QString, kind);
  // With false the meter is not made yet; Create below does that once the folder holds what the
  // row asks for.
  MeterFixture f(QByteArray(), false);
  if (kind == "directory") QVERIFY(QDir(f.Dir.path()).mkdir(kTxt));
  // Opening a FIFO for reading waits until somebody writes, so a meter that opened it plainly
  // would hang here rather than fail.
  if (kind == "fifo") QCOMPARE(mkfifo(QFile::encodeName(f.Dir.filePath(kTxt)).constData(), 0600), 0);
  f.Create();
  QCOMPARE(f.Errors, QStringList{kNotFound});
  QVERIFY(f.Meter->FConfig.isEmpty());
  // With no lines read there is nothing to write back: the save is refused, and the refusal comes
  // before a backup is made.
  QVERIFY(!f.Meter->SaveConfig());
  QVERIFY(!f.Exists(kBak));
}

// Each row gives a line as found in the file, the field's value after loading and the line after
// saving. Saving rewrites the value in its normal form, as "$10" to 16, but keeps blanks around
// the line and text after the semicolon.
void TestConfigFile::SingleLine_data() {
  QTest::addColumn<QByteArray>("key");
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("read");
  QTest::addColumn<QByteArray>("saved");
  const auto row = [](const char* name, const QByteArray& key, const QByteArray& line, const QString& read,
                      const QByteArray& saved) { QTest::newRow(name) << key << line << read << saved; };
  row("space after equals", "OffsetTop", "OffsetTop= 365;", "365", "OffsetTop=365;");
  row("space before semicolon is no number", "OffsetTop", "OffsetTop=365 ;", "0", "OffsetTop=0;");
  row("spaces around equals", "OffsetTop", "OffsetTop = 365;", "365", "OffsetTop=365;");
  row("text after semicolon", "OffsetTop", "OffsetTop=365; top offset", "365", "OffsetTop=365; top offset");
  row("blanks around the line", "OffsetTop", " \tOffsetTop=300;\t", "300", " \tOffsetTop=300;\t");
  row("negative offset kept", "OffsetLeft", "OffsetLeft=-20;", "-20", "OffsetLeft=-20;");
  row("hex offset written decimal", "OffsetLeft", "OffsetLeft=$10;", "16", "OffsetLeft=16;");
  // The poll interval is held within 5 to 500: 2 is raised to 5 and 9999 lowered to 500, and the
  // corrected number is what gets written.
  row("poll interval raised", "TimerInterval", "TimerInterval=2;", "5", "TimerInterval=5;");
  row("poll interval lowered", "TimerInterval", "TimerInterval=9999;", "500", "TimerInterval=500;");
  row("lock interval not a number", "TimerLock", "TimerLock=abc;", "25", "TimerLock=25;");
  row("address decimal stays as written", "ToCat1", "ToCat1=224;", "224", "ToCat1=224;");
  row("address 0x stays as written", "ToCat1", "ToCat1=0x5E;", "0x5E", "ToCat1=0x5E;");
  // $100 is 256, one more than a byte holds. An address that cannot be used becomes $EE, while a
  // valid one keeps its own notation, as the two rows before show.
  row("address above 255", "ToCat1", "ToCat1=$100;", "$EE", "ToCat1=$EE;");
  row("address negative", "ToCat1", "ToCat1=-1;", "$EE", "ToCat1=$EE;");
  row("address empty", "ToCat1", "ToCat1=;", "$EE", "ToCat1=$EE;");
  row("address without equals", "ToCat1", "ToCat1 $E0;", "$EE", "ToCat1=$EE;");
  row("address without semicolon", "FromCat1", "FromCat1=$E1", "$EE", "FromCat1=$EE;");
  // The flags lean to different sides: for the background 0 is the special value and 7 counts as
  // 1, for the presence check and the lock 1 is the special value and 2 counts as 0.
  row("background 0 is amber", "ColorBackground", "ColorBackground=0;", "amber", "ColorBackground=0;");
  row("background 7 is off-white", "ColorBackground", "ColorBackground=7;", "off-white", "ColorBackground=1;");
  row("presence check 1 is on", "CheckPerseus", "CheckPerseus=1;", "on", "CheckPerseus=1;");
  row("presence check 2 is off", "CheckPerseus", "CheckPerseus=2;", "off", "CheckPerseus=0;");
  row("lock 1 is locked", "LockOn", "LockOn=1;", "1", "LockOn=1;");
  row("lock 2 reads as free", "LockOn", "LockOn=2;", "0", "LockOn=0;");
  row("lock -1 reads as free", "LockOn", "LockOn=-1;", "0", "LockOn=0;");
  row("port is any text", "ComCat1", "ComCat1=/dev/pts/3;", "/dev/pts/3", "ComCat1=/dev/pts/3;");
  // Keys are case-sensitive: the port stays COM11, and the line is written back untouched like
  // free text.
  row("key in other case is no setting", "ComCat1", "comcat1=COM3;", "COM11", "comcat1=COM3;");
  row("number without semicolon completed", "OffsetTop", "OffsetTop=365", "0", "OffsetTop=0;");
}

void TestConfigFile::SingleLine() {
  QFETCH(QByteArray, key);
  QFETCH(QByteArray, line);
  QFETCH(QString, read);
  QFETCH(QByteArray, saved);
  const QByteArray original = TemplateWith(key, line);
  MeterFixture f(original);
  f.Meter->LoadConfig();
  QCOMPARE(FieldText(*f.Meter, key), read);

  QVERIFY(f.Meter->SaveConfig());
  // The whole file is compared, so a save that disturbed a neighbouring line would fail as well.
  QCOMPARE(f.ReadFile(kTxt), TemplateWith(key, saved));
  QCOMPARE(f.ReadFile(kBak), original);
  QVERIFY(f.Errors.isEmpty());
}

// Whole files before and after a load and save with no field changed: what differs between the two
// columns is the normalising done by the save itself.
void TestConfigFile::WholeFile_data() {
  QTest::addColumn<QByteArray>("original");
  QTest::addColumn<QByteArray>("saved");
  const QByteArray tmpl = TemplateSettings();
  const auto row = [](const char* name, const QByteArray& original, const QByteArray& saved) {
    QTest::newRow(name) << original << saved;
  };
  row("template unchanged", tmpl, tmpl);
  row("high bytes in free text kept", "R\xE9glages \xFF\r\n" + tmpl, "R\xE9glages \xFF\r\n" + tmpl);
  // The mark makes the text read as UTF-8, so C3 A9 is one character; the file is written with one
  // byte per character and no mark, hence E9.
  row("UTF-8 mark dropped", "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n" + tmpl, "Caf\xE9\r\n" + tmpl);
  // The template's bytes are widened to UTF-16 by hand: "C" (43) becomes 43 00 in little endian
  // and 00 43 in big endian, each after its byte order mark.
  QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  for (char c : tmpl) {
    le += c;
    le += '\0';
    be += '\0';
    be += c;
  }
  row("UTF-16 LE mark", le, tmpl);
  row("UTF-16 BE mark", be, tmpl);
  row("LF endings become CR LF", QByteArray(tmpl).replace("\r\n", "\n"), tmpl);
  row("last line gets its break", tmpl.chopped(2), tmpl);
  // Loading takes 200 from the later line, and saving puts it into the earlier one, so 100 is gone
  // and both lines say 200.
  row("key on two lines: the last is read and the first rewritten",
      TemplateWith("OffsetTop", "OffsetTop=100;") + "OffsetTop=200;\r\n",
      TemplateWith("OffsetTop", "OffsetTop=200;") + "OffsetTop=200;\r\n");
  // Ten keys, one line of free text and an empty line make 12 lines, the fewest that are still
  // saved; dropping one would turn this into the refused case.
  const QByteArray reordered =
      "CheckPerseus=1;\r\nLockOn=1;\r\nTimerLock=50;\r\nTimerInterval=30;\r\nOffsetLeft=10;\r\nOffsetTop=20;\r\n"
      "ColorBackground=0;\r\nFromCat1=$E2;\r\nToCat1=$E4;\r\nComCat1=/dev/pts/7;\r\nfree\r\n\r\n";
  row("keys reordered keep their places", reordered, reordered);
  const QByteArray named = "Set OffsetTop in pixels\r\n" + tmpl;
  row("free text naming a key above its line", named, named);
  const QByteArray noKeys = QByteArray("no key here\r\n").repeated(12);
  row("12 lines and no key", noKeys, noKeys);
}

void TestConfigFile::WholeFile() {
  QFETCH(QByteArray, original);
  QFETCH(QByteArray, saved);
  MeterFixture f(original);
  f.Meter->LoadConfig();
  QVERIFY(f.Meter->SaveConfig());
  QCOMPARE(f.ReadFile(kTxt), saved);
  QCOMPARE(f.ReadFile(kBak), original);
  QCOMPARE(FolderEntries(f), (QStringList{kBak, kTxt}));
  QVERIFY(f.Errors.isEmpty());
}

// Eleven lines are one too few. The value 1 is not taken over, the offset stays 365, and the save
// returns false without a message, a backup or a touched file.
void TestConfigFile::TooShortIsNeverWritten() {
  const QByteArray eleven = QByteArray("OffsetTop=1;\r\n").repeated(11);
  MeterFixture f(eleven);
  f.Meter->LoadConfig();
  QCOMPARE(f.Meter->FOffsetTop, 365);
  QVERIFY(!f.Meter->SaveConfig());
  QCOMPARE(f.ReadFile(kTxt), eleven);
  QCOMPARE(FolderEntries(f), QStringList{kTxt});
  QVERIFY(f.Errors.isEmpty());
}

void TestConfigFile::BackupHoldsThePreviousFile() {
  const QByteArray original = TemplateSettings();
  MeterFixture f(original);
  // An older backup must give way to the file as it was just before the save.
  f.WriteFile(kBak, "a backup from long ago\r\n");
  f.Meter->LoadConfig();

  // Like an OK of the setup dialog, then the close.
  f.Meter->FOffsetTop = 400;
  QVERIFY(f.Meter->SaveConfig());
  const QByteArray first = TemplateWith("OffsetTop", "OffsetTop=400;");
  QCOMPARE(f.ReadFile(kTxt), first);
  QCOMPARE(f.ReadFile(kBak), original);

  // No load in between: the offset of 400 is still in the meter's fields, so the second save
  // changes the port alone, and the backup moves on to the result of the first save.
  f.Meter->FComPort = "/dev/pts/9";
  QVERIFY(f.Meter->SaveConfig());
  QCOMPARE(f.ReadFile(kTxt), QByteArray(first).replace("ComCat1=COM11;", "ComCat1=/dev/pts/9;"));
  QCOMPARE(f.ReadFile(kBak), TemplateWith("OffsetTop", "OffsetTop=400;"));
  QCOMPARE(FolderEntries(f), (QStringList{kBak, kTxt}));
}

void TestConfigFile::BackupNameTakenByADirectory() {
  MeterFixture f;
  // The subfolder keeps the directory from being empty, so it could not be cleared away with a
  // plain rmdir either.
  QVERIFY(QDir(f.Dir.path()).mkpath(kBak + "/inside"));
  f.Meter->LoadConfig();
  f.Meter->FOffsetLeft = 12;
  // The backup cannot be made; the save itself still happens.
  QVERIFY(f.Meter->SaveConfig());
  QCOMPARE(f.ReadFile(kTxt), TemplateWith("OffsetLeft", "OffsetLeft=12;"));
  QVERIFY(QFileInfo(f.Dir.filePath(kBak)).isDir());
  QCOMPARE(FolderEntries(f), (QStringList{kBak, kTxt}));
  QVERIFY(f.Errors.isEmpty());
}

void TestConfigFile::SymbolicLinkKeepsItsTarget() {
  MeterFixture f(QByteArray(), false);
  QVERIFY(QDir(f.Dir.path()).mkdir("shared"));
  f.WriteFile("shared/settings.txt", TemplateSettings());
  // The link's target is relative, so it is resolved from the folder holding the link. The file is
  // set up before Create because the meter reads it at its start.
  QVERIFY(QFile::link("shared/settings.txt", f.Dir.filePath(kTxt)));
  f.Create();
  f.Meter->LoadConfig();
  f.Meter->FLockOn = 1;
  QVERIFY(f.Meter->SaveConfig());
  // Renaming a new file over the link would replace the link itself, and the shared file would
  // keep its old contents. The backup is a regular file beside the link, and nothing else may be
  // left in the shared folder.
  QVERIFY(QFileInfo(f.Dir.filePath(kTxt)).isSymLink());
  QCOMPARE(f.ReadFile("shared/settings.txt"), TemplateWith("LockOn", "LockOn=1;"));
  QVERIFY(!QFileInfo(f.Dir.filePath(kBak)).isSymLink());
  QCOMPARE(f.ReadFile(kBak), TemplateSettings());
  QCOMPARE(FolderEntries(f), (QStringList{kBak, kTxt, "shared"}));
  QCOMPARE(QDir(f.Dir.filePath("shared")).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.txt"});
}

void TestConfigFile::FailedWriteKeepsTheFile() {
  const QByteArray original = TemplateSettings();
  const QByteArray oldBackup = "the backup before\r\n";
  MeterFixture f(original);
  f.WriteFile(kBak, oldBackup);
  f.Meter->LoadConfig();
  f.Meter->FOffsetTop = 400;
  bool saved = true;
  {
    // 16 bytes are less than the template, so the write breaks off partway. The limit holds for
    // the whole process, including a test log sent to a file, so keep this block short; the
    // destructor lifts it even when QVERIFY returns early.
    FileSizeLimit limit(16);
    QVERIFY(limit.Active());
    saved = f.Meter->SaveConfig();
  }
  QVERIFY(!saved);
  QCOMPARE(f.Errors, QStringList{kNotSaved});
  QCOMPARE(f.ReadFile(kTxt), original);
  QCOMPARE(f.ReadFile(kBak), oldBackup);
  QCOMPARE(FolderEntries(f), (QStringList{kBak, kTxt}));
  // The lines in memory already carry the new value although the file does not.
  QVERIFY(f.Meter->FConfig.contains("OffsetTop=400;"));

  // Once the disk takes writes again, the next save goes through.
  QVERIFY(f.Meter->SaveConfig());
  QCOMPARE(f.ReadFile(kTxt), TemplateWith("OffsetTop", "OffsetTop=400;"));
  // The failed attempt left the older backup alone, so it is this save that replaces it with the
  // original.
  QCOMPARE(f.ReadFile(kBak), original);
  QCOMPARE(f.Errors.size(), 1);
}

void TestConfigFile::BadInput_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("runs");  // false: too short, the program ends at show
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  QRandomGenerator random(20100214);
  QByteArray noise(1 << 20, Qt::Uninitialized);
  // NUL-free, since a NUL would end the text within the first few lines.
  for (char& b : noise) b = char(random.bounded(1, 256));
  QTest::newRow("a megabyte of random bytes") << noise << true;
  QTest::newRow("random bytes, no line break") << QByteArray(noise).replace('\r', 'r').replace('\n', 'n') << false;
  // The text ends at the first NUL, so fewer than 12 lines remain although the template alone has
  // enough.
  QTest::newRow("NUL after three lines") << TemplateSettings().insert(40, QByteArray(1000, '\0')) << false;
  QTest::newRow("NUL bytes only") << QByteArray(4096, '\0') << false;
  // The number has 8388608 digits, far beyond an integer. The row asks that loading and saving get
  // through it, not for a certain offset.
  QTest::newRow("a line of 8 MB") << TemplateSettings() + "OffsetTop=" + QByteArray(8 << 20, '7') + ";\r\n"
                                  << true;
  QTest::newRow("one line holding a key 500000 times")
      << TemplateSettings() + QByteArray("OffsetTop=365;").repeated(500000) + "\r\n" << true;
  // 11 lines repeated 20000 times make 220000 lines.
  QTest::newRow("every key on 20000 lines")
      << QByteArray("ComCat1=COM11;\r\nToCat1=$E0;\r\nFromCat1=$E1;\r\nColorBackground=1;\r\nOffsetTop=365;\r\n"
                    "OffsetLeft=595;\r\nTimerInterval=20;\r\nTimerLock=100;\r\nLockOn=0;\r\nCheckPerseus=0;\r\n"
                    "and some free text to make the file large, line after line after line\r\n")
             .repeated(20000)
      << true;
}

void TestConfigFile::BadInput() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, runs);
  MeterFixture f(bytes);
  QVERIFY(f.Errors.isEmpty());
  // The row's flag stands for the limit of 12 lines, and the save below must come to the same
  // verdict.
  QCOMPARE(f.Meter->FConfig.size() >= 12, runs);
  f.Meter->LoadConfig();
  QVERIFY(f.Meter->FCatInterval >= 5 && f.Meter->FCatInterval <= 500);
  QVERIFY(f.Meter->FLockOn == 0 || f.Meter->FLockOn == 1);
  QCOMPARE(f.Meter->SaveConfig(), runs);
  if (!runs) {
    QCOMPARE(f.ReadFile(kTxt), bytes);
    return;
  }
  // What was written reads back as the same lines, and the backup is the file.
  QCOMPARE(settings::DecodeLines(f.ReadFile(kTxt)), f.Meter->FConfig);
  QCOMPARE(f.ReadFile(kBak), bytes);
}

// The moc file is included after the class because Q_OBJECT stands in this source and not in a
// header; its code needs the full class definition.
QTEST_MAIN(TestConfigFile)
#include "tst_configfile.moc"
