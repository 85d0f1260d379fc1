#include "settings/MeterSettings.h"

#include <array>
#include <optional>

#include "settings/Settings.h"

namespace settings {

namespace {

constexpr std::int32_t kAddressMin = 0;
constexpr std::int32_t kAddressMax = 255;

struct TSetting {
  QString Key;
  void (*Read)(MeterSettings& values, const QString& line);
  QString (*Written)(const MeterSettings& values);
};

QString Text(std::int32_t number) { return QString::number(number); }
std::int32_t Number(const QString& line) { return LineIntValue(line); }

// In the order in which they are tested on reading and written on saving; a
// key that starts another (LevelLog, LevelLogMs) comes after it.
const std::array<TSetting, 23>& Settings() {
  using V = MeterSettings;
  static const std::array<TSetting, 23> table{{
      {QStringLiteral("ComCat1"), [](V& v, const QString& l) { v.FComPort = LineValue(l); },
       [](const V& v) { return v.FComPort; }},
      {QStringLiteral("ToCat1"), [](V& v, const QString& l) { v.FToCat = LineValue(l); },
       [](const V& v) { return v.FToCat; }},
      {QStringLiteral("FromCat1"), [](V& v, const QString& l) { v.FFromCat = LineValue(l); },
       [](const V& v) { return v.FFromCat; }},
      {QStringLiteral("ColorBackground"), [](V& v, const QString& l) { v.FOrangeBackground = Number(l) == 0; },
       [](const V& v) { return Text(v.FOrangeBackground ? 0 : 1); }},
      {QStringLiteral("OffsetTop"), [](V& v, const QString& l) { v.FOffsetTop = Number(l); },
       [](const V& v) { return Text(v.FOffsetTop); }},
      {QStringLiteral("OffsetLeft"), [](V& v, const QString& l) { v.FOffsetLeft = Number(l); },
       [](const V& v) { return Text(v.FOffsetLeft); }},
      {QStringLiteral("TimerInterval"), [](V& v, const QString& l) { v.FCatInterval = Number(l); },
       [](const V& v) { return Text(v.FCatInterval); }},
      {QStringLiteral("TimerLock"), [](V& v, const QString& l) { v.FLockInterval = Number(l); },
       [](const V& v) { return Text(v.FLockInterval); }},
      {QStringLiteral("LockOn"), [](V& v, const QString& l) { v.FLockOn = Number(l); },
       [](const V& v) { return Text(v.FLockOn); }},
      {QStringLiteral("CheckPerseus"), [](V& v, const QString& l) { v.FCheckPerseus = Number(l) == 1; },
       [](const V& v) { return Text(v.FCheckPerseus ? 1 : 0); }},
      {QStringLiteral("LevelSource"), [](V& v, const QString& l) { v.FLevelSource = LineValue(l); },
       [](const V& v) { return v.FLevelSource; }},
      {QStringLiteral("ReceiverTitle"), [](V& v, const QString& l) { v.FReceiverTitle = LineValue(l); },
       [](const V& v) { return v.FReceiverTitle; }},
      {QStringLiteral("GqrxS9Dbfs"), [](V& v, const QString& l) { v.FGqrxS9Dbfs = LineValue(l); },
       [](const V& v) { return v.FGqrxS9Dbfs; }},
      {QStringLiteral("Readout"), [](V& v, const QString& l) { v.FReadout = Number(l) == 1; },
       [](const V& v) { return Text(v.FReadout ? 1 : 0); }},
      {QStringLiteral("Ballistics"), [](V& v, const QString& l) { v.FBallistics = Number(l); },
       [](const V& v) { return Text(v.FBallistics); }},
      {QStringLiteral("PeakHold"), [](V& v, const QString& l) { v.FPeakHold = Number(l) == 1; },
       [](const V& v) { return Text(v.FPeakHold ? 1 : 0); }},
      {QStringLiteral("MeterSize"), [](V& v, const QString& l) { v.FMeterSize = Number(l); },
       [](const V& v) { return Text(v.FMeterSize); }},
      {QStringLiteral("DarkFace"), [](V& v, const QString& l) { v.FDarkFace = Number(l) == 1; },
       [](const V& v) { return Text(v.FDarkFace ? 1 : 0); }},
      {QStringLiteral("HistoryPlace"), [](V& v, const QString& l) { v.FHistoryPlace = LineValue(l); },
       [](const V& v) { return v.FHistoryPlace; }},
      {QStringLiteral("History"), [](V& v, const QString& l) { v.FHistory = Number(l); },
       [](const V& v) { return Text(v.FHistory); }},
      {QStringLiteral("LevelLogMs"), [](V& v, const QString& l) { v.FLevelLogMs = Number(l); },
       [](const V& v) { return Text(v.FLevelLogMs); }},
      {QStringLiteral("LevelLog"), [](V& v, const QString& l) { v.FLevelLog = LineValue(l); },
       [](const V& v) { return v.FLevelLog; }},
      {QStringLiteral("LevelPublish"), [](V& v, const QString& l) { v.FLevelPublish = LineValue(l); },
       [](const V& v) { return v.FLevelPublish; }},
  }};
  return table;
}

// Every key of the table: the lines that read as one of them are settings,
// which the save of another key must leave reading as they do.
const QStringList& Keys() {
  static const QStringList keys = [] {
    QStringList all;
    for (const TSetting& setting : Settings()) all << setting.Key;
    return all;
  }();
  return keys;
}

// Raised to min first, then lowered to max.
std::int32_t Limited(std::int32_t value, Range range) {
  if (value < range.min) value = range.min;
  if (value > range.max) value = range.max;
  return value;
}

// A valid address stays exactly as written (224 is not turned into $E0).
QString CheckedAddress(const QString& text) {
  const std::optional<std::int32_t> address = ParseNumber(text);
  if (!address || *address < kAddressMin || *address > kAddressMax) return QStringLiteral("$EE");
  return text;
}

}  // namespace

void LoadSettings(const QStringList& lines, MeterSettings& values) {
  for (const QString& raw : lines) {
    const QString line = Trim(raw);
    for (const TSetting& setting : Settings()) {
      if (!LineHasKey(setting.Key, line)) continue;
      setting.Read(values, line);
      break;
    }
  }
  values.FCatInterval = Limited(values.FCatInterval, kCatIntervalRange);
  values.FLockInterval = Limited(values.FLockInterval, kLockIntervalRange);
  values.FMeterSize = Limited(values.FMeterSize, kMeterSizeRange);
  values.FHistory = values.FHistory <= 0 ? 0 : Limited(values.FHistory, kHistoryRange);
  values.FLevelLogMs = Limited(values.FLevelLogMs, kLevelLogMsRange);
  // An unknown kind of needle is the plain one, not the nearest kind.
  if (values.FBallistics != Limited(values.FBallistics, kBallisticsRange)) values.FBallistics = 0;
  values.FToCat = CheckedAddress(values.FToCat);
  values.FFromCat = CheckedAddress(values.FFromCat);
  // The window knows only free and locked; any other hand-edited number would
  // leave it with neither lock button, so it reads as free.
  if (values.FLockOn != kLocked) values.FLockOn = kLockFree;
}

MeterSettings WithChanges(MeterSettings values, const MeterSettings& before, const MeterSettings& after) {
  const auto take = [&](auto member) {
    if (before.*member != after.*member) values.*member = after.*member;
  };
  using V = MeterSettings;
  take(&V::FComPort);
  take(&V::FToCat);
  take(&V::FFromCat);
  take(&V::FOrangeBackground);
  take(&V::FOffsetTop);
  take(&V::FOffsetLeft);
  take(&V::FCatInterval);
  take(&V::FLockInterval);
  take(&V::FLockOn);
  take(&V::FCheckPerseus);
  return values;
}

void StoreSettings(QStringList& lines, const MeterSettings& values) {
  for (const TSetting& setting : Settings()) SetConfigValue(lines, setting.Key, setting.Written(values), Keys());
}

}  // namespace settings
