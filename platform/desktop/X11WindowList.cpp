/*
 * Keeps a local picture of the window manager's clients, refreshed from X events instead of being
 * asked for anew at each look. Take only marks what an event made out of date; Refresh then drains
 * the queue, reads the marked root lists, matches the known clients to them, reads the marked
 * properties and renumbers. The title index follows each change of title, so Titled needs no
 * request. Wine desktops are read later still: an event marks them stale, and WineWindows or
 * WineDesktopOf reads them when asked. Callers therefore call Refresh before they look.
 */
#include "platform/desktop/X11WindowList.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::x11 {

namespace {

// What a Wine desktop hears of its children, besides their own properties.
constexpr std::uint32_t kClientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// The client events are repeated here because setting an event mask replaces the one this
// connection had on the window.
constexpr std::uint32_t kWineDesktopEvents = kClientEvents | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

// The window an event of SubstructureNotify was selected on, and the one it
// is about: every such event holds them as its first two fields.
std::pair<xcb_window_t, xcb_window_t> EventAndWindow(const xcb_generic_event_t* event) {
  // The two ids follow the event's type, one byte of padding or detail and the 16-bit sequence
  // number, four bytes in all.
  std::array<xcb_window_t, 2> ids{};
  std::memcpy(ids.data(), reinterpret_cast<const char*>(event) + 4, sizeof ids);
  return {ids[0], ids[1]};
}

}  // namespace

// Either string may match. "explorer.exe" given twice, each closed by a zero, splits into three
// parts, the last of them empty.
bool IsWineDesktopClass(const Property& wmClass) {
  // Two strings, each closed by a zero: the instance, then the class.
  for (const QByteArray& part : wmClass.bytes.split('\0'))
    if (part.compare("explorer.exe", Qt::CaseInsensitive) == 0) return true;
  return false;
}

// A client lists its types by preference, so the first one known here decides and unknown ones are
// passed over. A window with no known type counts as normal. The search covers the atoms from
// kTypeNormal to the end of the enum, so a new atom that is no window type must go before
// kTypeNormal.
bool IsNormalType(const std::vector<std::uint32_t>& types, const Link& link) {
  const auto first = link.atom.begin() + kTypeNormal, end = link.atom.begin() + kAtomCount;
  // Atoms that could not be interned are stored as XCB_NONE, so a zero in the list would otherwise
  // match one of them.
  for (std::uint32_t type : types)
    if (type != XCB_NONE && std::find(first, end, type) != end) return type == link.atom[kTypeNormal];
  return true;
}

WindowList::WindowList(Link& link) : X(link) {
  // Watched before the first reading, so a change that comes after it is announced. Marking all
  // three properties makes this Refresh read everything.
  X.Watch(X.root, XCB_EVENT_MASK_PROPERTY_CHANGE);
  rootDirty = {X.atom[kClientList], X.atom[kClientListStacking], X.atom[kActiveWindow]};
  Refresh();
}

void WindowList::Take(const xcb_generic_event_t* event) {
  // Counted for every event, even one that changes nothing kept here: an unchanged number means no
  // event was taken since.
  ++FGeneration;
  // The top bit only tells that a client sent the event; without it, sent events are handled like
  // the server's own.
  switch (event->response_type & ~0x80) {
    // Only the property's name is noted. The sets merge repeats, so ten title changes between two
    // looks cost one reading.
    case XCB_PROPERTY_NOTIFY: {
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (notify->window == X.root)
        rootDirty.insert(notify->atom);
      else if (known.contains(notify->window))
        clientDirty[notify->window].insert(notify->atom);
      else if (const auto child = wineChildOf.find(notify->window); child != wineChildOf.end())
        wine[child->second].stale = true;
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      // Gone before the window manager's list says so: found no more.
      const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      TakeWineEvent(event);
      Forget(notify->window);
      break;
    }
    case XCB_CREATE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
      TakeWineEvent(event);
      break;
    default:  // errors of requests about windows that vanished meanwhile
      break;
  }
}

