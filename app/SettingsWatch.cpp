#include "app/SettingsWatch.h"

#include <QFileInfo>

#include "platform/file/SafeFile.h"

TSettingsWatch::TSettingsWatch(const QString& path, Known known, Changed changed, QObject* parent)
    : QObject(parent),
      FPath(QFileInfo(path).absoluteFilePath()),
      FKnown(std::move(known)),
      FChanged(std::move(changed)),
      FStamp(platform::StampOf(FPath)) {
  FSettle.setSingleShot(true);
  FSettle.setInterval(kSettleMs);
  connect(&FSettle, &QTimer::timeout, this, &TSettingsWatch::Look);
  FRearm.setInterval(kRearmMs);
  connect(&FRearm, &QTimer::timeout, this, &TSettingsWatch::Rearm);
  connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TSettingsWatch::Noticed);
  connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TSettingsWatch::Noticed);
  Arm();
}

bool TSettingsWatch::Arm() {
  const QString folder = QFileInfo(FPath).absolutePath();
  const bool wasArmed = FWatcher.directories().contains(folder);
  // A watch follows what it watches: a folder renamed away takes it along,
  // and the folder made under the old name is another one.
  const platform::FileStamp now = platform::StampOf(folder);
  if (now.inode != FFolder.inode || now.device != FFolder.device) {
    const QStringList watched = FWatcher.files() + FWatcher.directories();
    if (!watched.isEmpty()) FWatcher.removePaths(watched);
    FFolder = now;
  }
  const bool renewed = FWatcher.directories().isEmpty();
  // The parent tells when a folder of the name comes back.
  const QString parent = Parent();
  if (parent != folder && !FWatcher.directories().contains(parent) && QFileInfo(parent).isDir())
    FWatcher.addPath(parent);
  if (!FWatcher.directories().contains(folder) && QFileInfo(folder).isDir()) FWatcher.addPath(folder);
  // A file renamed over the watched one, or made again, is watched anew.
  if (!FWatcher.files().contains(FPath) && QFileInfo::exists(FPath)) FWatcher.addPath(FPath);
  const bool armed = FWatcher.directories().contains(folder);
  if (armed)
    FRearm.stop();
  else if (!FRearm.isActive())
    FRearm.start();
  return armed && (!wasArmed || renewed);
}

QString TSettingsWatch::Parent() const { return QFileInfo(QFileInfo(FPath).absolutePath()).absolutePath(); }

void TSettingsWatch::Noticed(const QString& path) {
  const bool newlyArmed = Arm();
  // The parent's other traffic is no change of ours: only the settings
  // folder coming back there is.
  if (path != Parent() || newlyArmed) FSettle.start();  // an editor's save may take several steps
}

void TSettingsWatch::Rearm() {
  if (Arm()) FSettle.start();  // what the new folder holds is looked at
}

void TSettingsWatch::Look() {
  ++FLooks;
  const platform::FileStamp stamp = platform::StampOf(FPath);
  if (stamp == FStamp) return;
  FStamp = stamp;
  ++FReads;
  const std::optional<QByteArray> content = platform::ReadRegularFile(FPath);
  if (content != FKnown()) FChanged(content);
}
