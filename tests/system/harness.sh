# Shared pieces of the system tests, sourced by each test script: a private
# X server (Xvfb) with a real window manager (openbox) on a free display of our
# own range, a scratch working folder, bounded waits, and the cleanup of every
# process a test started, whichever way the test ends.
#
# A test script does:  source harness.sh; start_desktop; ...; pass
# and reports a failure with fail "why" (exit status 1).

set -uo pipefail

# Our share of display numbers; other test suites on the machine use others.
# Room for every system test of a full parallel run, and of a few worktrees'
# runs side by side (the fault tests have a share of their own).
readonly HARNESS_FIRST_DISPLAY=300
readonly HARNESS_LAST_DISPLAY=379
readonly SCREEN_WIDTH=1280
readonly SCREEN_HEIGHT=1024

HARNESS_PIDS=()
# The scripts run from a scratch folder: name the programs absolutely.
[[ -n ${NIMBREL:-} ]] && NIMBREL=$(realpath "$NIMBREL")
[[ -n ${SOURCE_DIR:-} ]] && SOURCE_DIR=$(realpath "$SOURCE_DIR")
[[ -n ${RECEIVER_PROGRAM:-} ]] && RECEIVER_PROGRAM=$(realpath "$RECEIVER_PROGRAM")
# The meter keeps its single-instance lock where the uid alone says
# (/run/user/UID), whatever the environment. So that tests run side by side
# and none meets a meter of the machine's user, each test runs in a mount
# namespace of its own whose /run/user is the test's scratch, holding the
# runtime folder of the test's user (as root, also nobody's). /tmp (the X
# sockets) stays shared. Another user gets the namespace through a user
# namespace that maps root for the mount, then the user back; where the
# system allows none, the test runs as is and meets the real /run/user/UID.
# The lock is also kept in the cache folder of the user's home and in the
# folder of our own under /tmp when it is there: the namespace covers both
# with scratches of its own (the second made first if missing), so that no
# meter of the machine's user, started outside any test, is met there.
harness_own_run_user() {
  mount -t tmpfs -o mode=0755,size=16m nimbrel-test /run/user && install -d -m 0700 "/run/user/$1" &&
    harness_own_places "$1"
}
harness_own_places() {
  local home own=/tmp/nimbrel-$1
  home=$(getent passwd "$1" | cut -d: -f6)
  if [[ -n $home && -d $home && ! -L $home/.cache ]]; then
    mkdir -p "$home/.cache" && mount -t tmpfs -o mode=0700,size=16m nimbrel-test "$home/.cache" || return 1
    ((EUID == 0)) && chown "$1" "$home/.cache"
  fi
  [[ -L $own ]] && return 0
  mkdir -p -m 0700 "$own" && mount -t tmpfs -o mode=0700,size=1m nimbrel-test "$own" || return 1
  ((EUID == 0)) && chown "$1" "$own"
  return 0
}
if [[ ${HARNESS_NAMESPACE:-} != "$$" ]]; then
  export HARNESS_NAMESPACE=$$
  export -f harness_own_run_user harness_own_places
  if ((EUID == 0)); then
    mkdir -p /run/user
    exec unshare --mount --propagation private -- bash -c '
      harness_own_run_user 0 && install -d -m 0700 -o nobody -g nogroup "/run/user/$(id -u nobody)" &&
        harness_own_places "$(id -u nobody)" && exec bash "$@"' harness "$0" "$@"
  elif [[ -d /run/user ]] && unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount --propagation private -- bash -c '
      harness_own_run_user "$1" && exec unshare --user --map-user="$1" --map-group="$2" -- bash "${@:3}"' \
      harness "$EUID" "$(id -g)" "$0" "$@"
  fi
  echo "[$(basename "$0")] no mount namespace: the meters lock /run/user/$EUID of the machine" >&2
