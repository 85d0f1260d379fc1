// The stand-in receiver at work: bytes from the port go to the responder, the
// echo goes straight back, answers go back after the chosen delay with stray
// bytes ahead of them when asked for, and the signal model gives the levels.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "sim/CivResponder.h"
#include "sim/SignalModels.h"

namespace sim {

class PtyPort;
class TrafficLog;

class Receiver : public QObject {
  Q_OBJECT

 public:
  struct Line {
    int delayMs = 0;
    std::optional<std::uint32_t> noiseSeed;  // stray bytes when set
    int transceiveMs = 0;  // the frequency broadcast this often; 0 never
    int foreignMs = 0;     // another radio's meter reply this often; 0 never
  };

  Receiver(PtyPort& port, CivResponder::Config config, std::unique_ptr<SignalModel> model, Line line,
           QObject* parent = nullptr);
  ~Receiver() override;

  // Called right before a level is taken, to bring in late script lines.
  void SetBeforeLevel(std::function<void()> hook) { FBeforeLevel = std::move(hook); }
  // Where every frame in and every write out is noted; none by default.
  void SetLog(TrafficLog* log) { FLog = log; }

  const PtyPort& Port() const { return FPort; }
  const ResponderStats& Stats() const { return FResponder.Stats(); }
  const CivResponder::Config& Settings() const { return FResponder.Settings(); }
  const ReceiverState& State() const { return FResponder.State(); }
  const Line& LineSettings() const { return FLine; }
  QString ModelDescription() const { return FModel->Describe(); }
  // The level of the latest meter reply; none before the first.
  std::optional<int> LastLevel() const { return FLastLevel; }
  int RepliesSent() const { return FRepliesSent; }

 signals:
  void Changed();

 private:
  void OnReadable();
  void Queue(const QByteArray& reply);
  void SendDue();
  void Send(const QByteArray& bytes, const QString& note = QString());
  int NextLevel();
  void Every(QTimer& timer, int ms, const std::function<QByteArray()>& frame, const QString& note);

  PtyPort& FPort;
  CivResponder FResponder;
  std::unique_ptr<SignalModel> FModel;
  Line FLine;
  std::optional<StrayNoise> FNoise;
  std::function<void()> FBeforeLevel;
  TrafficLog* FLog = nullptr;
  QElapsedTimer FClock;
  std::unique_ptr<QSocketNotifier> FNotifier;
  QTimer FRetry;  // while no terminal side is open
  QTimer FSendTimer;
  QTimer FTransceive;
  QTimer FForeign;
  struct Pending {
    qint64 dueMs;
    QByteArray bytes;
  };
  std::deque<Pending> FPending;
  std::optional<int> FLastLevel;
  int FRepliesSent = 0;
};

}  // namespace sim
