#!/usr/bin/env bash
# The meter on other receivers, all real programs: Hamlib's rigctld in front
# of the stand-in posing as an IC-7300 puts the needle on the printed 9 for
# the radio's S9, at rest while rigctld is gone (no box meanwhile) and at rest
# for its S0 once it is back; the meter docks to a window whose title only
# matches the ReceiverTitle pattern; the Gqrx stand-in's remote control moves
# the needle as well.
# Usage: other_receivers.sh NIMBREL SOURCE_DIR NIMBREL_SIM [SHOT]
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 SHOT=${4:-}
source "$(dirname "$0")/harness.sh"

readonly RECEIVER_TITLE="Gqrx 2.17 - rtl=0"
readonly OFFSET_TOP=365 OFFSET_LEFT=595
readonly SYNCH="36 185" LAMP="57 185"
# Points along the needle at level 101 (the printed 9) and at rest.
readonly AT_S9=("169 38" "171 70" "174 104")
readonly AT_REST=("76 86" "101 106" "127 128")

needle_through() {
  local point
  for point in "$@"; do needle_at $point || return 1; done
}
lamp_lit() {
  local r g b
  read -r r g b < <(pixel $LAMP)
  [[ -n $g ]] && ((g > 150 && g > r + 60))
}
# No window but the desktop's, the receiver's and the meter's: no box came.
no_box() { ! xdotool search --onlyvisible --name '^Error$' >/dev/null 2>&1; }

docked() {
  local rx ry
  read -r rx ry < <(outer_origin "$RECEIVER")
  window_at "$METER" $((rx + OFFSET_LEFT)) $((ry + OFFSET_TOP))
}


# The stand-in as an IC-7300 at level $1 behind rigctld on $RIG_PORT; sets
# RIG_PIDS.
start_rig() {
  spawn "$RECEIVER_PROGRAM" --no-window --model ic7300 --level "$1" --link "$WORK/ic7300.tty" >"$WORK/rig.out" 2>&1
  local sim=$LAST_PID
  wait_until 5 test -e "$WORK/ic7300.tty" || fail "the IC-7300 stand-in did not start: $(cat "$WORK/rig.out")"
  spawn rigctld -m 3073 -r "$WORK/ic7300.tty" -s 19200 -T 127.0.0.1 -t "$RIG_PORT" 2>"$WORK/rigctld.log"
  RIG_PIDS="$sim $LAST_PID"
  wait_until 10 rig_answers || fail "rigctld does not answer on $RIG_PORT: $(cat "$WORK/rigctld.log")"
}
rig_answers() { rigctl -m 2 -r "127.0.0.1:$RIG_PORT" l STRENGTH | grep -Eq '^-?[0-9]+$'; }
stop_rig() {
  kill $RIG_PIDS 2>/dev/null
  local pid
  for pid in $RIG_PIDS; do wait_until 5 process_gone "$pid" || fail "rig process $pid did not end"; done
}

start_desktop
# The receiver's window: only its title matters here.
spawn "$RECEIVER_PROGRAM" --title "$RECEIVER_TITLE" --level 0 --link "$WORK/window.tty" >"$WORK/receiver.out" 2>&1
RECEIVER=$(wait_window "$RECEIVER_TITLE" 15) || fail "the receiver's window did not appear"
wait_until 5 frame_known "$RECEIVER" || fail "the receiver's window got no frame"
move_window "$RECEIVER" 100 50 || fail "the receiver did not move"

RIG_PORT=$(free_port)
start_rig 120
dir=$(prepare_folder LockOn=1 TimerLock=100 CheckPerseus=1 "LevelSource=rigctld:127.0.0.1:$RIG_PORT" "ReceiverTitle=Gqrx*")
grep -q "^LevelSource=rigctld:127.0.0.1:$RIG_PORT;" "$dir/ConfigSmeter.txt" || fail "the template has no LevelSource line"
start_meter "$dir"
wait_meter
wait_until 5 docked || fail "not docked to \"$RECEIVER_TITLE\" by ReceiverTitle=Gqrx*: meter at $(client_origin "$METER")"

click_at "$METER" $SYNCH
wait_until 5 needle_through "${AT_S9[@]}" || fail "the needle is not at S9 for the IC-7300's S9"
wait_until 3 lamp_lit || fail "the lamp is dark while rigctld answers"
no_box || fail "a box came up"
[[ -n $SHOT ]] && import -window "$METER" "$SHOT"

# rigctld and its radio go away; the radio comes back at S0.
stop_rig
wait_until 5 needle_through "${AT_REST[@]}" || fail "the needle stayed up while rigctld was away"
holds_for 1.5 no_box || fail "a box came up while rigctld was away"
start_rig 0
wait_until 5 needle_through "${AT_REST[@]}" || fail "the needle is not at rest for the IC-7300's S0"
wait_until 5 lamp_lit || fail "the lamp stays dark once rigctld is back"
no_box || fail "a box came up"
kill "$METER_PID"
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end"
stop_rig

# The Gqrx stand-in at level 101: -60 dBFS, the default S9.
GQRX_PORT=$(free_port)
spawn "$RECEIVER_PROGRAM" --no-window --level 101 --gqrx-port "$GQRX_PORT" --link "$WORK/gqrx.tty" >"$WORK/gqrx.out" 2>&1
wait_until 5 grep -q "^gqrx=" "$WORK/gqrx.out" || fail "the Gqrx stand-in did not start: $(cat "$WORK/gqrx.out")"
sed -i "s|^LevelSource=[^;]*;|LevelSource=gqrx:127.0.0.1:$GQRX_PORT;|" "$dir/ConfigSmeter.txt"
start_meter "$dir"
wait_meter
click_at "$METER" $SYNCH
wait_until 5 needle_through "${AT_S9[@]}" || fail "the needle is not at S9 for Gqrx's -60 dBFS"
no_box || fail "a box came up"

pass
