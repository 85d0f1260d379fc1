// The meter window's link handlers, through what the window does: Synch and
// its orange twin, the poll timer turning replies into the needle, the boxes
// for an unopenable port, a missing and a silent receiver, the rest at home
// while the receiver's window is gone, the close while polling, and the reply
// lamp.
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <functional>

#include "app/ReplyLamp.h"
#include "needle/NeedleMath.h"
#include "serial/CivFrame.h"
#include "tests/support/MeterFixture.h"
#include "tests/support/PaintLog.h"

using testing::MeterFixture;

namespace {

const QString kPort = QStringLiteral("ttyCAT");

QByteArray Reply(int first, int second) {
  QByteArray out;
  for (int v : {0xFE, 0xFE, 0xE1, 0xE0, 0x15, 0x02, first, second, 0xFD}) out.append(static_cast<char>(v));
  return out;
}

// A meter whose settings name the simulated port, with the presence check as
// asked and, optionally, a receiver window on the desktop.
struct LinkFixture : MeterFixture {
  explicit LinkFixture(bool checkPerseus = false, bool receiverWindow = true)
      : MeterFixture(testing::TemplateSettings()
                         .replace("COM11", kPort.toLatin1())
                         .replace("CheckPerseus=0", checkPerseus ? "CheckPerseus=1" : "CheckPerseus=0")) {
    Comm.AddPort(kPort);
    if (receiverWindow) Receiver = Desktop.Add(QStringLiteral("Perseus"), QRect(100, 50, 800, 600));
    Meter->FormShow();
  }
  platform::SimComm::Port& Port() { return *Comm.Find(kPort); }
  // The Synch buttons and Setup as "synch / synch on / setup", each V or H, + or -.
  QString Buttons() const {
    const auto state = [](const TKelButton* b) { return QString(b->Visible() ? 'V' : 'H') + (b->Enabled() ? '+' : '-'); };
    return state(Meter->KelButtonSynch) + ' ' + state(Meter->KelButtonSynchOn) + ' ' + state(Meter->KelButtonSetup);
  }
  platform::WindowId Receiver = 0;
};

const QString kStopped = QStringLiteral("V+ H+ V+");
const QString kRunning = QStringLiteral("H+ V+ V-");

}  // namespace

class TestMeterLink : public QObject {
  Q_OBJECT

 private slots:
  void synchStartsThePollTimer();
  void floodOfRepliesPaintsOnce();
  void silentReceiverRestsTheNeedle();
  void eachTickRestartsThePeriod();
  void unopenablePortShowsTheBox();
  void receiverMissingAtSynch_data();
  void receiverMissingAtSynch();
  void receiverGoneRestsAtHomeThenPollingResumes();
  void silentReceiverShowsTheBoxOnce();
  void stopRestsNeedleAndClosesPort();
  void closeWhileRunningClosesPortFirst_data();
  void closeWhileRunningClosesPortFirst();
  void lampLightsWhileRepliesArrive_data();
  void lampLightsWhileRepliesArrive();
  void lampStatesDifferInShape();
  void portGoneShownUntilItIsBack();
};

void TestMeterLink::synchStartsThePollTimer() {
  LinkFixture f;
  f.Edit([](settings::MeterSettings& v) { v.FCatInterval = 35; });
  f.Desktop.SetForeground(f.Desktop.Add(QStringLiteral("Editor"), QRect(0, 0, 10, 10)));
  f.Meter->KelButtonSynchClick();
  QVERIFY(f.Errors.isEmpty());
  QVERIFY(f.Meter->LinkActive());
  QCOMPARE(f.Port().written, serial::MeterQuery(0xE0, 0xE1));
  QVERIFY(f.Meter->Timer_CAT.Enabled());
  QCOMPARE(f.Meter->Timer_CAT.Interval(), 35);
  QCOMPARE(f.Buttons(), kRunning);
  QCOMPARE(f.Desktop.ForegroundWindow(), f.Receiver);
}

