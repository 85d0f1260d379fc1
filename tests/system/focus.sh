#!/usr/bin/env bash
# The keyboard focus stays with the receiver: the setup dialog's OK and
# Cancel hand it back while the meter is locked, and when the receiver's
# window closes the window manager does not give it to the meter, even after
# a click made the meter the active window once.
# Usage: focus.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SETUP_X=12 BUTTON_Y=185 FACE_X=100 FACE_Y=60
readonly CANCEL_X=365 CANCEL_Y=252  # in the setup dialog
readonly SETTLE_S=1.5               # what the window manager may take to move the focus

setup_closed() { ! xdotool search --onlyvisible --name '^Setup$' >/dev/null 2>&1; }
not_active() { ! is_active "$1"; }
declines_focus() { xprop -id "$1" WM_HINTS | grep -q 'accepts input or input focus: False'; }

start_desktop
start_receiver 100 50
dir=$(prepare_folder LockOn=1 TimerLock=100)
start_meter "$dir"
wait_meter

# close_setup HOW: opens the dialog from the meter and closes it with OK (the
# Return key) or Cancel; the receiver is the active window afterwards.
close_setup() {
  click_at "$METER" $SETUP_X $BUTTON_Y
  local setup
  setup=$(wait_window Setup) || fail "the setup dialog did not open"
  if [[ $1 == OK ]]; then
    xdotool windowactivate --sync "$setup" >/dev/null 2>&1
    xdotool key --clearmodifiers Return
  else
    click_at "$setup" $CANCEL_X $CANCEL_Y
  fi
  wait_until 5 setup_closed || fail "$1 did not close the setup dialog"
  wait_until 3 is_active "$RECEIVER" || fail "after $1 the active window is $(active_window), not the receiver $RECEIVER"
  holds_for $SETTLE_S is_active "$RECEIVER" || fail "after $1 the focus went on to $(active_window)"
}
close_setup OK
close_setup Cancel

# A click makes the meter active; the receiver takes the focus back, then its
# window closes: the meter stays without the focus.
click_at "$METER" $FACE_X $FACE_Y
wait_until 3 is_active "$METER" || fail "a click did not make the meter active"
xdotool windowactivate "$RECEIVER"
wait_until 3 is_active "$RECEIVER" || fail "the receiver did not become active"
# The program learns a moment later that it lost the focus, and only then
# asks the window manager again to give it none.
wait_until 3 declines_focus "$METER" || fail "the meter still asks for the focus: $(xprop -id "$METER" WM_HINTS)"
kill "$RECEIVER_PID"
wait_until 5 process_gone "$RECEIVER_PID" || fail "the receiver did not end"
holds_for $SETTLE_S not_active "$METER" || fail "the meter took the focus when the receiver's window closed"
process_gone "$METER_PID" && fail "the meter ended"
pass
