#include "app/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

#include "settings/Settings.h"

namespace settings {

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const QString& name) { return fs::path(QFile::encodeName(name).toStdString()); }

// A name beside backup that nothing else uses, for the backup while it is made.
fs::path StagingName(const QString& backup) {
  const quint64 tag = QRandomGenerator::global()->generate64();
  return FsPath(backup + QStringLiteral(".new-") + QString::number(tag, 16));
}

// A second name for the current file, then renamed over the backup: the old
// backup is replaced in one step, and the current file stays where it is. A
// symbolic link is copied instead, since the save rewrites what it points to.
void MakeBackup(const QString& path, const QString& backup) {
  const fs::path current = FsPath(path);
  const fs::path staging = StagingName(backup);
  std::error_code error;
  bool staged = false;
  if (!fs::is_symlink(current, error)) {
    fs::create_hard_link(current, staging, error);
    staged = !error;
  }
  if (!staged) {
    // Some file systems refuse hard links.
    error.clear();
    staged = fs::copy_file(current, staging, fs::copy_options::none, error);
  }
  if (staged) fs::rename(staging, FsPath(backup), error);
  if (error) fs::remove(staging, error);
}

}  // namespace

std::optional<QByteArray> ReadRegularFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

bool ReplaceKeepingBackup(const QString& path, const QString& backup, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file in the same folder, syncs it to disk
  // and renames it over path at commit; uncommitted, it removes it.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size() || !out.flush() || out.error() != QFileDevice::NoError) {
    out.cancelWriting();
    return false;
  }
  MakeBackup(path, backup);
  return out.commit();
}

SettingsFile::SettingsFile(const QString& folder)
    : FPath(QDir(folder).filePath(kFileName)), FBackupPath(QDir(folder).filePath(kBackupName)) {}

bool SettingsFile::Read() {
  FConfig.clear();
  const std::optional<QByteArray> bytes = ReadRegularFile(FPath);
  FOnDisk = bytes;
  if (!bytes) return false;
  FConfig = DecodeLines(*bytes);
  return true;
}

void SettingsFile::Load(MeterSettings& values) const {
  if (Complete()) LoadSettings(FConfig, values);
}

void SettingsFile::Store(const MeterSettings& values) { StoreSettings(FConfig, values); }

bool SettingsFile::Save(const MeterSettings& values) {
  if (!Complete()) return false;
  Store(values);
  const QByteArray bytes = EncodeLines(FConfig);
  if (!ReplaceKeepingBackup(FPath, FBackupPath, bytes)) return false;
  FOnDisk = bytes;
  return true;
}

SettingsFile::TakeUpResult SettingsFile::TakeUp(const std::optional<QByteArray>& content) {
  FOnDisk = content;
  if (!content) return TakeUpResult::Unreadable;
  QStringList lines = DecodeLines(*content);
  if (lines.size() < kMinLines) return TakeUpResult::TooShort;
  FConfig = std::move(lines);
  return TakeUpResult::Taken;
}

}  // namespace settings
