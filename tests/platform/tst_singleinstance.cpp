// The single-instance lock on a real file system: where it lives, that a
// place or a lock file that another user could have set up is never trusted,
// nor taken for "no other instance", and that a second start finds the first
// whatever folders came or went in between. The folders stand in a scratch
// tree: run/ for the runtime folder, tmp/ for /tmp (sticky, open to all),
// cache/ for the home's.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>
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
  NoCache,          // no runtime folder, no cache: a user without a home
  TmpThere,         // tmp/nimbrel-<uid> ours and private, beside run/ and cache/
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
    case Layout::NoCache:
      tree.Places.runtime.clear();
      tree.Places.cache.clear();
      return true;
    case Layout::TmpThere:
      return mkdir(tree.Native(tree.Own()).constData(), 0700) == 0;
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
  void secondStartFindsTheFirst_data();
  void secondStartFindsTheFirst();
  void samePlacesWhateverTheEnvironment();
};

void TestSingleInstance::place_data() {
  QTest::addColumn<Layout>("layout");
  QTest::addColumn<Result>("result");
  QTest::addColumn<QStringList>("locks");  // where the lock files are, or a part of the reason given
  const QString lock = kName + QStringLiteral(".lock");
  const QString own = QStringLiteral("tmp/nimbrel-%1/").arg(geteuid()) + lock;
  const QString run = "run/" + lock, cache = "cache/" + lock;
  QTest::newRow("runtime folder and the cache") << Layout::Runtime << Result::First << QStringList{run, cache};
  QTest::newRow("no runtime folder: the cache") << Layout::NoRuntime << Result::First << QStringList{cache};
  QTest::newRow("runtime folder missing: the cache") << Layout::RuntimeMissing << Result::First << QStringList{cache};
  QTest::newRow("no cache either: our own under tmp") << Layout::NoCache << Result::First << QStringList{own};
  QTest::newRow("our own under tmp there: locked too") << Layout::TmpThere << Result::First
                                                       << QStringList{run, cache, own};
  QTest::newRow("tmp folder made by another user: passed over") << Layout::TmpOfAnotherUser << Result::First
                                                                << QStringList{cache};
  QTest::newRow("tmp folder a link: passed over") << Layout::TmpIsALink << Result::First << QStringList{cache};
  QTest::newRow("tmp folder open to all: passed over") << Layout::TmpOpenToAll << Result::First << QStringList{cache};
  QTest::newRow("lock file a link") << Layout::LockIsALink << Result::Untrusted << QStringList{"is a symbolic link"};
  QTest::newRow("held by another") << Layout::LockHeld << Result::AlreadyRunning << QStringList{run};
  QTest::newRow("nowhere to go") << Layout::NowhereToGo << Result::Untrusted << QStringList{"no private folder"};
}

void TestSingleInstance::place() {
  QFETCH(Layout, layout);
  QFETCH(Result, result);
  QFETCH(QStringList, locks);
  if (layout == Layout::TmpOfAnotherUser && geteuid() != 0) QSKIP("only root can make a folder of another user");
  Tree tree;
  QVERIFY(Arrange(tree, layout));
  QString why;
  QCOMPARE(SingleInstance::Take(kName, tree.Places, &why), result);
  if (result == Result::Untrusted) {
    QVERIFY2(why.contains(locks.value(0)) && !why.contains(u'\n'), qPrintable(why));
    return;
  }
  for (const QString& lock : locks) {
    QVERIFY2(QFileInfo(tree.Path(lock)).isFile(), qPrintable(lock));
    QVERIFY(!QFileInfo(tree.Path(lock)).isSymLink());
  }
  QCOMPARE(SingleInstance::Folders(tree.Places).size(), result == Result::First ? locks.size() : 2);
  if (QFileInfo::exists(tree.Path(tree.Own())) && layout != Layout::TmpOpenToAll)
    QCOMPARE(QFile::permissions(tree.Path(tree.Own())) & 0x0077, QFile::Permissions());
}

// Two starts of one user with folders made or removed between them, as a
// login makes /run/user/<uid>, a logout removes it, and another user may
// make or remove the folder under /tmp: the second start always finds the
// first, which holds its locks all along.
enum class Between { RuntimeMade, RuntimeRemoved, TmpTakenThenFreed, RuntimeMadeNoHome };

void TestSingleInstance::secondStartFindsTheFirst_data() {
  QTest::addColumn<Between>("between");
  QTest::newRow("a login makes the runtime folder") << Between::RuntimeMade;
  QTest::newRow("a logout removes it") << Between::RuntimeRemoved;
  QTest::newRow("tmp folder taken at the first start, freed after") << Between::TmpTakenThenFreed;
  QTest::newRow("no home: a login makes the runtime folder") << Between::RuntimeMadeNoHome;
}

void TestSingleInstance::secondStartFindsTheFirst() {
  QFETCH(Between, between);
  Tree tree;
  const QByteArray own = tree.Native(tree.Own());
  const QByteArray run = tree.Native("run");
  if (between == Between::RuntimeMade || between == Between::RuntimeMadeNoHome) QVERIFY(rmdir(run.constData()) == 0);
  if (between == Between::RuntimeMadeNoHome) tree.Places.cache.clear();
  if (between == Between::TmpTakenThenFreed) {
    tree.Places.runtime.clear();
    // Another user's folder, open to all; as an ordinary user, a folder of
    // ours open to all stands for it, refused alike.
    QVERIFY(mkdir(own.constData(), 0777) == 0 && chmod(own.constData(), 0777) == 0);
    if (geteuid() == 0) QVERIFY(chown(own.constData(), testing::OrdinaryUid(), static_cast<gid_t>(-1)) == 0);
  }
  QString why;
  QCOMPARE(SingleInstance::Take(kName, tree.Places, &why), Result::First);
  switch (between) {
    case Between::RuntimeMade:
    case Between::RuntimeMadeNoHome:
      QVERIFY(mkdir(run.constData(), 0700) == 0);
      break;
    case Between::RuntimeRemoved:
      QVERIFY(QDir(tree.Path("run")).removeRecursively());
      break;
    case Between::TmpTakenThenFreed:
      QVERIFY(rmdir(own.constData()) == 0);
      break;
  }
  QCOMPARE(SingleInstance::Take(kName, tree.Places, &why), Result::AlreadyRunning);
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
