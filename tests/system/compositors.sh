# The Wayland compositors of the users' desktops, headless, each with XWayland,
# for the system tests that follow: sourced after harness.sh, in the test's
# own mount namespace. start_gnome, start_kwin and start_sway each start the
# compositor with a session bus of the test's own, wait for its X server and
# export DISPLAY (and XAUTHORITY where the X server asks for it); a machine
# without the compositor skips the test with the reason (status 77).

readonly COMPOSITOR_WIDTH=1920 COMPOSITOR_HEIGHT=1080

skip() {
  log "SKIP: $*"
  exit 77
}

# GNOME Shell asks logind and others on the system bus, and without systemd
# running it must find neither systemd's sockets nor the machine's bus: a
# tmpfs over /run/systemd and a system bus of the test's own on /run/dbus,
# both inside the test's mount namespace.
private_system_bus() {
  mount -t tmpfs -o mode=0755,size=1m nimbrel-test /run/systemd || fail "no tmpfs over /run/systemd"
  mkdir -p /run/dbus && mount -t tmpfs -o mode=0755,size=1m nimbrel-test /run/dbus || fail "no tmpfs over /run/dbus"
  spawn dbus-daemon --system --nofork --nopidfile 2>"$WORK/system-bus.log"
  wait_until 5 test -S /run/dbus/system_bus_socket || fail "the private system bus did not start"
}