// A drain of many replies turns the needle for each (the last one stands) and
// paints it once: what no eye could see between two frames is not painted.
void TestMeterLink::floodOfRepliesPaintsOnce() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.ShowMainForm();
  QVERIFY(QTest::qWaitForWindowExposed(&m));
  // The test's ticks only: a tick of the timer's own during the wait below
  // would turn the test's send into a read.
  f.Edit([](settings::MeterSettings& v) { v.FCatInterval = 60000; });
  m.KelButtonSynchClick();
  QTest::qWait(50);  // the show's own paints
  testing::PaintLog painted(m);
  m.Timer_CAT.Fire();  // sends
  QByteArray flood;
  for (int i = 0; i < 300; ++i) flood += i % 2 ? Reply(0x00, 0x60) : Reply(0x02, 0x00);
  flood += Reply(0x00, 0x45);
  f.Comm.Inject(kPort, flood);
  m.Timer_CAT.Fire();  // reads them all
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(45));
  QVERIFY(m.Timer_CAT.Enabled());
  QTRY_VERIFY_WITH_TIMEOUT(!painted.Angles.isEmpty(), 5000);
  QTest::qWait(100);  // and nothing after it
  QCOMPARE(painted.Angles, QList<double>{needle::AngleForLevel(45)});
}

// A receiver that stops answering: its last level is no reading once the
// next should have come; the link goes on, and the next reply moves the
// needle again.
void TestMeterLink::silentReceiverRestsTheNeedle() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  m.Timer_CAT.Fire();
  f.Comm.Inject(kPort, Reply(0x01, 0x50));
  m.Timer_CAT.Fire();
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(150));
  QTRY_COMPARE_WITH_TIMEOUT((m.Timer_CAT.Fire(), m.PaintBoxSmeter->Angle()), needle::AngleForLevel(0), 5000);
  QVERIFY(m.PaintBoxSmeter->NoReading());
  QVERIFY(m.LinkActive());
  QVERIFY(!m.ReplyLamp->Lit());
  f.Comm.Inject(kPort, Reply(0x01, 0x20));
  QTRY_COMPARE_WITH_TIMEOUT((m.Timer_CAT.Fire(), m.PaintBoxSmeter->Angle()), needle::AngleForLevel(120), 5000);
}

void TestMeterLink::eachTickRestartsThePeriod() {
  // The poll timer is switched off and on around each tick's work, so that
  // the next tick is one whole interval after it, however late this one ran.
  LinkFixture f;
  f.Edit([](settings::MeterSettings& v) { v.FCatInterval = 1000; });
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  for (const char* phase : {"send", "read"}) {
    QTest::qWait(400);  // well into the period
    m.Timer_CAT.Fire();
    QVERIFY2(m.Timer_CAT.RemainingMs() > 800, phase);
  }
}

void TestMeterLink::unopenablePortShowsTheBox() {
  LinkFixture f;
  f.Port().held = true;
  f.Meter->KelButtonSynchClick();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Impossible to open serial port: ttyCAT\n\rttyCAT: in use by another program")});
  QVERIFY(!f.Meter->LinkActive());
  QVERIFY(!f.Meter->Timer_CAT.Enabled());
  QCOMPARE(f.Buttons(), kStopped);
  QCOMPARE(f.Application.TopMostLevel(), 0);  // lowered around the box, and back
}

void TestMeterLink::receiverMissingAtSynch_data() {
  QTest::addColumn<QString>("title");
  QTest::newRow("no window") << QString();
  QTest::newRow("other letter case") << QStringLiteral("perseus");
  QTest::newRow("longer title") << QStringLiteral("Perseus - SDR");
}

void TestMeterLink::receiverMissingAtSynch() {
  QFETCH(QString, title);
  LinkFixture f(true, false);
  if (!title.isEmpty()) f.Desktop.Add(title, QRect(0, 0, 100, 100));
  f.Meter->KelButtonSynchClick();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Perseus is off. Please, start it!")});
  QCOMPARE(f.Port().opens, 0);
  QVERIFY(!f.Meter->LinkActive());
  QCOMPARE(f.Buttons(), kStopped);
  QCOMPARE(f.Desktop.Activations, 0);
}

void TestMeterLink::receiverGoneRestsAtHomeThenPollingResumes() {
  LinkFixture f(true, true);
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  m.SetNeedle(150);
  m.move(600, 500);
  f.Desktop.Remove(f.Receiver);
  const qsizetype sent = f.Port().written.size();
  for (int tick = 0; tick < 4; ++tick) m.Timer_CAT.Fire();
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::RestAngle());
  QCOMPARE(m.pos(), QPoint(194, 108));
  QCOMPARE(f.Port().written.size(), sent);  // queries pause
  QVERIFY(m.Timer_CAT.Enabled());
  QVERIFY(f.Errors.isEmpty());

  f.Desktop.Add(QStringLiteral("Perseus"), QRect(0, 0, 10, 10));
  // Polling resumes by itself: the next query goes out within two ticks, and
  // the reply to it moves the needle.
  for (int tick = 0; tick < 2 && f.Port().written.size() == sent; ++tick) m.Timer_CAT.Fire();
  QCOMPARE(f.Port().written.size(), sent + serial::MeterQuery(0xE0, 0xE1).size());
  f.Comm.Inject(kPort, Reply(0x01, 0x20));
  for (int tick = 0; tick < 2 && m.PaintBoxSmeter->Angle() == needle::RestAngle(); ++tick) m.Timer_CAT.Fire();
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(120));
}

