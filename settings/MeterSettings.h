// The ten settings the settings file holds and the setup dialog edits, as one
// value with the program's defaults, and the rules that read them from the
// file's lines and write them back into those lines.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace settings {

inline constexpr std::int32_t kDefaultOffsetTop = 365;
inline constexpr std::int32_t kDefaultOffsetLeft = 595;

struct Range {
  std::int32_t min = 0;
  std::int32_t max = 0;
};
inline constexpr Range kCatIntervalRange{5, 500};
inline constexpr Range kLockIntervalRange{25, 500};

inline constexpr std::int32_t kLockFree = 0;
inline constexpr std::int32_t kLocked = 1;

struct MeterSettings {
  QString FComPort = QStringLiteral("COM11");
  QString FToCat = QStringLiteral("$E0");
  QString FFromCat = QStringLiteral("$E1");
  bool FOrangeBackground = false;
  std::int32_t FOffsetTop = kDefaultOffsetTop;
  std::int32_t FOffsetLeft = kDefaultOffsetLeft;
  std::int32_t FCatInterval = 20;
  std::int32_t FLockInterval = 100;
  std::int32_t FLockOn = kLockFree;
  bool FCheckPerseus = false;
  friend bool operator==(const MeterSettings&, const MeterSettings&) = default;
};

// Reads every setting line over values: a key the lines lack keeps its value.
// The intervals are brought into their ranges, an address that is no number
// of 0..255 becomes $EE, and a lock other than locked reads as free.
void LoadSettings(const QStringList& lines, MeterSettings& values);
// An edit of the file applied to the values in use: each setting that reads
// differently after the edit than before it takes its new value, and every
// other keeps the one in use (which the meter may have changed since the file
// was last written: a lock pressed, a colour switched).
MeterSettings WithChanges(MeterSettings values, const MeterSettings& before, const MeterSettings& after);
// Writes the values into the lines of the keys the lines hold; a key they lack
// is not added. Lines are never added, removed or merged.
void StoreSettings(QStringList& lines, const MeterSettings& values);

}  // namespace settings
