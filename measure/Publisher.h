// Readings published to an MQTT broker (QoS 0, at most ten a second) through
// libmosquitto, on a thread of its own: the connect (a name to look up, a
// broker that does not answer) and the reconnects after a broker went away
// never hold the window. A reading that finds no connection is dropped, as
// QoS 0 allows.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "measure/PublishTarget.h"
#include "measure/Reading.h"

namespace measure {

class Publisher {
 public:
  // Told on the publisher's thread whenever the connection comes or goes,
  // with the reason when it went or would not come: once per change.
  using StateChange = std::function<void(bool connected, const QString& reason)>;

  Publisher(PublishTarget target, StateChange changed);
  ~Publisher();  // waits a moment for the thread, then leaves it to end by itself
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // A reply's reading: published when one is due (ten a second at most).
  void Take(const Reading& reading);
  // A capture's row, whatever the rate.
  void Mark(const Reading& reading);

  struct Shared;

 private:
  void Send(const QByteArray& payload);

  std::shared_ptr<Shared> FShared;
  std::optional<qint64> FLastMs;
};

}  // namespace measure
