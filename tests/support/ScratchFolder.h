// A scratch folder of the test's own, removed with it, and its files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testing {

struct ScratchFolder {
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
};

}  // namespace testing
