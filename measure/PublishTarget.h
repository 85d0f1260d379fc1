// The LevelPublish setting as a value: the broker and the topic readings go
// to, "mqtt://HOST:PORT/TOPIC" (PORT 1883 when left out; a user and a
// password before the host as "USER:PASSWORD@"). Pure text rules.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace measure {

struct PublishTarget {
  QString host;  // a name or an address, without the brackets of IPv6
  std::uint16_t port = 1883;
  QString topic;
  QString user;
  QString password;
  friend bool operator==(const PublishTarget&, const PublishTarget&) = default;
  // "mqtt://HOST:PORT/TOPIC": what messages name, never the user's password.
  QString Shown() const;
};

struct ParsedPublishTarget {
  std::optional<PublishTarget> value;
  QString reason;  // when there is no value: what is wrong, without the password
};

ParsedPublishTarget ParsePublishTarget(const QString& text);

// Whether a reading at nowMs goes out, given when the last one went: at most
// ten a second.
inline constexpr qint64 kPublishSpacingMs = 100;
bool PublishDue(std::optional<qint64> lastMs, qint64 nowMs);

}  // namespace measure
