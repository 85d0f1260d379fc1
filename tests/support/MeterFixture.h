// A meter window on the offscreen platform with simulated ports and desktop,
// its settings file in a scratch folder of its own, with error boxes recorded
// instead of shown and sleeps recorded instead of slept. A test of the real
// ports sets Ports before Create (and may let sleeps be real).
#pragma once

#include <unistd.h>

#include <QDir>
#include <QStringList>
#include <memory>

#include "settings/SettingsFile.h"
#include "app/UnitSmeter.h"
#include "platform/app/Application.h"
#include "platform/comm/SimComm.h"
#include "platform/desktop/SimDesktop.h"
#include "setup/UnitSetup.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TemplateSettings.h"

namespace testing {

inline const QString kConfigFile = settings::SettingsFile::kFileName;
inline const QString kBackupFile = settings::SettingsFile::kBackupName;

class MeterFixture : public ScratchFolder {
 public:
  // settings: the bytes of ConfigSmeter.txt, or no file at all when null.
  explicit MeterFixture(const QByteArray& settings = TemplateSettings(), bool create = true) {
    // Its own runtime folder, so that no link of a real session shows in a port list.
    qputenv("XDG_RUNTIME_DIR", Dir.path().toLocal8Bit());
    if (!settings.isNull()) WriteFile(kConfigFile, settings);
    Application.RecordErrorBoxes([this](const QString& text) { Errors << text; });
    Application.SetSleeper([this](int ms) {
      Sleeps << ms;
      if (OnSleep) OnSleep(ms);
    });
    if (create) Create();
  }

  ~MeterFixture() {
    Setup.reset();
    Meter.reset();
  }

  void Create() {
    const QString folder = SettingsFolder.isEmpty() ? Dir.path() : SettingsFolder;
    // Each fixture has its own instance lock, so tests never see each other.
    platform::SingleInstance::Places instance;
    instance.runtime = LockFolder.isEmpty() ? Dir.path() : LockFolder;
    instance.uid = ::geteuid();
    Meter = std::make_unique<TFormSmeter>(TPlatform{Application, Ports ? *Ports : Comm, Desktop, instance}, folder);
    Setup = std::make_unique<TFormSetup>(*Meter, Application, Meter.get());
    Meter->SetSetupForm(Setup.get());
  }

  // The meter's settings with one change, as the setup dialog's OK makes it.
  template <typename Change>
  void Edit(Change change) {
    settings::MeterSettings values = Meter->Settings();
    change(values);
    Meter->ApplySettings(values);
  }

  platform::TApplication Application;
  platform::SimComm Comm;
  platform::Comm* Ports = nullptr;  // real ports instead of Comm; must outlive the meter
  QString SettingsFolder;           // another folder than Dir for the settings file
  QString LockFolder;               // another folder than Dir for the instance lock
  platform::SimDesktop Desktop;
  std::unique_ptr<TFormSmeter> Meter;
  std::unique_ptr<TFormSetup> Setup;
  QStringList Errors;
  QList<int> Sleeps;
  std::function<void(int)> OnSleep;
};

}  // namespace testing
