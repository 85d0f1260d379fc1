// The settings file object on a real folder it is given: the read, the
// settings loaded from its lines, the save with its backup, a save that
// cannot be written, and damaged or huge files.
#include <QtTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/SettingsFile.h"
#include "platform/file/SafeFile.h"
#include "settings/Settings.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TemplateSettings.h"

using settings::MeterSettings;
using platform::SaveStep;

using testing::TemplateSettings;

namespace {

// The settings file object is given only a folder, so it has to arrive at these two names by
// itself; the tests use them to place files and to look at the result.
const QString kTxt = QStringLiteral("ConfigSmeter.txt");
const QString kBak = QStringLiteral("ConfigSmeter.bak");

// The template with the line of one key replaced.
QByteArray TemplateWith(const QByteArray& key, const QByteArray& line) {
  QList<QByteArray> lines = TemplateSettings().split('\n');
  // The split is at LF alone, so each piece still ends in its CR. The new line gets a CR too, and
  // the join then restores CR LF throughout. A key that starts no line leaves the template as it
  // was.
  for (QByteArray& each : lines)
    if (each.startsWith(key + '=')) each = line + '\r';
  return lines.join('\n');
}

// Fields go by their key in the file, so one column of a test row picks both the template line to
// replace and the value to look at. An unknown name gives a text no row expects, so a mistyped key
// fails instead of passing unnoticed.
QString FieldText(const MeterSettings& m, const QString& field) {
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

// A scratch folder, maybe with a settings file, and the settings file object
// on it, not yet read.
struct FileFixture : testing::ScratchFolder {
  // settings: the bytes of ConfigSmeter.txt, or no file at all when null.
  explicit FileFixture(const QByteArray& settings = TemplateSettings()) {
    // Null and empty differ here: QByteArray() writes no file, while an empty but non-null array
    // would write one of zero bytes.
    if (!settings.isNull()) WriteFile(kTxt, settings);
  }
  // Read, then the settings loaded over the defaults.
  bool ReadAndLoad() {
    // Load runs even after a failed read, so a test can see that the values then stay at their
    // defaults.
    const bool read = File.Read();
    File.Load(Values);
    return read;
  }
  // Hidden and System bring dot files, FIFOs and dangling links into the list, so that a temporary
  // name left by a save shows up. Sorting by name lets the tests compare with a fixed list.
  QStringList FolderEntries() const {
    return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
  }

  // The base class is built before this member, so Dir is ready here. The settings file is written
  // later, in the constructor body, which is why reading is a separate call.
  settings::SettingsFile File{Dir.path()};
  MeterSettings Values;
};

// A folder holding a settings file and an older backup, saved into directly.
struct SaveFolder : testing::ScratchFolder {
  // The two contents differ from each other and from what the tests save, so a look at either name
  // tells which generation of the file it holds.
  SaveFolder() {
    WriteFile(kTxt, "old");
    WriteFile(kBak, "older");
  }
  QStringList Entries() const { return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
  // Goes past SettingsFile straight to the replacing function, so a few bytes will do where the
  // settings object wants twelve lines. The check is asked with each step, and answering false
  // makes that step fail.
  bool Save(const QByteArray& bytes, const platform::StepCheck& check = {}) const {
    return platform::ReplaceKeepingBackup(Dir.filePath(kTxt), Dir.filePath(kBak), bytes, check);
  }
};

// Rows in the order of the steps. The new file is written in full before the backup is touched,
// and the backup is in place before the new file takes the name.
void SaveStepRows() {
  QTest::addColumn<SaveStep>("step");
  QTest::addColumn<bool>("saved");   // when the step fails
  QTest::addColumn<QByteArray>("txt");  // the file afterwards
  QTest::addColumn<QByteArray>("bak");  // the backup afterwards
  QTest::newRow("writing the new file") << SaveStep::WriteNew << false << QByteArray("old") << QByteArray("older");
  // A backup that cannot be made does not stop the save: the new bytes arrive, and the older
  // backup stays.
  QTest::newRow("a second name for the backup") << SaveStep::StageBackup << true << QByteArray("new")
                                                << QByteArray("older");
  QTest::newRow("the backup into place") << SaveStep::PlaceBackup << true << QByteArray("new") << QByteArray("older");
  // The backup has already been replaced by now, so both names hold the old bytes and "older" is
  // gone.
  QTest::newRow("the new file into place") << SaveStep::PlaceNew << false << QByteArray("old") << QByteArray("old");
  // Both renames are done, so the folder looks like that of a good save. It still reports failure,
  // since the renames are not known to have reached the disk.
  QTest::newRow("syncing the folder") << SaveStep::SyncFolder << false << QByteArray("new") << QByteArray("old");
}

}  // namespace

// QtTest runs each private slot as a test, once per row of the slot with the same name plus _data.
// Each test builds its own fixture on a scratch folder, so no test depends on what another left.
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
  // QtTest finds rows by the slot's name, so the two tests that share a table each need a slot of
  // their own to fill it.
  void SaveStepFails_data() { SaveStepRows(); }
  void SaveStepFails();
  void SaveCutOffAtAStep_data() { SaveStepRows(); }
  void SaveCutOffAtAStep();
  void BackupHardLinkedToTheFile();
  void SymbolicLinkOfAnotherUser();
  void SaveRefusesWhatTheReadRefuses_data();
  void SaveRefusesWhatTheReadRefuses();
  void BadInput_data();
  void BadInput();
  void TakeUpAnEditOnDisk_data();
  void TakeUpAnEditOnDisk();
};

void TestConfigFile::InitialReadFails_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("missing") << "missing";
  QTest::newRow("a directory") << "directory";
  // Opening a FIFO for reading waits until somebody opens it for writing, so a read that did not
  // look at the kind of file first would hang the test.
  QTest::newRow("a FIFO, which would block") << "fifo";
  QTest::newRow("over a MiB, sparse") << "huge";
}

