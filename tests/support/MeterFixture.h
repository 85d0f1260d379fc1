// A meter window on the offscreen platform with simulated ports and desktop,
// in a scratch working directory of its own, with error boxes recorded
// instead of shown and sleeps recorded instead of slept. A test of the real
// ports sets Ports before Create (and may let sleeps be real).
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/UnitSmeter.h"
#include "platform/app/Application.h"
#include "platform/comm/SimComm.h"
#include "platform/desktop/SimDesktop.h"
#include "setup/UnitSetup.h"

namespace testing {

// The settings template as shipped: the defaults and two free-text lines.
inline QByteArray TemplateSettings() {
  return "S-meter settings\r\nOne setting per line\r\nComCat1=COM11;\r\nToCat1=$E0;\r\nFromCat1=$E1;\r\n"
         "ColorBackground=1;\r\nOffsetTop=365;\r\nOffsetLeft=595;\r\nTimerInterval=20;\r\nTimerLock=100;\r\n"
         "LockOn=0;\r\nCheckPerseus=0;\r\n";
}

class MeterFixture {
 public:
  // settings: the bytes of ConfigSmeter.txt, or no file at all when null.
  explicit MeterFixture(const QByteArray& settings = TemplateSettings(), bool create = true) {
    FOldDir = QDir::currentPath();
    QDir::setCurrent(Dir.path());
    // Each fixture has its own instance lock, so tests never see each other.
    qputenv("XDG_RUNTIME_DIR", Dir.path().toLocal8Bit());
    if (!settings.isNull()) WriteFile(TFormSmeter::kConfigFile, settings);
    Application.RecordErrorBoxes([this](const QString& text) { Errors << text; });
    Application.SetSleeper([this](int ms) { Sleeps << ms; if (OnSleep) OnSleep(ms); });
    if (create) Create();
  }

  ~MeterFixture() {
    Setup.reset();
    Meter.reset();
    QDir::setCurrent(FOldDir);
  }

  void Create() {
    Meter = std::make_unique<TFormSmeter>(TPlatform{Application, Ports ? *Ports : Comm, Desktop});
    Setup = std::make_unique<TFormSetup>(*Meter, Meter.get());
    Meter->SetSetupForm(Setup.get());
  }

  void WriteFile(const QString& name, const QByteArray& bytes) const {
    QFile f(Dir.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }

  QByteArray ReadFile(const QString& name) const {
    QFile f(Dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  bool Exists(const QString& name) const { return QFile::exists(Dir.filePath(name)); }

  QTemporaryDir Dir;
  platform::TApplication Application;
  platform::SimComm Comm;
  platform::Comm* Ports = nullptr;  // real ports instead of Comm; must outlive the meter
  platform::SimDesktop Desktop;
  std::unique_ptr<TFormSmeter> Meter;
  std::unique_ptr<TFormSetup> Setup;
  QStringList Errors;
  QList<int> Sleeps;
  std::function<void(int)> OnSleep;

 private:
  QString FOldDir;
};

}  // namespace testing
