// The installation as a user gets it: this build tree installed into a scratch
// prefix with cmake --install and checked file by file, the desktop entry, the
// manual pages and the bridge's systemd unit validated by their own tools, the
// desktop launcher run in a scratch home, the unit's command line run with a
// scratch Wine prefix and bytes passed through it both ways, the programs'
// first words without a display, and the Debian package built with cpack,
// listed with dpkg-deb and checked by lintian.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/comm/PosixComm.h"
#include "serial/PortaSeriale.h"
#include "serial/ProductLinks.h"

namespace {

constexpr int kToolTimeoutMs = 120'000;  // cpack with dpkg-shlibdeps is the slow one
// Bounds the programs that answer quickly, and also the shorter waits: for a process to start, for
// a killed one to end, for bytes on a terminal and for the bridge's links.
constexpr int kProgramTimeoutMs = 20'000;

// Table value for a variable that is to be absent from the environment, which is not the same as
// being set to nothing. The tests compare with it and then skip the insert.
const QString kUnset = QStringLiteral("<unset>");
// Stands in a table for the bytes of the installed template. launcherPreparesTheFolder swaps it
// for the file's contents when the row runs, so the table holds no copy that could drift from the
// file.
const QByteArray kTemplateMark = "<template>";

// The defaults describe a program that did not start: not finished, status -1, with Err holding
// QProcess's own message. A caller checks Finished as well as ExitCode, and hands the whole to
// Describe when it fails.
struct Outcome {
  bool Finished = false;
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
};

// Runs one program to its end and collects what it said; nothing is asserted here, so each test
// decides which status and which words are right. env replaces the whole environment instead of
// adding to it, and an empty workDir leaves the program in the test's own folder. The longest stay
// is the start limit, timeoutMs, and one more start limit after a kill.
Outcome Run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            const QString& workDir = QString(), int timeoutMs = kToolTimeoutMs) {
  QProcess process;
  process.setProcessEnvironment(env);
  if (!workDir.isEmpty()) process.setWorkingDirectory(workDir);
  process.start(program, args);
  Outcome outcome;
  if (!process.waitForStarted(kProgramTimeoutMs)) {
    outcome.Err = process.errorString().toUtf8();
    return outcome;
  }
  outcome.Finished = process.waitForFinished(timeoutMs);
  if (!outcome.Finished) {
    // The second wait lets QProcess take note of the death. exitStatus then tells of a crash,
    // ExitCode becomes -1, and whatever was printed before the limit can still be read below.
    process.kill();
    process.waitForFinished(kProgramTimeoutMs);
  }
  // exitCode means something only after a normal exit. A program ended by a signal gives -1, which
  // matches none of the statuses the tests expect (0, 1, 3 and 78).
  outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  outcome.Out = process.readAllStandardOutput();
  outcome.Err = process.readAllStandardError();
  return outcome;
}

// The two texts go through one arg call with two arguments, which fills %3 and %4 in a single
// pass. With one call each, a "%4" printed by the program would itself be taken as a place to
// fill.
QString Describe(const Outcome& o) {
  return QStringLiteral("exit %1, finished %2\nstdout: %3\nstderr: %4")
      .arg(o.ExitCode)
      .arg(o.Finished)
      .arg(QString::fromLocal8Bit(o.Out), QString::fromLocal8Bit(o.Err));
}

// A file that cannot be opened gives the same empty bytes as an empty file. A test that compares
// two files read this way therefore also needs a check that there is something in them.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What an installation holds, relative to its prefix.
struct InstalledFile {
  const char* Path;
  bool Executable;
};
// One table for two tests: installsEveryFile looks for each row under the scratch prefix,
// debianPackageHoldsTheInstallation for the same row under ./usr/ in the package. A new row is
// thus checked in both places. In the package, Executable stands for the exact mode, rwxr-xr-x or
// rw-r--r--.
const InstalledFile kInstalledFiles[] = {
    {"bin/nimbrel", true},
    {"bin/nimbrel-sim", true},
    {"bin/nimbrel-desktop", true},
    {"bin/nimbrel-cat", true},
    {"libexec/nimbrel/nimbrel-failure-box", true},
    {"lib/systemd/user/nimbrel-cat@.service", false},
    {"share/applications/nimbrel.desktop", false},
    {"share/nimbrel/ConfigSmeter.txt", false},
    {"share/nimbrel/kwin/nimbrel-docking.js", false},
    {"share/gnome-shell/extensions/nimbrel-docking@nimbrel/extension.js", false},
    {"share/gnome-shell/extensions/nimbrel-docking@nimbrel/metadata.json", false},
    {"share/icons/hicolor/16x16/apps/nimbrel.png", false},
    {"share/icons/hicolor/32x32/apps/nimbrel.png", false},
    {"share/icons/hicolor/48x48/apps/nimbrel.png", false},
    {"share/icons/hicolor/256x256/apps/nimbrel.png", false},
    {"share/man/man1/nimbrel.1.gz", false},
    {"share/man/man1/nimbrel-sim.1.gz", false},
    {"share/man/man1/nimbrel-cat.1.gz", false},
    {"share/doc/nimbrel/copyright", false},
    {"share/doc/nimbrel/changelog.gz", false},
};

// Gives an empty path when the tool is not in PATH. The callers verify that the path is not empty,
// so a missing tool fails the test instead of skipping it; the warning says what to install.
QString NeedTool(const QString& name, const QString& package) {
  const QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty())
    qWarning("%s is missing: install the Debian package %s (scripts/deps does)", qPrintable(name), qPrintable(package));
  return path;
}

