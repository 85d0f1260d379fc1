/*
 * Keeps the settings file in two forms: decoded lines in FConfig, which take the edits, and raw
 * bytes in FOnDisk, which show whether the file has changed since. Read fills both, and Save
 * encodes the lines, replaces the file and then renews the bytes. UnseenEdit compares the file
 * with those bytes, and what it returns can go to TakeUp.
 */
#include "settings/SettingsFile.h"

#include <QDir>

#include "platform/file/SafeFile.h"
#include "settings/Settings.h"

namespace settings {

SettingsFile::SettingsFile(const QString& folder)
    : FPath(QDir(folder).filePath(kFileName)), FBackupPath(QDir(folder).filePath(kBackupName)) {}

bool SettingsFile::Read() {
  FConfig.clear();
  const std::optional<QByteArray> bytes = platform::ReadRegularFile(FPath);
  FOnDisk = bytes;
  if (!bytes) return false;
  FConfig = DecodeLines(*bytes);
  return true;
}

void SettingsFile::Load(MeterSettings& values) const {
  if (Complete()) LoadSettings(FConfig, values);
}

MeterSettings SettingsFile::OnDiskSettings() const {
  MeterSettings values;
  if (FOnDisk) LoadSettings(DecodeLines(*FOnDisk), values);
  return values;
}

void SettingsFile::Store(const MeterSettings& values) { StoreSettings(FConfig, values); }

bool SettingsFile::Save(const MeterSettings& values) {
  if (!Complete()) return false;
  Store(values);
  const QByteArray bytes = EncodeLines(FConfig);
  if (!platform::ReplaceKeepingBackup(FPath, FBackupPath, bytes)) return false;
  // Set only after the replace succeeded, since a failed save leaves the earlier bytes in the
  // file.
  FOnDisk = bytes;
  return true;
}

std::optional<QByteArray> SettingsFile::UnseenEdit() const {
  std::optional<QByteArray> now = platform::ReadRegularFile(FPath);
  if (!now || now == FOnDisk) return std::nullopt;
  return now;
}

SettingsFile::TakeUpResult SettingsFile::TakeUp(const std::optional<QByteArray>& content) {
  // Set even for content that is then refused, so that UnseenEdit does not report the same bytes
  // again.
  FOnDisk = content;
  if (!content) return TakeUpResult::Unreadable;
  QStringList lines = DecodeLines(*content);
  if (lines.size() < kMinLines) return TakeUpResult::TooShort;
  FConfig = std::move(lines);
  return TakeUpResult::Taken;
}

}  // namespace settings
