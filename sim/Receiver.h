// The stand-in receiver at work: bytes from the port go to the responder, the
// echo goes straight back, answers go back after the chosen delay with stray
// bytes ahead of them when asked for, and the signal model gives the levels.
// Asked to, the bytes go at a serial line's pace both ways (WireClock); on a
// half-duplex wire the echo is the wire's own, whole as each byte arrives.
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
#include "sim/WireClock.h"
#include "sim/WireWake.h"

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
    int wireBaud = 0;      // bytes clocked at this rate both ways; 0: at once, as a pty does
    Duplex duplex = Duplex::Full;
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
  // The next level of the signal model, for an answer that is not a CI-V
  // meter reply (the Gqrx stand-in's); it shows in the window as one does.
  int TakeLevel();

 signals:
  void Changed();

 private:
  void OnReadable();
  // The meter's bytes as they are whole at our end.
  void Take(const QByteArray& bytes);
  // Hands on what the wire has brought each way by now, and wakes again for the rest.
  void PumpWire();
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
  struct OnWire {
    qint64 dueNs;  // whole at the far end
    char byte;
  };
  std::optional<WireClock> FWire;
  std::deque<OnWire> FArriving;  // the meter's, towards the responder
  std::deque<OnWire> FLeaving;   // ours, towards the meter
  WireWake FWireWake;
  std::optional<int> FLastLevel;
  int FRepliesSent = 0;
};

}  // namespace sim