void TestConfigFile::InitialReadFails() {
  QFETCH(QString, kind);
  // Starts with no file. The kind "missing" has no branch below and stays that way.
  FileFixture f{QByteArray()};
  if (kind == "directory") QVERIFY(QDir(f.Dir.path()).mkdir(kTxt));
  if (kind == "fifo") QCOMPARE(mkfifo(QFile::encodeName(f.Dir.filePath(kTxt)).constData(), 0600), 0);
  if (kind == "huge") {
    f.WriteFile(kTxt, TemplateSettings());
    // The file begins with a good template and is one byte over the limit, so its size is enough
    // to have it refused. The added part takes no real disk space.
    QVERIFY(QFile::resize(f.Dir.filePath(kTxt), platform::kReadLimit + 1));
  }
  QVERIFY(!f.ReadAndLoad());
  QVERIFY(f.File.Lines().isEmpty());
  QCOMPARE(f.Values, MeterSettings{});
  // With no lines read there is nothing to put the values into, so a save must not create a file
  // out of the defaults.
  QVERIFY(!f.File.Save(f.Values));
  QVERIFY(!f.Exists(kBak));
}

// The key picks the template line and the field. "read" is the value after loading, and "saved" is
// the whole line after that value is written back unchanged by the user.
void TestConfigFile::SingleLine_data() {
  QTest::addColumn<QByteArray>("key");
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("read");
  QTest::addColumn<QByteArray>("saved");
  const auto row = [](const char* name, const QByteArray& key, const QByteArray& line, const QString& read,
                      const QByteArray& saved) { QTest::newRow(name) << key << line << read << saved; };
  row("space after equals", "OffsetTop", "OffsetTop= 365;", "365", "OffsetTop=365;");
  // A number may have spaces before it but not after it. "365 " is therefore no number, reads as
  // 0, and the save writes that 0.
  row("space before semicolon is no number", "OffsetTop", "OffsetTop=365 ;", "0", "OffsetTop=0;");
  row("spaces around equals", "OffsetTop", "OffsetTop = 365;", "365", "OffsetTop=365;");
  row("text after semicolon", "OffsetTop", "OffsetTop=365; top offset", "365", "OffsetTop=365; top offset");
  // Blanks around the line are ignored when the key is looked for, yet they stay in the file.
  row("blanks around the line", "OffsetTop", " \tOffsetTop=300;\t", "300", " \tOffsetTop=300;\t");
  row("negative offset kept", "OffsetLeft", "OffsetLeft=-20;", "-20", "OffsetLeft=-20;");
  row("hex offset written decimal", "OffsetLeft", "OffsetLeft=$10;", "16", "OffsetLeft=16;");
  // The poll interval is held within 5 to 500, so 2 becomes 5 and 9999 in the next row becomes
  // 500; the save writes the corrected number.
  row("poll interval raised", "TimerInterval", "TimerInterval=2;", "5", "TimerInterval=5;");
  row("poll interval lowered", "TimerInterval", "TimerInterval=9999;", "500", "TimerInterval=500;");
  row("lock interval not a number", "TimerLock", "TimerLock=abc;", "25", "TimerLock=25;");
  // An address is kept as text. If it is valid it goes back in the notation the user chose, here
  // 224 and not $E0.
  row("address decimal stays as written", "ToCat1", "ToCat1=224;", "224", "ToCat1=224;");
  row("address 0x stays as written", "ToCat1", "ToCat1=0x5E;", "0x5E", "ToCat1=0x5E;");
  // $100 is 256, one more than a byte holds, so the address falls back to $EE, as it does for the
  // negative, empty and incomplete ones below.
  row("address above 255", "ToCat1", "ToCat1=$100;", "$EE", "ToCat1=$EE;");
  row("address negative", "ToCat1", "ToCat1=-1;", "$EE", "ToCat1=$EE;");
  row("address empty", "ToCat1", "ToCat1=;", "$EE", "ToCat1=$EE;");
  row("address without equals", "ToCat1", "ToCat1 $E0;", "$EE", "ToCat1=$EE;");
  row("address without semicolon", "FromCat1", "FromCat1=$E1", "$EE", "FromCat1=$EE;");
  row("background 0 is amber", "ColorBackground", "ColorBackground=0;", "amber", "ColorBackground=0;");
  // The background is a yes or no in memory, so the 7 is lost and 1 is written. Here every tried
  // number but 0 means off-white, whereas the presence check below is on for 1 and off for 2.
  row("background 7 is off-white", "ColorBackground", "ColorBackground=7;", "off-white", "ColorBackground=1;");
  row("presence check 1 is on", "CheckPerseus", "CheckPerseus=1;", "on", "CheckPerseus=1;");
  row("presence check 2 is off", "CheckPerseus", "CheckPerseus=2;", "off", "CheckPerseus=0;");
  row("lock 1 is locked", "LockOn", "LockOn=1;", "1", "LockOn=1;");
  row("lock 2 reads as free", "LockOn", "LockOn=2;", "0", "LockOn=0;");
  row("lock -1 reads as free", "LockOn", "LockOn=-1;", "0", "LockOn=0;");
  row("port is any text", "ComCat1", "ComCat1=/dev/pts/3;", "/dev/pts/3", "ComCat1=/dev/pts/3;");
  // Keys are case-sensitive. The port keeps its default COM11, the line stays untouched, and a key
  // missing from the file does not make the save fail.
  row("key in other case is no setting", "ComCat1", "comcat1=COM3;", "COM11", "comcat1=COM3;");
  // A value ends at its semicolon, and without one it is empty. The 365 is not read, and the
  // completed line holds 0.
  row("number without semicolon completed", "OffsetTop", "OffsetTop=365", "0", "OffsetTop=0;");
}

