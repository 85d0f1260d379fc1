// The installation as a user gets it: this build tree installed into a scratch
// prefix with cmake --install and checked file by file, the desktop entry and
// the manual pages validated by their own tools, the desktop launcher run in a
// scratch home, the programs' first words without a display, and the Debian
// package built with cpack and listed with dpkg-deb.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kToolTimeoutMs = 120'000;  // cpack with dpkg-shlibdeps is the slow one
constexpr int kProgramTimeoutMs = 20'000;

const QString kUnset = QStringLiteral("<unset>");
const QByteArray kTemplateMark = "<template>";

struct Outcome {
  bool Finished = false;
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
};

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
    process.kill();
    process.waitForFinished(kProgramTimeoutMs);
  }
  outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  outcome.Out = process.readAllStandardOutput();
  outcome.Err = process.readAllStandardError();
  return outcome;
}

QString Describe(const Outcome& o) {
  return QStringLiteral("exit %1, finished %2\nstdout: %3\nstderr: %4")
      .arg(o.ExitCode)
      .arg(o.Finished)
      .arg(QString::fromLocal8Bit(o.Out), QString::fromLocal8Bit(o.Err));
}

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
const InstalledFile kInstalledFiles[] = {
    {"bin/nimbrel", true},
    {"bin/nimbrel-sim", true},
    {"bin/nimbrel-desktop", true},
    {"share/applications/nimbrel.desktop", false},
    {"share/nimbrel/ConfigSmeter.txt", false},
    {"share/icons/hicolor/16x16/apps/nimbrel.png", false},
    {"share/icons/hicolor/32x32/apps/nimbrel.png", false},
    {"share/icons/hicolor/48x48/apps/nimbrel.png", false},
    {"share/icons/hicolor/256x256/apps/nimbrel.png", false},
    {"share/man/man1/nimbrel.1", false},
    {"share/man/man1/nimbrel-desktop.1", false},
    {"share/man/man1/nimbrel-sim.1", false},
};

QString NeedTool(const QString& name, const QString& package) {
  const QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty())
    qWarning("%s is missing: install the Debian package %s (scripts/deps does)", qPrintable(name), qPrintable(package));
  return path;
}

// The desktop entry as key=value pairs of its one group.
QHash<QString, QString> DesktopEntryKeys(const QByteArray& text) {
  QHash<QString, QString> keys;
  for (const QByteArray& line : text.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0 && !line.startsWith('#'))
      keys.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  return keys;
}

}  // namespace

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
  void meterWithoutDisplaySaysSoInOneLine_data();
  void meterWithoutDisplaySaysSoInOneLine();
  void debianPackageHoldsTheInstallation();

 private:
  QString Installed(const QString& relative) const { return FPrefix + QLatin1Char('/') + relative; }
  // A prefix of its own around the installed launcher: a stand-in meter that
  // records where it was started, next to the installed template.
  QString MakeLauncherPrefix(const QString& root) const;
  static QProcessEnvironment CleanEnvironment();

  QTemporaryDir FScratch;
  QString FBuildDir = QStringLiteral(NIMBREL_BUILD_DIR);
  QString FSourceDir = qEnvironmentVariable("NIMBREL_SOURCE_DIR");
  QString FPrefix;
};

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
  QCOMPARE(info.isExecutable(), executable);
}

void TestPackaging::iconHasItsSize_data() {
  QTest::addColumn<int>("size");
  for (int size : {16, 32, 48, 256}) QTest::newRow(qPrintable(QStringLiteral("%1 pixels").arg(size))) << size;
}

void TestPackaging::iconHasItsSize() {
  QFETCH(int, size);
  const QImage icon(Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/nimbrel.png").arg(size)), "PNG");
  QVERIFY(!icon.isNull());
  QCOMPARE(icon.size(), QSize(size, size));
  QVERIFY2(icon.hasAlphaChannel(), "an icon with square corners on every theme");
}

void TestPackaging::templateIsTheProgramsFile() {
  const QByteArray installed = ReadAll(Installed(QStringLiteral("share/nimbrel/ConfigSmeter.txt")));
  QCOMPARE(installed, ReadAll(FSourceDir + QStringLiteral("/packaging/ConfigSmeter.txt")));
  QVERIFY(installed.count("\r\n") >= 12);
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
  QVERIFY2(!said.contains(QStringLiteral("error:")) && !said.contains(QStringLiteral("warning:")), qPrintable(said));

  // What it names must be what the installation holds.
  const QHash<QString, QString> keys = DesktopEntryKeys(ReadAll(entry));
  QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Nimbrel"));
  QCOMPARE(keys.value(QStringLiteral("Categories")), QStringLiteral("HamRadio;Utility;"));
  QVERIFY(QFileInfo(Installed(QStringLiteral("bin/") + keys.value(QStringLiteral("Exec")))).isExecutable());
  QVERIFY(QFileInfo::exists(
      Installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(keys.value(QStringLiteral("Icon"))))));
}

