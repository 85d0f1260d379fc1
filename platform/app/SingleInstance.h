// One instance per user: exclusive locks on a file in folders that only the
// user can write, released by the kernel when the process ends, as a named
// semaphore goes with its process. The folders follow from the uid alone,
// never from the environment: the runtime folder a session has,
// /run/user/<uid> (whatever XDG_RUNTIME_DIR says), when it is there, and the
// cache folder in the user's home of the password database, and a folder of
// our own under /tmp (refused when another user made it first or it is a
// link) when it is there; that one is made, private, only when neither of the
// others is. A start takes the lock in every one of them at that moment, so
// that a meter started before a login made /run/user/<uid> is found by one
// started after it, and a folder another user took first under /tmp never
// sends two starts to different places. A lock that cannot be trusted is
// never taken for "no other instance": the caller is told, so that the
// program can say so and end.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

class SingleInstance {
 public:
  enum class Result { First, AlreadyRunning, Untrusted };

  // The folders tried; an empty one is skipped.
  struct Places {
    QString runtime;  // /run/user/<uid>
    QString tmp;      // holds the folder of our own, nimbrel-<uid>
    QString cache;    // <home>/.cache; made when missing
    unsigned int uid = 0;  // whose folders they must be
  };
  // The places of the effective user.
  static Places ForUser();

  // Every folder a lock is kept in, as they are now (the folder of our own
  // under /tmp made when there is no other); empty when no folder can be
  // trusted. The running meter's raise channel (RaiseChannel.h) is in the
  // first, and a second start asks in each.
  static QStringList Folders(const Places& places);
  // The runtime folder of a session that names none (XDG_RUNTIME_DIR unset):
  // /run/user/<uid> when it is the user's alone, else the cache folder of the
  // user's home, never a folder under /tmp that another user could make
  // first; none when neither can be trusted. The bridge nimbrel-cat chooses
  // the same, so that the port list finds its links.
  static std::optional<QString> RuntimeFallback();

  // Takes the lock named name in every folder. First: this process holds
  // them until it ends. AlreadyRunning: another process holds one. Untrusted:
  // no trustworthy place or lock file, with the reason in one line in why.
  static Result Take(const QString& name, const Places& places, QString* why);
};

}  // namespace platform
