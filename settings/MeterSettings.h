// The settings the settings file holds and the setup dialog edits, as one
// value with the program's defaults, and the rules that read them from the
// file's lines and write them back into those lines. The meter's own
// additions (readout, ballistics, peak hold, size, dark face) are read only
// when the file holds them: a file without them gives today's meter.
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

inline constexpr Range kBallisticsRange{0, 2};  // direct, quasi-peak, moving coil
inline constexpr Range kMeterSizeRange{100, 300};  // percent
inline constexpr Range kHistoryRange{10, 3600};     // seconds; 0 (or less) is none
inline constexpr Range kLevelLogMsRange{0, 86400000};  // 0: a row per reply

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
  // Where the level comes from, the window to dock to and Gqrx's S9, kept as
  // written: the window reads them (sources/) when it uses them, so that a
  // value that does not read is named in its box and saved back unchanged.
  QString FLevelSource = QStringLiteral("CAT");
  QString FReceiverTitle = QStringLiteral("Perseus");
  QString FGqrxS9Dbfs = QStringLiteral("-60");
  bool FReadout = false;
  std::int32_t FBallistics = 0;
  bool FPeakHold = false;
  std::int32_t FMeterSize = 100;
  bool FDarkFace = false;
  // The consumers of readings (measure/): the history's seconds (0: none)
  // and its window's place, the level log's path and interval (0: a row per
  // reply), and the broker readings are published to; kept as written where
  // the window reads them at use, so that one that does not read is named.
  std::int32_t FHistory = 0;
  QString FHistoryPlace;
  QString FLevelLog;
  std::int32_t FLevelLogMs = 0;
  QString FLevelPublish;
  friend bool operator==(const MeterSettings&, const MeterSettings&) = default;
};

// Reads every setting line over values: a key the lines lack keeps its value.
// The intervals and the size are brought into their ranges, an address that
// is no number of 0..255 becomes $EE, a lock other than locked reads as free
// and a ballistics number it does not know as the direct needle.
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