void TestConfigFile::SingleLine() {
  QFETCH(QByteArray, key);
  QFETCH(QByteArray, line);
  QFETCH(QString, read);
  QFETCH(QByteArray, saved);
  const QByteArray original = TemplateWith(key, line);
  FileFixture f(original);
  QVERIFY(f.ReadAndLoad());
  QCOMPARE(FieldText(f.Values, key), read);

  QVERIFY(f.File.Save(f.Values));
  // Compares the whole file, so a change to any line but the one under test fails too.
  QCOMPARE(f.ReadFile(kTxt), TemplateWith(key, saved));
  // The backup must have the bytes as they were, not the decoded and rewritten text.
  QCOMPARE(f.ReadFile(kBak), original);
}

void TestConfigFile::WholeFile_data() {
  QTest::addColumn<QByteArray>("original");
  QTest::addColumn<QByteArray>("saved");
  const QByteArray tmpl = TemplateSettings();
  const auto row = [](const char* name, const QByteArray& original, const QByteArray& saved) {
    QTest::newRow(name) << original << saved;
  };
  row("template unchanged", tmpl, tmpl);
  // These bytes are not valid UTF-8. Without a mark each byte is read as one ISO-8859-1 character,
  // so it comes back as the same byte.
  row("high bytes in free text kept", "R\xE9glages \xFF\r\n" + tmpl, "R\xE9glages \xFF\r\n" + tmpl);
  // The mark makes C3 A9 one character, which is written as the single byte E9. The literal is
  // split because a hex escape takes in every hex digit after it, and C, a and f are such digits.
  row("UTF-8 mark dropped", "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n" + tmpl, "Caf\xE9\r\n" + tmpl);
  QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  // A zero high byte turns each one-byte character into its UTF-16 unit, after the byte in little
  // endian and before it in big endian.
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
  // Loading takes 200 from the last line, and the save puts it into the first. Both lines then
  // agree, whichever one a reader picks.
  row("key on two lines: the last is read and the first rewritten",
      TemplateWith("OffsetTop", "OffsetTop=100;") + "OffsetTop=200;\r\n",
      TemplateWith("OffsetTop", "OffsetTop=200;") + "OffsetTop=200;\r\n");
  // Ten keys, one line of free text and an empty line make twelve, the fewest that count as
  // complete. The values are already in the form a save writes, so nothing may change.
  const QByteArray reordered =
      "CheckPerseus=1;\r\nLockOn=1;\r\nTimerLock=50;\r\nTimerInterval=30;\r\nOffsetLeft=10;\r\nOffsetTop=20;\r\n"
      "ColorBackground=0;\r\nFromCat1=$E2;\r\nToCat1=$E4;\r\nComCat1=/dev/pts/7;\r\nfree\r\n\r\n";
  row("keys reordered keep their places", reordered, reordered);
  const QByteArray named = "Set OffsetTop in pixels\r\n" + tmpl;
  row("free text naming a key above its line", named, named);
  // Long enough to be complete but without a key to set: the save still succeeds and writes the
  // lines as they were.
  const QByteArray noKeys = QByteArray("no key here\r\n").repeated(12);
  row("12 lines and no key", noKeys, noKeys);
}

