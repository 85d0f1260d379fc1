#include "measure/Publisher.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "measure/LevelRow.h"
#include "measure/MosquittoLibrary.h"

namespace measure {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kLoopTimeoutMs = 200;
constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLastRetry = std::chrono::seconds(10);
constexpr auto kStopWait = std::chrono::milliseconds(500);

QString Why(const MosquittoLibrary& m, int rc) {
  if (rc == MOSQ_ERR_ERRNO) return QString::fromLocal8Bit(std::strerror(errno));
  return QString::fromUtf8(m.strerror(rc));
}

}  // namespace

// What the publisher and its thread share; the thread holds it too, so that a
// thread still inside a connect when the meter ends finds it whole.
struct Publisher::Shared {
  PublishTarget target;
  StateChange changed;
  const MosquittoLibrary* m = nullptr;
  mosquitto* client = nullptr;
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  bool finished = false;
  bool orphaned = false;    // the publisher is gone: the thread cleans up
  bool connected = false;   // as the thread last saw it
  bool reported = false;    // a failure of the current run told
  std::optional<bool> toldConnected;

  // Under the lock, so that no word comes once the publisher has gone.
  void Tell(bool up, const QString& reason) {
    if (toldConnected == up) return;
    toldConnected = up;
    std::lock_guard<std::mutex> hold(lock);
    if (changed && !stopping) changed(up, reason);
  }
  // Waits out delay, or less when stopping; true when stopping.
  bool Pause(std::chrono::seconds delay) {
    std::unique_lock<std::mutex> hold(lock);
    return wake.wait_for(hold, delay, [this] { return stopping; });
  }
  bool Stopping() {
    std::lock_guard<std::mutex> hold(lock);
    return stopping;
  }
  void Run();
};

void Publisher::Shared::Run() {
  auto retry = kFirstRetry;
  const QByteArray host = target.host.toUtf8();
  bool everConnected = false;
  while (!Stopping()) {
    // A name is looked up here, on this thread; the socket connects without blocking.
    int rc = everConnected ? m->reconnect_async(client)
                           : m->connect_async(client, host.constData(), target.port, kKeepAliveSeconds);
    everConnected = everConnected || rc == MOSQ_ERR_SUCCESS;
    while (rc == MOSQ_ERR_SUCCESS && !Stopping()) rc = m->loop(client, kLoopTimeoutMs, 1);
    if (Stopping()) break;
    bool wasConnected = false;
    {
      std::lock_guard<std::mutex> hold(lock);
      std::swap(wasConnected, connected);
    }
    Tell(false, Why(*m, rc));
    // Soon after a connection that worked, then less and less often.
    if (wasConnected) retry = kFirstRetry;
    if (Pause(retry)) break;
    retry = std::min(retry * 2, kLastRetry);
  }
  m->disconnect(client);
  std::lock_guard<std::mutex> hold(lock);
  finished = true;
  if (orphaned) {
    m->destroy(client);
    client = nullptr;
  }
  wake.notify_all();
}

Publisher::Publisher(PublishTarget target, StateChange changed) : FShared(std::make_shared<Shared>()) {
  FShared->target = std::move(target);
  FShared->changed = std::move(changed);
  QString why;
  const MosquittoLibrary* m = FShared->m = Mosquitto(why);
  FShared->client = m ? m->new_client(nullptr, true, FShared.get()) : nullptr;
  if (!FShared->client) {
    FShared->finished = true;
    if (FShared->changed) FShared->changed(false, m ? QStringLiteral("no MQTT client could be made") : why);
    return;
  }
  m->threaded_set(FShared->client, true);
  if (!FShared->target.user.isEmpty())
    m->username_pw_set(FShared->client, FShared->target.user.toUtf8().constData(),
                              FShared->target.password.isEmpty() ? nullptr
                                                                 : FShared->target.password.toUtf8().constData());
  m->connect_callback_set(FShared->client, [](mosquitto*, void* self, int rc) {
    auto* shared = static_cast<Shared*>(self);
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->connected = rc == 0;
    }
    if (rc == 0) shared->Tell(true, {});
    else shared->Tell(false, QString::fromUtf8(shared->m->connack_string(rc)));
  });
  std::thread([shared = FShared] {
    shared->Run();
  }).detach();
}

Publisher::~Publisher() {
  std::unique_lock<std::mutex> hold(FShared->lock);
  FShared->stopping = true;
  FShared->wake.notify_all();
  // A thread inside a name lookup ends by itself later; it holds what it uses.
  FShared->wake.wait_for(hold, kStopWait, [this] { return FShared->finished; });
  FShared->orphaned = !FShared->finished;
  if (FShared->finished && FShared->client) {
    FShared->m->destroy(FShared->client);
    FShared->client = nullptr;
  }
}

void Publisher::Take(const Reading& reading) {
  if (!PublishDue(FLastMs, reading.utcMs)) return;
  FLastMs = reading.utcMs;
  Send(JsonRow(reading));
}

void Publisher::Mark(const Reading& reading) { Send(JsonRow(reading)); }

void Publisher::Send(const QByteArray& payload) {
  {
    std::lock_guard<std::mutex> hold(FShared->lock);
    if (!FShared->connected || !FShared->client) return;
  }
  FShared->m->publish(FShared->client, nullptr, FShared->target.topic.toUtf8().constData(), int(payload.size()),
                    payload.constData(), 0, false);
}

}  // namespace measure
