#!/usr/bin/env bash
# The meter as a Wayland window under headless kwin_wayland with no X server
# at all, locked onto the stand-in receiver's own Wayland window: through the
# script the meter loads into KWin it docks at its offsets, is kept above,
# leaves the focus with the receiver when it first appears, follows a move,
# minimizes with the receiver and comes back with it without the focus. What
# KWin says of the windows is read, and the receiver moved, minimized and
# brought back, by scripts of the test's own run in KWin over its D-Bus.
# Usage: kwin_native_docking.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/compositors.sh"

readonly OFFSET_TOP=365 OFFSET_LEFT=595
readonly LOCK_INTERVAL_MS=250

docked() {
  local rx ry mx my
  read -r rx ry < <(kwin_window frame Perseus) || return 1
  read -r mx my < <(kwin_window client FormSmeter) || return 1
  ((mx == rx + OFFSET_LEFT && my == ry + OFFSET_TOP))
}
window_is() { [[ $(kwin_window "$2" "$1") == "$3" ]]; }
where() { echo "receiver at $(kwin_window frame Perseus), meter at $(kwin_window client FormSmeter)"; }

# The receiver's window: Perseus by its title, in KWin's list of windows.
receiver_does() {
  kwin_eval "
var l = workspace.clientList();
for (var i = 0; i < l.length; ++i) if (l[i].caption === 'Perseus') { var r = l[i]; $1 }" >/dev/null
}
move_receiver() {
  receiver_does "r.frameGeometry = {x: $1, y: $2, width: r.frameGeometry.width, height: r.frameGeometry.height};"
  wait_until 5 window_is Perseus frame "$1 $2" || fail "the receiver did not move to $1 $2"
}

start_kwin native
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS)
[[ -e $plugins/platforms/libqwayland-generic.so ]] || skip "no Qt Wayland plugin (Debian: qt6-wayland)"

QT_QPA_PLATFORM=wayland spawn "$RECEIVER_PROGRAM" --title Perseus --level 0 --link "$WORK/receiver.tty" \
  >"$WORK/receiver.out" 2>&1
wait_until 15 kwin_window frame Perseus >/dev/null || { cat "$WORK/receiver.out" >&2; fail "the receiver's window did not appear"; }
move_receiver 300 200

dir=$(prepare_folder LockOn=1 TimerLock=$LOCK_INTERVAL_MS)
# As a user starts it on a session without XWayland: the meter picks Wayland.
start_meter "$dir" QT_QPA_PLATFORM
wait_until 30 kwin_window frame FormSmeter >/dev/null || { cat "$WORK/meter.out" >&2; tail -n 20 "$WORK/compositor.log" >&2; fail "the meter's window did not appear"; }
wait_until 10 docked || fail "not docked: $(where)"
wait_until 10 window_is FormSmeter above yes || fail "the meter is not kept above"
wait_until 10 window_is Perseus active yes || fail "the meter's first show kept the focus from the receiver"

move_receiver 420 300
wait_until 10 docked || fail "did not follow: $(where)"

receiver_does "r.minimized = true;"
wait_until 10 window_is Perseus minimized yes || fail "the receiver did not minimize"
wait_until 10 window_is FormSmeter minimized yes || fail "the meter did not minimize with the receiver"
receiver_does "r.minimized = false; workspace.activeClient = r;"
wait_until 10 window_is Perseus minimized no || fail "the receiver did not come back"
wait_until 10 window_is FormSmeter minimized no || fail "the meter did not come back with the receiver"
wait_until 10 docked || fail "not docked after coming back: $(where)"
window_is FormSmeter above yes || fail "the meter came back without staying on top"
wait_until 10 window_is Perseus active yes || fail "the meter took the focus when it came back"
if grep '^nimbrel: ' "$WORK/meter.out"; then fail "the meter docked through KWin yet said the above"; fi
pass