// A terminal opened the way a serial program opens it: raw, not blocking.
class RawTerminal {
 public:
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, O_NONBLOCK keeps
  // open and read from waiting, and O_CLOEXEC keeps the descriptor out of programs started later.
  // A failed open is not reported here: the caller asks Ok.
  explicit RawTerminal(const QString& path)
      : FFd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios t{};
    if (FFd >= 0 && tcgetattr(FFd, &t) == 0) {
      // A terminal starts out in line mode, where bytes are commands: 0x0D would arrive as 0x0A,
      // 0x11 and 0x13 could be swallowed as flow control, 0x03 could raise a signal, and input
      // would be echoed back. Raw mode turns this off, without which the test of every byte value
      // could not hold.
      cfmakeraw(&t);
      tcsetattr(FFd, TCSANOW, &t);
    }
  }
  ~RawTerminal() {
    if (FFd >= 0) ::close(FFd);
  }
  // The object owns its descriptor and closes it at the end of its life; a copy would close the
  // same number a second time.
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  bool Ok() const { return FFd >= 0; }
  // A single write with no retry: a short count or an error both come back as false. That is
  // enough for the 256 bytes sent here, but a longer message could be cut by the terminal's buffer
  // and would need a loop.
  bool Write(const QByteArray& bytes) const {
    return ::write(FFd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
  }
  // What arrives, once size bytes have come or the wait ends.
  QByteArray Read(qsizetype size) const {
    QByteArray got;
    // One deadline for the whole message, not for each piece: every poll below is given only the
    // time that is left.
    QDeadlineTimer deadline(kProgramTimeoutMs);
    while (got.size() < size && !deadline.hasExpired()) {
      pollfd p{FFd, POLLIN, 0};
      // Zero is a wait that ran out and a negative value an error, such as a signal in between.
      // Both go back to the loop's condition, where the deadline decides whether to try again.
      if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(FFd, buffer, sizeof buffer);
      // The whole piece is kept even when it goes past size. If 256 bytes are asked for and 257
      // come in one read, 257 are returned, and the caller's comparison shows the byte too many.
      if (n > 0) got.append(buffer, n);
    }
    return got;
  }

 private:
  // Owned by this object; -1 when the open failed, which Ok reports and the destructor leaves
  // alone.
  int FFd;
};

// canonicalFilePath is empty for a link whose target does not exist, so a link that leads nowhere
// gives false. Each call makes new QFileInfo objects, so that a test polling this sees the file
// system as it is now and not a remembered answer.
bool IsLinkToTerminal(const QString& path) {
  return QFileInfo(path).isSymLink() && QFileInfo(path).canonicalFilePath().startsWith(QStringLiteral("/dev/pts/"));
}

// The desktop entry as key=value pairs of its one group.
QHash<QString, QString> DesktopEntryKeys(const QByteArray& text) {
  QHash<QString, QString> keys;
  for (const QByteArray& line : text.split('\n')) {
    // The split is at the first '=', so a value may hold more of them: "Exec=a b=c" gives the key
    // Exec and the value "a b=c". The group's header in brackets has no '=' and drops out, as does
    // a line that begins with one. Nothing is trimmed, and a repeated key keeps its last value.
    const qsizetype eq = line.indexOf('=');
    if (eq > 0 && !line.startsWith('#'))
      keys.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  return keys;
}

}  // namespace

// Qt Test calls initTestCase first and runs no other test if it fails, so the rest may count on a
// finished installation under FPrefix. That tree is shared and is only read. A test that needs
// other programs beside the launcher, or a home, a Wine prefix or a runtime folder, builds them in
// a QTemporaryDir of its own, so the tests do not depend on each other's order.
class TestPackaging : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void installsEveryFile_data();
  void installsEveryFile();
  void iconHasItsSize_data();
  void iconHasItsSize();
  void templateIsTheProgramsFile();
  void desktopEntryValidates();
  void manualPagesRender_data();
  void manualPagesRender();
  void launcherPreparesTheFolder_data();
  void launcherPreparesTheFolder();
  void launcherRefuses_data();
  void launcherRefuses();
  void launcherShowsWhatTheMeterSaid_data();
  void launcherShowsWhatTheMeterSaid();
  void meterWithoutDisplaySaysSoInOneLine_data();
  void meterWithoutDisplaySaysSoInOneLine();
  void bridgeUnitVerifies();
  void bridgePassesBytesBothWays();
  void bridgeRefuses_data();
  void bridgeRefuses();
  void debianPackageHoldsTheInstallation();

 private:
  // The unit's ExecStart for an instance, as systemd would run it.
  QStringList BridgeCommand(const QString& instance) const;
  // A scratch home and runtime folder for the bridge.
  static QProcessEnvironment BridgeEnvironment(const QDir& root);
  // Gives a useful path only once initTestCase has set FPrefix. Data functions of the tests may
  // call it too, but none of them needs to.
  QString Installed(const QString& relative) const { return FPrefix + QLatin1Char('/') + relative; }
  // A prefix of its own around the installed launcher: a stand-in meter that
  // records where it was started, next to the installed template.
  QString MakeLauncherPrefix(const QString& root) const;
  static QProcessEnvironment CleanEnvironment();

  // Holds the installed prefix and the folder cpack writes to; both go when the test object is
  // destroyed.
  QTemporaryDir FScratch;
  // The build tree is fixed when the test is compiled, the source tree is told by the environment
  // when it runs. The second can therefore be empty, and initTestCase stops on that.
  QString FBuildDir = QStringLiteral(NIMBREL_BUILD_DIR);
  QString FSourceDir = qEnvironmentVariable("NIMBREL_SOURCE_DIR");
  QString FPrefix;
};

// The tester's session without what would lead a program to its display or its settings.
// QT_QPA_PLATFORM goes as well, since a platform such as offscreen needs no display and would
// defeat the test of a start without one. HOME stays: tests of the launcher and the bridge set or
// remove it themselves.
QProcessEnvironment TestPackaging::CleanEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME"})
    env.remove(QString::fromLatin1(name));
  return env;
}

void TestPackaging::initTestCase() {
  QVERIFY(FScratch.isValid());
  QVERIFY2(!FSourceDir.isEmpty(), "NIMBREL_SOURCE_DIR is not set");
  FPrefix = FScratch.filePath(QStringLiteral("prefix"));
  // --prefix overrides the prefix the build tree was configured with, so the install rules run as
  // they are but write only to the scratch folder. cmake makes the folder itself.
  const Outcome install =
      Run(QStringLiteral("cmake"), {QStringLiteral("--install"), FBuildDir, QStringLiteral("--prefix"), FPrefix},
          QProcessEnvironment::systemEnvironment());
  QVERIFY2(install.Finished && install.ExitCode == 0, qPrintable(Describe(install)));
}

