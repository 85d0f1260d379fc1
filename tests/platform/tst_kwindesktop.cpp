// What the meter's KWin script reports, read as the meter reads it (good
// reports, and garbage that must give a line that says so, never a crash),
// the requests written for it, and the desktop answering from the reports:
// the receiver found, measured and active, our own window placed, hidden and
// shown as the reports and our own requests say.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "platform/desktop/KWinReport.h"
#include "platform/desktop/ScriptedDesktop.h"

using namespace platform;

namespace {

// Builds one entry of the report's "windows" list. The one frame serves as both "frame" and
// "client", so these windows have no decoration around their contents, and they are never dialogs
// or kept above.
QJsonObject WindowJson(const QString& id, const QString& caption, qint64 pid, QJsonArray frame, int stacking,
                       bool active = false, bool minimized = false) {
  // "since" follows the stacking order but starts at 1: the window at stacking 0 gets 1, the next
  // gets 2, so the higher window is also the later one.
  return {{"id", id},         {"caption", caption},         {"pid", pid},         {"frame", frame},
          {"client", frame},  {"minimized", minimized},     {"keepAbove", false}, {"active", active},
          {"dialog", false},  {"since", stacking + 1},      {"stacking", stacking}};
}

// The receiver below our meter, the receiver active, on one screen.
QString TwoWindows(QJsonArray receiverFrame = {300, 200, 960, 580}, bool receiverMinimized = false) {
  // The meter carries the test process's own pid, which marks it as ours; the receiver's 10 is
  // arbitrary and comes back later as its owner. A minimized receiver is not active, and as the
  // meter is never active either, such a report has no active window at all.
  const QJsonArray windows{
      WindowJson("{r}", "Perseus", 10, receiverFrame, 0, !receiverMinimized, receiverMinimized),
      WindowJson("{m}", "FormSmeter", QCoreApplication::applicationPid(), {783, 442, 353, 196}, 1)};
  // Each screen is a list of x, y, width and height, like a window's frame.
  const QJsonObject report{{"windows", windows}, {"screens", QJsonArray{QJsonArray{0, 0, 1920, 1080}}}};
  return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

}  // namespace

// Each test that needs a desktop makes its own, so no state passes from one test to another.
class TestKWinDesktop : public QObject {
  Q_OBJECT

 private slots:
  void ReadsAReport() {
    const kwin::Report report = kwin::ParseReport(TwoWindows().toUtf8());
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(report.windows.size(), std::size_t{2});
    // Topmost first.
    QCOMPARE(report.windows[0].caption, QStringLiteral("FormSmeter"));
    // The receiver comes first in the JSON but second here, because its stacking of 0 is below the
    // meter's 1.
    QCOMPARE(report.windows[1].frame, QRect(300, 200, 960, 580));
    QVERIFY(report.windows[1].active);
    QCOMPARE(report.screens, std::vector<QRect>{QRect(0, 0, 1920, 1080)});
  }

