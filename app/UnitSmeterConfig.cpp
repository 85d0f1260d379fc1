// The meter window's handlers of the settings file: read at creation, parsed
// at show, taken up when edited on disk, written back with a backup on every
// save; and the one path by which settings come into use. The file object
// keeps the lines; the window says what went wrong.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <utility>

#include "app/SettingsWatch.h"
#include "app/UnitSmeter.h"
#include "tracking/ReceiverTitle.h"

namespace {

const QString kNotFound =
    QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe");

// A ReceiverTitle the docking cannot use is set aside for the default; the
// user learns why on stderr.
void WarnOfReceiverTitle(const QString& setting) {
  const QString problem = tracking::ReceiverTitleProblem(setting);
  if (!problem.isEmpty()) std::fprintf(stderr, "nimbrel: %s\n", qPrintable(problem));
}

}  // namespace

// The design's words, then where the meter looked and where a fresh copy is.
QString TFormSmeter::NotFoundText() const {
  const QString folder = QFileInfo(FSettingsFile.Path()).absolutePath();
  const QString copy = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                                       QStringLiteral(NIMBREL_TEMPLATE_FROM_BINDIR) +
                                       QStringLiteral("/ConfigSmeter.txt"));
  return kNotFound + QStringLiteral("\nLooked in %1; the template is %2%3")
                         .arg(folder, copy,
                              QFileInfo::exists(copy) ? QString() : QStringLiteral(" (not installed there)"));
}

void TFormSmeter::ReadConfigFile() {
  const bool read = FSettingsFile.Read();
  new TSettingsWatch(
      FSettingsFile.Path(), [this] { return FSettingsFile.OnDisk(); },
      [this](const std::optional<QByteArray>& content) { ConfigFileChanged(content); }, this);
  if (!read) ShowError(NotFoundText());
}

// Read as at start, with the same rules and messages; where the start would
// end the program (no file, too few lines) the settings in memory stay, so
// that the next save writes them back. Only the settings the edit changed
// apply, so that what the meter changed since its last save (a lock pressed)
// stays; a key the edit removed has its default again, as at start. They
// apply as after OK in the setup dialog, each as its row says. One box says
// the file is missing, however often it goes, and it closes when the file is
// back.
void TFormSmeter::ConfigFileChanged(const std::optional<QByteArray>& content) {
  const settings::MeterSettings before = FSettingsFile.OnDiskSettings();
  switch (FSettingsFile.TakeUp(content)) {
    case settings::SettingsFile::TakeUpResult::Unreadable:
      if (!FApplication.ErrorBoxShowing(NotFoundText())) ShowError(NotFoundText());
      return;
    case settings::SettingsFile::TakeUpResult::TooShort:
      FApplication.CloseErrorBox(NotFoundText());
      return;
    case settings::SettingsFile::TakeUpResult::Taken:
      FApplication.CloseErrorBox(NotFoundText());
      break;
  }
  settings::MeterSettings after;
  FSettingsFile.Load(after);
  ApplySettings(settings::WithChanges(FState.Settings, before, after));
  ShowPortList();  // the port selector of a dialog open meanwhile shows the new port
}

// A file too short for the settings ends the meter without a box, so one line
// on stderr and the exit status say why. A missing file has had its box, and
// a second instance ends anyway: neither gets the line.
void TFormSmeter::EndIncomplete() {
  if (FSettingsFile.OnDisk() && !FApplication.Terminated()) {
    std::fprintf(stderr,
                 "nimbrel: %s has %lld lines, fewer than the %lld a settings file needs; "
                 "copy the template (man nimbrel, FILES)\n",
                 qPrintable(FSettingsFile.Path()), static_cast<long long>(FSettingsFile.Lines().size()),
                 static_cast<long long>(settings::SettingsFile::kMinLines));
    FExitCode = 1;
  }
  Close();
}

void TFormSmeter::LoadConfig() {
  settings::MeterSettings values = FState.Settings;
  FSettingsFile.Load(values);
  ApplySettings(values);
}

void TFormSmeter::ApplySettings(const settings::MeterSettings& values) {
  const settings::MeterSettings before = std::exchange(FState.Settings, values);
  if (values.FReceiverTitle != before.FReceiverTitle) WarnOfReceiverTitle(values.FReceiverTitle);
  FDocking.SetReceiverTitle(ReceiverTitle());
  ApplyMeterSize();
  ApplyBackground();  // and the needle's options with it
  ApplyMeasure();
  // At the first show its own step sets the lock.
  if (ShownOnce() && values.FLockOn != before.FLockOn) SwitchLock(values.FLockOn == settings::kLocked);
  if (LinkActive() && settings::Changed(before, values, settings::Applies::AtNextSynch)) {
    KelButtonSynchOnClick();
    KelButtonSynchClick();
  }
}

bool TFormSmeter::SaveConfig() {
  if (!FSettingsFile.Complete()) return false;
  // An edit made a moment ago, before the watch has settled on it, is taken
  // up first: the save must not write the meter's values over it.
  if (const std::optional<QByteArray> edit = FSettingsFile.UnseenEdit()) ConfigFileChanged(edit);
  if (FSettingsFile.Save(FState.Settings)) return true;
  ShowError(QStringLiteral("File ConfigSmeter.txt not saved."));
  return false;
}