void TestMeterLink::silentReceiverShowsTheBoxOnce() {
  LinkFixture f(true, true);
  TFormSmeter& m = *f.Meter;
  m.KelButtonLockClick();
  m.KelButtonSynchClick();
  bool lockRanUnderTheBox = true;
  f.Application.RecordErrorBoxes([&](const QString& text) {
    f.Errors << text;
    lockRanUnderTheBox = m.Timer_Lock.Enabled();
  });
  for (int tick = 0; tick < 5000 && f.Errors.isEmpty(); ++tick) m.Timer_CAT.Fire();
  QCOMPARE(f.Errors, QStringList{QStringLiteral("Perseus not reply on serial port ttyCAT")});
  QVERIFY(!lockRanUnderTheBox);
  QVERIFY(m.Timer_Lock.Enabled());  // back as it was
  QVERIFY(!m.Timer_CAT.Enabled());  // polling has stopped
  QVERIFY(m.LinkActive());          // but the link still holds the port
  QVERIFY(f.Port().open);
  QCOMPARE(f.Buttons(), kRunning);
}

void TestMeterLink::stopRestsNeedleAndClosesPort() {
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  m.SetNeedle(200);
  m.KelButtonSynchOnClick();
  QVERIFY(!m.LinkActive());
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::RestAngle());
  QVERIFY(!f.Port().open);
  QVERIFY(!m.Timer_CAT.Enabled());
  QCOMPARE(f.Buttons(), kStopped);
}

void TestMeterLink::closeWhileRunningClosesPortFirst_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Close") << "Close";
  QTest::newRow("the window manager's close") << "closeEvent";
  QTest::newRow("both, in turn: the close runs once") << "both";
}

void TestMeterLink::closeWhileRunningClosesPortFirst() {
  QFETCH(QString, how);
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  const int purges = f.Port().purges;
  if (how != "closeEvent") m.Close();
  if (how != "Close") m.close();  // through closeEvent, as a task-bar button's close
  QCOMPARE(f.Port().purges, purges + 1);
  QVERIFY(!f.Port().open);
  QVERIFY(f.Application.Terminated());
  QVERIFY(m.isHidden());
  QVERIFY(f.ReadFile(testing::kConfigFile).contains("ComCat1=ttyCAT;"));  // and saved
  QVERIFY(f.Exists(testing::kBackupFile));
}

void TestMeterLink::lampLightsWhileRepliesArrive_data() {
  QTest::addColumn<QByteArray>("arriving");
  QTest::addColumn<int>("state");
  QTest::addColumn<QString>("tip");
  const int lit = int(TReplyLamp::State::Lit), refused = int(TReplyLamp::State::Refused),
            silent = int(TReplyLamp::State::Silent);
  QTest::newRow("meter replies") << Reply(0x00, 0x00) << lit << "Meter replies arrive";
  QTest::newRow("nothing: a silent receiver") << QByteArray() << silent << "No meter reply in the last second";
  QTest::newRow("only the echo of our query") << serial::MeterQuery(0xE0, 0xE1) << silent
                                              << "No meter reply in the last second";
  QTest::newRow("another command's frame") << serial::ModeQuery(0xE1, 0xE0) << silent
                                           << "No meter reply in the last second";
  QTest::newRow("the meter query refused") << QByteArray::fromHex("FEFEE1E0FAFD") << refused
                                           << "The receiver refuses the meter query (FA)";
  QTest::newRow("another radio's refusal") << QByteArray::fromHex("FEFE7E7CFAFD") << silent
                                           << "No meter reply in the last second";
}

