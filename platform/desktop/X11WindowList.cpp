#include "platform/desktop/X11WindowList.h"

#include <algorithm>
#include <utility>

namespace platform::x11 {

bool IsWineDesktopClass(const Property& wmClass) {
  // Two strings, each closed by a zero: the instance, then the class.
  for (const QByteArray& part : wmClass.bytes.split('\0'))
    if (part.compare("explorer.exe", Qt::CaseInsensitive) == 0) return true;
  return false;
}


WindowList::WindowList(Link& link) : X(link) {
  X.Watch(X.root, XCB_EVENT_MASK_PROPERTY_CHANGE);
  rootDirty = {X.atom[kClientList], X.atom[kClientListStacking], X.atom[kActiveWindow]};
  Refresh();
}

void WindowList::Take(const xcb_generic_event_t* event) {
  switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (notify->window == X.root)
        rootDirty.insert(notify->atom);
      else if (known.contains(notify->window))
        clientDirty[notify->window].insert(notify->atom);
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      // Gone before the window manager's list says so: found no more.
      const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      Forget(notify->window);
      break;
    }
    default:  // errors of requests about windows that vanished meanwhile
      break;
  }
}

void WindowList::Forget(xcb_window_t w) {
  known.erase(w);
  clientDirty.erase(w);
  std::erase(clients, w);
  std::erase(stacking, w);
}

void WindowList::Refresh() {
  while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(X.c)}) Take(event.get());
  if (rootDirty.contains(X.atom[kActiveWindow])) {
    const std::vector<std::uint32_t> list = X.RootList(kActiveWindow);
    active = list.empty() ? XCB_NONE : list.front();
  }
  const bool listsChanged = rootDirty.contains(X.atom[kClientList]) || rootDirty.contains(X.atom[kClientListStacking]);
  if (rootDirty.contains(X.atom[kClientList])) clients = X.RootList(kClientList);
  if (rootDirty.contains(X.atom[kClientListStacking])) stacking = X.RootList(kClientListStacking);
  rootDirty.clear();
  if (listsChanged) Enlist();
  ReadDirtyClients();
}

void WindowList::Enlist() {
  std::unordered_set<xcb_window_t> listed(clients.begin(), clients.end());
  listed.insert(stacking.begin(), stacking.end());
  std::erase_if(known, [&](const auto& entry) { return !listed.contains(entry.first); });
  std::erase_if(clientDirty, [&](const auto& entry) { return !listed.contains(entry.first); });
  for (xcb_window_t w : listed) {
    if (known.contains(w)) continue;
    // Heard of first, then read: a change after the read is announced.
    X.Watch(w, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    known.emplace(w, ClientState{});
    clientDirty[w] = {XCB_ATOM_WM_NAME, X.atom[kWmName], X.atom[kWmState], X.atom[kWmStateNet], XCB_ATOM_WM_CLASS};
  }
}

void WindowList::ReadDirtyClients() {
  struct Ask {
    xcb_window_t w;
    xcb_atom_t name;
    xcb_get_property_cookie_t cookie;
  };
  std::vector<Ask> asks;
  for (const auto& [w, names] : clientDirty)
    for (xcb_atom_t name : names)
      if (name == XCB_ATOM_WM_NAME || name == X.atom[kWmName] || name == X.atom[kWmState] || name == X.atom[kWmStateNet] ||
          name == XCB_ATOM_WM_CLASS)
        asks.push_back({w, name, X.AskProperty(w, name)});
  clientDirty.clear();
  std::unordered_set<xcb_window_t> gone;
  for (const Ask& ask : asks) {
    bool vanished = false;
    std::optional<Property> value = X.TakeProperty(ask.cookie, &vanished);
    if (vanished) gone.insert(ask.w);
    const auto entry = known.find(ask.w);
    if (entry == known.end()) continue;
    ClientState& state = entry->second;
    const std::vector<std::uint32_t> longs = value ? value->Longs() : std::vector<std::uint32_t>{};
    if (ask.name == XCB_ATOM_WM_NAME)
      state.name = std::move(value);
    else if (ask.name == X.atom[kWmName])
      state.netName = std::move(value);
    else if (ask.name == X.atom[kWmState])
      state.iconic = !longs.empty() && longs.front() == kIconicState;
    else if (ask.name == XCB_ATOM_WM_CLASS)
      state.wineDesktop = value && IsWineDesktopClass(*value);
    else
      state.hidden = std::ranges::find(longs, X.atom[kWmStateHidden]) != longs.end();
  }
  for (xcb_window_t w : gone) Forget(w);
}

QString WindowList::TitleOf(const ClientState& state) const {
  return X.DecodeTitle(state.netName ? *state.netName : state.name ? *state.name : Property{});
}

std::vector<WindowInfo> WindowList::WineWindows(xcb_window_t desktop) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(X.c, xcb_query_tree(X.c, desktop), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  std::vector<xcb_window_t> topFirst(children, children + xcb_query_tree_children_length(tree.get()));
  std::reverse(topFirst.begin(), topFirst.end());
  struct Ask {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t netName, name;
  };
  std::vector<Ask> asks;
  for (xcb_window_t w : topFirst)
    asks.push_back({xcb_get_window_attributes(X.c, w), X.AskProperty(w, kWmName), X.AskProperty(w, XCB_ATOM_WM_NAME)});
  std::vector<WindowInfo> out;
  for (std::size_t i = 0; i < topFirst.size(); ++i) {
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(X.c, asks[i].attributes, nullptr));
    const std::optional<Property> netName = X.TakeProperty(asks[i].netName);
    const std::optional<Property> name = X.TakeProperty(asks[i].name);
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) continue;
    out.push_back({topFirst[i], X.DecodeTitle(netName ? *netName : name ? *name : Property{})});
  }
  return out;
}

std::optional<xcb_window_t> WindowList::WineDesktopOf(xcb_window_t w) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(X.c, xcb_query_tree(X.c, w), nullptr));
  if (!tree) return std::nullopt;
  const auto entry = known.find(tree->parent);
  if (entry == known.end() || !entry->second.wineDesktop) return std::nullopt;
  return tree->parent;
}

}  // namespace platform::x11