// A child of a Wine desktop made, gone, shown, hidden, moved or restacked:
// the desktop's windows are read again at the next look.
void WindowList::TakeWineEvent(const xcb_generic_event_t* event) {
  // For a child of a Wine desktop, the selected window is the desktop and the other one the child.
  // An event selected on the window itself names it twice.
  const auto [selected, about] = EventAndWindow(event);
  if (selected == about) return;  // the desktop itself
  if (const auto desktop = wine.find(selected); desktop != wine.end()) desktop->second.stale = true;
}

// Drops every trace of a window; an unknown one does no harm. It leaves the index first, because
// its title is the key to its entry there.
void WindowList::Forget(xcb_window_t w) {
  if (const auto entry = known.find(w); entry != known.end()) {
    Unindex(w, entry->second);
    known.erase(entry);
  }
  clientDirty.erase(w);
  wine.erase(w);
  std::erase_if(wineChildOf, [w](const auto& entry) { return entry.second == w; });
  // Added, not joined by a logical or, so that the second list is cleared as well when the first
  // held the window. The places behind it shift, hence the new numbering.
  const bool listed = std::erase(clients, w) + std::erase(stacking, w) > 0;
  if (listed) Number();
}

// Must run while state still holds the title it was indexed under. An emptied entry is removed, so
// Titled gives null instead of an empty list.
void WindowList::Unindex(xcb_window_t w, const ClientState& state) {
  const auto entry = titled.find(TitleKey(state.title));
  if (entry == titled.end()) return;
  std::erase(entry->second, w);
  if (entry->second.empty()) titled.erase(entry);
}

// Each client's places in the lists, so that among the windows of a title
// the oldest or the topmost is found without walking the lists.
void WindowList::Number() {
  // Places count from 1, and 0 means not in that list, which callers test for. If the first of
  // three clients goes, the others move from 2 and 3 to 1 and 2.
  for (auto& [w, state] : known) state.mapped = state.stacked = 0;
  for (std::size_t i = 0; i < clients.size(); ++i)
    if (const auto entry = known.find(clients[i]); entry != known.end()) entry->second.mapped = i + 1;
  for (std::size_t i = 0; i < stacking.size(); ++i)
    if (const auto entry = known.find(stacking[i]); entry != known.end()) entry->second.stacked = i + 1;
}

void WindowList::Refresh() {
  while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(X.c)}) Take(event.get());
  // Without changes a look ends here, with no request sent.
  if (rootDirty.empty() && clientDirty.empty()) return;
  // One round trip for the root's lists announced changed.
  using Asked = std::optional<xcb_get_property_cookie_t>;
  const auto ask = [this](Atom name) {
    return rootDirty.contains(X.atom[name]) ? Asked(X.AskProperty(X.root, name, XCB_ATOM_WINDOW)) : std::nullopt;
  };
  // Call it only with a request that was made. A property that is not set reads as an empty list.
  const auto take = [this](const Asked& cookie) {
    const std::optional<Property> list = X.TakeProperty(*cookie);
    return list ? list->Longs() : std::vector<std::uint32_t>{};
  };
  // All requests leave before the first reply is waited for; rootDirty is cleared only later,
  // since ask consults it.
  const Asked activeCookie = ask(kActiveWindow), clientsCookie = ask(kClientList), stackingCookie = ask(kClientListStacking);
  if (activeCookie) {
    const std::vector<std::uint32_t> list = take(activeCookie);
    active = list.empty() ? XCB_NONE : list.front();
  }
  const bool listsChanged = clientsCookie || stackingCookie;
  if (clientsCookie) clients = take(clientsCookie);
  if (stackingCookie) stacking = take(stackingCookie);
  rootDirty.clear();
  // The order matters: Enlist marks the new clients' properties for ReadDirtyClients to read, and
  // Number can only place clients that Enlist has entered.
  if (listsChanged) Enlist();
  ReadDirtyClients();
  if (listsChanged) Number();
}