void TestPackaging::installsEveryFile_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("executable");
  for (const InstalledFile& f : kInstalledFiles) QTest::newRow(f.Path) << QString::fromLatin1(f.Path) << f.Executable;
}

void TestPackaging::installsEveryFile() {
  QFETCH(QString, path);
  QFETCH(bool, executable);
  const QFileInfo info(Installed(path));
  QVERIFY2(info.isFile(), qPrintable(info.filePath()));
  QVERIFY(info.size() > 0);
  // Compared in both directions: a program without the execute bit fails, and so does a data file
  // that has it.
  QCOMPARE(info.isExecutable(), executable);
}

void TestPackaging::iconHasItsSize_data() {
  QTest::addColumn<int>("size");
  for (int size : {16, 32, 48, 256}) QTest::newRow(qPrintable(QStringLiteral("%1 pixels").arg(size))) << size;
}

void TestPackaging::iconHasItsSize() {
  QFETCH(int, size);
  // Both %1 are filled by the one argument, so 48 gives 48x48. The size is then read from the
  // picture itself, which catches an icon installed in the wrong folder.
  const QImage icon(Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/nimbrel.png").arg(size)), "PNG");
  QVERIFY(!icon.isNull());
  QCOMPARE(icon.size(), QSize(size, size));
  QVERIFY2(icon.hasAlphaChannel(), "an icon with square corners on every theme");
}

void TestPackaging::templateIsTheProgramsFile() {
  const QByteArray installed = ReadAll(Installed(QStringLiteral("share/nimbrel/ConfigSmeter.txt")));
  QCOMPARE(installed, ReadAll(FSourceDir + QStringLiteral("/packaging/ConfigSmeter.txt")));
  // Guards the comparison above, which would also hold if neither file could be read, and makes
  // sure the line ends are still CR LF after the installation.
  QVERIFY(installed.count("\r\n") >= 12);
  // Each key is looked for right after a line end, so it has to begin a line: "LockOn=" inside a
  // longer key would not count.
  for (const char* key : {"ComCat1=", "ToCat1=", "FromCat1=", "ColorBackground=", "OffsetTop=", "OffsetLeft=",
                          "TimerInterval=", "TimerLock=", "LockOn=", "CheckPerseus="})
    QVERIFY2(installed.contains(QByteArray("\r\n") + key), key);
}

void TestPackaging::desktopEntryValidates() {
  const QString validator = NeedTool(QStringLiteral("desktop-file-validate"), QStringLiteral("desktop-file-utils"));
  QVERIFY(!validator.isEmpty());
  const QString entry = Installed(QStringLiteral("share/applications/nimbrel.desktop"));
  const Outcome check = Run(validator, {entry}, QProcessEnvironment::systemEnvironment());
  QVERIFY2(check.Finished && check.ExitCode == 0, qPrintable(Describe(check)));
  const QString said = QString::fromUtf8(check.Out + check.Err);
  // The validator can end with status 0 and still print warnings, so its words are searched as
  // well.
  QVERIFY2(!said.contains(QStringLiteral("error:")) && !said.contains(QStringLiteral("warning:")), qPrintable(said));

  // What it names must be what the installation holds.
  const QHash<QString, QString> keys = DesktopEntryKeys(ReadAll(entry));
  QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Nimbrel"));
  QCOMPARE(keys.value(QStringLiteral("Categories")), QStringLiteral("HamRadio;Utility;"));
  // The value of Exec is used as a file name under bin, so it has to be the bare name of a
  // program: with an argument behind it, the path would name no file. Icon below is likewise a
  // bare name, without folder or ending.
  QVERIFY(QFileInfo(Installed(QStringLiteral("bin/") + keys.value(QStringLiteral("Exec")))).isExecutable());
  QVERIFY(QFileInfo::exists(
      Installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(keys.value(QStringLiteral("Icon"))))));
}

void TestPackaging::manualPagesRender_data() {
  QTest::addColumn<QString>("page");
  QTest::newRow("the meter") << QStringLiteral("man1/nimbrel.1.gz");
  QTest::newRow("the desktop launcher, by its link") << QStringLiteral("man1/nimbrel-desktop.1.gz");
  QTest::newRow("the stand-in receiver") << QStringLiteral("man1/nimbrel-sim.1.gz");
  QTest::newRow("the Wine bridge") << QStringLiteral("man1/nimbrel-cat.1.gz");
}

void TestPackaging::manualPagesRender() {
  QFETCH(QString, page);
  const QString groff = NeedTool(QStringLiteral("groff"), QStringLiteral("groff-base"));
  QVERIFY(!groff.isEmpty());
  QVERIFY(!NeedTool(QStringLiteral("gzip"), QStringLiteral("gzip")).isEmpty());
  const QString root = Installed(QStringLiteral("share/man"));
  QVERIFY2(QFileInfo(QDir(root).filePath(page)).isFile(), qPrintable(page));
  // Compressed at the greatest level, and without a time stamp.
  const QByteArray compressed = ReadAll(QDir(root).filePath(page));
  // The fixed part of a gzip header is 10 bytes long. This check keeps the reads at offsets 4 to 8
  // inside the data.
  QVERIFY(compressed.size() > 10);
  // Bytes 4 to 7 of the gzip header are the time stamp, zero when there is none. Byte 8 carries
  // the compressor's hint, where 2 means the greatest compression.
  QCOMPARE(QByteArray(compressed.constData() + 4, 4), QByteArray(4, '\0'));
  QCOMPARE(static_cast<unsigned char>(compressed.at(8)), 2u);
  // The page and groff's path are passed as $1 and $2 behind a name for $0, so the shell does not
  // take them apart. The page is relative to the manual's root, which is the working folder. The
  // status of the pipe is groff's alone; a failure of gzip shows in the standard error, which must
  // be empty below.
  const Outcome text = Run(QStringLiteral("sh"),
                           {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$1\" | \"$2\" -man -ww -Tutf8 -P-cbou"),
                            QStringLiteral("sh"), page, groff},
                           QProcessEnvironment::systemEnvironment(), root);
  QVERIFY2(text.Finished && text.ExitCode == 0, qPrintable(Describe(text)));
  // With -ww groff prints all its warnings but still ends with 0, so an empty standard error is
  // the real test of the page's markup.
  QVERIFY2(text.Err.isEmpty(), text.Err.constData());
  QVERIFY(text.Out.contains("NAME"));
  QVERIFY(text.Out.contains("SEE ALSO"));
}

