#!/usr/bin/env bash
# The A/B comparison in the real meter's history window: A captured while the
# stand-in sends one level, B while it sends a level 12 dB above it on the
# face's scale (S9 - 12 dB, then S9); the window reads B - A as 12 dB, and
# both captures are in the level log as marked rows.
# Usage: ab_compare.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SYNCH="36 185" CLOSE="340 185" FACE="60 40"
readonly LEVEL_A=83 LEVEL_B=101  # -85.15 and -73 dBm: 12.15 dB apart

start_desktop
link=$WORK/cat.tty
mkfifo "$WORK/levels"
# The stand-in reads its steps from the FIFO, held open for writing by us.
exec 7<>"$WORK/levels"
# (A job in the background reads /dev/null unless its own command redirects it.)
spawn sh -c 'exec "$@" <"$0"' "$WORK/levels" "$RECEIVER_PROGRAM" --no-window --link "$link" --script - >"$WORK/sim.out" 2>&1
echo "$LEVEL_A" >&7
wait_until 10 test -L "$link" || { cat "$WORK/sim.out" >&2; fail "the stand-in's port did not appear"; }
log_file=$WORK/level.csv
dir=$(prepare_folder "ComCat1=$link" History=60 "HistoryPlace=40,40,820,420" "LevelLog=$log_file")
start_meter "$dir"
wait_meter
move_window "$METER" 880 600 || fail "the meter did not move aside"
click_at "$METER" $SYNCH
click_at "$METER" $FACE
wait_until 5 is_active "$METER" || fail "the meter did not take the focus from a click"
xdotool key h
history=$(wait_window "Nimbrel history" 10) || fail "H did not open the history window"
level_logged() { [[ -f $log_file ]] && tail -n 1 "$log_file" | grep -q ",$1,"; }
wait_until 10 level_logged $LEVEL_A || fail "the stand-in's first level is not logged: $(tail -n 2 "$log_file" 2>&1) $(cat "$WORK/sim.out")"

capture() {
  xdotool windowactivate --sync "$history" >/dev/null 2>&1
  wait_until 5 is_active "$history" || fail "the history window did not take the focus"
  xdotool key "$1"
  wait_until 15 grep -q "^[^,]*,[0-9]*,[^,]*,[^,]*,,[^,]*,\"$2" "$log_file" || fail "no marked row for capture $2: $(tail -n 2 "$log_file")"
}
capture a A
echo "$LEVEL_B" >&7
wait_until 10 level_logged $LEVEL_B || fail "the stand-in's second level is not logged"
capture b B
row=$(grep ',"B:' "$log_file")
log "B's row: $row"
difference=$(sed -n 's/.*B - A \([-+][0-9.]*\) dB.*/\1/p' <<<"$row")
awk -v d="$difference" 'BEGIN { exit !(d >= 11.5 && d <= 12.5) }' || fail "B - A reads $difference dB, not 12"
grep -q ",$LEVEL_A,.*\"A: mean -85\.[12] dBm, spread 0\.0 dB" "$log_file" || fail "A's row: $(grep ',"A:' "$log_file")"
import -window "$history" "${TMPDIR:-/tmp}/history-ab.png"
click_at "$METER" $CLOSE
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end after Close"
pass
