#!/usr/bin/env bash
# The meter as a Wayland window under headless GNOME Shell, locked onto the
# stand-in receiver's own Wayland window, through the extension the package
# installs: it docks at its offsets, is kept above, leaves the focus with the
# receiver when it first appears, follows a move, minimizes with the receiver
# and comes back with it without the focus. What the Shell says of the
# windows is read, and the receiver moved, minimized and brought back, by an
# extension of the test's own (gnome-look@nimbrel-test) over the session bus.
# Usage: gnome_native_docking.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/compositors.sh"

readonly OFFSET_TOP=365 OFFSET_LEFT=595
readonly LOCK_INTERVAL_MS=250

# "X Y MINIMIZED ABOVE ACTIVE" of the window titled $1, as the Shell has it.
look() {
  gdbus call --session -d org.nimbrel.TestLook -o /Look -m org.nimbrel.TestLook.Window "$1" 2>/dev/null |
    sed -n "s/^('\(.*\)',)$/\1/p" | grep .
}
shell_does() { gdbus call --session -d org.nimbrel.TestLook -o /Look -m org.nimbrel.TestLook.Do Perseus "$@" >/dev/null; }
field() { look "$1" | cut -d' ' -f"$2"; }
docked() {
  local rx ry mx my
  read -r rx ry _ < <(look Perseus) || return 1
  read -r mx my _ < <(look FormSmeter) || return 1
  ((mx == rx + OFFSET_LEFT && my == ry + OFFSET_TOP))
}
window_is() { [[ $(field "$1" "$2") == "$3" ]]; }
where() { echo "receiver $(look Perseus), meter $(look FormSmeter)"; }
readonly MINIMIZED=3 ABOVE=4 ACTIVE=5

GNOME_EXTENSIONS="$SOURCE_DIR/packaging/gnome-shell/nimbrel-docking@nimbrel $(dirname "$(realpath "$0")")/gnome-look@nimbrel-test"
start_gnome
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS)
[[ -e $plugins/platforms/libqwayland-generic.so ]] || skip "no Qt Wayland plugin (Debian: qt6-wayland)"
wait_until 20 gdbus call --session -d org.nimbrel.TestLook -o /Look \
  -m org.nimbrel.TestLook.Window none >/dev/null 2>&1 || fail "the test's extension did not start: $(tail -n 5 "$WORK/compositor.log")"
wayland=$(cd "$XDG_RUNTIME_DIR" && compgen -G 'wayland-*' | grep -v lock | head -n 1) || fail "GNOME Shell made no Wayland socket"
export WAYLAND_DISPLAY=$wayland

QT_QPA_PLATFORM=wayland spawn "$RECEIVER_PROGRAM" --title Perseus --level 0 --link "$WORK/receiver.tty" \
  >"$WORK/receiver.out" 2>&1
wait_until 15 look Perseus >/dev/null || { cat "$WORK/receiver.out" >&2; fail "the receiver's window did not appear"; }
# The Shell places a new window once it has drawn: a move asked before is undone.
moved() { shell_does move "$1" "$2" && sleep 0.1 && [[ "$(field Perseus 1) $(field Perseus 2)" == "$1 $2" ]]; }
wait_until 5 moved 300 200 ||
  fail "the receiver did not move: $(look Perseus)"

dir=$(prepare_folder LockOn=1 TimerLock=$LOCK_INTERVAL_MS)
(cd "$dir" && exec env QT_QPA_PLATFORM=wayland "$NIMBREL" >"$WORK/meter.out" 2>&1) &
HARNESS_PIDS+=("$!")
wait_until 15 look FormSmeter >/dev/null || { cat "$WORK/meter.out" >&2; fail "the meter's window did not appear"; }
wait_until 10 docked || fail "not docked: $(where)"
wait_until 10 window_is FormSmeter $ABOVE yes || fail "the meter is not kept above: $(where)"
wait_until 10 window_is Perseus $ACTIVE yes || fail "the meter's first show kept the focus from the receiver: $(where)"

wait_until 5 moved 420 300 || fail "the receiver did not move: $(look Perseus)"
wait_until 10 docked || fail "did not follow: $(where)"

shell_does minimize 0 0
wait_until 10 window_is Perseus $MINIMIZED yes || fail "the receiver did not minimize"
wait_until 10 window_is FormSmeter $MINIMIZED yes || fail "the meter did not minimize with the receiver"
shell_does unminimize 0 0
shell_does activate 0 0
wait_until 10 window_is FormSmeter $MINIMIZED no || fail "the meter did not come back with the receiver: $(where)"
wait_until 10 docked || fail "not docked after coming back: $(where)"
window_is FormSmeter $ABOVE yes || fail "the meter came back without staying on top"
wait_until 10 window_is Perseus $ACTIVE yes || fail "the meter took the focus when it came back: $(where)"
if grep '^nimbrel: ' "$WORK/meter.out"; then fail "the meter docked through GNOME Shell yet said the above"; fi
pass
