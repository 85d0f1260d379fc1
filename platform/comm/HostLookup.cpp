/*
 * Runs getaddrinfo on a detached thread and hands the outcome back through a mutex-guarded record
 * that object and thread own jointly. The caller polls Done, then reads Addresses or Error; before
 * that both come back empty. The record is filled once, so another lookup needs another object.
 */
#include "platform/comm/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Plain standard strings only: the thread may still run while the program's
// own and Qt's objects are torn down at exit.
struct HostLookup::Shared {
  std::mutex mutex;
  bool done = false;
  std::vector<std::string> addresses;
  std::string error;
};

HostLookup::HostLookup(const QString& name) : FShared(std::make_shared<Shared>()) {
  // The lambda copies the shared pointer, not this, so the record stays alive for the thread when
  // the object is destroyed first.
  std::thread([shared = FShared, host = name.toStdString()] { Resolve(host, *shared); }).detach();
}

HostLookup::~HostLookup() = default;

bool HostLookup::Done() const {
  const std::lock_guard<std::mutex> lock(FShared->mutex);
  return FShared->done;
}

QStringList HostLookup::Addresses() const {
  const std::lock_guard<std::mutex> lock(FShared->mutex);
  QStringList addresses;
  for (const std::string& address : FShared->addresses) addresses << QString::fromStdString(address);
  return addresses;
}

QString HostLookup::Error() const {
  const std::lock_guard<std::mutex> lock(FShared->mutex);
  return QString::fromStdString(FShared->error);
}

void HostLookup::Resolve(const std::string& name, Shared& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // With no socket type set, the resolver would list an address once per type, giving duplicates.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
  std::vector<std::string> addresses;
  for (const addrinfo* each = found; each; each = each->ai_next) {
    char text[NI_MAXHOST];
    if (::getnameinfo(each->ai_addr, each->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
      addresses.emplace_back(text);
  }
  if (found) ::freeaddrinfo(found);
  // Locked only after the resolver has returned, so a poll of Done never waits on a slow name
  // server.
  const std::lock_guard<std::mutex> lock(out.mutex);
  out.addresses = std::move(addresses);
  if (status != 0) out.error = name + ": " + ::gai_strerror(status);
  else if (out.addresses.empty()) out.error = name + ": no address";
  out.done = true;
}

}  // namespace platform