void TestConfigFile::WholeFile() {
  QFETCH(QByteArray, original);
  QFETCH(QByteArray, saved);
  FileFixture f(original);
  QVERIFY(f.ReadAndLoad());
  QVERIFY(f.File.Save(f.Values));
  QCOMPARE(f.ReadFile(kTxt), saved);
  // Holds even where the saved file has another encoding or other line ends.
  QCOMPARE(f.ReadFile(kBak), original);
  QCOMPARE(f.FolderEntries(), (QStringList{kBak, kTxt}));
}

void TestConfigFile::TooShortIsNeverWritten() {
  // One line short of complete. The read succeeds, but no value is taken from the lines: the
  // offset stays at its default 365 although each line says 1.
  const QByteArray eleven = QByteArray("OffsetTop=1;\r\n").repeated(11);
  FileFixture f(eleven);
  QVERIFY(f.ReadAndLoad());
  QVERIFY(!f.File.Complete());
  QCOMPARE(f.Values.FOffsetTop, 365);
  QVERIFY(!f.File.Save(f.Values));
  QCOMPARE(f.ReadFile(kTxt), eleven);
  QCOMPARE(f.FolderEntries(), QStringList{kTxt});
}

void TestConfigFile::BackupHoldsThePreviousFile() {
  const QByteArray original = TemplateSettings();
  FileFixture f(original);
  f.WriteFile(kBak, "a backup from long ago\r\n");
  f.ReadAndLoad();

  // Like an OK of the setup dialog, then the close.
  f.Values.FOffsetTop = 400;
  QVERIFY(f.File.Save(f.Values));
  const QByteArray first = TemplateWith("OffsetTop", "OffsetTop=400;");
  QCOMPARE(f.ReadFile(kTxt), first);
  QCOMPARE(f.ReadFile(kBak), original);

  // Saves again without reading in between. The object's lines still hold the 400 of the first
  // save, and the backup moves on to that save's output.
  f.Values.FComPort = "/dev/pts/9";
  QVERIFY(f.File.Save(f.Values));
  QCOMPARE(f.ReadFile(kTxt), QByteArray(first).replace("ComCat1=COM11;", "ComCat1=/dev/pts/9;"));
  QCOMPARE(f.ReadFile(kBak), TemplateWith("OffsetTop", "OffsetTop=400;"));
  QCOMPARE(f.FolderEntries(), (QStringList{kBak, kTxt}));
}

