// The settings file of the meter window: read at creation, parsed at show,
// written back with a backup on every save. The file is a template that comes
// with the program; only the values of the keys it holds are ever rewritten.
#include <QFile>
#include <array>

#include "app/Settings.h"
#include "app/SettingsFile.h"
#include "app/UnitSmeter.h"

namespace {

// Fewer lines than this cannot be the template: the program ends at show and
// never writes such a file.
constexpr qsizetype kMinConfigLines = 12;
constexpr std::int32_t kLockFree = 0;
constexpr std::int32_t kLocked = 1;
constexpr std::int32_t kAddressMin = 0;
constexpr std::int32_t kAddressMax = 255;

struct TSetting {
  QString Key;
  void (*Read)(TFormSmeter& form, const QString& line);
  QString (*Written)(const TFormSmeter& form);
};

QString Text(std::int32_t number) { return QString::number(number); }
std::int32_t Number(const QString& line) { return settings::LineIntValue(line); }

// In the order in which they are tested on reading and written on saving.
const std::array<TSetting, 10>& Settings() {
  using F = TFormSmeter;
  static const std::array<TSetting, 10> table{{
      {QStringLiteral("ComCat1"), [](F& f, const QString& l) { f.FComPort = settings::LineValue(l); },
       [](const F& f) { return f.FComPort; }},
      {QStringLiteral("ToCat1"), [](F& f, const QString& l) { f.FToCat = settings::LineValue(l); },
       [](const F& f) { return f.FToCat; }},
      {QStringLiteral("FromCat1"), [](F& f, const QString& l) { f.FFromCat = settings::LineValue(l); },
       [](const F& f) { return f.FFromCat; }},
      {QStringLiteral("ColorBackground"), [](F& f, const QString& l) { f.FOrangeBackground = Number(l) == 0; },
       [](const F& f) { return Text(f.FOrangeBackground ? 0 : 1); }},
      {QStringLiteral("OffsetTop"), [](F& f, const QString& l) { f.FOffsetTop = Number(l); },
       [](const F& f) { return Text(f.FOffsetTop); }},
      {QStringLiteral("OffsetLeft"), [](F& f, const QString& l) { f.FOffsetLeft = Number(l); },
       [](const F& f) { return Text(f.FOffsetLeft); }},
      {QStringLiteral("TimerInterval"), [](F& f, const QString& l) { f.FCatInterval = Number(l); },
       [](const F& f) { return Text(f.FCatInterval); }},
      {QStringLiteral("TimerLock"), [](F& f, const QString& l) { f.FLockInterval = Number(l); },
       [](const F& f) { return Text(f.FLockInterval); }},
      {QStringLiteral("LockOn"), [](F& f, const QString& l) { f.FLockOn = Number(l); },
       [](const F& f) { return Text(f.FLockOn); }},
      {QStringLiteral("CheckPerseus"), [](F& f, const QString& l) { f.FCheckPerseus = Number(l) == 1; },
       [](const F& f) { return Text(f.FCheckPerseus ? 1 : 0); }},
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
std::int32_t Limited(std::int32_t value, std::int32_t min, std::int32_t max) {
  if (value < min) value = min;
  if (value > max) value = max;
  return value;
}

// A valid address stays exactly as written (224 is not turned into $E0).
QString CheckedAddress(const QString& text) {
  const std::optional<std::int32_t> address = settings::ParseNumber(text);
  if (!address || *address < kAddressMin || *address > kAddressMax) return QStringLiteral("$EE");
  return text;
}

}  // namespace

void TFormSmeter::ReadConfigFile() {
  FConfig.clear();
  const std::optional<QByteArray> bytes = settings::ReadRegularFile(kConfigFile);
  if (!bytes) {
    ShowError(QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe"));
    return;
  }
  FConfig = settings::DecodeLines(*bytes);
}

void TFormSmeter::LoadConfig() {
  if (FConfig.size() < kMinConfigLines) return;
  for (const QString& raw : std::as_const(FConfig)) {
    const QString line = settings::Trim(raw);
    for (const TSetting& setting : Settings()) {
      if (!settings::LineHasKey(setting.Key, line)) continue;
      setting.Read(*this, line);
      break;
    }
  }
  FCatInterval = Limited(FCatInterval, FCatIntervalMin, FCatIntervalMax);
  FLockInterval = Limited(FLockInterval, FLockIntervalMin, FLockIntervalMax);
  FToCat = CheckedAddress(FToCat);
  FFromCat = CheckedAddress(FFromCat);
  // The window knows only free and locked; any other hand-edited number would
  // leave it with neither lock button, so it reads as free.
  if (FLockOn != kLocked) FLockOn = kLockFree;
}

void TFormSmeter::StoreConfigValues() {
  // A key the file lacks is simply not written.
  for (const TSetting& setting : Settings())
    settings::SetConfigValue(FConfig, setting.Key, setting.Written(*this), Keys());
}

bool TFormSmeter::SaveConfig() {
  if (FConfig.size() < kMinConfigLines) return false;
  StoreConfigValues();
  if (settings::ReplaceKeepingBackup(kConfigFile, kBackupFile, settings::EncodeLines(FConfig))) return true;
  ShowError(QStringLiteral("File ConfigSmeter.txt not saved."));
  return false;
}
