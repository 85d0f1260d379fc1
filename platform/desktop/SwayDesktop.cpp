#include "platform/desktop/SwayDesktop.h"

#include <QTimer>
#include <cstdio>

namespace platform {

namespace {

// A move asked for stands in for the tree's word this long at most: sway may
// refuse it or put the window elsewhere.
constexpr qint64 kAskedMs = 1000;
// How long the X11 desktop answers alone after sway's IPC failed.
constexpr qint64 kRetryMs = 5000;
// The first show's focus: the compositor has the window in its tree within
// these many looks, a tenth of a second apart.
constexpr int kFirstShowLooks = 20;
constexpr int kFirstShowLookMs = 100;

}  // namespace

SwayDesktop::SwayDesktop(Desktop& x11, const QString& socket, std::function<qint64()> clock)
    : FX11(x11), FSocketPath(socket), FClock(std::move(clock)) {
  FOwnClock.start();
  if (!FClock) FClock = [this] { return FOwnClock.elapsed(); };
}

void SwayDesktop::NoteTrouble(const QString& why) {
  const QString line = QStringLiteral("sway's IPC at %1: %2").arg(FSocketPath, why);
  // Said once for each new trouble, not at every tick.
  if (line != FTrouble) std::fprintf(stderr, "nimbrel: %s\n", qPrintable(line));
  FTrouble = line;
}

std::optional<QByteArray> SwayDesktop::Exchange(sway::MessageType type, const QByteArray& payload) {
  QElapsedTimer spent;
  spent.start();
  const auto left = [&] { return std::max<int>(1, kExchangeMs - static_cast<int>(spent.elapsed())); };
  if (FSocket.state() != QLocalSocket::ConnectedState) {
    FSocket.abort();
    FSocket.connectToServer(FSocketPath);
    if (!FSocket.waitForConnected(left())) {
      NoteTrouble(QStringLiteral("cannot connect (%1)").arg(FSocket.errorString()));
      return std::nullopt;
    }
  }
  FSocket.readAll();  // nothing is owed to us before we ask
  FSocket.write(sway::Message(type, payload));
  sway::ReplyReader reader;
  while (true) {
    if (std::optional<QByteArray> reply = reader.Take()) {
      FTrouble.clear();
      return reply;
    }
    if (spent.elapsed() >= kExchangeMs || !FSocket.waitForReadyRead(left())) {
      NoteTrouble(FSocket.state() == QLocalSocket::ConnectedState ? QStringLiteral("no reply within %1 ms").arg(kExchangeMs)
                                                                  : FSocket.errorString());
      FSocket.abort();
      return std::nullopt;
    }
    if (!reader.Feed(FSocket.readAll())) {
      NoteTrouble(reader.Error());
      FSocket.abort();
      return std::nullopt;
    }
  }
}

const sway::Tree& SwayDesktop::CurrentTree() {
  const qint64 now = FClock();
  // A sway that did not answer is asked again only after a while: a silent
  // one would hold up every tick for the whole exchange.
  const qint64 age = FTreeGood ? kTreeAgeMs : kRetryMs;
  if (FTreeRead && now - *FTreeRead < age && now >= *FTreeRead) return FTree;
  FTreeRead = now;
  const std::optional<QByteArray> reply = Exchange(sway::MessageType::GetTree, {});
  FTree = reply ? sway::ParseTree(*reply) : sway::Tree{};
  if (reply && !FTree.error.isEmpty()) NoteTrouble(FTree.error);
  FTreeGood = reply && FTree.error.isEmpty();
  // A move is done once the tree has the window there.
  for (auto it = FAsked.begin(); it != FAsked.end();) {
    const sway::View* view = FTree.ByWindow(it->first);
    const bool done = view && view->frame.topLeft() + view->client == it->second.corner;
    it = done || now - it->second.at > kAskedMs ? FAsked.erase(it) : std::next(it);
  }
  return FTree;
}

bool SwayDesktop::Command(const QByteArray& command) {
  const std::optional<QByteArray> reply = Exchange(sway::MessageType::RunCommand, command);
  if (!reply) return false;
  FTreeRead.reset();  // the tree has changed
  const QString why = sway::CommandError(*reply);
  if (why.isEmpty()) return true;
  NoteTrouble(QStringLiteral("%1: %2").arg(QString::fromUtf8(command), why));
  return false;
}

std::optional<QRect> SwayDesktop::WindowRect(WindowId w) {
  if (const sway::View* view = CurrentTree().ByWindow(w)) return view->frame;
  return FX11.WindowRect(w);
}

bool SwayDesktop::IsMinimized(WindowId w) {
  if (const sway::View* view = CurrentTree().ByWindow(w)) return view->hidden;
  return FX11.IsMinimized(w);
}

WindowId SwayDesktop::ForegroundWindow() {
  const sway::Tree& tree = CurrentTree();
  if (!FTreeGood) return FX11.ForegroundWindow();
  // A Wayland client's window, which X11 cannot name, has it, or none has.
  const sway::View* focused = tree.Focused();
  return focused ? focused->window : 0;
}

void SwayDesktop::Activate(WindowId w) {
  if (const sway::View* view = CurrentTree().ByWindow(w)) {
    Command(sway::Focus(view->con));
    return;
  }
  FX11.Activate(w);
}

bool SwayDesktop::Move(WindowId own, QPoint corner) {
  const sway::View* view = CurrentTree().ByWindow(own);
  if (!view || view->hidden) return false;
  if (!Command(sway::MoveTo(view->con, corner - view->client))) return false;
  FAsked[own] = {corner, FClock()};
  return true;
}

std::optional<QPoint> SwayDesktop::Where(WindowId own) {
  const sway::View* view = CurrentTree().ByWindow(own);
  if (const auto asked = FAsked.find(own); asked != FAsked.end()) return asked->second.corner;
  if (!view) return std::nullopt;
  return view->frame.topLeft() + view->client;
}

bool SwayDesktop::Hidden(WindowId own) {
  const sway::View* view = CurrentTree().ByWindow(own);
  return view && view->hidden;
}

bool SwayDesktop::Hide(WindowId own) {
  const sway::View* view = CurrentTree().ByWindow(own);
  if (!view) return false;
  return view->hidden || Command(sway::ToScratchpad(view->con));
}

bool SwayDesktop::Show(WindowId own) {
  const sway::View* view = CurrentTree().ByWindow(own);
  if (!view || !view->hidden) return view != nullptr;
  // Who has the focus now, which the show takes: asked afresh, not as it
  // stood up to a tenth of a second ago.
  FTreeRead.reset();
  const sway::Tree& tree = CurrentTree();
  view = tree.ByWindow(own);
  if (!view || !view->hidden) return view != nullptr;
  const std::int64_t con = view->con;
  const sway::View* focused = tree.Focused();
  const std::int64_t previous = focused ? focused->con : 0;
  // Back where it stood before it was hidden: sway keeps the frame's place.
  if (!Command(sway::FromScratchpad(con, view->frame.topLeft()))) return false;
  // The scratchpad's show gives it the focus.
  if (previous && previous != con) Command(sway::Focus(previous));
  return true;
}

void SwayDesktop::FirstShown(WindowId own) {
  const sway::View* focused = CurrentTree().Focused();
  GiveFocusBack(own, focused ? focused->con : 0, kFirstShowLooks);
}

// sway gives a window the focus when it maps it; the map comes a moment after
// Qt's show, so the tree is looked at until the window is in it.
void SwayDesktop::GiveFocusBack(WindowId own, std::int64_t previous, int triesLeft) {
  FTreeRead.reset();
  const sway::Tree& tree = CurrentTree();
  const sway::View* view = tree.ByWindow(own);
  if (view) {
    const sway::View* focused = tree.Focused();
    if (previous && previous != view->con && focused && focused->con == view->con) Command(sway::Focus(previous));
    return;
  }
  if (triesLeft <= 0 || !FTreeGood) return;
  QTimer::singleShot(kFirstShowLookMs, &FContext,
                     [this, own, previous, triesLeft] { GiveFocusBack(own, previous, triesLeft - 1); });
}

}  // namespace platform
