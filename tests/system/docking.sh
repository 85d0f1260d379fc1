#!/usr/bin/env bash
# The meter locked onto a real window titled Perseus, under a real window
# manager: it docks at its offsets from the receiver's outer rectangle, follows
# a move within a lock interval, minimizes and comes back with the receiver,
# slides up by 126 pixels and back, and hands the foreground back to the
# receiver after a click on Lock. Neither its first show nor its coming back
# takes the focus from the receiver.
# Usage: docking.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly OFFSET_TOP=365 OFFSET_LEFT=595 SLIDE=126
readonly LOCK_INTERVAL_MS=250
# Time allowed beyond one lock interval for the X round trips of a busy machine.
readonly FOLLOW_SLACK_S=0.5
# Buttons on the bar, by the centre of their 22 x 20 place.
readonly SCROLL_X=268 LOCK_X=292 BUTTON_Y=185
readonly FACE_X=100 FACE_Y=60

# Whether the meter stands docked to the receiver where it is now, raised by $1.
docked() {
  local rx ry
  read -r rx ry < <(outer_origin "$RECEIVER")
  window_at "$METER" $((rx + OFFSET_LEFT)) $((ry + OFFSET_TOP - ${1:-0}))
}

start_desktop
start_receiver 100 50
read -r rx ry < <(outer_origin "$RECEIVER")
log "receiver's outer corner at $rx,$ry, frame $(frame_extents "$RECEIVER")"

dir=$(prepare_folder LockOn=1 TimerLock=$LOCK_INTERVAL_MS)
start_meter "$dir"
wait_meter
wait_until 5 docked || fail "not docked after the first lock tick: meter at $(client_origin "$METER")"
is_active "$RECEIVER" || fail "the meter's first show took the focus: the active window is $(active_window)"

# Follows a move of the receiver within one lock interval of the move.
move_window "$RECEIVER" 300 200 || fail "the receiver did not move"
follow_limit=$(awk -v ms=$LOCK_INTERVAL_MS -v s=$FOLLOW_SLACK_S 'BEGIN { print ms / 1000 + s }')
wait_until "$follow_limit" docked ||
  fail "did not follow within a lock interval: receiver at $(outer_origin "$RECEIVER"), meter at $(client_origin "$METER")"

# Minimizes with the receiver and comes back with it.
xdotool windowminimize "$RECEIVER"
wait_until 3 is_hidden "$RECEIVER" || fail "the receiver did not minimize"
wait_until 3 is_hidden "$METER" || fail "the meter did not minimize with the receiver"
xdotool windowactivate "$RECEIVER"
wait_until 3 is_shown "$RECEIVER" || fail "the receiver did not come back"
wait_until 3 is_shown "$METER" || fail "the meter did not come back with the receiver"
wait_until 3 docked || fail "not docked after coming back: meter at $(client_origin "$METER")"
is_active "$RECEIVER" || fail "the meter took the focus when it came back: the active window is $(active_window)"

# Slides up and back; the lock keeps the slid place in between: it follows a
# move of the receiver at the slid height, and keeps it for three lock ticks.
click_at "$METER" $SCROLL_X $BUTTON_Y
wait_until 3 docked $SLIDE || fail "did not slide up by $SLIDE: meter at $(client_origin "$METER")"
move_window "$RECEIVER" 250 150 || fail "the receiver did not move"
wait_until "$follow_limit" docked $SLIDE ||
  fail "the lock did not follow at the slid place: receiver at $(outer_origin "$RECEIVER"), meter at $(client_origin "$METER")"
holds_for "$(awk -v ms=$LOCK_INTERVAL_MS 'BEGIN { print 3 * ms / 1000 }')" docked $SLIDE ||
  fail "the lock moved the slid meter to $(client_origin "$METER")"
click_at "$METER" $SCROLL_X $BUTTON_Y
wait_until 3 docked || fail "did not slide back: meter at $(client_origin "$METER")"

# Lock off, make the meter the active window, lock on: the receiver is active again.
click_at "$METER" $LOCK_X $BUTTON_Y
click_at "$METER" $FACE_X $FACE_Y
wait_until 3 is_active "$METER" || fail "a click did not make the meter active"
click_at "$METER" $LOCK_X $BUTTON_Y
wait_until 3 is_active "$RECEIVER" || fail "after Lock the active window is $(active_window), not the receiver $RECEIVER"

pass
