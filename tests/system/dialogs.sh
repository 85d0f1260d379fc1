#!/usr/bin/env bash
# The setup dialog and the error boxes as the window manager (openbox) sees
# them: dialogs of the meter window (their type, their owner), with no
# maximize and no resize, never left minimized (openbox offers a minimize on
# every dialog and takes the owner along: the meter undoes it), and each box
# centred on the screen, whether the meter shows or not.
# Usage: dialogs.sh NIMBREL SOURCE_DIR
NIMBREL=$1 SOURCE_DIR=$2
source "$(dirname "$0")/harness.sh"

readonly SETUP_X=12 SYNCH_X=36 CLOSE_X=340 BUTTON_Y=185
readonly CANCEL_X=365 CANCEL_Y=252  # in the setup dialog
readonly CENTRE_TOLERANCE=3         # pixels, for the frame's odd halves

window_type() { xprop -id "$1" -notype _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= \([A-Z_]*\).*/\1/p'; }
owner_of() { xprop -id "$1" -notype WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }
allowed_actions() { xprop -id "$1" -notype _NET_WM_ALLOWED_ACTIONS 2>/dev/null; }
wm_state() { xprop -id "$1" -notype WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'; }
normal_and_viewable() { [[ $(wm_state "$1") == Normal ]] && is_shown "$1"; }

# check_dialog NAME WINDOW: a dialog of the meter that only closes.
check_dialog() {
  local name=$1 window=$2
  [[ $(window_type "$window") == _NET_WM_WINDOW_TYPE_DIALOG ]] ||
    fail "$name: window type $(window_type "$window"), not a dialog"
  (($(owner_of "$window") == METER)) || fail "$name: owned by $(owner_of "$window"), not the meter $METER"
  local actions
  actions=$(allowed_actions "$window")
  [[ $actions == *_NET_WM_ACTION_CLOSE* ]] || fail "$name: cannot be closed: $actions"
  [[ $actions != *MAXIMIZE* && $actions != *_NET_WM_ACTION_RESIZE* ]] || fail "$name: may be maximized or resized: $actions"
}

# check_stays NAME WINDOW: a minimize leaves the window and the meter shown.
check_stays() {
  local name=$1 window=$2
  xdotool windowminimize "$window"
  # The minimize itself may be seen for a moment, or never.
  wait_until 1 test "$(wm_state "$window")" == Iconic
  wait_until 5 normal_and_viewable "$window" || fail "$name: left minimized ($(wm_state "$window"))"
  wait_until 5 normal_and_viewable "$METER" || fail "$name: the meter left minimized ($(wm_state "$METER"))"
}

# frame_centre WINDOW: "X Y" of the middle of the window's frame.
frame_centre() {
  local x y w h l r t b
  read -r x y < <(outer_origin "$1")
  read -r w h < <(client_size "$1")
  read -r l r t b < <(frame_extents "$1")
  echo $((x + (w + l + r) / 2)) $((y + (h + t + b) / 2))
}

# Whether the frame's centre is the screen's, within the tolerance.
centred() {
  local cx cy
  read -r cx cy < <(frame_centre "$1")
  local dx=$((cx - SCREEN_WIDTH / 2)) dy=$((cy - SCREEN_HEIGHT / 2))
  ((${dx#-} <= CENTRE_TOLERANCE && ${dy#-} <= CENTRE_TOLERANCE))
}

# check_centred NAME WINDOW, once the window manager has framed the window
# and the meter has placed it.
check_centred() {
  wait_until 5 frame_known "$2"
  wait_until 5 centred "$2" ||
    fail "$1: centred at $(frame_centre "$2"), not at the screen's centre $((SCREEN_WIDTH / 2)) $((SCREEN_HEIGHT / 2))"
}

start_desktop
dir=$(prepare_folder ComCat1=COM99 LockOn=0)  # /dev/ttyS98: no such port
start_meter "$dir"
wait_meter

click_at "$METER" $SETUP_X $BUTTON_Y
setup=$(wait_window Setup) || fail "the setup dialog did not open"
check_dialog "setup dialog" "$setup"
check_stays "setup dialog" "$setup"
click_at "$setup" $CANCEL_X $CANCEL_Y
wait_until 5 bash -c "! xdotool search --onlyvisible --name '^Setup\$'" || fail "Cancel did not close the dialog"

# Synch says that the port does not open, in a box.
click_at "$METER" $SYNCH_X $BUTTON_Y
box=$(wait_window Error) || fail "no error box after Synch"
check_dialog "error box" "$box"
check_centred "error box" "$box"
check_stays "error box" "$box"
xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key --clearmodifiers Return
wait_until 5 bash -c "! xdotool search --onlyvisible --name '^Error\$'" || fail "OK did not close the box"
click_at "$METER" $CLOSE_X $BUTTON_Y
wait_until 5 process_gone "$METER_PID" || fail "still running 5 s after Close"

# A box before the meter ever showed (no settings file): centred as well.
mkdir -p "$WORK/empty"
start_meter "$WORK/empty"
box=$(wait_window Error 15) || { cat "$WORK/meter.out" >&2; fail "no box without a settings file"; }
check_centred "start-up box" "$box"

pass
