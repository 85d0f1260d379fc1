// The polling link on a real pty whose other side (a bridge, a receiver
// program) does not read for a while: what it finds waiting when it does.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QTest>

#include "platform/comm/PosixComm.h"
#include "serial/CivFrame.h"
#include "serial/PollingLink.h"
#include "sources/CatSource.h"

class TestLinkLateOpen : public QObject {
  Q_OBJECT

 private slots:
  void lateReaderFindsOneQueryASecond();
};

// Three seconds of 20 ms ticks while the other side reads nothing: one query
// went out at the start and one more each second, not one every other tick.
void TestLinkLateOpen::lateReaderFindsOneQueryASecond() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  QVERIFY(master >= 0);
  QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
  termios raw{};
  QVERIFY(::tcgetattr(master, &raw) == 0);
  ::cfmakeraw(&raw);
  QVERIFY(::tcsetattr(master, TCSANOW, &raw) == 0);
  const QString terminal = QString::fromLocal8Bit(::ptsname(master));

  platform::PosixComm comm;
  serial::PollingLink line(comm, [] { return false; });
  sources::CatSource link(line, [] { return false; });
  QCOMPARE(link.Start({terminal, 0xE0, 0xE1, false, 20}).outcome, sources::CatSource::Outcome::Started);
  constexpr int kTicksInThreeSeconds = 3000 / 20;
  for (int tick = 0; tick < kTicksInThreeSeconds; ++tick) link.Tick();

  QByteArray waiting;
  char buffer[8192];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  for (long n; (n = ::read(master, buffer, sizeof buffer)) > 0;) waiting.append(buffer, n);
  link.Stop();
  ::close(master);
  const QByteArray query = serial::MeterQuery(0xE0, 0xE1);
  QCOMPARE(waiting.size() % query.size(), 0);
  const qsizetype queries = waiting.count(query);
  QVERIFY2(queries >= 1 && queries <= 4, qPrintable(QString::number(queries)));
}

QTEST_GUILESS_MAIN(TestLinkLateOpen)
#include "tst_link_late_open.moc"
