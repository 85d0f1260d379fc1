#!/usr/bin/env bash
# The meter locked onto the stand-in receiver's X11 window under a Wayland
# compositor's XWayland, headless: gnome (GNOME Shell, mutter) or kwin
# (kwin_wayland). It docks at its offsets, stays above the receiver, follows a
# move, minimizes with the receiver and comes back with it, above it again,
# and never takes the focus from it; with the meter made active, Lock hands the
# focus back to the receiver. Positions are read from the X server the
# compositor runs.
# Usage: xwayland_docking.sh NIMBREL SOURCE_DIR NIMBREL_SIM gnome|kwin
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 COMPOSITOR=$4
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/compositors.sh"

readonly OFFSET_TOP=365 OFFSET_LEFT=595
readonly LOCK_INTERVAL_MS=250
readonly LOCK_X=292 BUTTON_Y=185 FACE_X=100 FACE_Y=60

docked() {
  local rx ry
  read -r rx ry < <(outer_origin "$RECEIVER")
  window_at "$METER" $((rx + OFFSET_LEFT)) $((ry + OFFSET_TOP))
}

# Whether window $1 stands above window $2 in the compositor's stacking order.
stacked_above() {
  local order
  order=$(xprop -root -notype _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ',')
  local upper lower i=0 w
  for w in $order; do
    (($(printf '%d' "$w") == $1)) && upper=$i
    (($(printf '%d' "$w") == $2)) && lower=$i
    ((i++))
  done
  [[ -n ${upper:-} && -n ${lower:-} ]] && ((upper > lower))
}

case $COMPOSITOR in
  gnome) start_gnome ;;
  kwin) start_kwin ;;
  *) fail "no such compositor: $COMPOSITOR" ;;
esac

# Away from the top bar, which a compositor may keep windows below.
start_receiver 300 200
dir=$(prepare_folder LockOn=1 TimerLock=$LOCK_INTERVAL_MS)
start_meter "$dir"
wait_meter
wait_until 10 docked || fail "not docked: receiver at $(outer_origin "$RECEIVER"), meter at $(client_origin "$METER")"
is_active "$RECEIVER" || fail "the meter's first show took the focus: the active window is $(active_window)"
wait_until 10 stacked_above "$METER" "$RECEIVER" || fail "the meter is not above the receiver"

move_window "$RECEIVER" 420 300 || fail "the receiver did not move"
wait_until 10 docked || fail "did not follow: receiver at $(outer_origin "$RECEIVER"), meter at $(client_origin "$METER")"

xdotool windowminimize "$RECEIVER"
wait_until 10 is_hidden "$RECEIVER" || fail "the receiver did not minimize"
wait_until 10 is_hidden "$METER" || fail "the meter did not minimize with the receiver"
xdotool windowactivate "$RECEIVER"
wait_until 10 is_shown "$RECEIVER" || fail "the receiver did not come back"
wait_until 10 is_shown "$METER" || fail "the meter did not come back with the receiver: $(net_wm_state "$METER")"
wait_until 10 docked || fail "not docked after coming back: meter at $(client_origin "$METER")"
net_wm_state "$METER" | grep -q _NET_WM_STATE_ABOVE || fail "the meter came back without staying on top: $(net_wm_state "$METER")"
wait_until 10 stacked_above "$METER" "$RECEIVER" || fail "the meter came back below the receiver"
is_active "$RECEIVER" || fail "the meter took the focus when it came back: the active window is $(active_window)"

# The X server's synthetic clicks reach the meter but not the compositor,
# which gives the focus on a click: after the click the meter is made active
# as a task bar does.
click_at "$METER" $FACE_X $FACE_Y
xdotool windowactivate "$METER"
wait_until 10 is_active "$METER" || fail "the meter could not be made active: the active window is $(active_window)"
click_at "$METER" $LOCK_X $BUTTON_Y
wait_until 10 is_active "$RECEIVER" || fail "after Lock the active window is $(active_window), not the receiver $RECEIVER"
pass