# The X server a compositor started for its X11 clients, as the child
# Xwayland of process $1: "DISPLAY AUTHFILE" (AUTHFILE empty without one).
xwayland_of() {
  local pid args display auth
  pid=$(pgrep -P "$1" -x Xwayland | head -n 1) || return 1
  read -ra args < <(tr '\0' ' ' <"/proc/$pid/cmdline")
  for ((i = 1; i < ${#args[@]}; i++)); do
    [[ ${args[i]} == :* && -z ${display:-} ]] && display=${args[i]}
    [[ ${args[i]} == -auth ]] && auth=${args[i + 1]}
  done
  [[ -n ${display:-} ]] || return 1
  echo "$display ${auth:-}"
}

# Waits for the X server of compositor process $1 to take clients; exports
# DISPLAY and XAUTHORITY.
use_xwayland_of() {
  local display auth
  wait_until 20 xwayland_of "$1" || fail "the compositor started no X server: $(tail -n 5 "$2")"
  read -r display auth < <(xwayland_of "$1")
  export DISPLAY=$display
  [[ -n $auth ]] && export XAUTHORITY=$auth
  HARNESS_DISPLAY=${display#:}
  wait_until 10 xdpyinfo_ready || fail "the X server $DISPLAY takes no clients"
  log "compositor's X server on $DISPLAY"
}
xdpyinfo_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }

start_gnome() {
  command -v gnome-shell >/dev/null || skip "no gnome-shell (Debian: gnome-shell)"
  command -v Xwayland >/dev/null || skip "no Xwayland (Debian: xwayland)"
  private_system_bus
  start_session_bus
  # A session of the user's mode without the overview, which a session opens
  # with and which keeps every window from the focus until it closes.
  # GNOME_EXTENSIONS: the folders of extensions to run, each named by its uuid.
  mkdir -p "$WORK/home" "$WORK/share/gnome-shell/modes" "$WORK/share/gnome-shell/extensions"
  local extension uuids=""
  for extension in ${GNOME_EXTENSIONS:-}; do
    cp -r "$extension" "$WORK/share/gnome-shell/extensions/" || fail "cannot copy the extension $extension"
    uuids+="${uuids:+, }\"$(basename "$extension")\""
  done
  echo "{\"parentMode\": \"user\", \"hasOverview\": false${uuids:+, \"enabledExtensions\": [$uuids]}}" \
    >"$WORK/share/gnome-shell/modes/nimbrel-test.json"
  XDG_DATA_DIRS=$WORK/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share} HOME=$WORK/home \
    spawn gnome-shell --wayland --headless --mode=nimbrel-test --virtual-monitor "${COMPOSITOR_WIDTH}x$COMPOSITOR_HEIGHT" \
    >"$WORK/compositor.log" 2>&1
  COMPOSITOR_PID=$LAST_PID
  use_xwayland_of "$COMPOSITOR_PID" "$WORK/compositor.log"
}

# kwin_wayland with XWayland; start_kwin native: with none, the session's
# windows all Wayland ones (exports WAYLAND_DISPLAY and drops DISPLAY).
start_kwin() {
  command -v kwin_wayland >/dev/null || skip "no kwin_wayland (Debian: kwin-wayland)"
  local x11=(--xwayland)
  [[ ${1:-} == native ]] && x11=()
  ((${#x11[@]})) && { command -v Xwayland >/dev/null || skip "no Xwayland (Debian: xwayland)"; }
  start_session_bus
  # Debian gives the binary a file capability (cap_sys_resource), which a
  # process may not take up where the capability is not to be had (in a
  # container, or as another user): a copy carries none.
  cp "$(command -v kwin_wayland)" "$WORK/kwin_wayland" || fail "cannot copy kwin_wayland"
  mkdir -p "$WORK/home"
  COMPOSITOR_SOCKET=nimbrel-kwin
  HOME=$WORK/home spawn "$WORK/kwin_wayland" --virtual "${x11[@]}" --no-lockscreen --socket "$COMPOSITOR_SOCKET" \
    --width "$COMPOSITOR_WIDTH" --height "$COMPOSITOR_HEIGHT" >"$WORK/compositor.log" 2>&1
  COMPOSITOR_PID=$LAST_PID
  if ((${#x11[@]})); then
    use_xwayland_of "$COMPOSITOR_PID" "$WORK/compositor.log"
    return
  fi
  wait_until 20 kwin_scripting || fail "kwin_wayland offers no scripting on the bus: $(tail -n 5 "$WORK/compositor.log")"
  export WAYLAND_DISPLAY=$COMPOSITOR_SOCKET
  unset DISPLAY
}
kwin_scripting() { gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.isScriptLoaded none >/dev/null 2>&1; }

# Runs the JavaScript $1 inside KWin (its scripting over D-Bus) and prints
# what it prints, each line given to print() there; waits for its last line,
# "done".
kwin_eval() {
  local name=nimbrel-test-$RANDOM$RANDOM id
  printf 'function say(line) { print("%s: " + line); }\n%s\nsay("done");\n' "$name" "$1" >"$WORK/$name.js"
  id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript "$WORK/$name.js" "$name" |
    tr -dc 0-9-) || return 1
  gdbus call --session -d org.kde.KWin -o "/$id" -m org.kde.kwin.Script.run >/dev/null || return 1
  wait_until 5 grep -q "$name: done" "$WORK/compositor.log"
  local status=$?
  gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript "$name" >/dev/null
  sed -n "s/^js: $name: //p" "$WORK/compositor.log" | grep -v '^done$'
  return $status
}

# What KWin says of the window titled $2 (whole title): $1 is frame ("X Y" of
# its frame's corner), client ("X Y" of its client area's), minimized, above
# or active (each yes or no).
kwin_window() {
  kwin_eval "
var l = workspace.clientList();
for (var i = 0; i < l.length; ++i) {
  var w = l[i];
  if (w.caption !== $(printf '"%s"' "$2")) continue;
  var f = w.frameGeometry, c = w.clientGeometry || w.bufferGeometry || f;
  say({frame: f.x + ' ' + f.y, client: c.x + ' ' + c.y, minimized: w.minimized ? 'yes' : 'no',
       above: w.keepAbove ? 'yes' : 'no', active: w === workspace.activeClient ? 'yes' : 'no'}['$1']);
  break;
}" | head -n 1 | grep .
}

# sway, which refuses to run as root, runs as the user nobody when the test is
# root, in that user's runtime folder of the test's namespace (harness.sh),
# which holds its home and its configuration too. Its IPC socket is exported
# as SWAYSOCK; sway_tree prints its tree.
start_sway() {
  command -v sway >/dev/null || skip "no sway (Debian: sway)"
  command -v Xwayland >/dev/null || skip "no Xwayland (Debian: xwayland)"
  local as_user=() runtime=$LOCK_DIR
  if ((EUID == 0)); then
    runtime=/run/user/$(id -u nobody)
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  local home=$runtime/home config=$runtime/sway.config
  mkdir -p "$home"
  ((EUID == 0)) && chown nobody:nogroup "$home"
  cat >"$config" <<CONF
xwayland enable
output HEADLESS-1 resolution ${COMPOSITOR_WIDTH}x$COMPOSITOR_HEIGHT position 0 0
${SWAY_CONFIG:-}
CONF
  chmod 644 "$config"
  spawn env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 "${as_user[@]}" sway --config "$config" >"$WORK/compositor.log" 2>&1
  COMPOSITOR_PID=$LAST_PID
  wait_until 10 sway_socket "$runtime" || fail "sway made no IPC socket: $(tail -n 5 "$WORK/compositor.log")"
  SWAYSOCK=$(sway_socket "$runtime")
  export SWAYSOCK
  # sway starts its X server at the first X client, as a process of no
  # parent of ours; the display it is on is in the environment it gives
  # what it runs.
  rm -f "$runtime/display"
  swaymsg -s "$SWAYSOCK" exec "echo \$DISPLAY >$runtime/display.new && mv $runtime/display.new $runtime/display" >/dev/null ||
    fail "sway runs no command"
  wait_until 5 test -s "$runtime/display" || fail "sway names no X display"
  export DISPLAY
  DISPLAY=$(cat "$runtime/display")
  HARNESS_DISPLAY=${DISPLAY#:}
  # Its X server lets in only its own user: the test's programs, root's,
  # are let in by that user.
  if ((EUID == 0)); then
    wait_until 20 "${as_user[@]}" env DISPLAY="$DISPLAY" xhost +si:localuser:root ||
      fail "the X server $DISPLAY lets no client in: $(tail -n 5 "$WORK/compositor.log")"
  fi
  wait_until 20 xdpyinfo_ready || fail "the X server $DISPLAY takes no clients: $(tail -n 5 "$WORK/compositor.log")"
  # The X server is no child of ours: it is stopped by the number in its lock.
  local server
  server=$(tr -dc 0-9 <"/tmp/.X$HARNESS_DISPLAY-lock") && HARNESS_PIDS+=("$server")
  log "sway's X server on $DISPLAY"
}
sway_socket() { compgen -G "$1/sway-ipc.*.sock" | head -n 1 | grep .; }
sway_tree() { swaymsg -s "$SWAYSOCK" -t get_tree -r; }

# What sway's tree says of the window titled $2 (whole title): $1 is frame
# ("X Y" of its frame, title bar and border included), client ("X Y" of its
# client area), hidden (in the scratchpad: yes or no) or focused (yes or no).
sway_view() {
  sway_tree | python3 -c '
import json, sys
what, title = sys.argv[1], sys.argv[2]
def walk(node, scratch):
    scratch = scratch or (node.get("type") == "workspace" and node.get("name") == "__i3_scratch")
    if node.get("name") == title and "pid" in node:
        r, d, w = node["rect"], node["deco_rect"], node["window_rect"]
        print({"frame": "%d %d" % (r["x"], r["y"] - d["height"]),
               "client": "%d %d" % (r["x"] + w["x"], r["y"] + w["y"]),
               "hidden": "yes" if scratch else "no",
               "focused": "yes" if node.get("focused") else "no"}[what])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child, scratch)
walk(json.load(sys.stdin), False)
sys.exit(1)' "$1" "$2"
}
