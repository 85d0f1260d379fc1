/*
 * Reads the publish setting into a broker, topic and login, or a reason for refusal, and decides
 * when the next reading may go out. Parsing stops at the first rule broken.
 */
#include "measure/PublishTarget.h"

#include <QUrl>

namespace measure {

namespace {

ParsedPublishTarget Refused(const QString& why) { return {std::nullopt, why}; }

}  // namespace

QString PublishTarget::Shown() const {
  // An IPv6 host needs its brackets back, or its colons would run into the port: ::1 shows as
  // [::1]:1883.
  const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
  return QStringLiteral("mqtt://%1:%2/%3").arg(shownHost).arg(port).arg(topic);
}

ParsedPublishTarget ParsePublishTarget(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(QStringLiteral("mqtt"), Qt::CaseInsensitive) != 0)
    return Refused(QStringLiteral("not an address of the form mqtt://HOST:PORT/TOPIC"));
  if (url.host().isEmpty()) return Refused(QStringLiteral("the host is missing"));
  const int port = url.port(1883);
  if (port < 1 || port > 65535) return Refused(QStringLiteral("the port is not 1 to 65535"));
  // Only the leading slash goes: /a/b gives a/b. The path is decoded first, so %23 becomes # and
  // is refused below.
  const QString topic = url.path(QUrl::FullyDecoded).mid(1);
  if (topic.isEmpty()) return Refused(QStringLiteral("the topic is missing"));
  if (topic.contains(u'+') || topic.contains(u'#') || topic.contains(QChar(0)))
    return Refused(QStringLiteral("the topic \"%1\" holds a wildcard (+ or #) or a NUL").arg(topic));
  if (url.hasQuery() || url.hasFragment()) return Refused(QStringLiteral("a ? or # after the topic"));
  PublishTarget target{url.host(QUrl::FullyDecoded), static_cast<std::uint16_t>(port), topic,
                       url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded)};
  return {target, {}};
}

bool PublishDue(std::optional<qint64> lastMs, qint64 nowMs) {
  // After a send at 5000, 5099 waits and 5100 goes. A clock set back to 4000 sends at once instead
  // of staying silent until it catches up.
  return !lastMs || nowMs - *lastMs >= kPublishSpacingMs || nowMs < *lastMs;
}

}  // namespace measure
