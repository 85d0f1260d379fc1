#!/usr/bin/env bash
# The meter window as the window manager and the user see it: frameless,
# 353 x 196, titled FormSmeter, stay-on-top, centred at its first show even
# though it docked to the receiver's window during that show, the needle at
# rest, moved by a drag on its face, locked by its key, and ended by its Close
# button.
# Usage: meter_window.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly WIDTH=353 HEIGHT=196
readonly CLOSE_X=340 BUTTON_Y=185
# The needle at rest, on the off-white face: its tip, and points along it.
readonly TIP="66 78"
readonly ALONG=("132 132" "101 106" "78 87")

start_desktop
start_receiver 100 50
dir=$(prepare_folder LockOn=0 ColorBackground=1)
start_meter "$dir"
wait_meter

read -r w h < <(client_size "$METER")
[[ "$w $h" == "$WIDTH $HEIGHT" ]] || fail "size $w x $h, not $WIDTH x $HEIGHT"
[[ "$(frame_extents "$METER")" == "0 0 0 0" ]] || fail "the window manager framed it: $(frame_extents "$METER")"
# Motif hints: flags bit 2 (decorations given) with decorations 0.
xprop -id "$METER" -notype _MOTIF_WM_HINTS | grep -q '= 0x2, 0x1, 0x0' ||
  fail "not marked borderless: $(xprop -id "$METER" _MOTIF_WM_HINTS)"
for property in WM_NAME _NET_WM_NAME; do
  title=$(xprop -id "$METER" -notype "$property" | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
  [[ $title == FormSmeter ]] || fail "$property is \"$title\", not \"FormSmeter\""
done
net_wm_state "$METER" | grep -q _NET_WM_STATE_ABOVE || fail "not stay-on-top: $(net_wm_state "$METER")"

centre="$(((SCREEN_WIDTH - WIDTH) / 2)) $(((SCREEN_HEIGHT - HEIGHT) / 2))"
[[ "$(client_origin "$METER")" == "$centre" ]] || fail "at $(client_origin "$METER"), not centred at $centre"

# The first paint may follow the map by a moment.
wait_until 5 needle_at $TIP || fail "no needle tip at ($TIP): pixel $(pixel $TIP)"
for point in "${ALONG[@]}"; do
  needle_at $point || fail "the needle at rest does not pass ($point): pixel $(pixel $point)"
done

# A drag on the face moves the window by as much as the mouse moved.
read -r x0 y0 < <(client_origin "$METER")
xdotool mousemove --window "$METER" 120 40 mousedown 1
for step in 1 2 3 4; do xdotool mousemove_relative -- 20 -10; done
xdotool mouseup 1
wait_until 3 window_at "$METER" $((x0 + 80)) $((y0 - 40)) ||
  fail "dragged by (80, -40) from $x0 $y0, now at $(client_origin "$METER")"

# The drag's press gave the meter the focus: Escape does nothing, and K does
# what the Lock button does, which docks the meter onto the receiver.
moved_from() { [[ $(client_origin "$METER") != "$1 $2" ]]; }
wait_until 3 is_active "$METER" || fail "the meter is not active after a press on its face"
xdotool key Escape
holds_for 0.5 window_at "$METER" $((x0 + 80)) $((y0 - 40)) || fail "Escape moved the meter"
process_gone "$METER_PID" && fail "Escape closed the meter"
xdotool key k
wait_until 3 moved_from $((x0 + 80)) $((y0 - 40)) || fail "the key K did not lock the meter to the receiver"

# The Close button ends the program.
click_at "$METER" $CLOSE_X $BUTTON_Y
wait_until 5 process_gone "$METER_PID" || fail "still running 5 s after Close"
wait "$METER_PID"
status=$?
((status == 0)) || fail "ended with status $status"

pass
