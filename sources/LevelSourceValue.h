// The LevelSource setting as a value: where the meter takes its level from.
// Pure text rules, no sockets; the open-failure box shows the reason of a
// value that does not read.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace sources {

enum class SourceKind {
  Cat,      // the CI-V serial link of the CAT port settings
  Rigctld,  // Hamlib's net protocol: "l STRENGTH" answers dB over S9
  Gqrx,     // Gqrx's remote control: "l STRENGTH" answers dBFS
};

struct LevelSourceValue {
  SourceKind kind = SourceKind::Cat;
  QString host;  // a name or an address, without the brackets of IPv6
  std::uint16_t port = 0;
  bool operator==(const LevelSourceValue&) const = default;
};

struct ParsedLevelSource {
  std::optional<LevelSourceValue> value;  // none when the text is malformed
  QString reason;                         // then why, naming the text
};

// "CAT", "rigctld:HOST:PORT" or "gqrx:HOST:PORT"; the words in any letter
// case, spaces around the whole ignored. HOST is a name (letters, digits,
// '-', '.'), a dotted IPv4 address or an IPv6 address in brackets; PORT is
// decimal, 1 to 65535. An empty text is CAT, like a missing line.
ParsedLevelSource ParseLevelSource(const QString& text);
// The text that reads back as value.
QString FormatLevelSource(const LevelSourceValue& value);

}  // namespace sources
