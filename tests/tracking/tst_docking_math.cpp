// The pure pieces of docking: the meter's place for a receiver corner, that
// place kept within reach of the screens, the steps of a slide, the title
// rule of the window lookup, and the ReceiverTitle setting's whole titles and
// patterns.
#include <QTest>
#include <limits>

#include "platform/desktop/X11Desktop.h"
#include "tracking/DockingMath.h"
#include "tracking/ReceiverTitle.h"

namespace {
// The ends of the 32-bit range. As offsets they push a sum out of int's reach, and kMin is also
// the one distance whose negation does not fit in 32 bits.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
// The meter window and its button strip's rows.
constexpr tracking::MeterShape kMeter{353, 196, 175, 20};
}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without the suffix, which then runs once per row. QFETCH finds a
// column by its name and type, so both slots must change together.
class TestDockingMath : public QObject {
  Q_OBJECT

 private slots:
  void docked_data();
  void docked();
  void inReach_data();
  void inReach();
  void slide_data();
  void slide();
  void titleMatches_data();
  void titleMatches();
  void receiverTitle_data();
  void receiverTitle();
  void overlongReceiverTitle_data();
  void overlongReceiverTitle();
};

void TestDockingMath::docked_data() {
  QTest::addColumn<QPoint>("receiver");  // left, top
  QTest::addColumn<int>("offsetTop");
  QTest::addColumn<int>("offsetLeft");
  QTest::addColumn<bool>("scrolled");
  QTest::addColumn<QPoint>("meter");

  // Left is 100 + 595 = 695, top is 50 + 365 = 415. The top offset comes before the left one, as
  // Docked takes them, while the points hold left first.
  QTest::newRow("built-in offsets") << QPoint(100, 50) << 365 << 595 << false << QPoint(695, 415);
  // The slide moves only the top: 415 - 126 = 289.
  QTest::newRow("built-in offsets, scrolled") << QPoint(100, 50) << 365 << 595 << true << QPoint(695, 289);
  QTest::newRow("receiver off the left edge") << QPoint(-700, -30) << 365 << 595 << false << QPoint(-105, 335);
  QTest::newRow("negative offsets are kept") << QPoint(100, 50) << -500 << -200 << false << QPoint(-100, -450);
  constexpr int kLimit = tracking::kPositionLimit;
  QTest::newRow("at the limit") << QPoint(kLimit - 595, 0) << 0 << 595 << false << QPoint(kLimit, 0);
  // Left adds up to kLimit + 1 and top starts at -kLimit - 1, so one row meets both ends of the
  // clamp.
  QTest::newRow("one past the limit stops at it") << QPoint(kLimit - 594, -kLimit - 1) << 0 << 595 << false
                                                  << QPoint(kLimit, -kLimit);
  QTest::newRow("scrolled past the lower limit") << QPoint(0, -kLimit) << 0 << 0 << true << QPoint(0, -kLimit);
  // 100 + 2147483647 does not fit in an int. Docked adds in 64 bits and clamps afterwards, which
  // gives the limit and not a wrapped negative number.
  QTest::newRow("sum beyond 32 bits stops at the limit") << QPoint(100, 50) << kMax << kMax << false
                                                         << QPoint(kLimit, kLimit);
  QTest::newRow("sum below 32 bits stops at the limit") << QPoint(-100, -50) << kMin << kMin << true
                                                        << QPoint(-kLimit, -kLimit);
}

void TestDockingMath::docked() {
  QFETCH(QPoint, receiver);
  QFETCH(int, offsetTop);
  QFETCH(int, offsetLeft);
  QFETCH(bool, scrolled);
  QFETCH(QPoint, meter);
  const tracking::Position place =
      tracking::Docked({receiver.x(), receiver.y()}, offsetTop, offsetLeft, -126, scrolled);
  QCOMPARE(QPoint(place.left, place.top), meter);
}