void TestConfigFile::BackupNameTakenByADirectory() {
  FileFixture f;
  // A file cannot be renamed over a directory, and the entry inside keeps an rmdir from clearing
  // the way.
  QVERIFY(QDir(f.Dir.path()).mkpath(kBak + "/inside"));
  f.ReadAndLoad();
  f.Values.FOffsetLeft = 12;
  // The backup cannot be made; the save itself still happens.
  QVERIFY(f.File.Save(f.Values));
  QCOMPARE(f.ReadFile(kTxt), TemplateWith("OffsetLeft", "OffsetLeft=12;"));
  QVERIFY(QFileInfo(f.Dir.filePath(kBak)).isDir());
  // The failed backup must not leave its temporary name behind either.
  QCOMPARE(f.FolderEntries(), (QStringList{kBak, kTxt}));
}

void TestConfigFile::SymbolicLinkKeepsItsTarget() {
  FileFixture f{QByteArray()};
  QVERIFY(QDir(f.Dir.path()).mkdir("shared"));
  f.WriteFile("shared/settings.txt", TemplateSettings());
  // The target is relative, so it is resolved from the folder that holds the link.
  QVERIFY(QFile::link("shared/settings.txt", f.Dir.filePath(kTxt)));
  QVERIFY(f.ReadAndLoad());
  f.Values.FLockOn = 1;
  QVERIFY(f.File.Save(f.Values));
  // Renaming the new file onto the link itself would put a plain file in its place and leave the
  // shared file with the old settings.
  QVERIFY(QFileInfo(f.Dir.filePath(kTxt)).isSymLink());
  QCOMPARE(f.ReadFile("shared/settings.txt"), TemplateWith("LockOn", "LockOn=1;"));
  // The backup is a plain file beside the link, with the bytes the target had before.
  QVERIFY(!QFileInfo(f.Dir.filePath(kBak)).isSymLink());
  QCOMPARE(f.ReadFile(kBak), TemplateSettings());
  QCOMPARE(f.FolderEntries(), (QStringList{kBak, kTxt, "shared"}));
  // The target's own folder is looked at as well, since a temporary name could have been left
  // there.
  QCOMPARE(QDir(f.Dir.filePath("shared")).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.txt"});
}

void TestConfigFile::FailedWriteKeepsTheFile() {
  const QByteArray original = TemplateSettings();
  const QByteArray oldBackup = "the backup before\r\n";
  FileFixture f(original);
  f.WriteFile(kBak, oldBackup);
  f.ReadAndLoad();
  f.Values.FOffsetTop = 400;
  bool saved = true;
  {
    // Only the save runs under the limit. The block ends before the results are checked, so the
    // later save is free of it.
    testing::FileSizeLimit limit(16);
    QVERIFY(limit.Active());
    saved = f.File.Save(f.Values);
  }
  QVERIFY(!saved);
  QCOMPARE(f.ReadFile(kTxt), original);
  // The write fails before the backup's turn comes, so even the earlier backup is still there.
  QCOMPARE(f.ReadFile(kBak), oldBackup);
  QCOMPARE(f.FolderEntries(), (QStringList{kBak, kTxt}));
  // The object's lines take the new value before anything is written, and a failed write does not
  // take it back.
  QVERIFY(f.File.Lines().contains("OffsetTop=400;"));

  // Once the disk takes writes again, the next save goes through.
  QVERIFY(f.File.Save(f.Values));
  QCOMPARE(f.ReadFile(kTxt), TemplateWith("OffsetTop", "OffsetTop=400;"));
  // The failed try does not count as a generation: the backup is the file from before it.
  QCOMPARE(f.ReadFile(kBak), original);
}

// Each step failing as its system call would: the file whole, old or new,
// the backup where the step leaves it, and no other name in the folder.
void TestConfigFile::SaveStepFails() {
  QFETCH(SaveStep, step);
  QFETCH(bool, saved);
  QFETCH(QByteArray, txt);
  QFETCH(QByteArray, bak);
  SaveFolder folder;
  QList<SaveStep> asked;
  // Every step but the one under test is let through, and each one asked about is noted.
  QCOMPARE(folder.Save("new", [&](SaveStep s) { asked << s; return s != step; }), saved);
  // Without this, a step that is never reached would leave the row testing nothing.
  QVERIFY(asked.contains(step));
  QCOMPARE(folder.ReadFile(kTxt), txt);
  QCOMPARE(folder.ReadFile(kBak), bak);
  QCOMPARE(folder.Entries(), (QStringList{kBak, kTxt}));
}

// The process killed just before a step: the file is whole, the old one or
// the new one, and the next save leaves nothing else behind.
void TestConfigFile::SaveCutOffAtAStep() {
  QFETCH(SaveStep, step);
  SaveFolder folder;
  // The child works on the same folder as the parent, so what it leaves at its end is what a
  // killed program would leave.
  const pid_t child = fork();
  if (child == 0) {
    folder.Save("new", [step](SaveStep s) {
      // _exit ends the child at once, without destructors. A normal exit path could clean up the
      // scratch folder the parent still needs.
      if (s == step) _exit(0);
      return true;
    });
    // Reached only if the save ran to its end without asking about the step; the status 1 then
    // fails the parent's check.
    _exit(1);
  }
  int status = 0;
  QCOMPARE(waitpid(child, &status, 0), child);
  QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const QByteArray left = folder.ReadFile(kTxt);
  QVERIFY2(left == "old" || left == "new", left.constData());
  // The new file gets its name in the step just before the folder sync, so a cut before any
  // earlier step still shows the old bytes.
  QCOMPARE(left == "new", step == SaveStep::SyncFolder);

  QVERIFY(folder.Save("newer"));
  QCOMPARE(folder.ReadFile(kTxt), QByteArray("newer"));
  // The second save backs up whatever the cut-off one left, be it "old" or "new".
  QCOMPARE(folder.ReadFile(kBak), left);
  QCOMPARE(folder.Entries(), (QStringList{kBak, kTxt}));
}

// A kill between the renames of an older program, or ln -f, leaves the file
// and the backup as two names of one file; the save must still keep the
// file as it was as backup, and leave no other name.
void TestConfigFile::BackupHardLinkedToTheFile() {
  const QByteArray original = TemplateSettings();
  FileFixture f(original);
  // Writing into the file in place would change the backup with it. Also, POSIX rename does
  // nothing and keeps both names when they are links to one file, so a temporary name for the
  // backup could stay in the folder.
  QCOMPARE(link(QFile::encodeName(f.Dir.filePath(kTxt)).constData(), QFile::encodeName(f.Dir.filePath(kBak)).constData()),
           0);
  f.ReadAndLoad();
  f.Values.FOffsetTop = 400;
  QVERIFY(f.File.Save(f.Values));
  QCOMPARE(f.FolderEntries(), (QStringList{kBak, kTxt}));
  QCOMPARE(f.ReadFile(kTxt), TemplateWith("OffsetTop", "OffsetTop=400;"));
  QCOMPARE(f.ReadFile(kBak), original);
  // The first save has parted the two names, so this one runs the ordinary way and must leave the
  // folder just as tidy.
  QVERIFY(f.File.Save(f.Values));
  QCOMPARE(f.FolderEntries(), (QStringList{kBak, kTxt}));
}

// In a folder others may write, a link planted as the settings file by
// another user is not followed: the file it names is neither read (the meter
// says it has no settings file) nor rewritten.
void TestConfigFile::SymbolicLinkOfAnotherUser() {
  if (geteuid() != 0) QSKIP("only root can give a link another owner");
  FileFixture f{QByteArray()};
  f.WriteFile("victim.txt", TemplateSettings());
  const QByteArray linkPath = QFile::encodeName(f.Dir.filePath(kTxt));
  QCOMPARE(symlink("victim.txt", linkPath.constData()), 0);
  // lchown changes the link itself and not the file it names; the group -1 means leave the group
  // alone.
  QCOMPARE(lchown(linkPath.constData(), testing::OrdinaryUid(), static_cast<gid_t>(-1)), 0);
  QVERIFY(!f.ReadAndLoad());
  QVERIFY(!f.File.Save(f.Values));
  // The settings object already refuses because it has no lines, so the replacing function is also
  // called directly to show that it refuses on its own.
  QVERIFY(!platform::ReplaceKeepingBackup(f.Dir.filePath(kTxt), f.Dir.filePath(kBak), "rewritten"));
  QCOMPARE(f.ReadFile("victim.txt"), TemplateSettings());
  QVERIFY(!f.Exists(kBak));
  // Once root's, it is followed.
  QCOMPARE(lchown(linkPath.constData(), 0, static_cast<gid_t>(-1)), 0);
  // The same link now reads well, which shows that its owner was the reason for the refusals
  // above.
  QVERIFY(f.ReadAndLoad());
}

void TestConfigFile::BadInput_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("runs");  // false: too short, the program ends at show
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  QRandomGenerator random(20100214);
  QByteArray noise(1 << 20, Qt::Uninitialized);
  // NUL-free, since a NUL would end the text within the first few lines.
  for (char& b : noise) b = char(random.bounded(1, 256));
  QTest::newRow("a megabyte of random bytes") << noise << true;
  QTest::newRow("random bytes, no line break") << QByteArray(noise).replace('\r', 'r').replace('\n', 'n') << false;
  QTest::newRow("NUL after three lines") << TemplateSettings().insert(40, QByteArray(1000, '\0')) << false;
  QTest::newRow("NUL bytes only") << QByteArray(4096, '\0') << false;
  // The largest files the read takes (platform::kReadLimit), in one line and in many.
  const qsizetype room = platform::kReadLimit - TemplateSettings().size() - 16;
  // The key and the line's end add 13 bytes, within the 16 set aside, so the file ends 3 bytes
  // below the limit. The row of sevens is far too long for an int32.
  QTest::newRow("a line near the size limit") << TemplateSettings() + "OffsetTop=" + QByteArray(room, '7') + ";\r\n"
                                              << true;
  QTest::newRow("one line holding a key 70000 times")
      << TemplateSettings() + QByteArray("OffsetTop=365;").repeated(room / 14) + "\r\n" << true;
  QTest::newRow("every key on 3500 lines")
      << QByteArray("ComCat1=COM11;\r\nToCat1=$E0;\r\nFromCat1=$E1;\r\nColorBackground=1;\r\nOffsetTop=365;\r\n"
                    "OffsetLeft=595;\r\nTimerInterval=20;\r\nTimerLock=100;\r\nLockOn=0;\r\nCheckPerseus=0;\r\n"
                    "and some free text to make the file large, line after line after line\r\n")
             .repeated(3500)
      << true;
}