// Matches known to the union of both lists, so a window in just one of them is kept too. Those no
// longer listed lose their index entry, marks and Wine state; new ones are watched and marked for
// a full reading.
void WindowList::Enlist() {
  std::unordered_set<xcb_window_t> listed(clients.begin(), clients.end());
  listed.insert(stacking.begin(), stacking.end());
  for (auto entry = known.begin(); entry != known.end();) {
    if (listed.contains(entry->first)) {
      ++entry;
      continue;
    }
    Unindex(entry->first, entry->second);
    wine.erase(entry->first);
    entry = known.erase(entry);
  }
  std::erase_if(clientDirty, [&](const auto& entry) { return !listed.contains(entry.first); });
  // Relies on the loop above having removed the desktops that are gone: their children go with
  // them.
  std::erase_if(wineChildOf, [&](const auto& entry) { return !wine.contains(entry.second); });
  for (xcb_window_t w : listed) {
    if (known.contains(w)) continue;
    // Heard of first, then read: a change after the read is announced.
    X.Watch(w, kClientEvents);
    known.emplace(w, ClientState{});
    clientDirty[w] = WatchedProperties();
  }
}

// Serves both as the first reading of a new client and as the filter for later changes. A property
// added here needs its own branch in ReadDirtyClients, whose last one takes whatever is left for
// _NET_WM_STATE.
std::unordered_set<xcb_atom_t> WindowList::WatchedProperties() const {
  return {XCB_ATOM_WM_NAME,   X.atom[kWmName], X.atom[kWmState], X.atom[kWmStateNet], XCB_ATOM_WM_CLASS,
          XCB_ATOM_WM_TRANSIENT_FOR, X.atom[kWindowType]};
}

// Sends every request first and then takes the replies in the same order, so many clients cost
// about one round trip. A property that is not set puts its state back: not iconic, not transient,
// of normal type.
void WindowList::ReadDirtyClients() {
  struct Ask {
    xcb_window_t w;
    xcb_atom_t name;
    xcb_get_property_cookie_t cookie;
  };
  std::vector<Ask> asks;
  const std::unordered_set<xcb_atom_t> watched = WatchedProperties();
  for (const auto& [w, names] : clientDirty)
    for (xcb_atom_t name : names)
      if (watched.contains(name)) asks.push_back({w, name, X.AskProperty(w, name)});
  clientDirty.clear();
  std::unordered_set<xcb_window_t> gone, renamed;
  for (const Ask& ask : asks) {
    bool vanished = false;
    std::optional<Property> value = X.TakeProperty(ask.cookie, &vanished);
    // A set, since a vanished window fails each of its requests but is to be forgotten once.
    if (vanished) gone.insert(ask.w);
    const auto entry = known.find(ask.w);
    if (entry == known.end()) continue;
    ClientState& state = entry->second;
    const std::vector<std::uint32_t> longs = value ? value->Longs() : std::vector<std::uint32_t>{};
    if (ask.name == XCB_ATOM_WM_NAME) {
      state.name = std::move(value);
      renamed.insert(ask.w);
    } else if (ask.name == X.atom[kWmName]) {
      state.netName = std::move(value);
      renamed.insert(ask.w);
    } else if (ask.name == X.atom[kWmState]) {
      state.iconic = !longs.empty() && longs.front() == kIconicState;
    } else if (ask.name == XCB_ATOM_WM_CLASS) {
      const bool wasWine = state.wineDesktop;
      state.wineDesktop = value && IsWineDesktopClass(*value);
      // Its children's comings and goings are heard of from then on.
      if (state.wineDesktop && !wasWine) {
        X.Watch(ask.w, kWineDesktopEvents);
        wine[ask.w].stale = true;
      }
      if (!state.wineDesktop) wine.erase(ask.w);
    } else if (ask.name == XCB_ATOM_WM_TRANSIENT_FOR) {
      state.transient = !longs.empty() && longs.front() != XCB_NONE;
    } else if (ask.name == X.atom[kWindowType]) {
      state.normalType = IsNormalType(longs, X);
    } else {
      state.hidden = std::ranges::find(longs, X.atom[kWmStateHidden]) != longs.end();
    }
  }
  // Only now are both names in, whichever was read first, so a window is indexed once under its
  // final title.
  for (xcb_window_t w : renamed)
    if (const auto entry = known.find(w); entry != known.end()) Retitle(w, entry->second);
  for (xcb_window_t w : gone) Forget(w);
}