// The meter's place kept within reach: on a 1920 x 1080 screen (or 960 x
// 540, the same at a drawing ratio of 2), and on two side by side.
void TestDockingMath::inReach_data() {
  QTest::addColumn<QList<QRect>>("screens");
  QTest::addColumn<QRect>("receiver");
  QTest::addColumn<QPoint>("docked");
  QTest::addColumn<QPoint>("placed");
  const QList<QRect> one{{0, 0, 1920, 1080}};
  const QList<QRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const QList<QRect> scaled{{0, 0, 960, 540}};
  const QRect receiver(100, 50, 800, 600);
  QTest::newRow("on the screen") << one << receiver << QPoint(695, 415) << QPoint(695, 415);
  // The strip covers screen rows 25 to 44 (from -150 + 175), so the place stands although the
  // meter's upper 150 rows are cut off.
  QTest::newRow("body out, strip in") << one << receiver << QPoint(695, -150) << QPoint(695, -150);
  QTest::newRow("strip below the bottom") << one << QRect(100, 1061, 800, 19) << QPoint(695, 1426)
                                          << QPoint(695, 884);
  // The strip would end at 886 + 175 + 20 = 1081, one past the screen's 1080. The move then brings
  // in the whole meter, not just the strip: 1080 - 196 = 884, where 885 would have stood.
  QTest::newRow("strip one pixel out") << one << receiver << QPoint(695, 886) << QPoint(695, 884);
  QTest::newRow("strip on the last row") << one << receiver << QPoint(695, 884) << QPoint(695, 884);
  QTest::newRow("off the right") << one << receiver << QPoint(1800, 415) << QPoint(1567, 415);
  QTest::newRow("off the left and the top") << one << receiver << QPoint(-317, -176) << QPoint(0, 0);
  // The strip would end at 560 on a screen 540 high, so the top becomes 540 - 196 = 344. Left
  // stays, as 595 + 353 = 948 fits in 960.
  QTest::newRow("ratio 2, an unscaled receiver") << scaled << QRect(0, 0, 960, 540) << QPoint(595, 365)
                                                 << QPoint(595, 344);
  // The second screen spans 1920 to 3200 and 0 to 1024, hence 3200 - 353 = 2847 and 1024 - 196 =
  // 828.
  QTest::newRow("onto the receiver's screen") << two << QRect(2000, 100, 800, 600) << QPoint(2900, 1000)
                                              << QPoint(2847, 828);
  // The receiver is on the first screen, yet the place stands: the strip may lie on either one.
  QTest::newRow("strip on the second screen") << two << receiver << QPoint(2000, 500) << QPoint(2000, 500);
  // The strip would run from 1800 to 2153. The two screens together cover it, but neither holds it
  // whole, so the meter moves to the receiver's screen.
  QTest::newRow("strip across the seam") << two << receiver << QPoint(1800, 500) << QPoint(1567, 500);
  QTest::newRow("receiver on no screen") << two << QRect(-5000, 50, 100, 100) << QPoint(-4000, 500)
                                         << QPoint(0, 500);
  // 300 - 353 is negative, and the screen's low edge wins over it, so the top-left corner stays
  // visible.
  QTest::newRow("screen smaller than the meter") << QList<QRect>{{0, 0, 300, 150}} << QRect(0, 0, 300, 150)
                                                 << QPoint(40, 40) << QPoint(0, 0);
  constexpr int kLimit = tracking::kPositionLimit;
  QTest::newRow("at the position limit") << one << receiver << QPoint(kLimit, kLimit) << QPoint(1567, 884);
  // InReach must return before it asks ScreenOf, which needs at least one screen.
  QTest::newRow("no screens known") << QList<QRect>{} << receiver << QPoint(695, 5000) << QPoint(695, 5000);
}

void TestDockingMath::inReach() {
  QFETCH(QList<QRect>, screens);
  QFETCH(QRect, receiver);
  QFETCH(QPoint, docked);
  QFETCH(QPoint, placed);
  std::vector<tracking::Area> areas;
  // Sizes are passed, not QRect::right() or bottom(), which name the last pixel inside and would
  // come out one short.
  for (const QRect& screen : screens) areas.push_back({screen.left(), screen.top(), screen.width(), screen.height()});
  const tracking::Area window{receiver.left(), receiver.top(), receiver.width(), receiver.height()};
  const tracking::Position place = tracking::InReach({docked.x(), docked.y()}, kMeter, areas, window);
  QCOMPARE(QPoint(place.left, place.top), placed);
}

void TestDockingMath::slide_data() {
  QTest::addColumn<int>("distance");
  QTest::addColumn<qint64>("steps");
  QTest::addColumn<int>("delta");

  QTest::newRow("built-in, upwards") << -126 << qint64(126) << -1;
  QTest::newRow("downwards") << 40 << qint64(40) << 1;
  QTest::newRow("none") << 0 << qint64(0) << 0;
  // The steps need 64 bits, in the column as in Slide: 2147483648 is one more than an int holds.
  QTest::newRow("lowest 32-bit distance") << kMin << qint64(2147483648LL) << -1;
}

void TestDockingMath::slide() {
  QFETCH(int, distance);
  QFETCH(qint64, steps);
  QFETCH(int, delta);
  // The outer parentheses keep the comma within the braces from splitting the macro's arguments.
  QCOMPARE(tracking::SlideBy(distance), (tracking::Slide{steps, delta}));
  QCOMPARE(tracking::SlideBackFrom(distance), (tracking::Slide{steps, -delta}));
}

void TestDockingMath::titleMatches_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("matches");

  QTest::newRow("exact") << "Perseus" << true;
  QTest::newRow("small letters") << "perseus" << true;
  QTest::newRow("capitals") << "PERSEUS" << true;
  QTest::newRow("longer title") << "Perseus - SDR" << false;
  QTest::newRow("trailing space") << "Perseus " << false;
  QTest::newRow("shorter title") << "Perseu" << false;
  QTest::newRow("empty title") << "" << false;
}

void TestDockingMath::titleMatches() {
  QFETCH(QString, title);
  QFETCH(bool, matches);
  // The window's title comes first here and the wanted one second; tracking::TitleMatches takes
  // them the other way round.
  QCOMPARE(platform::TitleMatches(title, QStringLiteral("Perseus")), matches);
}