void TestConfigFile::BadInput() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, runs);
  FileFixture f(bytes);
  // Content never makes the read fail here; a file too short or full of noise is told apart only
  // by Complete.
  QVERIFY(f.ReadAndLoad());
  QCOMPARE(f.File.Complete(), runs);
  // Holds for the short files too, where nothing is loaded and the defaults themselves have to lie
  // in range.
  QVERIFY(f.Values.FCatInterval >= 5 && f.Values.FCatInterval <= 500);
  QVERIFY(f.Values.FLockOn == 0 || f.Values.FLockOn == 1);
  QCOMPARE(f.File.Save(f.Values), runs);
  if (!runs) {
    QCOMPARE(f.ReadFile(kTxt), bytes);
    return;
  }
  // What was written reads back as the same lines, and the backup is the file.
  QCOMPARE(settings::DecodeLines(f.ReadFile(kTxt)), f.File.Lines());
  QCOMPARE(f.ReadFile(kBak), bytes);
}

void TestConfigFile::SaveRefusesWhatTheReadRefuses_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("link");  // reached through a link of ours
  for (const bool link : {false, true}) {
    const QString how = link ? QStringLiteral(", through a link") : QString();
    QTest::newRow(qPrintable("a FIFO" + how)) << "fifo" << link;
    QTest::newRow(qPrintable("a folder" + how)) << "directory" << link;
  }
  // A kind that starts with a slash is an existing path, which the link names directly, so nothing
  // is made for it.
  QTest::newRow("the null device, through a link") << "/dev/null" << true;
}