QString TestPackaging::MakeLauncherPrefix(const QString& root) const {
  const QString launcher = root + QStringLiteral("/bin/nimbrel-desktop");
  const QString standIn = root + QStringLiteral("/bin/nimbrel");
  const bool made = QDir().mkpath(root + QStringLiteral("/bin")) &&
                    QDir().mkpath(root + QStringLiteral("/share/nimbrel")) &&
                    QFile::copy(Installed(QStringLiteral("bin/nimbrel-desktop")), launcher) &&
                    QFile::copy(Installed(QStringLiteral("share/nimbrel/ConfigSmeter.txt")),
                                root + QStringLiteral("/share/nimbrel/ConfigSmeter.txt")) &&
                    WriteAll(standIn, "#!/bin/sh\npwd -P > \"$NIMBREL_STARTED_IN\"\n") &&
                    QFile::setPermissions(standIn, QFile::permissions(standIn) | QFileDevice::ExeOwner);
  return made ? launcher : QString();
}

void TestPackaging::launcherPreparesTheFolder_data() {
  QTest::addColumn<QString>("xdgConfigHome");  // relative to the scratch folder, unless absolute or unset
  QTest::addColumn<QString>("home");
  QTest::addColumn<bool>("throughSymlink");
  QTest::addColumn<QByteArray>("settingsBefore");  // null: no file
  QTest::addColumn<QByteArray>("backupBefore");
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QByteArray>("settingsAfter");

  // Null and not merely empty: the test asks isNull to decide whether to write the file at all, so
  // an empty but non-null value would make an empty file.
  const QByteArray none;
  const QByteArray mine = "My settings\r\n";
  const QByteArray saved = "Settings before the last save\r\n";
  const QString xdg = QStringLiteral("xdg");
  const QString home = QStringLiteral("home");
  const QString inXdg = QStringLiteral("xdg/nimbrel");
  const QString inHome = QStringLiteral("home/.config/nimbrel");
  QTest::newRow("first start: the template is copied")
      << xdg << home << false << none << none << inXdg << kTemplateMark;
  QTest::newRow("the user's file is never replaced") << xdg << home << false << mine << saved << inXdg << mine;
  QTest::newRow("only the backup left: it comes back") << xdg << home << false << none << saved << inXdg << saved;
  QTest::newRow("XDG_CONFIG_HOME unset: ~/.config")
      << kUnset << home << false << none << none << inHome << kTemplateMark;
  QTest::newRow("XDG_CONFIG_HOME relative: ignored")
      << QStringLiteral("relative/config") << home << false << none << none << inHome << kTemplateMark;
  QTest::newRow("a home with spaces") << kUnset << QStringLiteral("my home") << false << none << none
                                      << QStringLiteral("my home/.config/nimbrel") << kTemplateMark;
  QTest::newRow("started through a link in another bin")
      << xdg << home << true << none << none << inXdg << kTemplateMark;
}

