#!/usr/bin/env bash
# A tap, a press and release at the same instant (xdotool's click, a
# touchpad's tap), on Lock, unlock, Synch, Synch's stop and the setup dialog's
# OK hands the keyboard focus back to the receiver as a held click does: the
# meter asks for the focus as it is pressed, and its handler runs before the
# window manager has given it. Each in turn, 20 rounds; the counts are said.
# Usage: taps.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SETUP_X=12 SYNCH_X=36 LOCK_X=292 BUTTON_Y=185
readonly OK_X=277 OK_Y=252  # in the setup dialog
readonly ROUNDS=20
readonly SETTLE_S=0.4 # what the window manager may take to move the focus

setup_closed() { ! xdotool search --onlyvisible --name '^Setup$' >/dev/null 2>&1; }
# The window manager gives the meter the focus it asked for and then the
# receiver the focus handed back: once it has had the time for both, the
# receiver has the focus and keeps it.
handed_back() {
  sleep $SETTLE_S
  wait_until 3 is_active "$RECEIVER" && holds_for $SETTLE_S is_active "$RECEIVER"
}

start_desktop
start_receiver 100 50
dir=$(prepare_folder LockOn=0 "ComCat1=$WORK/receiver.tty")
start_meter "$dir"
wait_meter
xdotool windowactivate --sync "$RECEIVER" >/dev/null 2>&1
wait_until 3 is_active "$RECEIVER" || fail "the receiver did not become active"

declare -A kept=()
# tap NAME X Y [WINDOW]: a tap on the meter (or on WINDOW); counts a focus
# handed back under NAME.
tap() {
  xdotool mousemove --window "${4:-$METER}" "$2" "$3" click 1
  if [[ $1 == setup ]]; then
    wait_window Setup >/dev/null || fail "the setup dialog did not open"
    return
  fi
  [[ $1 == OK ]] && { wait_until 5 setup_closed || fail "OK did not close the setup dialog"; }
  handed_back && kept[$1]=$((${kept[$1]:-0} + 1))
  # The next tap starts from the receiver, whatever this one left.
  is_active "$RECEIVER" || xdotool windowactivate --sync "$RECEIVER" >/dev/null 2>&1
}
for ((round = 1; round <= ROUNDS; round++)); do
  tap Lock $LOCK_X $BUTTON_Y
  tap setup $SETUP_X $BUTTON_Y
  tap OK $OK_X $OK_Y "$(window_by_title Setup)"
  tap unlock $LOCK_X $BUTTON_Y
  tap Synch $SYNCH_X $BUTTON_Y
  tap Synch-stop $SYNCH_X $BUTTON_Y
done
said=""
for name in Lock OK unlock Synch Synch-stop; do said+="$name ${kept[$name]:-0}/$ROUNDS, "; done
log "focus handed back after a tap: ${said%, }"
for name in Lock OK unlock Synch Synch-stop; do
  ((${kept[$name]:-0} == ROUNDS)) || fail "a tap on $name left the focus away from the receiver"
done
process_gone "$METER_PID" && fail "the meter ended"
pass
