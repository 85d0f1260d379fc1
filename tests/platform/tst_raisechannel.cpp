// The raise channel on a real unix socket: a request reaches the listener
// once, a file a killed meter left is taken over, nothing listens after the
// channel goes (and its file goes with it), and a name too long for a socket
// listens nowhere, so that a second start then only says a meter runs.
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include "platform/app/RaiseChannel.h"

using platform::RaiseChannel;

class TestRaiseChannel : public QObject {
  Q_OBJECT

 private slots:
  void requestReachesTheListenerOnce();
  void leftoverFileTakenOver();
  void nothingListensAfterIt();
  void nameTooLong();
  void answerReachesTheAsker();
};

void TestRaiseChannel::requestReachesTheListenerOnce() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("meter.raise"));
  int raised = 0;
  RaiseChannel channel(path, [&] {
    ++raised;
    return 'F';
  });
  QVERIFY(channel.Listening());
  QVERIFY(RaiseChannel::Ask(path));
  QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 5000);
  QTest::qWait(50);
  QCOMPARE(raised, 1);
  QVERIFY(RaiseChannel::Ask(path));
  QTRY_COMPARE_WITH_TIMEOUT(raised, 2, 5000);
}

void TestRaiseChannel::leftoverFileTakenOver() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("meter.raise"));
  // A meter killed outright leaves its socket file; here a plain file stands for it.
  QFile left(path);
  QVERIFY(left.open(QIODevice::WriteOnly));
  left.close();
  QVERIFY(!RaiseChannel::Ask(path));
  int raised = 0;
  RaiseChannel channel(path, [&] {
    ++raised;
    return 'F';
  });
  QVERIFY(channel.Listening());
  QVERIFY(RaiseChannel::Ask(path));
  QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 5000);
}

void TestRaiseChannel::nothingListensAfterIt() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("meter.raise"));
  { RaiseChannel channel(path, [] { return 'F'; }); }
  QVERIFY(!QFileInfo::exists(path));
  QVERIFY(!RaiseChannel::Ask(path));
}

void TestRaiseChannel::nameTooLong() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QString(200, u'x'));
  RaiseChannel channel(path, [] { return 'F'; });
  QVERIFY(!channel.Listening());
  QVERIFY(!RaiseChannel::Ask(path));
  QVERIFY(!RaiseChannel::Ask(QString()));
}

// The asker waits for the meter's answer; it runs on a thread of its own so
// that the listener's event loop can take the request meanwhile.
void TestRaiseChannel::answerReachesTheAsker() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("meter.raise"));
  RaiseChannel channel(path, [] { return 'M'; });
  QVERIFY(channel.Listening());
  std::atomic<char> answer{1};
  std::atomic<bool> listening{false};
  std::thread asker([&] {
    char heard = 1;
    listening = RaiseChannel::Ask(path, &heard);
    answer = heard;
  });
  QTRY_VERIFY_WITH_TIMEOUT(answer != 1, 5000);
  asker.join();
  QVERIFY(listening);
  QCOMPARE(answer.load(), 'M');
  // Nobody listening: no answer, and no wait for one.
  char none = 1;
  QVERIFY(!RaiseChannel::Ask(dir.filePath(QStringLiteral("other.raise")), &none));
  QCOMPARE(none, '\0');
}

QTEST_GUILESS_MAIN(TestRaiseChannel)
#include "tst_raisechannel.moc"