// The file read well, then its name switched to something else: the save
// fails and leaves it what it is.
void TestConfigFile::SaveRefusesWhatTheReadRefuses() {
  QFETCH(QString, kind);
  QFETCH(bool, link);
  FileFixture f;
  QVERIFY(f.ReadAndLoad());
  // The object still holds complete lines from the good read, so the save can only be refused for
  // what now stands under the name.
  QVERIFY(QFile::remove(f.Dir.filePath(kTxt)));
  const QString made = link ? f.Dir.filePath("other") : f.Dir.filePath(kTxt);
  if (kind == "fifo") QCOMPARE(mkfifo(QFile::encodeName(made).constData(), 0600), 0);
  if (kind == "directory") QVERIFY(QDir().mkdir(made));
  if (link) QVERIFY(QFile::link(kind.startsWith('/') ? kind : made, f.Dir.filePath(kTxt)));

  QVERIFY(!f.File.Save(f.Values));
  const QFileInfo target(kind.startsWith('/') ? kind : made);
  // A save that renamed a file over the target would have turned it into a regular one.
  QVERIFY(!target.isFile());
  QCOMPARE(QFileInfo(f.Dir.filePath(kTxt)).isSymLink(), link);
  QVERIFY(!f.Exists(kTxt + ".new"));
}

