/*
 * Keeps a copy of the compositor's window list and a queue of requests, and exchanges both with a
 * script over the session bus. Report replaces the copy, and the window queries read it without a
 * bus call. Changes go the other way: Ask queues a request, which leaves as the reply to a Wait
 * call held open until there is something to send. Move, Hide and Show also change the copy at
 * once, so later queries agree with them until the next report overwrites it. The bus name is
 * taken before the script runs, as the script calls back under it.
 */
#include "platform/desktop/ScriptedDesktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
// KWin knows the script by this name, so loading and unloading have to pass the same one.
const QString kScriptName = QStringLiteral("nimbrel-docking");
const QString kScriptFile = QStringLiteral("nimbrel-docking.js");
// How long a call to KWin may take.
constexpr int kCallMs = 2000;
// KWin gives a window it maps the focus a moment after Qt's show: this long
// after the first show the focus goes back to the window that had it.
constexpr qint64 kFirstShowMs = 3000;

// Blocks the caller for up to kCallMs. A failure comes back as an error message in place of a
// reply, so a caller that cares has to look at what it gets.
QDBusMessage CallKWin(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(kKWin, path, interface, method);
  call.setArguments(args);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallMs);
}

}  // namespace

std::optional<ScriptedDesktop::Host> ScriptedDesktop::Offered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return std::nullopt;
  if (bus.interface()->isServiceRegistered(kKWin).value()) return Host::KWin;
  if (bus.interface()->isServiceRegistered(QStringLiteral("org.gnome.Shell")).value()) return Host::GnomeShell;
  return std::nullopt;
}

QString ScriptedDesktop::ScriptPath() {
  // share/nimbrel where bin is, in an installation as in the build tree.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" NIMBREL_DATA_FROM_BINDIR "/kwin/") +
                         kScriptFile);
}

// FClock has to run before FirstShown reads it and FSinceWord before Trouble does, as a
// QElapsedTimer that was not started gives no usable time.
ScriptedDesktop::ScriptedDesktop(Host host, const QString& scriptPath) : FHost(host) {
  FClock.start();
  FSinceWord.start();
  FWaitEnd.setSingleShot(true);
  FWaitEnd.setInterval(kWaitMs);
  connect(&FWaitEnd, &QTimer::timeout, this, [this] { AnswerWait(); });
  if (host == Host::KWin) Load(scriptPath);
  else TakeName();
}

// Undoes only what succeeded: without the name we leave the bus alone, as another program may hold
// it.
ScriptedDesktop::~ScriptedDesktop() {
  if (FLoaded) CallKWin(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                        QStringLiteral("unloadScript"), {kScriptName});
  if (!FRegistered) return;
  QDBusConnection::sessionBus().unregisterObject(QLatin1String(kPath));
  QDBusConnection::sessionBus().unregisterService(QLatin1String(kService));
}

void ScriptedDesktop::Load(const QString& scriptPath) {
  if (!QFileInfo::exists(scriptPath)) return NoteTrouble(QStringLiteral("no KWin script at %1").arg(scriptPath));
  // Comes before any call to KWin: without the name the script could not reach us, and the script
  // loaded by the name's holder would be unloaded below.
  if (!TakeName()) return;
  const QString scripting = QStringLiteral("org.kde.kwin.Scripting");
  // One a meter before this one left behind (it ended without unloading it).
  CallKWin(QStringLiteral("/Scripting"), scripting, QStringLiteral("unloadScript"), {kScriptName});
  const QDBusReply<int> id =
      CallKWin(QStringLiteral("/Scripting"), scripting, QStringLiteral("loadScript"), {scriptPath, kScriptName});
  if (!id.isValid() || id.value() < 0)
    return NoteTrouble(QStringLiteral("KWin did not load the script %1 (%2)")
                           .arg(scriptPath, id.isValid() ? QStringLiteral("refused") : id.error().message()));
  // Set before the run, so that the destructor unloads a script that was loaded but failed to run.
  FLoaded = true;
  // KWin offers each loaded script as an object named by its number: id 3 is run at the path /3.
  const QDBusMessage run = CallKWin(QStringLiteral("/%1").arg(id.value()), QStringLiteral("org.kde.kwin.Script"),
                                    QStringLiteral("run"));
  if (run.type() == QDBusMessage::ErrorMessage)
    return NoteTrouble(QStringLiteral("KWin did not run the script %1 (%2)").arg(scriptPath, run.errorMessage()));
  // The blocking calls above may have used up much of kSilentMs, so the script's silence is
  // counted from here.
  FSinceWord.restart();
}

