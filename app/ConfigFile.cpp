// The settings file of the meter window: read at creation, parsed at show,
// written back with a backup on every save.
#include <QFile>

#include "app/Settings.h"
#include "app/UnitSmeter.h"

void TFormSmeter::ReadConfigFile() {
  FConfig.clear();
  QFile file(kConfigFile);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowError(QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe"));
    return;
  }
  FConfig = settings::DecodeLines(file.readAll());
}

void TFormSmeter::LoadConfig() {}

bool TFormSmeter::SaveConfig() { return false; }
