// One instance per user: an exclusive lock on a file in a folder that only
// the user can write, released by the kernel when the process ends, as a
// named semaphore goes with its process. The folder follows from the uid
// alone, never from the environment: the runtime folder a session has,
// /run/user/<uid> (whatever XDG_RUNTIME_DIR says), else a folder of our own
// under /tmp (made private, and refused when another user made it first or
// it is a link), else the cache folder in the user's home of the password
// database. A lock that cannot be trusted is never taken for "no other
// instance": the caller is told, so that the program can say so and end.
#pragma once

#include <QString>
#include <optional>

namespace platform {

class SingleInstance {
 public:
  enum class Result { First, AlreadyRunning, Untrusted };

  // The folders tried, in this order; an empty one is skipped.
  struct Places {
    QString runtime;  // /run/user/<uid>
    QString tmp;      // holds the folder of our own, nimbrel-<uid>
    QString cache;    // <home>/.cache; made when missing
    unsigned int uid = 0;  // whose folders they must be
  };
  // The places of the effective user.
  static Places ForUser();

  // The folder the lock is kept in (the one of our own under /tmp made when
  // missing); none when no folder can be trusted. The running meter's raise
  // channel (RaiseChannel.h) is there too.
  static std::optional<QString> Folder(const Places& places);
  // The runtime folder of a session that names none (XDG_RUNTIME_DIR unset),
  // as the lock chooses it: /run/user/<uid> when it is the user's alone, else
  // the folder of our own under /tmp; none when neither can be trusted. The
  // bridge nimbrel-cat chooses the same, so that the port list finds its links.
  static std::optional<QString> RuntimeFallback();

  // Takes the lock named name. First: this process holds it until it ends.
  // AlreadyRunning: another process holds it. Untrusted: no trustworthy place
  // or lock file, with the reason in one line in why.
  static Result Take(const QString& name, const Places& places, QString* why);
};

}  // namespace platform
