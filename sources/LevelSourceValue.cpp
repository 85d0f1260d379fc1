/*
 * Reads the level source setting by cutting it at the first colon into a kind word and the rest,
 * then cutting the rest at its last colon into host and port. Failures return through Malformed,
 * so a result carries either a value or a reason. Formatting joins the pieces again and restores
 * the brackets that parsing took off an IPv6 host.
 */
#include "sources/LevelSourceValue.h"

#include <QHostAddress>

namespace sources {

namespace {

const QString kCat = QStringLiteral("CAT");
const QString kRigctld = QStringLiteral("rigctld");
const QString kGqrx = QStringLiteral("gqrx");

ParsedLevelSource Malformed(const QString& text, const QString& why) {
  return {std::nullopt, QStringLiteral("LevelSource \"%1\": %2").arg(text, why)};
}

bool IsNameCharacter(QChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A host name by the usual label rules: letters, digits and inner hyphens,
// dots between labels. All digits and dots must be a whole IPv4 address, so
// that a mistyped "192.168.1" is not taken for a name.
bool IsHostName(const QString& host) {
  if (host.isEmpty() || host.size() > 253) return false;
  bool digitsAndDots = true;
  for (const QChar c : host) {
    if (!IsNameCharacter(c)) return false;
    if (!c.isDigit() && c != '.') digitsAndDots = false;
  }
  // QHostAddress also accepts shortened IPv4 forms, so the three dots are demanded separately.
  if (digitsAndDots) {
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           host.count('.') == 3;
  }
  // The split keeps empty pieces, so "a..b" and a trailing dot are refused here.
  for (const QString& label : host.split('.')) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-')) return false;
  }
  return true;
}

std::optional<std::uint16_t> Port(const QString& text) {
  // Five characters at most keep toInt far from overflow: "00080" reads as 80, "99999" fails the
  // range check below.
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  for (const QChar c : text)
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
  const int port = text.toInt();
  if (port < 1 || port > 65535) return std::nullopt;
  return std::uint16_t(port);
}

}  // namespace

ParsedLevelSource ParseLevelSource(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty() || text.compare(kCat, Qt::CaseInsensitive) == 0) return {LevelSourceValue{}, {}};
  // Without a colon this is -1 and left(-1) gives the whole text, so a bare "gqrx" is still
  // recognised and gets the missing HOST:PORT reason.
  const qsizetype colon = text.indexOf(':');
  const QString word = text.left(colon);
  LevelSourceValue value;
  if (word.compare(kRigctld, Qt::CaseInsensitive) == 0)
    value.kind = SourceKind::Rigctld;
  else if (word.compare(kGqrx, Qt::CaseInsensitive) == 0)
    value.kind = SourceKind::Gqrx;
  else
    return Malformed(text, QStringLiteral("not CAT, rigctld:HOST:PORT or gqrx:HOST:PORT"));
  if (colon < 0) return Malformed(text, QStringLiteral("HOST:PORT is missing after \"%1\"").arg(word));

  // The port follows the last colon; an IPv6 host has colons of its own and
  // so must come in brackets.
  const QString rest = text.mid(colon + 1);
  // For "gqrx:[::1]:7356" the rest is "[::1]:7356" and the cut falls at index 5. With the port
  // left off, "[::1]" is cut inside the address, and "1]" then fails as a port.
  const qsizetype last = rest.lastIndexOf(':');
  if (last < 0) return Malformed(text, QStringLiteral("the port is missing"));
  QString host = rest.left(last);
  const std::optional<std::uint16_t> port = Port(rest.mid(last + 1));
  if (!port) return Malformed(text, QStringLiteral("the port must be a number from 1 to 65535"));
  if (host.startsWith('[') && host.endsWith(']')) {
    host = host.mid(1, host.size() - 2);
    QHostAddress address;
    // The protocol test refuses an IPv4 address in brackets, and the '%' test an address with a
    // scope id.
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol || host.contains('%'))
      return Malformed(text, QStringLiteral("\"[%1]\" is not an IPv6 address").arg(host));
  } else if (!IsHostName(host)) {
    return Malformed(text, host.isEmpty() ? QStringLiteral("the host is missing")
                                          : QStringLiteral("\"%1\" is not a host name or address").arg(host));
  }
  value.host = host;
  value.port = *port;
  return {value, {}};
}

QString FormatLevelSource(const LevelSourceValue& value) {
  if (value.kind == SourceKind::Cat) return kCat;
  // IsHostName admits no colon, so in a parsed value a colon means IPv6.
  const QString host = value.host.contains(':') ? QStringLiteral("[%1]").arg(value.host) : value.host;
  return QStringLiteral("%1:%2:%3").arg(value.kind == SourceKind::Rigctld ? kRigctld : kGqrx, host).arg(value.port);
}

}  // namespace sources