// The name the script calls, and our object under it.
bool ScriptedDesktop::TakeName() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Held by the meter of another folder, whose script is left alone.
  if (!bus.registerService(QLatin1String(kService))) {
    NoteTrouble(QStringLiteral("another program holds the name %1 on the session bus").arg(QLatin1String(kService)));
    return false;
  }
  // Set before the object is registered, so that the destructor gives the name back even when that
  // step fails.
  FRegistered = true;
  if (!bus.registerObject(QLatin1String(kPath), this, QDBusConnection::ExportScriptableSlots)) {
    NoteTrouble(QStringLiteral("cannot offer %1 on the session bus").arg(QLatin1String(kPath)));
    return false;
  }
  return true;
}

void ScriptedDesktop::NoteTrouble(const QString& why) { FLoadTrouble = why; }

// Picks one line by rank: the script's own error, then a failure to load, then silence longer than
// kSilentMs, then whatever the base class reports.
QString ScriptedDesktop::Trouble() {
  // A report is the script's word, which comes first: it spoke after all.
  QString line = FReportTrouble.isEmpty() ? FLoadTrouble : QStringLiteral("the compositor's script: ") + FReportTrouble;
  if (line.isEmpty() && FSinceWord.elapsed() > kSilentMs)
    line = FHost == Host::KWin
               ? QStringLiteral("KWin's script does not speak to the meter: the meter does not dock")
               : QStringLiteral("GNOME Shell's extension nimbrel-docking@nimbrel does not speak to the meter: the "
                                "meter does not dock (gnome-extensions enable nimbrel-docking@nimbrel, then log in "
                                "again)");
  if (line.isEmpty()) line = Desktop::Trouble();
  // Said once for each new trouble, not at every tick.
  if (!line.isEmpty() && line != FSaid) std::fprintf(stderr, "nimbrel: %s\n", qPrintable(line));
  // Also stored when empty, so a trouble that went away and came back is printed again.
  FSaid = line;
  return line;
}

// A report with an error leaves the former windows and the generation as they were. A good one
// replaces FReport whole, so pointers from Find or Own do not outlive this call.
void ScriptedDesktop::Report(const QString& json) {
  FSinceWord.restart();
  kwin::Report report = kwin::ParseReport(json.toUtf8());
  FReportTrouble = report.error;
  if (!report.error.isEmpty()) return;
  FReport = std::move(report);
  ++FGeneration;
  const qint64 pid = QCoreApplication::applicationPid();
  for (const kwin::Window& w : FReport.windows)
    if (w.active && w.pid != pid) FLastOther = w.key;
  kwin::Window* own = Own();
  if (!own) return;
  // Wayland gives a client no say in its stacking: the script keeps it above.
  if (!own->keepAbove) Ask({own->key, {}, {}, true, false});
  // Not to a window minimized since: KWin's activation would bring it back.
  const auto other = std::find_if(FReport.windows.begin(), FReport.windows.end(),
                                  [this](const kwin::Window& w) { return w.key == FLastOther; });
  // With our window first shown at 5000 on FClock, a report at 7999 that has it active still sends
  // the focus back; one at 8000 leaves it, as the user may have chosen our window by then.
  if (own->active && FFirstShown && FClock.elapsed() - *FFirstShown < kFirstShowMs && other != FReport.windows.end() &&
      !other->minimized)
    Ask({FLastOther, {}, {}, {}, true});
}

// The reply is delayed: the empty string returned here is not sent, and the script gets its answer
// from AnswerWait. Requests queued while no wait was open go out at once.
QString ScriptedDesktop::Wait(const QDBusMessage& message) {
  FSinceWord.restart();
  if (FWaiting) AnswerWait();  // a script started again: its old wait is done with
  message.setDelayedReply(true);
  FWaiting = message;
  if (!FAsked.empty()) AnswerWait();
  else FWaitEnd.start();
  return {};
}

// Sends the whole queue as one reply and closes the wait. With no wait open it returns early and
// keeps the queue for the next one. When the timer calls it the queue is empty, and the script
// gets an empty list.
void ScriptedDesktop::AnswerWait() {
  FWaitEnd.stop();
  if (!FWaiting) return;
  QDBusConnection::sessionBus().send(FWaiting->createReply(QString::fromUtf8(kwin::Requests(FAsked))));
  FWaiting.reset();
  FAsked.clear();
}

// One wait carries one reply, so of two requests made in a row the first may leave at once while
// the second stays queued until the script waits again.
void ScriptedDesktop::Ask(kwin::Request request) {
  FAsked.push_back(std::move(request));
  AnswerWait();
}

