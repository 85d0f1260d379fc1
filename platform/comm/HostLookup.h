// A host name looked up off the event loop, in a way that can be abandoned:
// the system's resolver runs on a thread of its own that nobody ever waits
// for. The thread touches nothing but what it shares with the lookup, so a
// lookup dropped while the resolver still waits (a deaf name server keeps it
// a minute) costs the program nothing: not its close, not its exit, which
// ends the thread with the process.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace platform {

class HostLookup {
 public:
  // Starts looking up name (letters, digits, '-' and '.'), for TCP.
  explicit HostLookup(const QString& name);
  // Abandons the lookup if it still runs.
  ~HostLookup();
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  bool Done() const;
  // Once done: the addresses in the resolver's order, numeric ("127.0.0.1",
  // "::1"); none when the name was not found, and then why.
  QStringList Addresses() const;
  QString Error() const;

 private:
  struct Shared;
  // The thread's work: the resolver's answer into out.
  static void Resolve(const std::string& name, Shared& out);
  std::shared_ptr<Shared> FShared;
};

}  // namespace platform
