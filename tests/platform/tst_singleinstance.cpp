// The single-instance lock on a real file system: where it lives, and that a
// place or a lock file that another user could have set up is never trusted,
// nor taken for "no other instance". The folders stand in a scratch tree:
// run/ for the runtime folder, tmp/ for /tmp (sticky, open to all), cache/.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/app/SingleInstance.h"
#include "tests/support/OrdinaryUser.h"

using platform::SingleInstance;
using Result = SingleInstance::Result;

namespace {

const QString kName = QStringLiteral("NimbrelTest");

// How the scratch tree is laid out before the lock is taken.
enum class Layout {
  Runtime,          // run/ is there
  NoRuntime,        // no runtime folder named
  RuntimeMissing,   // run/ named but missing
  TmpOfAnotherUser, // tmp/nimbrel-<uid> made first by another user
  TmpIsALink,       // tmp/nimbrel-<uid> a link to a folder of ours
  TmpOpenToAll,     // tmp/nimbrel-<uid> ours, but others may write it
  LockIsALink,      // run/NimbrelTest.lock a link to a file of ours
  LockHeld,         // another process holds run/NimbrelTest.lock
  NowhereToGo,      // no runtime folder, no tmp, no cache
};

struct Tree {
  Tree() {
    QDir(Dir.path()).mkpath(QStringLiteral("run"));
    QDir(Dir.path()).mkpath(QStringLiteral("tmp"));
    chmod(Native("tmp").constData(), 01777);
    chmod(Native("run").constData(), 0700);
    Places.runtime = Path("run");
    Places.tmp = Path("tmp");
    Places.cache = Path("cache");
    Places.uid = geteuid();
  }
  QString Path(const QString& relative) const { return Dir.filePath(relative); }
  QByteArray Native(const QString& relative) const { return QFile::encodeName(Path(relative)); }
  QString Own() const { return QStringLiteral("tmp/nimbrel-") + QString::number(Places.uid); }

  QTemporaryDir Dir;
  SingleInstance::Places Places;
};

// Lays the tree out; false when it cannot be done here.
bool Arrange(Tree& tree, Layout layout) {
  switch (layout) {
    case Layout::Runtime:
      return true;
    case Layout::NoRuntime:
      tree.Places.runtime.clear();
      return true;
    case Layout::RuntimeMissing:
      tree.Places.runtime = tree.Path("missing");
      return true;
    case Layout::TmpOfAnotherUser:
      tree.Places.runtime.clear();
      return mkdir(tree.Native(tree.Own()).constData(), 0700) == 0 &&
             chown(tree.Native(tree.Own()).constData(), testing::OrdinaryUid(), static_cast<gid_t>(-1)) == 0;
    case Layout::TmpIsALink:
      tree.Places.runtime.clear();
      return QDir(tree.Dir.path()).mkdir("elsewhere") && chmod(tree.Native("elsewhere").constData(), 0700) == 0 &&
             symlink(tree.Native("elsewhere").constData(), tree.Native(tree.Own()).constData()) == 0;
    case Layout::TmpOpenToAll:
      tree.Places.runtime.clear();
      return mkdir(tree.Native(tree.Own()).constData(), 0700) == 0 &&
             chmod(tree.Native(tree.Own()).constData(), 0777) == 0;
    case Layout::LockIsALink: {
      QFile target(tree.Path("run/elsewhere"));
      return target.open(QIODevice::WriteOnly) &&
             symlink("elsewhere", tree.Native("run/" + kName + ".lock").constData()) == 0;
    }
    case Layout::LockHeld: {
      QString why;
      return SingleInstance::Take(kName, tree.Places, &why) == Result::First;
    }
    case Layout::NowhereToGo:
      tree.Places.runtime.clear();
      tree.Places.tmp = tree.Path("no-tmp");
      tree.Places.cache.clear();
      return true;
  }
  return false;
}

}  // namespace

class TestSingleInstance : public QObject {
  Q_OBJECT

 private slots:
  void place_data();
  void place();
  void samePlacesWhateverTheEnvironment();
};

void TestSingleInstance::place_data() {
  QTest::addColumn<Layout>("layout");
  QTest::addColumn<Result>("result");
  QTest::addColumn<QString>("lock");  // where the lock file is, or a part of the reason given
  const QString own = QStringLiteral("tmp/nimbrel-%1/").arg(geteuid());
  const QString lock = kName + QStringLiteral(".lock");
  QTest::newRow("runtime folder") << Layout::Runtime << Result::First << "run/" + lock;
  QTest::newRow("no runtime folder: our own under tmp") << Layout::NoRuntime << Result::First << own + lock;
  QTest::newRow("runtime folder missing") << Layout::RuntimeMissing << Result::First << own + lock;
  QTest::newRow("tmp folder made by another user: the cache") << Layout::TmpOfAnotherUser << Result::First
                                                              << "cache/" + lock;
  QTest::newRow("tmp folder a link: the cache") << Layout::TmpIsALink << Result::First << "cache/" + lock;
  QTest::newRow("tmp folder open to all: the cache") << Layout::TmpOpenToAll << Result::First << "cache/" + lock;
  QTest::newRow("lock file a link") << Layout::LockIsALink << Result::Untrusted << "is a symbolic link";
  QTest::newRow("held by another") << Layout::LockHeld << Result::AlreadyRunning << "run/" + lock;
  QTest::newRow("nowhere to go") << Layout::NowhereToGo << Result::Untrusted << "no private folder";
}

void TestSingleInstance::place() {
  QFETCH(Layout, layout);
  QFETCH(Result, result);
  QFETCH(QString, lock);
  if (layout == Layout::TmpOfAnotherUser && geteuid() != 0) QSKIP("only root can make a folder of another user");
  Tree tree;
  QVERIFY(Arrange(tree, layout));
  QString why;
  QCOMPARE(SingleInstance::Take(kName, tree.Places, &why), result);
  if (result == Result::Untrusted) {
    QVERIFY2(why.contains(lock) && !why.contains(u'\n'), qPrintable(why));
    return;
  }
  QVERIFY(QFileInfo(tree.Path(lock)).isFile());
  QVERIFY(!QFileInfo(tree.Path(lock)).isSymLink());
  if (lock.startsWith("tmp/")) QCOMPARE(QFileInfo(tree.Path(lock)).absoluteDir().path(), tree.Path(tree.Own()));
  if (lock.startsWith("tmp/")) QCOMPARE(QFile::permissions(tree.Path(tree.Own())) & 0x0077, QFile::Permissions());
}

// Meters started with different environments (a session's, one without
// XDG_RUNTIME_DIR, one with a folder of its own, another HOME) look for the
// lock in the same places.
void TestSingleInstance::samePlacesWhateverTheEnvironment() {
  const char* const names[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
  QList<QByteArray> saved;
  for (const char* name : names) saved << (qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
  for (const char* name : names) qunsetenv(name);
  const SingleInstance::Places bare = SingleInstance::ForUser();
  QTemporaryDir elsewhere;
  for (const char* name : names) qputenv(name, elsewhere.path().toLocal8Bit());
  const SingleInstance::Places custom = SingleInstance::ForUser();
  for (int i = 0; i < 3; ++i)
    saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
  QCOMPARE(custom.runtime, QStringLiteral("/run/user/%1").arg(geteuid()));
  QCOMPARE(bare.runtime, custom.runtime);
  QCOMPARE(bare.tmp, custom.tmp);
  QCOMPARE(bare.cache, custom.cache);
  QVERIFY(!custom.cache.startsWith(elsewhere.path()));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
