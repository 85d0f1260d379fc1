// Publishing to a real mosquitto broker started here on a free port, with
// mosquitto_sub as the subscriber that says what arrived: the rows as JSON,
// at most ten a second, a reconnect of its own after the broker went, and a
// broker that is not there told without holding anyone up.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <mutex>

#include "measure/PublishTarget.h"
#include "measure/Publisher.h"

using measure::PublishTarget;

namespace {

constexpr int kWaitMs = 15000;

PublishTarget Local(quint16 port, const QString& topic) { return {QStringLiteral("127.0.0.1"), port, topic, {}, {}}; }

quint16 FreePort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// Debian puts the broker in /usr/sbin, which an ordinary user's PATH lacks.
QString Program() {
  return QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// A broker of the test's own, on 127.0.0.1:port, for as long as it lives.
class Broker {
 public:
  explicit Broker(quint16 port) : FPort(port) {
    QFile config(FDir.filePath(QStringLiteral("mosquitto.conf")));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n").arg(port).toUtf8());
    config.close();
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(Program(), {QStringLiteral("-c"), config.fileName()});
  }
  ~Broker() { Stop(); }
  bool Ready() {
    QDeadlineTimer deadline(kWaitMs);
    FProcess.waitForStarted(kWaitMs);
    while (!deadline.hasExpired() && FProcess.state() == QProcess::Running) {
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, FPort);
      if (probe.waitForConnected(200)) return true;
      QTest::qWait(50);
    }
    return false;
  }
  void Stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    FProcess.waitForFinished(5000);
  }

 private:
  QTemporaryDir FDir;
  quint16 FPort;
  QProcess FProcess;
};

// mosquitto_sub taking count messages of topic.
class Subscriber {
 public:
  Subscriber(quint16 port, const QString& topic, int count) {
    FProcess.start(QStringLiteral("mosquitto_sub"),
                   {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                    QStringLiteral("-t"), topic, QStringLiteral("-C"), QString::number(count), QStringLiteral("-W"),
                    QString::number(kWaitMs / 1000)});
  }
  ~Subscriber() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  bool Done() const { return FProcess.state() == QProcess::NotRunning; }
  QList<QJsonObject> Messages() {
    QList<QJsonObject> messages;
    for (const QByteArray& line : FProcess.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) messages << QJsonDocument::fromJson(line).object();
    return messages;
  }

 private:
  QProcess FProcess;
};

struct States {
  std::mutex lock;
  QList<bool> seen;
  QStringList reasons;
  measure::Publisher::StateChange Recorder() {
    return [this](bool connected, const QString& reason) {
      std::lock_guard<std::mutex> hold(lock);
      seen << connected;
      reasons << reason;
    };
  }
  bool Last(bool connected) {
    std::lock_guard<std::mutex> hold(lock);
    return !seen.isEmpty() && seen.last() == connected;
  }
};

// Hands the publisher a reading every 40 ms (25 replies a second), the level
// counting up, until the subscriber has what it waits for.
void FeedUntilDone(measure::Publisher& publisher, Subscriber& subscriber, int firstLevel) {
  QDeadlineTimer deadline(kWaitMs);
  for (int level = firstLevel; !subscriber.Done() && !deadline.hasExpired(); level = level % 255 + 1) {
    publisher.Take(measure::ReadingOf(QDateTime::currentMSecsSinceEpoch(), level, 7100000,
                                      QStringLiteral("/dev/ttyUSB0")));
    QTest::qWait(40);
  }
}

}  // namespace

class TestPublisher : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void targets_data();
  void targets();
  void rowsArriveAtTenASecond();
  void reconnectsByItself();
  void noBroker();
};

void TestPublisher::initTestCase() {
  if (Program().isEmpty())
    QSKIP("mosquitto is not installed (scripts/deps installs it)");
}

