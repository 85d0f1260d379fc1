// The serial line's pace as the stand-in keeps it: when each byte of a
// meter query and of its reply is whole at the far end, on one wire each way
// and on one wire for both.
#include <QTest>

#include "sim/WireClock.h"

using sim::Duplex;
using sim::WireClock;

namespace {

constexpr qint64 kByte = 520'833;  // ns for ten bits at 19200 baud

struct Step {
  char way;         // 'i' towards the stand-in, 'o' from it
  qint64 sentNs;    // when the sender hands the byte to its wire
  qint64 wholeNs;   // when the far end has it
};

}  // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestWireClock : public QObject {
  Q_OBJECT

 private slots:
  void pace_data() {
    QTest::addColumn<int>("duplex");
    QTest::addColumn<QList<Step>>("steps");
    const int full = int(Duplex::Full), half = int(Duplex::Half);
    // Three bytes of a query written at once, then the reply's first byte
    // once the query is whole.
    const QList<Step> exchange{{'i', 0, kByte}, {'i', 0, 2 * kByte}, {'i', 0, 3 * kByte},
                               {'o', 3 * kByte, 4 * kByte}};
    QTest::newRow("a query, then its reply: full") << full << exchange;
    QTest::newRow("a query, then its reply: half") << half << exchange;
    // An unasked frame going out while a query comes in.
    QTest::newRow("both ways at once: full")
        << full << QList<Step>{{'o', 0, kByte}, {'o', 0, 2 * kByte}, {'i', 0, kByte}, {'i', 0, 2 * kByte}};
    QTest::newRow("both ways at once: half waits for the wire")
        << half << QList<Step>{{'o', 0, kByte}, {'o', 0, 2 * kByte}, {'i', 0, 3 * kByte}, {'i', 0, 4 * kByte}};
    QTest::newRow("an idle wire starts afresh")
        << full << QList<Step>{{'i', 0, kByte}, {'i', 10 * kByte, 11 * kByte}, {'o', 20 * kByte, 21 * kByte}};
  }

  void pace() {
    QFETCH(int, duplex);
    QFETCH(QList<Step>, steps);
    WireClock wire(19200, Duplex(duplex));
    QCOMPARE(wire.ByteNs(), kByte);
    for (const Step& step : steps) {
      const qint64 whole = step.way == 'i' ? wire.Inbound(step.sentNs) : wire.Outbound(step.sentNs);
      QCOMPARE(whole, step.wholeNs);
    }
  }
};

QTEST_APPLESS_MAIN(TestWireClock)
#include "tst_wireclock.moc"