void TestPackaging::manualPagesRender_data() {
  QTest::addColumn<QString>("page");
  QTest::newRow("the meter") << QStringLiteral("man1/nimbrel.1");
  QTest::newRow("the desktop launcher, by its link") << QStringLiteral("man1/nimbrel-desktop.1");
  QTest::newRow("the stand-in receiver") << QStringLiteral("man1/nimbrel-sim.1");
}

void TestPackaging::manualPagesRender() {
  QFETCH(QString, page);
  const QString groff = NeedTool(QStringLiteral("groff"), QStringLiteral("groff-base"));
  QVERIFY(!groff.isEmpty());
  // From the manual's root, as man reads it, so that a .so link resolves.
  const QString root = Installed(QStringLiteral("share/man"));
  const Outcome text = Run(
      groff, {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-Tutf8"), QStringLiteral("-P-cbou"), page},
      QProcessEnvironment::systemEnvironment(), root);
  QVERIFY2(text.Finished && text.ExitCode == 0, qPrintable(Describe(text)));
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
  if (throughSymlink) {
    QVERIFY(root.mkpath(QStringLiteral("elsewhere/bin")));
    const QString link = root.filePath(QStringLiteral("elsewhere/bin/nimbrel-desktop"));
    QVERIFY(QFile::link(launcher, link));
    launcher = link;
  }
  const QString expectedFolder = root.filePath(folder);
  QVERIFY(root.mkpath(home));
  if (!settingsBefore.isNull() || !backupBefore.isNull()) QVERIFY(QDir().mkpath(expectedFolder));
  if (!settingsBefore.isNull()) QVERIFY(WriteAll(expectedFolder + QStringLiteral("/ConfigSmeter.txt"), settingsBefore));
  if (!backupBefore.isNull()) QVERIFY(WriteAll(expectedFolder + QStringLiteral("/ConfigSmeter.bak"), backupBefore));

  QProcessEnvironment env = CleanEnvironment();
  env.insert(QStringLiteral("HOME"), root.filePath(home));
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
  if (!backupBefore.isNull()) QCOMPARE(ReadAll(expectedFolder + QStringLiteral("/ConfigSmeter.bak")), backupBefore);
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
  QCOMPARE(said.count(QLatin1Char('\n')), 1);
  QVERIFY2(said.startsWith(QStringLiteral("nimbrel-desktop: ") + expected), qPrintable(said));
  QVERIFY2(!QFileInfo::exists(record), "the meter must not start");
}

void TestPackaging::meterWithoutDisplaySaysSoInOneLine_data() {
  QTest::addColumn<QString>("display");
  QTest::newRow("no DISPLAY at all") << kUnset;
  // :189 is kept free of servers in this project's test range.
  QTest::newRow("a DISPLAY with no server") << QStringLiteral(":189");
}

void TestPackaging::meterWithoutDisplaySaysSoInOneLine() {
  QFETCH(QString, display);
  QVERIFY2(!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X189")), "a server runs on :189");
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QProcessEnvironment env = CleanEnvironment();
  if (display != kUnset) env.insert(QStringLiteral("DISPLAY"), display);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
  const Outcome start = Run(Installed(QStringLiteral("bin/nimbrel")), {}, env, folder.path(), kProgramTimeoutMs);
  QVERIFY2(start.Finished, "the meter must end by itself");
  QCOMPARE(start.ExitCode, 1);
  const QString said = QString::fromLocal8Bit(start.Err);
  QCOMPARE(said.count(QLatin1Char('\n')), 1);
  QVERIFY2(said.startsWith(QStringLiteral("nimbrel: ")), qPrintable(said));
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
  const QStringList debs = QDir(out).entryList({QStringLiteral("nimbrel_*.deb")}, QDir::Files);
  QCOMPARE(debs.size(), 1);
  const QString deb = QDir(out).filePath(debs.first());

  const Outcome listing = Run(dpkgDeb, {QStringLiteral("-c"), deb}, QProcessEnvironment::systemEnvironment());
  QVERIFY2(listing.Finished && listing.ExitCode == 0, qPrintable(Describe(listing)));
  const QString contents = QString::fromUtf8(listing.Out);
  for (const InstalledFile& f : kInstalledFiles) {
    const QString path = QStringLiteral("./usr/") + QLatin1String(f.Path);
    const QRegularExpression line(QStringLiteral("^%1 .* %2$")
                                      .arg(f.Executable ? QStringLiteral("-rwxr-xr-x") : QStringLiteral("-rw-r--r--"),
                                           QRegularExpression::escape(path)),
                                  QRegularExpression::MultilineOption);
    QVERIFY2(line.match(contents).hasMatch(), qPrintable(path + QStringLiteral(" in\n") + contents));
  }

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
  // dpkg-shlibdeps found the linked libraries; the platform plugin's is named.
  for (const char* library : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libxcb1", "libc6"})
    QVERIFY2(control.contains(QLatin1String(library)),
             qPrintable(QLatin1String(library) + QStringLiteral(" in ") + control));
}

QTEST_MAIN(TestPackaging)
#include "tst_packaging.moc"