void TestPublisher::targets_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");  // empty: refused
  QTest::addColumn<QString>("user");
  QTest::newRow("host, port, topic") << "mqtt://broker.lan:1884/shack/meter" << "mqtt://broker.lan:1884/shack/meter" << "";
  QTest::newRow("default port") << "mqtt://10.0.0.5/levels" << "mqtt://10.0.0.5:1883/levels" << "";
  QTest::newRow("IPv6") << "mqtt://[::1]:1883/levels" << "mqtt://[::1]:1883/levels" << "";
  QTest::newRow("user and password, never shown") << "mqtt://ham:s3cret@broker:1883/x" << "mqtt://broker:1883/x" << "ham";
  QTest::newRow("another scheme") << "http://broker:1883/levels" << "" << "";
  QTest::newRow("no topic") << "mqtt://broker:1883/" << "" << "";
  QTest::newRow("a wildcard topic") << "mqtt://broker:1883/levels/#" << "" << "";
  QTest::newRow("port out of range") << "mqtt://broker:70000/levels" << "" << "";
  QTest::newRow("password in a bad value") << "mqtt://ham:s3cret@/levels" << "" << "";
  QTest::newRow("no host") << "mqtt:///levels" << "" << "";
}

void TestPublisher::targets() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QFETCH(QString, user);
  const measure::ParsedPublishTarget parsed = measure::ParsePublishTarget(text);
  QCOMPARE(parsed.value.has_value(), !shown.isEmpty());
  if (parsed.value) {
    QCOMPARE(parsed.value->Shown(), shown);
    QCOMPARE(parsed.value->user, user);
  } else {
    QVERIFY(!parsed.reason.isEmpty());
    QVERIFY(!parsed.reason.contains(QStringLiteral("s3cret")));
  }
}

// What arrives is the row as JSON, each at least 100 ms after the one before.
void TestPublisher::rowsArriveAtTenASecond() {
  const quint16 port = FreePort();
  Broker broker(port);
  QVERIFY(broker.Ready());
  States states;
  measure::Publisher publisher(Local(port, QStringLiteral("shack/meter")), states.Recorder());
  QTRY_VERIFY_WITH_TIMEOUT(states.Last(true), kWaitMs);
  Subscriber subscriber(port, QStringLiteral("shack/meter"), 12);
  FeedUntilDone(publisher, subscriber, 1);
  const QList<QJsonObject> messages = subscriber.Messages();
  QCOMPARE(messages.size(), 12);
  qint64 before = 0;
  for (const QJsonObject& m : messages) {
    const qint64 at = QDateTime::fromString(m.value("time_utc").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    QVERIFY2(before == 0 || at - before >= measure::kPublishSpacingMs, qPrintable(m.value("time_utc").toString()));
    before = at;
    QCOMPARE(m.value("frequency_hz").toDouble(), 7100000.0);
    QCOMPARE(m.value("source").toString(), QStringLiteral("/dev/ttyUSB0"));
    const int level = m.value("level").toInt();
    QVERIFY(level >= 1 && level <= 255);
    QCOMPARE(m.value("s_units").toString(), measure::ReadingOf(0, level, {}, {}).sUnits);
  }
}

void TestPublisher::reconnectsByItself() {
  const quint16 port = FreePort();
  auto broker = std::make_unique<Broker>(port);
  QVERIFY(broker->Ready());
  States states;
  measure::Publisher publisher(Local(port, QStringLiteral("levels")), states.Recorder());
  QTRY_VERIFY_WITH_TIMEOUT(states.Last(true), kWaitMs);
  broker.reset();
  QTRY_VERIFY_WITH_TIMEOUT(states.Last(false), kWaitMs);
  // Readings while the broker is away go nowhere, and hold nothing up.
  for (int i = 0; i < 20; ++i) publisher.Take(measure::ReadingOf(QDateTime::currentMSecsSinceEpoch() + i * 200, 50, {}, {}));
  broker = std::make_unique<Broker>(port);
  QVERIFY(broker->Ready());
  QTRY_VERIFY_WITH_TIMEOUT(states.Last(true), kWaitMs);
  Subscriber subscriber(port, QStringLiteral("levels"), 3);
  FeedUntilDone(publisher, subscriber, 100);
  QCOMPARE(subscriber.Messages().size(), 3);
}

void TestPublisher::noBroker() {
  States states;
  {
    measure::Publisher publisher(Local(FreePort(), QStringLiteral("levels")), states.Recorder());
    publisher.Take(measure::ReadingOf(0, 100, {}, {}));
    QTRY_VERIFY_WITH_TIMEOUT(states.Last(false), kWaitMs);
  }
  std::lock_guard<std::mutex> hold(states.lock);
  QCOMPARE(states.seen, QList<bool>{false});  // told once, however often it tried
  QVERIFY(!states.reasons.first().isEmpty());
}

QTEST_GUILESS_MAIN(TestPublisher)
#include "tst_publisher.moc"
