#!/usr/bin/env bash
# The meter locked onto the stand-in receiver's X11 window under headless
# sway with XWayland, sway run as an ordinary user. sway centres a floating
# X11 window at every move X11 asks for, so the meter places itself through
# sway's IPC: it docks at its offsets from the receiver's frame, follows a
# move, slides up and back, hides in the scratchpad with the receiver and
# comes back with it, and leaves the focus with the receiver, at its first
# show as when it comes back; with the meter focused, Lock hands the focus
# back to the receiver.
# Positions are sway's own (its tree), checked against the X server's.
# Usage: sway_docking.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/compositors.sh"

readonly OFFSET_TOP=365 OFFSET_LEFT=595
readonly LOCK_INTERVAL_MS=100
readonly SLIDE=126
readonly SCROLL_X=268 LOCK_X=292 BUTTON_Y=185

sway_do() { swaymsg -s "$SWAYSOCK" "$@" >/dev/null; }
# Whether the meter stands docked to the receiver, raised by $1.
docked() {
  local rx ry at
  read -r rx ry < <(sway_view frame Perseus)
  at="$((rx + OFFSET_LEFT)) $((ry + OFFSET_TOP - ${1:-0}))"
  [[ "$(sway_view client FormSmeter)" == "$at" && "$(client_origin "$METER")" == "$at" ]]
}
focused() { [[ "$(sway_view focused "$1")" == yes ]]; }
hidden() { [[ "$(sway_view hidden "$1")" == yes ]]; }
shown() { [[ "$(sway_view hidden "$1")" == no ]]; }
where() { echo "receiver's frame at $(sway_view frame Perseus), meter at $(sway_view client FormSmeter) (X11: $(client_origin "$METER"))"; }

start_sway
# sway announces no frame extents; the receiver is placed by sway alone.
spawn "$RECEIVER_PROGRAM" --title Perseus --level 0 --link "$WORK/receiver.tty" >"$WORK/receiver.out" 2>&1
RECEIVER=$(wait_window Perseus 15) || { cat "$WORK/receiver.out" >&2; fail "the receiver's window did not appear"; }
# Asked again until sway has the window among its own.
floated() {
  sway_do '[title="^Perseus$"] floating enable, move absolute position 100 50'
  [[ "$(sway_view frame Perseus)" == "100 50" ]]
}
wait_until 5 floated || fail "the receiver did not float to 100 50"

dir=$(prepare_folder LockOn=1 TimerLock=$LOCK_INTERVAL_MS)
start_meter "$dir"
wait_meter
wait_until 10 docked || fail "not docked: $(where)"
wait_until 10 focused Perseus || fail "the meter's first show kept the focus from the receiver"

sway_do '[title="^Perseus$"] move absolute position 300 200'
wait_until 10 docked || fail "did not follow: $(where)"

# X11's synthetic clicks reach the window that has the focus: the meter gets
# it from sway before each, as a click of the user's would give it.
click_meter() {
  sway_do '[title="^FormSmeter$"] focus'
  wait_until 10 focused FormSmeter || fail "the meter could not be focused"
  click_at "$METER" "$1" $BUTTON_Y
}

# Slides up and back, a pixel a step, through sway as well.
click_meter $SCROLL_X
wait_until 10 docked $SLIDE || fail "did not slide up by $SLIDE: $(where)"
click_meter $SCROLL_X
wait_until 10 docked || fail "did not slide back: $(where)"

sway_do '[title="^Perseus$"] move scratchpad'
wait_until 10 hidden FormSmeter || fail "the meter did not hide with the receiver"
sway_do '[title="^Perseus$"] scratchpad show, move absolute position 250 150'
wait_until 10 shown FormSmeter || fail "the meter did not come back with the receiver"
wait_until 10 docked || fail "not docked after coming back: $(where)"
wait_until 10 focused Perseus || fail "the meter took the focus when it came back"

click_meter $LOCK_X
wait_until 10 focused Perseus || fail "after Lock the receiver has not the focus"
pass
