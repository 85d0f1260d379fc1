// One instance per user: an exclusive lock on a file in the user's runtime
// folder, released by the kernel when the process ends, as a named semaphore
// goes with its process.
#pragma once

#include <QString>

namespace platform {

class SingleInstance {
 public:
  // Takes the lock named name; true when another process holds it already.
  static bool AlreadyRunning(const QString& name);
  static QString LockPath(const QString& name);
};

}  // namespace platform