void TestDockingMath::receiverTitle_data() {
  QTest::addColumn<QString>("setting");
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("matches");

  QTest::newRow("missing: the default") << "" << "Perseus" << true;
  QTest::newRow("blank: the default") << "  " << "PERSEUS" << true;
  QTest::newRow("default is no prefix") << "" << "Perseus 2" << false;
  QTest::newRow("exact") << "Perseus" << "Perseus" << true;
  QTest::newRow("letter case ignored") << "perseus" << "PERSEUS" << true;
  QTest::newRow("whole title, not a part") << "Gqrx" << "Gqrx 2.17 - rtl=0" << false;
  QTest::newRow("glob over the whole title") << "Gqrx*" << "Gqrx 2.17 - rtl=0" << true;
  QTest::newRow("glob, case ignored") << "gqrx*" << "GQRX 2.17" << true;
  QTest::newRow("glob must start the title") << "Gqrx*" << "About Gqrx" << false;
  QTest::newRow("star may be empty") << "Gqrx*" << "Gqrx" << true;
  QTest::newRow("star in the middle") << "SDR*Studio" << "SDR Studio" << true;
  QTest::newRow("star in the middle, end must match") << "SDR*Studio" << "SDR Studio 2" << false;
  QTest::newRow("stars both ends") << "*wfview*" << "Icom - wfview 1.64" << true;
  // "b" is found first and ends at 2, which leaves nothing of "ab" to search for "a".
  QTest::newRow("pieces in order") << "*b*a*" << "ab" << false;
  // Head and tail need 2 + 2 characters and the title has 3, though it both starts with "ab" and
  // ends with "ba".
  QTest::newRow("pieces may not overlap") << "ab*ba" << "aba" << false;
  // The tail claims the only "SDR", so the middle piece is sought in "my " alone.
  QTest::newRow("middle piece may not run into the tail") << "*SDR*SDR" << "My SDR" << false;
  QTest::newRow("middle piece before the tail") << "*SDR*SDR" << "SDR - SDR" << true;
  QTest::newRow("middle piece found after a false start") << "*aab*" << "xaaab" << true;
  // At the second "c" five characters have matched and "d" was due. The table falls back to the
  // prefix "ab", and the search goes on without stepping back in the title.
  QTest::newRow("middle piece that repeats its start") << "*abcabd*" << "abcabcabd" << true;
  QTest::newRow("middle pieces, case folded") << "*GQRX*RTL*" << "gqrx 2.17 - rtl=0" << true;
  QTest::newRow("empty pieces between stars") << "Gqrx**rtl***" << "Gqrx - rtl" << true;
  QTest::newRow("a lone star: any title") << "*" << "" << true;
  QTest::newRow("question mark is itself") << "Perseus?*" << "Perseus1" << false;
  QTest::newRow("brackets are themselves") << "Perseus [COM3]*" << "Perseus [COM3] 2" << true;
  // Read as a character class, "[COM3]" would match the single "C".
  QTest::newRow("brackets, exact") << "Perseus [COM3]" << "Perseus C" << false;
  QTest::newRow("no star: dot is itself") << "Gqrx 2.17" << "Gqrx 2x17" << false;
}

void TestDockingMath::receiverTitle() {
  QFETCH(QString, setting);
  QFETCH(QString, title);
  QFETCH(bool, matches);
  QCOMPARE(tracking::TitleMatches(tracking::ReceiverTitleOrDefault(setting), title), matches);
  // Each setting in this table is within the length limit, so none may raise a message, the blank
  // one included.
  QCOMPARE(tracking::ReceiverTitleProblem(setting), QString());
}

// No window's title is read past 254 characters: a longer setting could name
// none, and would cost every lookup its length. It is set aside for the
// default, and the line for the user says so.
void TestDockingMath::overlongReceiverTitle_data() {
  QTest::addColumn<QString>("setting");
  QTest::addColumn<QString>("title");  // looked for

  const QString longest = QString(253, u'x') + u'*';
  QTest::newRow("254 characters: kept") << longest << longest;
  // The length counts after trimming: 258 characters come down to 254.
  QTest::newRow("254 within spaces: kept") << "  " + longest + "  " << longest;
  QTest::newRow("255 characters") << QString(255, u'x') << "Perseus";
  // One star and 5000 times "a*" make 1 + 10000 characters.
  QTest::newRow("a pattern of 10001") << "*" + QString("a*").repeated(5000) << "Perseus";
}

void TestDockingMath::overlongReceiverTitle() {
  QFETCH(QString, setting);
  QFETCH(QString, title);
  QCOMPARE(tracking::ReceiverTitleOrDefault(setting), title);
  const QString problem = tracking::ReceiverTitleProblem(setting);
  // A kept setting is expected back trimmed, so this tells the kept rows from those replaced by
  // the default.
  if (title == setting.trimmed()) {
    QCOMPARE(problem, QString());
  } else {
    // The message must give the trimmed length, not the raw one, and name the default in quotes.
    QVERIFY2(problem.contains(QString::number(setting.trimmed().size())) && problem.contains("\"Perseus\""),
             qPrintable(problem));
  }
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDockingMath)
#include "tst_docking_math.moc"
