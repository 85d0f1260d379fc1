// The meter window's handlers of the settings file: read at creation, parsed
// at show, written back with a backup on every save. The file object keeps
// the lines; the window says what went wrong.
#include "app/UnitSmeter.h"

void TFormSmeter::ReadConfigFile() {
  if (!FSettingsFile.Read())
    ShowError(QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe"));
}

void TFormSmeter::LoadConfig() { FSettingsFile.Load(FState.Settings); }

bool TFormSmeter::SaveConfig() {
  if (!FSettingsFile.Complete()) return false;
  if (FSettingsFile.Save(FState.Settings)) return true;
  ShowError(QStringLiteral("File ConfigSmeter.txt not saved."));
  return false;
}
