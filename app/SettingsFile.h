// Reading and replacing the settings file on disk. A save must never leave
// the folder without a settings file, nor a half-written one: the program
// refuses to start without it, so a failed save would otherwise cost the user
// every setting at the next start.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace settings {

// The whole content of a regular file, or nothing when it is missing, is no
// regular file (a FIFO or a device would block or never end) or cannot be read.
std::optional<QByteArray> ReadRegularFile(const QString& path);

// Writes bytes to a new file beside path and flushes it; only then does the
// current file become backup and the new file take path's place, by renames.
// On failure path is left exactly as it was. Failures to make the backup are
// ignored. No temporary file is left behind on any path.
bool ReplaceKeepingBackup(const QString& path, const QString& backup, const QByteArray& bytes);

}  // namespace settings
