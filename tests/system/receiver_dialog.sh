#!/usr/bin/env bash
# A ReceiverTitle pattern takes the receiver program's main window, not its
# dialog: a real dialog titled as the program's own ("Gqrx remote control
# settings"), transient for the main window, above it and active, does not
# draw the locked meter away.
# Usage: receiver_dialog.sh NIMBREL SOURCE_DIR NIMBREL_SIM PEER_DIALOG
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 PEER_DIALOG=$(realpath "$4")
source "$(dirname "$0")/harness.sh"

readonly MAIN_TITLE="Gqrx 2.17 - rtl=0" DIALOG_TITLE="Gqrx remote control settings"
readonly OFFSET_TOP=365 OFFSET_LEFT=595
readonly HOLD_S=1.5 # ten lock ticks

docked_to() {
  local rx ry
  read -r rx ry < <(outer_origin "$1")
  window_at "$METER" $((rx + OFFSET_LEFT)) $((ry + OFFSET_TOP))
}

start_desktop
spawn "$RECEIVER_PROGRAM" --title "$MAIN_TITLE" --level 0 --link "$WORK/receiver.tty" >"$WORK/receiver.out" 2>&1
RECEIVER=$(wait_window "$MAIN_TITLE" 15) || fail "the receiver's window did not appear"
wait_until 5 frame_known "$RECEIVER" || fail "the receiver's window got no frame"
move_window "$RECEIVER" 100 50 || fail "the receiver did not move"
spawn "$PEER_DIALOG" "$RECEIVER" "$DIALOG_TITLE"
DIALOG=$(wait_window "$DIALOG_TITLE" 15) || fail "the dialog did not appear"
wait_until 5 frame_known "$DIALOG" || fail "the dialog got no frame"
move_window "$DIALOG" 300 200 || fail "the dialog did not move"
xprop -id "$DIALOG" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$RECEIVER")" ||
  fail "the dialog is not transient for the receiver: $(xprop -id "$DIALOG" WM_TRANSIENT_FOR)"

dir=$(prepare_folder LockOn=1 TimerLock=100 "ReceiverTitle=Gqrx*")
start_meter "$dir"
wait_meter
wait_until 5 docked_to "$RECEIVER" ||
  fail "not docked to the main window: meter at $(client_origin "$METER"), dialog at $(outer_origin "$DIALOG")"
# The dialog on top and active: the meter stays on the main window.
xdotool windowactivate --sync "$DIALOG" >/dev/null 2>&1
holds_for $HOLD_S docked_to "$RECEIVER" || fail "the meter left the main window for its dialog"
pass