void TestConfigFile::TakeUpAnEditOnDisk_data() {
  QTest::addColumn<QByteArray>("onDisk");  // null: the file cannot be read
  // The enum travels through the table as an int, and the test casts its result the same way.
  QTest::addColumn<int>("result");
  using R = settings::SettingsFile::TakeUpResult;
  QTest::newRow("a complete file: its lines") << TemplateWith("OffsetTop", "OffsetTop=400;") << int(R::Taken);
  QTest::newRow("unreadable: the lines stay") << QByteArray() << int(R::Unreadable);
  QTest::newRow("eleven lines: the lines stay") << QByteArray("OffsetTop=1;\r\n").repeated(11) << int(R::TooShort);
}

// What was taken up counts as on disk, and so does what a save writes: the
// meter's own saves are no edits.
void TestConfigFile::TakeUpAnEditOnDisk() {
  QFETCH(QByteArray, onDisk);
  QFETCH(int, result);
  FileFixture f;
  QVERIFY(f.ReadAndLoad());
  QCOMPARE(f.File.OnDisk(), std::optional<QByteArray>(TemplateSettings()));
  const QStringList before = f.File.Lines();
  // No value stands for a file that could not be read. A null array marks that row, so an empty
  // file would still count as content.
  const std::optional<QByteArray> content = onDisk.isNull() ? std::nullopt : std::optional<QByteArray>(onDisk);

  QCOMPARE(int(f.File.TakeUp(content)), result);
  // The content is remembered even when its lines are not taken, so the same unusable file is not
  // seen as a new edit each time.
  QCOMPARE(f.File.OnDisk(), content);
  const bool taken = result == int(settings::SettingsFile::TakeUpResult::Taken);
  QCOMPARE(f.File.Lines(), taken ? settings::DecodeLines(onDisk) : before);

  // The lines are complete in every row, either the new ones or those kept, so the save goes
  // through. Values is still from the first load, since taking up lines does not load them.
  QVERIFY(f.File.Save(f.Values));
  QCOMPARE(f.File.OnDisk(), std::optional<QByteArray>(f.ReadFile(kTxt)));
}

// The class with Q_OBJECT stands in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestConfigFile)
#include "tst_configfile.moc"