void TestPackaging::launcherPreparesTheFolder() {
  QFETCH(QString, xdgConfigHome);
  QFETCH(QString, home);
  QFETCH(bool, throughSymlink);
  QFETCH(QByteArray, settingsBefore);
  QFETCH(QByteArray, backupBefore);
  QFETCH(QString, folder);
  QFETCH(QByteArray, settingsAfter);

  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir root(QDir(scratch.path()).canonicalPath());
  QString launcher = MakeLauncherPrefix(root.filePath(QStringLiteral("prefix")));
  QVERIFY(!launcher.isEmpty());
  // The other bin has neither a meter nor a share folder near it, so the launcher can find its
  // neighbours only by following the link to where it really lies.
  if (throughSymlink) {
    QVERIFY(root.mkpath(QStringLiteral("elsewhere/bin")));
    const QString link = root.filePath(QStringLiteral("elsewhere/bin/nimbrel-desktop"));
    QVERIFY(QFile::link(launcher, link));
    launcher = link;
  }
  const QString expectedFolder = root.filePath(folder);
  QVERIFY(root.mkpath(home));
  // The settings folder is made here only for rows that put a file in it. In the other rows it
  // does not exist yet, and the launcher has to make it.
  if (!settingsBefore.isNull() || !backupBefore.isNull()) QVERIFY(QDir().mkpath(expectedFolder));
  if (!settingsBefore.isNull()) QVERIFY(WriteAll(expectedFolder + QStringLiteral("/ConfigSmeter.txt"), settingsBefore));
  if (!backupBefore.isNull()) QVERIFY(WriteAll(expectedFolder + QStringLiteral("/ConfigSmeter.bak"), backupBefore));

  QProcessEnvironment env = CleanEnvironment();
  env.insert(QStringLiteral("HOME"), root.filePath(home));
  // CleanEnvironment has already removed the variable, so kUnset needs no step. "relative/config"
  // is passed as it stands, since being relative is what that row is about; other values become
  // absolute paths in the scratch folder.
  if (xdgConfigHome != kUnset)
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               xdgConfigHome.startsWith(QLatin1String("relative")) ? xdgConfigHome : root.filePath(xdgConfigHome));
  const QString record = root.filePath(QStringLiteral("started-in"));
  env.insert(QStringLiteral("NIMBREL_STARTED_IN"), record);
  const Outcome start = Run(launcher, {}, env, root.path(), kProgramTimeoutMs);
  QVERIFY2(start.Finished && start.ExitCode == 0, qPrintable(Describe(start)));
  QVERIFY2(start.Err.isEmpty(), start.Err.constData());

  QCOMPARE(QString::fromLocal8Bit(ReadAll(record).trimmed()), expectedFolder);
  const QByteArray expected = settingsAfter == kTemplateMark
                                  ? ReadAll(Installed(QStringLiteral("share/nimbrel/ConfigSmeter.txt")))
                                  : settingsAfter;
  QCOMPARE(ReadAll(expectedFolder + QStringLiteral("/ConfigSmeter.txt")), expected);
  // The backup must still be there, byte for byte, even in the row where it was used to bring the
  // settings back: it is copied, not moved.
  if (!backupBefore.isNull()) QCOMPARE(ReadAll(expectedFolder + QStringLiteral("/ConfigSmeter.bak")), backupBefore);
  // QDir::Hidden is needed because the listing otherwise leaves out names that begin with a dot,
  // and a file left over under such a name would go unnoticed.
  const QStringList left = QDir(expectedFolder).entryList(QDir::Files | QDir::Hidden);
  QVERIFY2(left.filter(QStringLiteral(".new.")).isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

void TestPackaging::launcherRefuses_data() {
  QTest::addColumn<bool>("withHome");
  QTest::addColumn<QString>("expected");
  QTest::newRow("neither HOME nor XDG_CONFIG_HOME") << false << QStringLiteral("cannot find the settings folder");
  QTest::newRow("the folder cannot be made") << true << QStringLiteral("cannot create the settings folder");
}

void TestPackaging::launcherRefuses() {
  QFETCH(bool, withHome);
  QFETCH(QString, expected);
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir root(scratch.path());
  const QString launcher = MakeLauncherPrefix(root.filePath(QStringLiteral("prefix")));
  QVERIFY(!launcher.isEmpty());
  QProcessEnvironment env = CleanEnvironment();
  env.remove(QStringLiteral("HOME"));
  // With HOME a plain file, no folder can be made below it, whoever runs the test; a folder
  // without write permission would not stop root. Without HOME there is nothing to derive a folder
  // from, as XDG_CONFIG_HOME is already gone from the environment.
  if (withHome) {
    // A plain file where the configuration folder should be.
    QVERIFY(WriteAll(root.filePath(QStringLiteral("home")), "not a folder"));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
  }
  const QString record = root.filePath(QStringLiteral("started-in"));
  env.insert(QStringLiteral("NIMBREL_STARTED_IN"), record);
  const Outcome start = Run(launcher, {}, env, root.path(), kProgramTimeoutMs);
  QVERIFY(start.Finished);
  QCOMPARE(start.ExitCode, 1);
  const QString said = QString::fromLocal8Bit(start.Err);
  // One line end means exactly one message, so errors from the shell or from mkdir may not come
  // through beside the launcher's own words.
  QCOMPARE(said.count(QLatin1Char('\n')), 1);
  QVERIFY2(said.startsWith(QStringLiteral("nimbrel-desktop: ") + expected), qPrintable(said));
  QVERIFY2(!QFileInfo::exists(record), "the meter must not start");
}

// The launcher with stand-ins for the meter (which says its words and ends
// with a status) and for the failure box (which records what it was given):
// the box comes for an error with words only, the words reach the launcher's
// own standard error as well, and the launcher ends with the meter's status.
// menu_start (tests/system) shows the real box on a real desktop.
void TestPackaging::launcherShowsWhatTheMeterSaid_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("words");
  QTest::addColumn<bool>("boxShown");
  QTest::newRow("an error with words: the box") << 1 << QByteArray("nimbrel: cut short\nsecond line\n") << true;
  QTest::newRow("another status") << 3 << QByteArray("nimbrel: no display\n") << true;
  QTest::newRow("a second start: no box") << 0 << QByteArray("nimbrel: a meter already runs\n") << false;
  QTest::newRow("an error without words: no box") << 1 << QByteArray() << false;
}

void TestPackaging::launcherShowsWhatTheMeterSaid() {
  QFETCH(int, status);
  QFETCH(QByteArray, words);
  QFETCH(bool, boxShown);
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir root(QDir(scratch.path()).canonicalPath());
  const QString prefix = root.filePath(QStringLiteral("prefix"));
  const QString launcher = MakeLauncherPrefix(prefix);
  QVERIFY(!launcher.isEmpty());
  const QString meter = prefix + QStringLiteral("/bin/nimbrel");
  const QString box = prefix + QStringLiteral("/libexec/nimbrel/nimbrel-failure-box");
  QVERIFY(WriteAll(meter, "#!/bin/sh\nprintf '%s' \"$NIMBREL_WORDS\" >&2\nexit \"$NIMBREL_STATUS\"\n"));
  QVERIFY(QDir().mkpath(prefix + QStringLiteral("/libexec/nimbrel")));
  // The status comes as the first argument and the words on standard input. The file exists only
  // if the box was called, which is how the test knows whether it was shown.
  QVERIFY(WriteAll(box, "#!/bin/sh\n{ echo \"status $1\"; cat; } > \"$NIMBREL_BOX_SAW\"\n"));
  for (const QString& program : {meter, box})
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));

  QProcessEnvironment env = CleanEnvironment();
  env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
  env.insert(QStringLiteral("NIMBREL_WORDS"), QString::fromLocal8Bit(words));
  env.insert(QStringLiteral("NIMBREL_STATUS"), QString::number(status));
  const QString saw = root.filePath(QStringLiteral("box-saw"));
  env.insert(QStringLiteral("NIMBREL_BOX_SAW"), saw);
  env.insert(QStringLiteral("TMPDIR"), root.path());  // where the launcher keeps the words meanwhile
  const Outcome start = Run(launcher, {}, env, root.path(), kProgramTimeoutMs);
  QVERIFY(start.Finished);
  QCOMPARE(start.ExitCode, status);
  QCOMPARE(start.Err, words);
  QCOMPARE(QFileInfo::exists(saw), boxShown);
  // For the first row the file reads "status 1", then "nimbrel: cut short" and "second line", each
  // on its own line: the box gets all the words, not just the first line.
  if (boxShown) QCOMPARE(ReadAll(saw), "status " + QByteArray::number(status) + '\n' + words);
  QVERIFY2(QDir(root.path()).entryList({QStringLiteral("nimbrel-desktop.*")}).isEmpty(), "the words' file is left");
}

