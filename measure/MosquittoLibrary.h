// libmosquitto, loaded when the first publisher is made rather than when the
// program starts: with it come libssl and libcrypto, about 1.7 MB of pages
// and their set-up at every start, which only a meter that publishes needs.
#pragma once

#include <mosquitto.h>

#include <QString>

namespace measure {

// The library's functions the publisher calls, by the library's own names.
struct MosquittoLibrary {
  decltype(&::mosquitto_lib_init) lib_init;
  decltype(&::mosquitto_new) new_client;
  decltype(&::mosquitto_destroy) destroy;
  decltype(&::mosquitto_threaded_set) threaded_set;
  decltype(&::mosquitto_username_pw_set) username_pw_set;
  decltype(&::mosquitto_connect_callback_set) connect_callback_set;
  decltype(&::mosquitto_connect_async) connect_async;
  decltype(&::mosquitto_reconnect_async) reconnect_async;
  decltype(&::mosquitto_loop) loop;
  decltype(&::mosquitto_disconnect) disconnect;
  decltype(&::mosquitto_publish) publish;
  decltype(&::mosquitto_strerror) strerror;
  decltype(&::mosquitto_connack_string) connack_string;
};

// Loaded and set up once for the process (from any thread); null when it
// cannot be, with why.
const MosquittoLibrary* Mosquitto(QString& why);

}  // namespace measure
