/*
 * Asks the X server, over Qt's own xcb connection, for the frame margins published on a window,
 * and yields nothing when a step fails, so that the caller can fall back on Qt's geometry.
 */
#include "platform/app/FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// xcb replies are malloc'd, so they need free, not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// The 1 means only-if-exists: a name nobody has interned gives XCB_ATOM_NONE instead of a new
// atom.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Frames wider than this are no frame but a hostile or broken property.
constexpr std::uint32_t kWidestFrame = 1000;

}  // namespace

std::optional<QMargins> WindowManagerFrame(const QWidget* window) {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  // internalWinId, unlike winId, does not force a native window into being.
  if (!connection || !window || !window->internalWinId()) return std::nullopt;
  static const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  if (extents == XCB_ATOM_NONE) return std::nullopt;
  // The length 4 counts 32-bit units, hence the 16 bytes expected below.
  const xcb_get_property_cookie_t cookie = xcb_get_property(
      connection, 0, static_cast<xcb_window_t>(window->internalWinId()), extents, XCB_ATOM_CARDINAL, 0, 4);
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(connection, cookie, nullptr));
  // An unset property replies with format 0 and ends here.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
  const auto* side = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));  // left, right, top, bottom
  // Checked while unsigned: 0xFFFFFFFF would pass as -1 after the cast.
  for (int i = 0; i < 4; ++i)
    if (side[i] > kWidestFrame) return std::nullopt;
  // QMargins takes left, top, right, bottom, so sides {1, 2, 20, 3} become (1, 20, 2, 3).
  return QMargins(static_cast<int>(side[0]), static_cast<int>(side[2]), static_cast<int>(side[1]),
                  static_cast<int>(side[3]));
}

}  // namespace platform