  // Each row pairs bad input with a fragment of the error it must give, not the whole message.
  void RefusesGarbage_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << "not JSON";
    QTest::newRow("cut short") << QByteArray(R"({"windows": [{"id": "a", "frame": [1, 2)") << "not JSON";
    // This is valid JSON, but its top level is an array and so has no "windows" key.
    QTest::newRow("a list") << QByteArray("[1, 2]") << "no list of windows";
    QTest::newRow("windows not a list") << QByteArray(R"({"windows": 3})") << "no list of windows";
    QTest::newRow("no id") << QByteArray(R"({"windows": [{"frame": [0, 0, 1, 1]}]})") << "without its id or frame";
    QTest::newRow("frame of three") << QByteArray(R"({"windows": [{"id": "a", "frame": [0, 0, 1]}]})")
                                    << "without its id or frame";
    // A number written as a string is refused, not converted.
    QTest::newRow("frame of words") << QByteArray(R"({"windows": [{"id": "a", "frame": ["0", 0, 1, 1]}]})")
                                    << "without its id or frame";
    QTest::newRow("negative size") << QByteArray(R"({"windows": [{"id": "a", "frame": [0, 0, -5, 1]}]})")
                                   << "without its id or frame";
    // 1e300 is a valid JSON number, but far beyond the int that QRect holds.
    QTest::newRow("out of range") << QByteArray(R"({"windows": [{"id": "a", "frame": [1e300, 0, 5, 1]}]})")
                                  << "without its id or frame";
    QTest::newRow("a window not an object") << QByteArray(R"({"windows": ["a"]})") << "without its id or frame";
  }
  // Runs once for each row. Besides naming the fault, a refused report must hand over no windows,
  // not even a partial list.
  void RefusesGarbage() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const kwin::Report report = kwin::ParseReport(json);
    QVERIFY2(report.error.contains(error), qPrintable(report.error));
    QVERIFY(report.windows.empty());
  }

  void WritesRequests() {
    // An empty optional, or false in the last place, means that nothing is asked, and its key is
    // left out of the JSON instead of being written as null or false.
    const QByteArray json = kwin::Requests({{"{m}", QRect(1, 2, 3, 4), true, std::nullopt, false},
                                            {"{r}", std::nullopt, std::nullopt, std::nullopt, true}});
    const QJsonArray list = QJsonDocument::fromJson(json).array();
    QCOMPARE(list.size(), 2);
    // The parentheses around the expected object keep the macro from splitting it at the commas
    // inside its braces.
    QCOMPARE(list[0].toObject(), (QJsonObject{{"window", "{m}"}, {"frame", QJsonArray{1, 2, 3, 4}}, {"minimized", true}}));
    QCOMPARE(list[1].toObject(), (QJsonObject{{"window", "{r}"}, {"activate", true}}));
  }

  void AnswersFromTheReports() {
    // The path names no script, so the reports come only from the calls to Report below. The
    // trouble this causes does not keep the desktop from taking them.
    ScriptedDesktop desktop(ScriptedDesktop::Host::KWin, QStringLiteral("/nonexistent/nimbrel-docking.js"));
    QVERIFY2(desktop.Trouble().contains(QStringLiteral("no KWin script at /nonexistent")), qPrintable(desktop.Trouble()));
    // Before the first report no window is known, and an id of 0 says so.
    QCOMPARE(desktop.FindWindow(QStringLiteral("perseus")), WindowId{0});
    const std::uint64_t before = desktop.Generation();
    desktop.Report(TwoWindows());
    // Only a change of the number is checked, not by how much it changes.
    QVERIFY(desktop.Generation() != before);
    // The search ignores case: "perseus" finds the caption "Perseus".
    const WindowId receiver = desktop.FindWindow(QStringLiteral("perseus"));
    QVERIFY(receiver != 0);
    QCOMPARE(desktop.WindowRect(receiver), std::optional<QRect>(QRect(300, 200, 960, 580)));
    QCOMPARE(desktop.ForegroundWindow(), receiver);
    QCOMPARE(desktop.WindowOwner(receiver), OwnerId{10});
    QVERIFY(!desktop.IsMinimized(receiver));
    // The same window keeps its id from report to report.
    desktop.Report(TwoWindows({420, 300, 960, 580}, true));
    QCOMPARE(desktop.FindWindow(QStringLiteral("Perseus")), receiver);
    QCOMPARE(desktop.WindowRect(receiver), std::optional<QRect>(QRect(420, 300, 960, 580)));
    QVERIFY(desktop.IsMinimized(receiver));
    // The second report has the receiver minimized and nothing active, so the foreground is 0 and
    // not the receiver it was before.
    QCOMPARE(desktop.ForegroundWindow(), WindowId{0});
  }

  void PlacesOurOwnWindow() {
    ScriptedDesktop desktop(ScriptedDesktop::Host::KWin, QStringLiteral("/nonexistent/nimbrel-docking.js"));
    const WindowId own = 1234;  // Qt's id, which KWin does not know
    // Until a report has told where our window is, its place is unknown and a move is refused.
    QCOMPARE(desktop.Where(own), std::nullopt);
    QVERIFY(!desktop.Move(own, {10, 10}));
    desktop.Report(TwoWindows());
    // The id 1234 is in no report, yet the answer is the top left corner of the meter's frame,
    // 783, 442.
    QCOMPARE(desktop.Where(own), std::optional<QPoint>(QPoint(783, 442)));
    QVERIFY(desktop.Move(own, {895, 565}));
    // Taken as done at once, and again from the script's next word.
    QCOMPARE(desktop.Where(own), std::optional<QPoint>(QPoint(895, 565)));
    QVERIFY(!desktop.Hidden(own));
    QVERIFY(desktop.Hide(own));
    // No report arrives between these calls, so the answers follow from our own requests alone.
    QVERIFY(desktop.Hidden(own));
    // Hidden, it is not moved.
    QVERIFY(!desktop.Move(own, {0, 0}));
    QVERIFY(desktop.Show(own));
    QVERIFY(!desktop.Hidden(own));
  }

  void SaysWhatIsWrongWithAReport() {
    ScriptedDesktop desktop(ScriptedDesktop::Host::KWin, QStringLiteral("/nonexistent/nimbrel-docking.js"));
    desktop.Report(TwoWindows());
    const WindowId receiver = desktop.FindWindow(QStringLiteral("Perseus"));
    // The text ends with its list and outer object still open, so parsing fails before the numeric
    // id could matter.
    desktop.Report(QStringLiteral("{\"windows\": [{\"id\": 5}"));
    QVERIFY2(desktop.Trouble().startsWith(QStringLiteral("the compositor's script: not JSON")), qPrintable(desktop.Trouble()));
    // The trouble must stay a single line.
    QVERIFY(!desktop.Trouble().contains(u'\n'));
    // What the last good report said stands.
    QCOMPARE(desktop.WindowRect(receiver), std::optional<QRect>(QRect(300, 200, 960, 580)));
    desktop.Report(TwoWindows());
    // A good report clears the script's complaint. Only that prefix is looked for, since the path
    // still names no script and other trouble may remain.
    QVERIFY2(!desktop.Trouble().contains(QStringLiteral("the compositor's script")), qPrintable(desktop.Trouble()));
  }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestKWinDesktop)
#include "tst_kwindesktop.moc"