// Unindexes under the old title before it is overwritten. _NET_WM_NAME goes before WM_NAME; with
// neither, the empty Property decodes to an empty title.
void WindowList::Retitle(xcb_window_t w, ClientState& state) {
  Unindex(w, state);
  state.title = X.DecodeTitle(state.netName ? *state.netName : state.name ? *state.name : Property{});
  titled[TitleKey(state.title)].push_back(w);
}

// The key must come from TitleKey. The windows stand in the order they were titled, so callers
// compare their places; the pointer holds only until the index changes.
const std::vector<xcb_window_t>* WindowList::Titled(const QString& key) const {
  const auto entry = titled.find(key);
  return entry == titled.end() ? nullptr : &entry->second;
}

// However many events marked the desktop, it is read once, here.
const std::vector<WindowInfo>& WindowList::WineWindows(xcb_window_t desktop) {
  WineDesktop& inside = wine[desktop];
  if (inside.stale) ReadWineDesktop(desktop, inside);
  return inside.windows;
}

void WindowList::ReadWineDesktop(xcb_window_t desktop, WineDesktop& inside) {
  // Cleared before reading, so that an event about a change during the reading marks the desktop
  // again when it is taken.
  inside.stale = false;
  inside.windows.clear();
  std::erase_if(wineChildOf, [desktop](const auto& entry) { return entry.second == desktop; });
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(X.c, xcb_query_tree(X.c, desktop), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const auto count = static_cast<std::size_t>(xcb_query_tree_children_length(tree.get()));
  // The tree runs from the bottom up: the topmost are looked at.
  std::vector<xcb_window_t> topFirst(children + count - std::min(count, kWineChildLimit), children + count);
  std::reverse(topFirst.begin(), topFirst.end());
  struct Ask {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t netName, name;
  };
  std::vector<Ask> asks;
  for (xcb_window_t w : topFirst) {
    // Heard of before it is read: a title set after the read is announced.
    X.Watch(w, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Noted for unmapped children too, though they get no entry in the windows: a change of their
    // properties also marks the desktop.
    wineChildOf[w] = desktop;
    asks.push_back({xcb_get_window_attributes(X.c, w), X.AskProperty(w, kWmName), X.AskProperty(w, XCB_ATOM_WM_NAME)});
  }
  for (std::size_t i = 0; i < topFirst.size(); ++i) {
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(X.c, asks[i].attributes, nullptr));
    // Both replies are taken before a child can be skipped; left untaken, they would stay queued
    // in the connection.
    const std::optional<Property> netName = X.TakeProperty(asks[i].netName);
    const std::optional<Property> name = X.TakeProperty(asks[i].name);
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) continue;
    inside.windows.push_back({topFirst[i], X.DecodeTitle(netName ? *netName : name ? *name : Property{})});
  }
}

// The map of children is only as fresh as the last reading, so stale desktops are read first. That
// changes wineChildOf but not wine, which is being iterated. Only direct children of a desktop are
// found.
std::optional<xcb_window_t> WindowList::WineDesktopOf(xcb_window_t w) {
  for (auto& [desktop, inside] : wine)
    if (inside.stale) ReadWineDesktop(desktop, inside);
  const auto child = wineChildOf.find(w);
  if (child == wineChildOf.end()) return std::nullopt;
  return child->second;
}

// In the map's order, which says nothing about age or stacking; callers sort by the places in
// known.
std::vector<xcb_window_t> WindowList::WineDesktops() const {
  std::vector<xcb_window_t> out;
  for (const auto& [desktop, inside] : wine) out.push_back(desktop);
  return out;
}

}  // namespace platform::x11
