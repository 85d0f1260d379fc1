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

// In the order in which they are tested on reading and written on saving.
const std::array<TSetting, 10>& Settings() {
  using V = MeterSettings;
  static const std::array<TSetting, 10> table{{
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
