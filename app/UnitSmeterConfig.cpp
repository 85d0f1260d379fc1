// The meter window's handlers of the settings file: read at creation, parsed
// at show, written back with a backup on every save. The file object keeps
// the lines; the window says what went wrong.
#include "app/SettingsWatch.h"
#include "app/UnitSmeter.h"

namespace {

const QString kNotFound =
    QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe");

}  // namespace

void TFormSmeter::ReadConfigFile() {
  const bool read = FSettingsFile.Read();
  new TSettingsWatch(
      FSettingsFile.Path(), [this] { return FSettingsFile.OnDisk(); },
      [this](const std::optional<QByteArray>& content) { ConfigFileChanged(content); }, this);
  if (!read) ShowError(kNotFound);
}

// Read as at start, with the same rules and messages; where the start would
// end the program (no file, too few lines) the settings in memory stay, so
// that the next save writes them back. The values apply as after OK in the
// setup dialog: the face and the lock at once, the offsets at the next
// docking, the intervals when their timer next starts, the port and the
// addresses at the next Synch.
void TFormSmeter::ConfigFileChanged(const std::optional<QByteArray>& content) {
  switch (FSettingsFile.TakeUp(content)) {
    case settings::SettingsFile::TakeUpResult::Unreadable:
      ShowError(kNotFound);
      return;
    case settings::SettingsFile::TakeUpResult::TooShort:
      return;
    case settings::SettingsFile::TakeUpResult::Taken:
      break;
  }
  const std::int32_t lockBefore = FState.Settings.FLockOn;
  FState.Settings = settings::MeterSettings{};  // a key the file lacks has its default, as at start
  LoadConfig();
  ApplyBackground();
  ShowPortList();
  if (FState.Settings.FLockOn != lockBefore) SwitchLock(FState.Settings.FLockOn == settings::kLocked);
}

void TFormSmeter::LoadConfig() { FSettingsFile.Load(FState.Settings); }

bool TFormSmeter::SaveConfig() {
  if (!FSettingsFile.Complete()) return false;
  if (FSettingsFile.Save(FState.Settings)) return true;
  ShowError(QStringLiteral("File ConfigSmeter.txt not saved."));
  return false;
}