// The first key gets 1, the second 2, and a known key keeps its number. Entries are not erased, so
// the map's size gives no number twice, and 0 stays free to mean no window.
WindowId ScriptedDesktop::IdOf(const QString& key) {
  const auto [it, added] = FIds.try_emplace(key, FIds.size() + 1);
  return it->second;
}

// The pointer leads into FReport, so a change through it alters what later queries answer. An id
// whose window has left the last report gives null.
kwin::Window* ScriptedDesktop::Find(WindowId w) {
  for (kwin::Window& window : FReport.windows)
    if (IdOf(window.key) == w) return &window;
  return nullptr;
}

// Our own main window: the oldest of ours that is no dialog.
kwin::Window* ScriptedDesktop::Own() {
  // Chosen anew from the current report at each call: of two windows of ours with since 4 and 9,
  // the first is taken. Null until a report holds one.
  const qint64 pid = QCoreApplication::applicationPid();
  kwin::Window* own = nullptr;
  for (kwin::Window& w : FReport.windows)
    if (w.pid == pid && !w.dialog && (!own || w.since < own->since)) own = &w;
  return own;
}

WindowId ScriptedDesktop::FindWindow(const QString& title) {
  for (const WindowInfo& w : WindowsTitled(title)) return w.id;
  return 0;
}

std::vector<WindowInfo> ScriptedDesktop::TopLevelWindows() {
  std::vector<WindowInfo> out;
  for (const kwin::Window& w : FReport.windows) out.push_back({IdOf(w.key), w.caption, w.dialog, w.since});
  return out;
}

std::optional<QRect> ScriptedDesktop::WindowRect(WindowId w) {
  if (const kwin::Window* window = Find(w)) return window->frame;
  return std::nullopt;
}

bool ScriptedDesktop::IsMinimized(WindowId w) {
  const kwin::Window* window = Find(w);
  return window && window->minimized;
}

WindowId ScriptedDesktop::ForegroundWindow() {
  for (const kwin::Window& w : FReport.windows)
    if (w.active) return IdOf(w.key);
  return 0;
}

OwnerId ScriptedDesktop::WindowOwner(WindowId w) {
  const kwin::Window* window = Find(w);
  return window ? static_cast<OwnerId>(window->pid) : 0;
}

void ScriptedDesktop::Activate(WindowId w) {
  if (kwin::Window* window = Find(w)) {
    window->active = true;
    Ask({window->key, {}, {}, {}, true});
  }
}

bool ScriptedDesktop::Move(WindowId, QPoint corner) {
  kwin::Window* own = Own();
  if (!own || own->minimized) return false;
  // The caller gives the client area's corner but the script is sent the frame, so both move by
  // the same shift. With the client at (100, 130), the frame at (96, 100) and a corner of (200,
  // 150), the shift is (100, 20) and the frame goes to (196, 120).
  const QPoint shift = corner - own->client.topLeft();
  if (shift.isNull()) return true;
  // Taken as done until the script says otherwise.
  own->frame.translate(shift);
  own->client.translate(shift);
  Ask({own->key, own->frame, {}, {}, false});
  return true;
}

std::optional<QPoint> ScriptedDesktop::Where(WindowId) {
  if (const kwin::Window* own = Own()) return own->client.topLeft();
  return std::nullopt;
}

bool ScriptedDesktop::Hidden(WindowId) {
  const kwin::Window* own = Own();
  return own && own->minimized;
}

bool ScriptedDesktop::Hide(WindowId) {
  kwin::Window* own = Own();
  if (!own) return false;
  // Asked only on a change, so hiding twice sends one request; the copy is marked without waiting
  // for the script's word.
  if (!own->minimized) Ask({own->key, {}, true, {}, false});
  own->minimized = true;
  return true;
}

bool ScriptedDesktop::Show(WindowId) {
  kwin::Window* own = Own();
  if (!own) return false;
  if (!own->minimized) return true;
  // Marked in the copy first, so a second Show before the next report returns early and asks
  // nothing more.
  own->minimized = false;
  Ask({own->key, {}, false, true, false});
  // KWin gives the focus to what it unminimizes.
  for (const kwin::Window& w : FReport.windows)
    if (w.active && w.key != own->key) Ask({w.key, {}, {}, {}, true});
  return true;
}

// Only notes the time, as the window may not be in a report yet; Report hands the focus back when
// it sees our window active.
void ScriptedDesktop::FirstShown(WindowId) { FFirstShown = FClock.elapsed(); }

}  // namespace platform