fi
# The lock's first folder for a meter of this user.
LOCK_DIR=/run/user/$EUID
WORK=$(mktemp -d "${TMPDIR:-/tmp}/nimbrel-system.XXXXXX")
# A runtime folder of the test's own for the bridges' links and the port list.
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
export QT_ENABLE_HIGHDPI_SCALING=0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# No session bus unless one is given: with dbus-x11 installed, the first Qt
# program to look for one starts a bus of its own (dbus-launch) that outlives
# it, the test's Xvfb and any strace that follows the program's children.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}

harness_cleanup() {
  local pid i
  for ((i = ${#HARNESS_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${HARNESS_PIDS[i]}
    kill "$pid" 2>/dev/null
  done
  for pid in "${HARNESS_PIDS[@]}"; do
    # A bounded wait for each, then the hard way.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  [[ -n ${HARNESS_DISPLAY:-} ]] && release_display "$HARNESS_DISPLAY"
  rm -rf "$WORK"
}

# An X server ended the hard way (by a test, or above) leaves its socket and
# lock behind, and the display would count as taken for every later run. Once
# ours has ended, another test may already have started a server there: what
# names a live process is left alone.
release_display() {
  local lock=/tmp/.X$1-lock pid
  if [[ -e $lock ]]; then
    pid=$(tr -dc 0-9 <"$lock" 2>/dev/null)
    [[ -n $pid && -d /proc/$pid ]] && return 0
    rm -f "$lock"
  fi
  rm -f "/tmp/.X11-unix/X$1"
}

# Whether an X server runs on display $1, or its files say one may: the lock,
# the socket file, or the abstract socket (which clients try first, and which
# outlives a socket file removed from under it).
display_taken() {
  [[ -e /tmp/.X$1-lock || -e /tmp/.X11-unix/X$1 ]] || grep -q " @/tmp/.X11-unix/X$1\$" /proc/net/unix
}
trap harness_cleanup EXIT
trap 'exit 1' INT TERM

log() { echo "[$(basename "$0")] $*" >&2; }

fail() {
  log "FAIL: $*"
  exit 1
}

pass() {
  log "PASS"
  exit 0
}

# Runs a command in the background and remembers it for the cleanup.
# Sets LAST_PID.
spawn() {
  "$@" &
  LAST_PID=$!
  HARNESS_PIDS+=("$LAST_PID")
}

# wait_until SECONDS COMMAND...: polls the command until it succeeds, at most
# SECONDS long. Fails (status 1) at the deadline.
wait_until() {
  local limit_ms
  limit_ms=$(awk -v s="$1" 'BEGIN { print int(s * 1000) }')
  shift
  local end=$(($(date +%s%3N) + limit_ms))
  until "$@" >/dev/null 2>&1; do
    (($(date +%s%3N) >= end)) && return 1
    sleep 0.05
  done
}

# holds_for SECONDS COMMAND...: checks the command again and again for SECONDS
# and fails (status 1) the moment it does not hold: for what must not happen
# within a time, such as a move or a second box.
holds_for() {
  local limit_ms
  limit_ms=$(awk -v s="$1" 'BEGIN { print int(s * 1000) }')
  shift
  local end=$(($(date +%s%3N) + limit_ms))
  while (($(date +%s%3N) < end)); do
    "$@" >/dev/null 2>&1 || return 1
    sleep 0.05
  done
  "$@" >/dev/null 2>&1
}

# A picture of window $1 as it looks when active, into file $2: taken again
# until it has been painted (more than one colour) and holds still.
snap_window() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1
  wait_until 3 is_active "$1" || return 1
  wait_until 5 settled_picture "$1" "$2"
}
settled_picture() {
  sleep 0.2  # the repaint for the focus change
  import -window "$1" "png:$2.next" || return 1
  (($(identify -format %k "png:$2.next") > 1)) || return 1
  local same=1
  [[ -f $2 ]] && cmp -s "$2" "$2.next" && same=0
  mv "$2.next" "$2"
  return $same
}

# Whether a process has ended (it may be a zombie child not yet reaped).
process_gone() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}

# Starts Xvfb on the first display of our range that is free, then openbox,
# and waits until the window manager has taken over the screen.
start_desktop() {
  local n ready
  # All of our displays may be taken by tests running side by side (other
  # worktrees' as well): look again for a while before giving up.
  local deadline=$(($(date +%s) + 60))
  while [[ -z ${HARNESS_DISPLAY:-} ]]; do
    for ((n = HARNESS_FIRST_DISPLAY; n <= HARNESS_LAST_DISPLAY; n++)); do
      display_taken "$n" && continue
      # The server writes its display number to the file once it is ready: that
      # tells our own server from one that another test started there first.
      ready=$WORK/display.$n
      : >"$ready"
      spawn Xvfb ":$n" -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset -displayfd 3 \
        3>"$ready" 2>>"$WORK/xvfb.log"
      local xvfb=$LAST_PID
      wait_until 5 server_settled "$ready" "$xvfb"
      if server_ready "$ready" "$xvfb"; then
        export DISPLAY=:$n
        HARNESS_DISPLAY=$n
        break
      fi
      kill "$xvfb" 2>/dev/null
    done
    [[ -n ${HARNESS_DISPLAY:-} ]] && break
    (($(date +%s) < deadline)) || fail "no free X display in :$HARNESS_FIRST_DISPLAY..:$HARNESS_LAST_DISPLAY"
    sleep 0.5
  done
  # An empty configuration folder, so that a user's openbox settings never apply.
  mkdir -p "$WORK/home/.config/openbox"
  # Its startup command runs once it manages the screen; a window mapped
  # before that may be left unmanaged.
  HOME=$WORK/home spawn openbox --sm-disable --startup "touch $WORK/wm.ready" 2>"$WORK/openbox.log"
  wait_until 5 test -e "$WORK/wm.ready" || fail "openbox did not start on $DISPLAY"
  log "desktop on $DISPLAY"
}

# Our server wrote its number and still runs (a loser of a race ends at once).
server_ready() { [[ -s $1 ]] && ! process_gone "$2"; }
server_settled() { [[ -s $1 ]] || process_gone "$2"; }

# ---- Ports ----

# A loopback port nobody listens on, for a server the test starts. It lies
# below the system's range of ephemeral ports: those go to every connection
# made meanwhile (ours and other tests'), and one of them could take the port
# before the server binds it, or while the test has the server stopped.
free_port() {
  local low high port
  read -r low high </proc/sys/net/ipv4/ip_local_port_range || low=32768
  ((low > 11000)) || fail "the ephemeral ports start at $low: no room below them"
  for ((port = 10000 + RANDOM % (low - 11000); port < low; port++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  fail "no free loopback port below $low"
}

# ---- Windows ----

# The id of the visible window whose whole title is $1 (none: empty, status 1).
window_by_title() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# Waits for such a window; prints its id.
wait_window() {
  local title=$1 limit=${2:-10}
  wait_until "$limit" window_by_title "$title" || return 1
  window_by_title "$title"
}

# "X Y": where the window's client area stands on the screen.
client_origin() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'
}

# "W H" of the client area.
client_size() {
  xwininfo -id "$1" 2>/dev/null | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}'
}

# "LEFT RIGHT TOP BOTTOM" of the window manager's frame (0 0 0 0 without one).
frame_extents() {
  local e
  e=$(xprop -id "$1" -notype _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "${e:-0 0 0 0}"
}

# "X Y": the outer corner of the window, frame included.
outer_origin() {
  local x y l r t b
  read -r x y < <(client_origin "$1")
  read -r l r t b < <(frame_extents "$1")
  echo $((x - l)) $((y - t))
}

# Whether the client area of window $1 stands at X Y.
window_at() { [[ "$(client_origin "$1")" == "$2 $3" ]]; }

net_wm_state() { xprop -id "$1" -notype _NET_WM_STATE 2>/dev/null; }
is_hidden() { net_wm_state "$1" | grep -q _NET_WM_STATE_HIDDEN; }
is_shown() { ! is_hidden "$1" && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
active_window() { xdotool getactivewindow 2>/dev/null; }
is_active() { [[ "$(active_window)" == "$1" ]]; }

# "R G B" of the meter's pixel at X Y (client coordinates), from the numbers
# ImageMagick always prints (the colour's name it may print instead).
pixel() {
  import -window "$METER" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p'
}

# Whether the pixel at X Y of the meter is the dark grey of the needle
# (within a little for smoothing).
readonly NEEDLE_GREY=32
needle_at() {
  local r g b
  read -r r g b < <(pixel "$1" "$2")
  [[ -n $r ]] || return 1
  for c in $r $g $b; do ((c >= NEEDLE_GREY - 12 && c <= NEEDLE_GREY + 12)) || return 1; done
}

# Clicks the left button at X Y of window $1's client area.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# ---- The programs under test ----

# A working folder holding the shipped settings, with some lines changed:
# prepare_folder KEY=VALUE... (a value may be a path, but holds no "|")
prepare_folder() {
  local dir=$WORK/run
  mkdir -p "$dir"
  cp "$SOURCE_DIR/packaging/ConfigSmeter.txt" "$dir/ConfigSmeter.txt"
  local setting
  for setting in "$@"; do
    sed -i "s|^${setting%%=*}=[^;]*;|$setting;|" "$dir/ConfigSmeter.txt"
  done
  echo "$dir"
}

# The stand-in receiver program with its window titled Perseus, moved to X Y.
# Sets RECEIVER (window id) and RECEIVER_PID.
start_receiver() {
  local x=$1 y=$2
  spawn "$RECEIVER_PROGRAM" --title Perseus --level 0 --link "$WORK/receiver.tty" >"$WORK/receiver.out" 2>&1
  RECEIVER_PID=$LAST_PID
  RECEIVER=$(wait_window Perseus 15) || { cat "$WORK/receiver.out" >&2; fail "the receiver's window did not appear"; }
  # Its frame arrives a moment after the window itself.
  wait_until 5 frame_known "$RECEIVER" || fail "the receiver's window got no frame"
  move_window "$RECEIVER" "$x" "$y" || fail "the receiver did not move to $x $y"
}

# Moves a window to X Y: its frame's corner or its client area's, depending on
# the gravity the client asked for.
move_window() {
  xdotool windowmove "$1" "$2" "$3"
  wait_until 5 moved_to "$@"
}
moved_to() { [[ "$(outer_origin "$1")" == "$2 $3" || "$(client_origin "$1")" == "$2 $3" ]]; }
frame_known() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }

# Starts the meter in folder $1, the variables named after it left out of its
# environment. Sets METER_PID.
start_meter() {
  local dir=$1 name left_out=()
  for name in "${@:2}"; do left_out+=(-u "$name"); done
  (cd "$dir" && exec env "${left_out[@]}" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
  METER_PID=$!
  HARNESS_PIDS+=("$METER_PID")
}

# Waits for the meter's window; sets METER.
wait_meter() {
  METER=$(wait_window FormSmeter "${1:-15}") || { cat "$WORK/meter.out" >&2; fail "the meter window did not appear"; }
}

# The pid of the X server of $DISPLAY, among the processes the harness started.
xserver_pid() {
  local p
  for p in "${HARNESS_PIDS[@]}"; do
    tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q "^Xvfb $DISPLAY " && { echo "$p"; return; }
  done
}

# ---- Assistive technology ----

# The bindings of the accessibility bus live in the system's Python, whichever
# python3 comes first on the PATH.
readonly ATSPI_PYTHON=/usr/bin/python3

# A session bus that starts no services, so that everything on it is ours to
# stop; its address exported.
start_session_bus() {
  cat >"$WORK/session.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  spawn dbus-daemon --config-file="$WORK/session.conf" --nofork --print-address=3 3>"$WORK/bus.address" 2>"$WORK/bus.log"
  wait_until 5 test -s "$WORK/bus.address" || fail "the session bus did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# A session bus of our own, and on it the accessibility bus (at-spi2), for
# the programs started after this: Qt joins a bus that is there when it
# starts, and starts none itself.
start_accessibility_bus() {
  start_session_bus
  spawn /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$WORK/launcher.log"
  bus_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus | grep -q 'boolean true'
  }
  wait_until 10 bus_up || fail "the accessibility bus did not start: $(cat "$WORK/launcher.log")"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
