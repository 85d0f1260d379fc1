#include "app/SettingsWatch.h"

#include <QFileInfo>

#include "platform/file/SafeFile.h"

TSettingsWatch::TSettingsWatch(const QString& path, Known known, Changed changed, QObject* parent)
    : QObject(parent),
      FPath(QFileInfo(path).absoluteFilePath()),
      FKnown(std::move(known)),
      FChanged(std::move(changed)) {
  FSettle.setSingleShot(true);
  FSettle.setInterval(kSettleMs);
  connect(&FSettle, &QTimer::timeout, this, &TSettingsWatch::Look);
  connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TSettingsWatch::Noticed);
  connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TSettingsWatch::Noticed);
  FWatcher.addPath(QFileInfo(FPath).absolutePath());
  FWatcher.addPath(FPath);
}

void TSettingsWatch::Noticed() {
  // A file renamed over the watched one, or made again, is watched anew.
  if (!FWatcher.files().contains(FPath) && QFileInfo::exists(FPath)) FWatcher.addPath(FPath);
  FSettle.start();  // an editor's save may take several steps
}

void TSettingsWatch::Look() {
  ++FLooks;
  const std::optional<QByteArray> content = platform::ReadRegularFile(FPath);
  if (content != FKnown()) FChanged(content);
}
