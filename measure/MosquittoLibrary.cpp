/*
 * Opens libmosquitto at run time and looks up the functions the publisher calls, giving either a
 * full table or the reason there is none. Mosquitto keeps the first outcome for the process and
 * hands out a pointer into it, so callers must not free it.
 */
#include "measure/MosquittoLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace measure {

namespace {

// The run-time name of the library the headers are of.
constexpr char kLibrary[] = "libmosquitto.so.1";

struct Loaded {
  std::optional<MosquittoLibrary> library;
  QString why;
};

// The field's own type sets the cast, but nothing checks that name belongs to that field.
template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

Loaded Load() {
  // RTLD_NOW makes an unresolved function fail here instead of at a later call.
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {std::nullopt, QStringLiteral("%1 cannot be loaded: %2").arg(kLibrary, dlerror())};
  MosquittoLibrary m{};
  // The chain stops at the first missing name, so dlerror() below tells of that one.
  const bool whole = Find(handle, "mosquitto_lib_init", m.lib_init) && Find(handle, "mosquitto_new", m.new_client) &&
                     Find(handle, "mosquitto_destroy", m.destroy) &&
                     Find(handle, "mosquitto_threaded_set", m.threaded_set) &&
                     Find(handle, "mosquitto_username_pw_set", m.username_pw_set) &&
                     Find(handle, "mosquitto_connect_callback_set", m.connect_callback_set) &&
                     Find(handle, "mosquitto_connect_async", m.connect_async) &&
                     Find(handle, "mosquitto_reconnect_async", m.reconnect_async) &&
                     Find(handle, "mosquitto_loop", m.loop) && Find(handle, "mosquitto_disconnect", m.disconnect) &&
                     Find(handle, "mosquitto_publish", m.publish) && Find(handle, "mosquitto_strerror", m.strerror) &&
                     Find(handle, "mosquitto_connack_string", m.connack_string);
  if (!whole) return {std::nullopt, QStringLiteral("%1 lacks a function the meter calls: %2").arg(kLibrary, dlerror())};
  if (m.lib_init() != MOSQ_ERR_SUCCESS) return {std::nullopt, QStringLiteral("%1 would not start").arg(kLibrary)};
  // Never unloaded: its threads and sockets may outlive any one publisher.
  return {m, {}};
}

}  // namespace

const MosquittoLibrary* Mosquitto(QString& why) {
  // A function static is initialised once, with other threads waiting; a failure is kept too and
  // not tried again.
  static const Loaded loaded = Load();
  why = loaded.why;
  return loaded.library ? &*loaded.library : nullptr;
}

}  // namespace measure