void TestPackaging::meterWithoutDisplaySaysSoInOneLine_data() {
  QTest::addColumn<QString>("display");
  QTest::newRow("no DISPLAY at all") << kUnset;
  // :189 is kept free of servers in this project's test range.
  QTest::newRow("a DISPLAY with no server") << QStringLiteral(":189");
}

void TestPackaging::meterWithoutDisplaySaysSoInOneLine() {
  QFETCH(QString, display);
  // A server on that number would let the meter start and run on, so the test stops here with the
  // reason instead of failing later on a time limit.
  QVERIFY2(!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X189")), "a server runs on :189");
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QProcessEnvironment env = CleanEnvironment();
  if (display != kUnset) env.insert(QStringLiteral("DISPLAY"), display);
  // An empty runtime folder also hides the tester's Wayland session: with WAYLAND_DISPLAY unset,
  // the client library would still try the default socket name in this folder.
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
  const Outcome start = Run(Installed(QStringLiteral("bin/nimbrel")), {}, env, folder.path(), kProgramTimeoutMs);
  QVERIFY2(start.Finished, "the meter must end by itself");
  QCOMPARE(start.ExitCode, 1);
  const QString said = QString::fromLocal8Bit(start.Err);
  QCOMPARE(said.count(QLatin1Char('\n')), 1);
  QVERIFY2(said.startsWith(QStringLiteral("nimbrel: ")), qPrintable(said));
}

QStringList TestPackaging::BridgeCommand(const QString& instance) const {
  // Takes the first ExecStart line, drops the 10 characters of "ExecStart=", puts the instance in
  // for %i and splits at single spaces. Quotes and other specifiers of systemd are not understood,
  // so the unit's line has to stay free of them for this to match what systemd runs. Without such
  // a line, or without the file, the list is empty.
  for (const QByteArray& line : ReadAll(Installed(QStringLiteral("lib/systemd/user/nimbrel-cat@.service"))).split('\n'))
    if (line.startsWith("ExecStart="))
      return QString::fromUtf8(line.mid(10)).replace(QStringLiteral("%i"), instance).split(QLatin1Char(' '));
  return {};
}

// Makes the two folders as well as naming them, but no Wine prefix: the caller adds one if its
// case needs it. WINEPREFIX is removed so that a tester's own prefix is not touched and the
// default under the scratch home applies. The runtime folder is open to its owner only, as a
// session's real one is.
QProcessEnvironment TestPackaging::BridgeEnvironment(const QDir& root) {
  QProcessEnvironment env = CleanEnvironment();
  env.remove(QStringLiteral("WINEPREFIX"));
  env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
  root.mkpath(QStringLiteral("home"));
  root.mkpath(QStringLiteral("run"));
  QFile::setPermissions(root.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
  return env;
}

void TestPackaging::bridgeUnitVerifies() {
  const QString analyze = NeedTool(QStringLiteral("systemd-analyze"), QStringLiteral("systemd"));
  QVERIFY(!analyze.isEmpty());
  // systemd-analyze calls man to check the manual pages that a unit names as its documentation, so
  // man has to be there too.
  QVERIFY(!NeedTool(QStringLiteral("man"), QStringLiteral("man-db")).isEmpty());
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir root(scratch.path());
  // An instance of the template, as systemctl --user start nimbrel-cat@com5 loads it.
  const QString instance = root.filePath(QStringLiteral("nimbrel-cat@com5.service"));
  QVERIFY(QFile::link(Installed(QStringLiteral("lib/systemd/user/nimbrel-cat@.service")), instance));
  QProcessEnvironment env = BridgeEnvironment(root);
  env.insert(QStringLiteral("MANPATH"), Installed(QStringLiteral("share/man")));  // for Documentation=
  const Outcome verify = Run(analyze, {QStringLiteral("--user"), QStringLiteral("verify"), instance}, env);
  QVERIFY2(verify.Finished && verify.ExitCode == 0, qPrintable(Describe(verify)));
  // It reports what it ignores without failing.
  QVERIFY2(verify.Out.isEmpty() && verify.Err.isEmpty(), qPrintable(Describe(verify)));
}

// The unit's own command line with a fresh prefix at ~/.wine: Wine's COM5 and
// the meter's end of the pair pass every byte value both ways, the meter's
// port list offers its end and not Wine's, and the links go with socat.
void TestPackaging::bridgePassesBytesBothWays() {
  QVERIFY(!NeedTool(QStringLiteral("socat"), QStringLiteral("socat")).isEmpty());
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  // Canonical, because link targets and port names are compared below with paths built from it.
  const QDir root(QDir(scratch.path()).canonicalPath());
  const QProcessEnvironment env = BridgeEnvironment(root);
  QVERIFY(root.mkpath(QStringLiteral("home/.wine/dosdevices")));
  const QStringList command = BridgeCommand(QStringLiteral("com5"));
  // The program and the COM port, nothing more. A third part would mean that the unit's line has
  // changed in a way BridgeCommand may not split rightly.
  QCOMPARE(command.size(), 2);

  // Started directly and not through Run, which would wait for its end: the bridge has to keep
  // running while bytes pass.
  QProcess bridge;
  bridge.setProcessEnvironment(env);
  bridge.start(command.first(), command.mid(1));
  QVERIFY2(bridge.waitForStarted(kProgramTimeoutMs), qPrintable(bridge.errorString()));
  const QString wineEnd = root.filePath(QStringLiteral("home/.wine/dosdevices/com5"));
  const QString meterEnd = root.filePath(QStringLiteral("run/nimbrel/com5"));
  // A started process has not yet made its links, so both are polled for. Wine's end is reached
  // over two links, from dosdevices/com5 to run/nimbrel/wine/com5 and from there to the terminal;
  // the line below pins the first of them.
  QTRY_VERIFY_WITH_TIMEOUT(IsLinkToTerminal(meterEnd) && QFileInfo(wineEnd).canonicalFilePath().startsWith("/dev/pts/"),
                           kProgramTimeoutMs);
  QCOMPARE(QFileInfo(wineEnd).symLinkTarget(), root.filePath(QStringLiteral("run/nimbrel/wine/com5")));

  // The real device folders, but the scratch runtime folder, so that the port list finds this
  // bridge and not one of the tester's session.
  platform::PosixComm comm(QStringLiteral("/dev"), QStringLiteral("/sys"), root.filePath(QStringLiteral("run")),
                           serial::ProductLinks());
  const TPortaSeriale port(comm);
  QVERIFY2(port.PortList.contains(meterEnd), qPrintable(port.PortList.join(QLatin1Char(' '))));
  QVERIFY2(port.PortList.filter(QStringLiteral("/wine/")).isEmpty(), qPrintable(port.PortList.join(QLatin1Char(' '))));

  QByteArray everyByte;
  for (int value = 0; value < 256; ++value) everyByte.append(static_cast<char>(value));
  // Both ends are open and raw before the first byte is sent. A byte that met an end still in line
  // mode could be changed or echoed back to the sender.
  const RawTerminal wine(wineEnd);
  const RawTerminal meter(meterEnd);
  QVERIFY(wine.Ok() && meter.Ok());
  QVERIFY(meter.Write(everyByte));
  QCOMPARE(wine.Read(everyByte.size()), everyByte);
  QVERIFY(wine.Write(everyByte));
  QCOMPARE(meter.Read(everyByte.size()), everyByte);

  // terminate sends SIGTERM, as systemd does by default when a unit is stopped, and gives socat
  // the chance to remove its links; a kill would leave them.
  bridge.terminate();
  QVERIFY(bridge.waitForFinished(kProgramTimeoutMs));
  // exists follows links and says no for one whose terminal is gone, so a link left behind is
  // found only by the second question.
  QVERIFY2(!QFileInfo::exists(meterEnd) && !QFileInfo(meterEnd).isSymLink(), "socat leaves its links behind");
}

void TestPackaging::bridgeRefuses_data() {
  QTest::addColumn<QString>("instance");
  QTest::addColumn<QString>("winePrefix");  // relative to the scratch folder; empty: unset
  QTest::addColumn<bool>("prefixMade");
  // Empty adds nothing. A value that begins with "run" names another runtime folder. "file" and
  // "link" put something at the meter's end, and "blocked" puts a plain file where the folder for
  // Wine's end should be.
  QTest::addColumn<QString>("layout");  // what else the scratch folder holds
  QTest::addColumn<QString>("expected");
  const QString com5 = QStringLiteral("com5");
  QTest::newRow("no prefix at ~/.wine") << com5 << QString() << false << QString()
                                        << QStringLiteral("there is no Wine prefix at <scratch>/home/.wine");
  QTest::newRow("WINEPREFIX names none") << com5 << QStringLiteral("receiver") << false << QString()
                                         << QStringLiteral("there is no Wine prefix at <scratch>/receiver");
  QTest::newRow("no COM port") << QStringLiteral("ttyS0") << QString() << true << QString()
                               << QStringLiteral("'ttyS0' is no Wine COM port");
  // Without XDG_RUNTIME_DIR the bridge takes the meter's private folder
  // (faults/bridge_without_session.sh, as an ordinary user).
  for (const char* special : {",", "!!", ":"})
    QTest::newRow(qPrintable(QStringLiteral("runtime folder with %1").arg(special)))
        << com5 << QString() << true << QStringLiteral("run%1x").arg(special)
        << QStringLiteral("XDG_RUNTIME_DIR (<scratch>/run%1x) holds characters socat would take apart").arg(special);
  QTest::newRow("a file at the meter's end") << com5 << QString() << true << QStringLiteral("file")
                                             << QStringLiteral("<scratch>/run/nimbrel/com5 is not a link of an "
                                                               "earlier bridge");
  QTest::newRow("a link elsewhere at the meter's end")
      << com5 << QString() << true << QStringLiteral("link")
      << QStringLiteral("<scratch>/run/nimbrel/com5 is not a link of an earlier bridge");
  QTest::newRow("the folder cannot be made") << com5 << QString() << true << QStringLiteral("blocked")
                                             << QStringLiteral("cannot make the folder <scratch>/run/nimbrel/wine");
}

void TestPackaging::bridgeRefuses() {
  QFETCH(QString, instance);
  QFETCH(QString, winePrefix);
  QFETCH(bool, prefixMade);
  QFETCH(QString, layout);
  QFETCH(QString, expected);
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir root(QDir(scratch.path()).canonicalPath());
  QProcessEnvironment env = BridgeEnvironment(root);
  const QString settingsFile = root.filePath(QStringLiteral("notes.txt"));
  if (layout.startsWith(QStringLiteral("run"))) {
    QVERIFY(root.mkpath(layout));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(layout));
  }
  if (layout == QStringLiteral("file") || layout == QStringLiteral("link") || layout == QStringLiteral("blocked")) {
    QVERIFY(root.mkpath(QStringLiteral("run/nimbrel")));
    // The word "kept" goes into the file that must survive: for "file" it stands at the meter's
    // end itself, for "link" and "blocked" it is notes.txt, which the next steps link to or copy
    // into place.
    QFile notes(layout == QStringLiteral("file") ? root.filePath(QStringLiteral("run/nimbrel/com5")) : settingsFile);
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("kept") == 4);
    notes.close();
    if (layout == QStringLiteral("link"))
      QVERIFY(QFile::link(settingsFile, root.filePath(QStringLiteral("run/nimbrel/com5"))));
    if (layout == QStringLiteral("blocked")) QVERIFY(QFile::copy(settingsFile, root.filePath(QStringLiteral("run/nimbrel/wine"))));
  }
  if (!winePrefix.isEmpty()) env.insert(QStringLiteral("WINEPREFIX"), root.filePath(winePrefix));
  if (prefixMade) QVERIFY(root.mkpath(QStringLiteral("home/.wine/dosdevices")));
  const QStringList command = BridgeCommand(instance);
  QVERIFY(!command.isEmpty());

  const Outcome start = Run(command.first(), command.mid(1), env, root.path(), kProgramTimeoutMs);
  QVERIFY(start.Finished);
  QCOMPARE(start.ExitCode, 78);  // the unit's RestartPreventExitStatus
  const QString said = QString::fromLocal8Bit(start.Err);
  QCOMPARE(said.count(QLatin1Char('\n')), 1);
  // <scratch> is filled in only here, since the data function runs before the folder exists. The
  // copy is needed because replace changes the string it is called on. Only the start is compared,
  // so the message may go on with advice.
  const QString expectedStart = QStringLiteral("nimbrel-cat: ") + expected;
  QVERIFY2(said.startsWith(QString(expectedStart).replace(QStringLiteral("<scratch>"), root.path())), qPrintable(said));
  // With nothing else laid out, the refusal has to come before any folder is made. For "link" the
  // check below reads the link's target, so a bridge that had written through the link would be
  // found out.
  if (layout.isEmpty()) {
    QVERIFY2(!QFileInfo::exists(root.filePath(QStringLiteral("run/nimbrel"))), "links made before the refusal");
  } else if (!layout.startsWith(QStringLiteral("run"))) {  // what was there is left as it was
    QFile kept(layout == QStringLiteral("file") ? root.filePath(QStringLiteral("run/nimbrel/com5")) : settingsFile);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
  }
}

