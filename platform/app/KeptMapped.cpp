/*
 * Queries and requests go straight to the X server over Qt's own xcb connection. Both entry points
 * first get that connection from one helper, whose null result makes them give up quietly, so
 * callers need no platform check. The query waits for the server's reply; the request is only
 * sent, with no word on whether it was honoured.
 */
#include "platform/app/KeptMapped.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// xcb allocates replies with malloc and leaves them to the caller to free; a null reply is never
// passed to free.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Qt's connection to the X server; none off X11 or before the window is made.
xcb_connection_t* ConnectionFor(const QWidget* window) {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // internalWinId only reads the id, where winId would create the native window as a side effect.
  if (!x11 || !window || !window->internalWinId()) return nullptr;
  return x11->connection();
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection,
                            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                            nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// _NET_WM_STATE's action that adds a state.
constexpr std::uint32_t kStateAdd = 1;
// The request's source: a normal application.
constexpr std::uint32_t kSourceApplication = 1;

}  // namespace

bool KeptMapped(const QWidget* window) {
  xcb_connection_t* connection = ConnectionFor(window);
  if (!connection) return false;
  const xcb_get_window_attributes_cookie_t cookie =
      xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window->internalWinId()));
  const Owned<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection, cookie, nullptr),
                                                       &std::free);
  // Viewable also needs every ancestor mapped, so a window inside an unmapped frame gives false.
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void AskToStayAbove(const QWidget* window) {
  xcb_connection_t* connection = ConnectionFor(window);
  if (!connection) return;
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t above = Atom(connection, "_NET_WM_STATE_ABOVE");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE || !screen) return;
  // Zeroed, so data32[2] stays 0: no second state is changed.
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->internalWinId());
  event.type = state;
  event.data.data32[0] = kStateAdd;
  event.data.data32[1] = above;
  event.data.data32[3] = kSourceApplication;
  // Window managers listen on the root window with these masks.
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  // xcb buffers requests; without the flush this one could sit unsent.
  xcb_flush(connection);
}

}  // namespace platform
