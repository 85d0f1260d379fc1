#!/usr/bin/env bash
# A place that would leave the meter's buttons out of reach, locked to a
# real window titled Perseus: with the receiver at the screen's bottom edge
# the meter stands wholly on the screen, moved no further than that, and
# docks at its offsets again once the receiver is back up; the offsets stay
# as set. (A receiver parked at the Windows minimized place lives inside a
# Wine desktop, whose children no window manager keeps on the screen: the
# x11_desktop test has it.)
# Usage: off_screen.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly OFFSET_TOP=365 OFFSET_LEFT=595 METER_HEIGHT=196
readonly LOCK_INTERVAL_MS=250

docked() {
  local rx ry
  read -r rx ry < <(outer_origin "$RECEIVER")
  window_at "$METER" $((rx + OFFSET_LEFT)) $((ry + OFFSET_TOP))
}
# Docked at its left offset, its bottom on the screen's bottom row.
on_bottom_row() {
  local rx ry
  read -r rx ry < <(outer_origin "$RECEIVER")
  window_at "$METER" $((rx + OFFSET_LEFT)) $((SCREEN_HEIGHT - METER_HEIGHT))
}

start_desktop
start_receiver 100 50
dir=$(prepare_folder LockOn=1 TimerLock=$LOCK_INTERVAL_MS)
start_meter "$dir"
wait_meter
wait_until 5 docked || fail "not docked at the start: meter at $(client_origin "$METER")"

# The offsets would put the meter's buttons below the screen.
move_window "$RECEIVER" 100 $((SCREEN_HEIGHT - 40)) || fail "the receiver did not move to the bottom edge"
wait_until 3 on_bottom_row ||
  fail "the meter is not wholly on the screen: at $(client_origin "$METER"), receiver at $(outer_origin "$RECEIVER")"
move_window "$RECEIVER" 150 60 || fail "the receiver did not move back up"
wait_until 3 docked || fail "not docked at the offsets again: meter at $(client_origin "$METER")"
pass