// A reply of level 0 and no reply at all put the needle at the same place;
// the lamp tells them apart, and goes dark within a second of the last reply.
void TestMeterLink::lampLightsWhileRepliesArrive() {
  QFETCH(QByteArray, arriving);
  QFETCH(int, state);
  QFETCH(QString, tip);
  LinkFixture f;
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  QVERIFY(!m.ReplyLamp->Lit());
  m.Timer_CAT.Fire();  // sends
  f.Comm.Inject(kPort, arriving);
  m.Timer_CAT.Fire();  // reads
  QCOMPARE(int(m.ReplyLamp->Shown()), state);
  QCOMPARE(m.ReplyLamp->toolTip(), tip);
  // The lamp lets the mouse through to the face; the face's tip is the lamp's.
  const QPoint onLamp = m.ReplyLamp->geometry().center();
  QHelpEvent help(QEvent::ToolTip, onLamp, m.mapToGlobal(onLamp));
  QVERIFY(QCoreApplication::sendEvent(&m, &help));
  QCOMPARE(QToolTip::text(), tip);
  QToolTip::hideText();
  QTRY_COMPARE_WITH_TIMEOUT(m.ReplyLamp->Shown(), TReplyLamp::State::Silent, 1000);
}

// The port hung up under the running link: the needle rests, the lamp is
// orange past its hold, no box, the link still running; once the name opens
// a new port the lamp is dark again and replies light it. A stop while the
// port is gone darkens it too.
void TestMeterLink::portGoneShownUntilItIsBack() {
  LinkFixture f;
  f.Edit([](settings::MeterSettings& v) { v.FCatInterval = 100; });
  TFormSmeter& m = *f.Meter;
  m.KelButtonSynchClick();
  m.Timer_CAT.Fire();
  f.Comm.Inject(kPort, Reply(0x01, 0x50));
  m.Timer_CAT.Fire();
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(150));
  f.Port().hungUp = true;
  m.Timer_CAT.Fire();
  m.Timer_CAT.Fire();
  QCOMPARE(m.ReplyLamp->Shown(), TReplyLamp::State::PortGone);
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(0));
  QTest::qWait(TReplyLamp::kHoldMs + 100);
  QCOMPARE(m.ReplyLamp->Shown(), TReplyLamp::State::PortGone);
  QVERIFY(m.LinkActive());
  QCOMPARE(f.Buttons(), kRunning);
  QVERIFY(f.Errors.isEmpty());

  f.Comm.Renew(kPort);
  for (int tick = 0; tick < 10 && m.ReplyLamp->Shown() == TReplyLamp::State::PortGone; ++tick) m.Timer_CAT.Fire();
  QCOMPARE(m.ReplyLamp->Shown(), TReplyLamp::State::Silent);
  m.Timer_CAT.Fire();
  f.Comm.Inject(kPort, Reply(0x00, 0x80));
  m.Timer_CAT.Fire();
  QCOMPARE(m.ReplyLamp->Shown(), TReplyLamp::State::Lit);

  f.Port().hungUp = true;
  m.Timer_CAT.Fire();
  m.Timer_CAT.Fire();
  QCOMPARE(m.ReplyLamp->Shown(), TReplyLamp::State::PortGone);
  m.KelButtonSynchOnClick();
  QCOMPARE(m.ReplyLamp->Shown(), TReplyLamp::State::Silent);
  QVERIFY(!f.Port().open);
}

// Lit, refused, gone and dark read apart without their colours: where the
// lamp draws at all (its alpha, the shape), each differs from every other by
// more than a sliver, at the design's size and at twice it.
void TestMeterLink::lampStatesDifferInShape() {
  for (const int size : {TReplyLamp::kSize, 2 * TReplyLamp::kSize}) {
    QList<QImage> shapes;
    for (const auto& show : std::initializer_list<std::function<void(TReplyLamp&)>>{
             [](TReplyLamp& l) { l.ReplyArrived(); }, [](TReplyLamp& l) { l.RefusalArrived(QStringLiteral("FA")); },
             [](TReplyLamp& l) { l.Gone(QStringLiteral("gone")); }, [](TReplyLamp& l) { l.Clear(); }}) {
      TReplyLamp lamp(nullptr);
      lamp.setFixedSize(size, size);
      show(lamp);
      QImage picture(size, size, QImage::Format_ARGB32);
      picture.fill(Qt::transparent);
      lamp.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
      shapes << picture.convertToFormat(QImage::Format_Alpha8);
    }
    for (qsizetype a = 0; a < shapes.size(); ++a)
      for (qsizetype b = a + 1; b < shapes.size(); ++b) {
        int differing = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x)
            differing += qAbs(qAlpha(shapes[a].pixel(x, y)) - qAlpha(shapes[b].pixel(x, y))) > 96;
        QVERIFY2(differing >= size * size / 12, qPrintable(QStringLiteral("states %1 and %2 at %3 px: %4 pixels apart")
                                                                .arg(a).arg(b).arg(size).arg(differing)));
      }
  }
}

QTEST_MAIN(TestMeterLink)
#include "tst_meter_link.moc"
