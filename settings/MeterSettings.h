// The settings the settings file holds and the setup dialog edits, as one
// value, and the one table of them (MeterSettings.cpp): a row per key that
// says how its value reads, how it is brought into range, its default and
// when a change of it applies. Reading the file's lines, writing them back,
// taking up an edit of the file, the dialog's ranges and defaults and the
// check of the README's table all go through that table. The meter's own
// additions (readout, ballistics, peak hold, size, dark face, the source) are
// read only when the file holds them: a file without them gives today's meter.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace settings {

struct Range {
  std::int32_t min = 0;
  std::int32_t max = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

inline constexpr std::int32_t kLockFree = 0;
inline constexpr std::int32_t kLocked = 1;

// The values in use. A member's default is its row's, which the constructor
// puts there; the member itself starts empty.
struct MeterSettings {
  MeterSettings();

  QString FComPort;
  QString FToCat;
  QString FFromCat;
  bool FOrangeBackground{};
  std::int32_t FOffsetTop{};
  std::int32_t FOffsetLeft{};
  std::int32_t FCatInterval{};
  std::int32_t FLockInterval{};
  std::int32_t FLockOn{};
  bool FCheckPerseus{};
  // Where the level comes from, the window to dock to and Gqrx's S9, kept as
  // written: the window reads them (sources/) when it uses them, so that a
  // value that does not read is named in its box and saved back unchanged.
  QString FLevelSource;
  QString FReceiverTitle;
  QString FGqrxS9Dbfs;
  bool FReadout{};
  std::int32_t FBallistics{};
  bool FPeakHold{};
  std::int32_t FPeakHoldMs{};      // how long the peak mark holds
  std::int32_t FPeakFallDbPerS{};  // how fast it then falls
  std::int32_t FMeterSize{};
  bool FDarkFace{};
  // The consumers of readings (measure/): the history's seconds (0: none;
  // brought to 10..3600 where it is used) and its window's place, the level
  // log's path and interval (0: a row per reply), and the broker readings
  // are published to; the texts kept as written and read where they are used,
  // so that one that does not read is named in its box.
  std::int32_t FHistory{};
  QString FHistoryPlace;
  QString FLevelLog;
  std::int32_t FLevelLogMs{};
  QString FLevelPublish;
  // The scale the CAT port's replies are read on and the offset in dB on
  // every reading, kept as written and read (sources/) at each Synch; one
  // that does not read is the receiver's own scale and no offset.
  QString FCatScale;
  QString FCalibrationDb;
  friend bool operator==(const MeterSettings&, const MeterSettings&) = default;
};

// When a changed value comes into use, after OK in the setup dialog or an
// edit of the file while the meter runs.
enum class Applies {
  AtOnce,
  AtNextDocking,  // the next placement on the receiver window: at once while locked
  AtNextLock,     // when the lock is next switched on
  AtNextSynch,    // when the link next starts: at once while it runs, which starts again
  AtNextStart,    // when the meter is next started
};
// As the README's settings table says it.
QString AppliesText(Applies applies);

// One key of the file, as the table has it.
struct SettingKey {
  QString key;
  Applies applies;
};
// Every key, in the table's order: the order in which a save writes them.
const QList<SettingKey>& SettingKeys();

// The table's defaults, and the value a key is written as (its text in the
// file, without the key and the ";").
const MeterSettings& Defaults();
QString WrittenValue(const QString& key, const MeterSettings& values);

// The range a number's row brings it into (the setup dialog's fields clamp
// to the same); an empty range for a member without one.
Range RangeOf(std::int32_t MeterSettings::*member);

// Reads every setting line over values: a key the lines lack keeps its value.
// A line is the setting of the longest key it begins with. Then each row's
// rule: the intervals and the size are brought into their ranges, an address
// that is no number of 0..255 becomes $EE, a lock other than locked reads as
// free and a ballistics number it does not know as the direct needle.
void LoadSettings(const QStringList& lines, MeterSettings& values);
// An edit of the file applied to the values in use: each setting that reads
// differently after the edit than before it takes its new value, and every
// other keeps the one in use (which the meter may have changed since the file
// was last written: a lock pressed, a colour switched).
MeterSettings WithChanges(MeterSettings values, const MeterSettings& before, const MeterSettings& after);
// Whether a setting that applies so reads differently in the two.
bool Changed(const MeterSettings& before, const MeterSettings& after, Applies applies);
// Writes the values into the lines of the keys the lines hold; a key they lack
// is not added. Lines are never added, removed or merged.
void StoreSettings(QStringList& lines, const MeterSettings& values);

}  // namespace settings
