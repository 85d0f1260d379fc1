// The X connection the desktop works over, and what its parts share: replies
// freed when they go out of scope, properties read with a bound, the atoms we
// use. Internal to the X11 desktop.
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform::x11 {

// ICCCM WM_STATE values.
constexpr std::uint32_t kIconicState = 3;
// Longest property read, in 32-bit units: 64 KiB, far beyond any title or
// client list a desktop has, yet bounded against a hostile client.
constexpr std::uint32_t kPropertyLimit = 16384;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

enum Atom : std::size_t {
  kClientList,
  kClientListStacking,
  kWmName,
  kUtf8String,
  kFrameExtents,
  kWmStateNet,
  kWmStateHidden,
  kActiveWindow,
  kWmState,
  // A window's type, and the types of EWMH's a top-level window may have;
  // the normal one first, the others after it.
  kWindowType,
  kTypeNormal,
  kTypeDialog,
  kTypeUtility,
  kTypeToolbar,
  kTypeMenu,
  kTypeSplash,
  kTypeDock,
  kTypeDesktop,
  kTypeNotification,
  kAtomCount
};

inline constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME",       "UTF8_STRING",
    "_NET_FRAME_EXTENTS", "_NET_WM_STATE",           "_NET_WM_STATE_HIDDEN", "_NET_ACTIVE_WINDOW",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION"};

struct Property {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 0;
  QByteArray bytes;

  std::vector<std::uint32_t> Longs() const {
    std::vector<std::uint32_t> out;
    if (format != 32) return out;
    const std::size_t count = static_cast<std::size_t>(bytes.size()) / sizeof(std::uint32_t);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t value = 0;  // copied, since the bytes need not be aligned
      std::memcpy(&value, bytes.constData() + i * sizeof value, sizeof value);
      out.push_back(value);
    }
    return out;
  }
};

// A connection of our own to the display named by DISPLAY.
struct Link {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_NONE;
  std::array<xcb_atom_t, kAtomCount> atom{};

  Link() {
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    root = it.data->root;
    InternAtoms();
  }
  ~Link() { xcb_disconnect(c); }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  bool Usable() const { return root != XCB_NONE && !xcb_connection_has_error(c); }

  xcb_get_property_cookie_t AskProperty(xcb_window_t w, Atom name, xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY) {
    return xcb_get_property(c, 0, w, atom[name], type, 0, kPropertyLimit);
  }
  xcb_get_property_cookie_t AskProperty(xcb_window_t w, xcb_atom_t name) {
    return xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLimit);
  }

  // None when the window is gone (then *gone is set) or the property is not set.
  std::optional<Property> TakeProperty(xcb_get_property_cookie_t cookie, bool* gone = nullptr) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    if (gone && !reply) *gone = true;
    std::free(error);
    if (!reply || reply->type == XCB_NONE) return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return Property{reply->type, reply->format, QByteArray(value, length)};
  }

  QString DecodeTitle(const Property& p) const {
    if (p.format != 8) return {};
    if (p.type == atom[kUtf8String]) return QString::fromUtf8(p.bytes);
    // STRING is Latin-1; COMPOUND_TEXT agrees with it for everything but
    // escape sequences, which no title we look for contains.
    return QString::fromLatin1(p.bytes);
  }

  bool Exists(xcb_window_t w) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error));
    std::free(error);
    return reply != nullptr;
  }

  // Adds to what this connection hears of a window (never to other clients').
  void Watch(xcb_window_t w, std::uint32_t events) {
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &events);
  }

 private:
  void InternAtoms() {
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    for (std::size_t i = 0; i < kAtomCount; ++i)
      cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (std::size_t i = 0; i < kAtomCount; ++i) {
      xcb_generic_error_t* error = nullptr;
      Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], &error));
      std::free(error);
      atom[i] = reply ? reply->atom : XCB_NONE;
    }
  }
};

}  // namespace platform::x11