void TestPackaging::debianPackageHoldsTheInstallation() {
  const QString dpkgDeb = NeedTool(QStringLiteral("dpkg-deb"), QStringLiteral("dpkg"));
  QVERIFY(!dpkgDeb.isEmpty());
  QVERIFY(!NeedTool(QStringLiteral("dpkg-shlibdeps"), QStringLiteral("dpkg-dev")).isEmpty());
  const QString out = FScratch.filePath(QStringLiteral("package"));
  const Outcome pack =
      Run(QStringLiteral("cpack"),
          {QStringLiteral("--config"), FBuildDir + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out},
          QProcessEnvironment::systemEnvironment());
  QVERIFY2(pack.Finished && pack.ExitCode == 0, qPrintable(Describe(pack)));
  // The underscore after the name ends the package's name in a Debian file name, so a second
  // package such as nimbrel-data would not be counted. cpack's other output in the folder is
  // passed over as well.
  const QStringList debs = QDir(out).entryList({QStringLiteral("nimbrel_*.deb")}, QDir::Files);
  QCOMPARE(debs.size(), 1);
  const QString deb = QDir(out).filePath(debs.first());

  const Outcome listing = Run(dpkgDeb, {QStringLiteral("-c"), deb}, QProcessEnvironment::systemEnvironment());
  QVERIFY2(listing.Finished && listing.ExitCode == 0, qPrintable(Describe(listing)));
  const QString contents = QString::fromUtf8(listing.Out);
  for (const InstalledFile& f : kInstalledFiles) {
    const QString path = QStringLiteral("./usr/") + QLatin1String(f.Path);
    // dpkg-deb lists an entry as tar does, mode first and path last. The path is escaped because
    // its dots would match any character. The final $ keeps ./usr/bin/nimbrel from being satisfied
    // by ./usr/bin/nimbrel-sim, and since a dot does not match a line end, mode and path have to
    // come from the same line.
    const QRegularExpression line(QStringLiteral("^%1 .* %2$")
                                      .arg(f.Executable ? QStringLiteral("-rwxr-xr-x") : QStringLiteral("-rw-r--r--"),
                                           QRegularExpression::escape(path)),
                                  QRegularExpression::MultilineOption);
    QVERIFY2(line.match(contents).hasMatch(), qPrintable(path + QStringLiteral(" in\n") + contents));
  }

  // Asked for several fields, dpkg-deb prints each with its name in front. The checks below
  // include the name and the line end, so "Package: nimbrel" cannot be met by a longer package
  // name.
  const Outcome fields = Run(dpkgDeb,
                             {QStringLiteral("-f"), deb, QStringLiteral("Package"), QStringLiteral("Section"),
                              QStringLiteral("Maintainer"), QStringLiteral("Depends")},
                             QProcessEnvironment::systemEnvironment());
  QVERIFY2(fields.Finished && fields.ExitCode == 0, qPrintable(Describe(fields)));
  const QString control = QString::fromUtf8(fields.Out);
  QVERIFY2(control.contains(QStringLiteral("Package: nimbrel\n")), qPrintable(control));
  QVERIFY2(control.contains(QStringLiteral("Section: hamradio\n")), qPrintable(control));
  QVERIFY2(control.contains(QStringLiteral("Maintainer: Nimbrel team <nimbrel@example.invalid>\n")),
           qPrintable(control));
  // dpkg-shlibdeps found the linked libraries; the platform plugin's is named,
  // and the MQTT client's, which is loaded at run time.
  for (const char* library : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libxcb1", "libc6", "libmosquitto1"})
    QVERIFY2(control.contains(QLatin1String(library)),
             qPrintable(QLatin1String(library) + QStringLiteral(" in ") + control));

  // As Debian checks a package: no errors and no warnings.
  const QString lintian = NeedTool(QStringLiteral("lintian"), QStringLiteral("lintian"));
  QVERIFY(!lintian.isEmpty());
  const Outcome lint = Run(lintian, {deb}, QProcessEnvironment::systemEnvironment());
  QVERIFY2(lint.Finished && lint.ExitCode == 0, qPrintable(Describe(lint)));
  // By default lintian's status tells of errors but not of warnings, so its lines are searched
  // too: one that begins with "E: " or "W: " is a finding.
  const QRegularExpression finding(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption);
  QVERIFY2(!finding.match(QString::fromUtf8(lint.Out)).hasMatch(), qPrintable(Describe(lint)));
}

QTEST_MAIN(TestPackaging)
#include "tst_packaging.moc"
