// The command bar's rule as a table: for each of the window's states, which
// buttons show and which of the shown ones refuse a click.
#include <QTest>

#include "app/CommandBar.h"

namespace {

// "Synch Setup- Lock": the shown buttons in bar order; '-' marks one that
// refuses a click.
QString Shown(const TCommandBar& bar) {
  const std::pair<const char*, TButtonState> buttons[] = {
      {"Synch", bar.synch},   {"SynchOn", bar.synchOn}, {"Setup", bar.setup},   {"BackGround", bar.background},
      {"Lock", bar.lock},     {"LockOn", bar.lockOn},   {"Scroll", bar.scroll}, {"ScrollOn", bar.scrollOn}};
  QStringList out;
  for (const auto& [name, state] : buttons) {
    if (state.visible) out << QString::fromLatin1(name) + (state.enabled ? "" : "-");
  }
  return out.join(' ');
}

}  // namespace

class TestCommandBar : public QObject {
  Q_OBJECT
 private slots:
  void eachStateShowsItsButtons_data();
  void eachStateShowsItsButtons();
  void hiddenScrollButtonsFollowTheLock();
};

void TestCommandBar::eachStateShowsItsButtons_data() {
  QTest::addColumn<bool>("running");
  QTest::addColumn<bool>("locked");
  QTest::addColumn<bool>("slid");
  QTest::addColumn<QString>("shown");
  QTest::newRow("at start") << false << false << false << "Synch Setup BackGround Lock Scroll-";
  QTest::newRow("polling") << true << false << false << "SynchOn Setup- BackGround Lock Scroll-";
  QTest::newRow("locked") << false << true << false << "Synch Setup BackGround- LockOn Scroll";
  QTest::newRow("locked and slid") << false << true << true << "Synch Setup BackGround- LockOn ScrollOn";
  QTest::newRow("polling, locked, slid") << true << true << true << "SynchOn Setup- BackGround- LockOn ScrollOn";
  // Unlocked while slid up: the slide stays, and so does ScrollOn, but it no
  // longer slides back.
  QTest::newRow("slid, then unlocked") << false << false << true << "Synch Setup BackGround Lock ScrollOn-";
}

void TestCommandBar::eachStateShowsItsButtons() {
  QFETCH(bool, running);
  QFETCH(bool, locked);
  QFETCH(bool, slid);
  QFETCH(QString, shown);
  QCOMPARE(Shown(CommandBarFor(running, locked, slid)), shown);
}

void TestCommandBar::hiddenScrollButtonsFollowTheLock() {
  // The hidden one of the pair is enabled with the lock too, so that the
  // slide shows it ready.
  QVERIFY(CommandBarFor(false, true, false).scrollOn.enabled);
  QVERIFY(!CommandBarFor(false, false, false).scrollOn.enabled);
  QVERIFY(CommandBarFor(false, true, true).scroll.enabled);
}

QTEST_MAIN(TestCommandBar)
#include "tst_command_bar.moc"
