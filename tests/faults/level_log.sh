#!/usr/bin/env bash
# The level log under faults. A meter killed outright while it logs leaves a
# log whose last row is whole and at most a second older than the kill. A
# path that cannot be written (its folder is not there) gets one box, and the
# meter goes on polling, with no second box for the rows that follow. Run as
# root, the meters run as an ordinary user.
# Usage: level_log.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

start_desktop
as_ordinary_user
start_sim_port "$WORK/sim.tty" --level 120
((${#AS_USER[@]} == 0)) || chown -h nobody:nogroup "$WORK/sim.tty" "$(readlink -f "$WORK/sim.tty")"
dir=$WORK/meter
user_folder "$dir" ComCat1 "$WORK/sim.tty"
mkdir -p "$WORK/logs"
((${#AS_USER[@]} == 0)) || chown nobody:nogroup "$WORK/logs"
log_file=$WORK/logs/level.csv
set_setting "$dir/ConfigSmeter.txt" LevelLog "$log_file"

# ---- Killed while logging ----
start_user_meter "$dir"
wait_meter
press $SYNCH_X
rows_over() { [[ -f $log_file ]] && (($(wc -l <"$log_file") > $1)); }
wait_until 10 rows_over 50 || fail "the meter does not log: $(cat "$WORK/meter.out")"
sleep 1.5
killed_at=$(date -u +%s%3N)
kill_quietly "$METER_PID"
last=$(tail -n 1 "$log_file")
[[ $(tail -c 1 "$log_file" | od -An -c | tr -d ' ') == '\n' ]] || fail "the log ends inside a row: $last"
IFS=, read -r at level s_units dbm hz source mark <<<"$last"
[[ $level == 120 && $s_units == S9+13 && $source == "$WORK/sim.tty" ]] || fail "the last row is not whole: $last"
last_ms=$(date -u -d "$at" +%s%3N) || fail "the last row's time does not read: $at"
age=$((killed_at - last_ms))
log "the last row was written $age ms before the kill"
((age <= 1000)) || fail "the last row is $age ms older than the kill"
rows=$(wc -l <"$log_file")

# ---- A path that cannot be written ----
set_setting "$dir/ConfigSmeter.txt" LevelLog "$WORK/gone/level.csv"
start_user_meter "$dir"
wait_meter
press $SYNCH_X
box=$(wait_box 10) || fail "no box for a log that cannot be written"
box_says "$box" "The level log $WORK/gone/level.csv cannot be written: No such file or directory."$'\n'"The meter goes on without it." ||
  fail "another box than the log's"
dismiss_box "$box" || fail "the box did not close"
reads_more_within 5 "$SIM_PID" || fail "the meter stopped polling after the log's box"
no_box() { [[ -z $(meter_boxes) ]]; }
holds_for 3 no_box || fail "a second box for the same log"
close_meter
(($(wc -l <"$log_file") == rows)) || fail "the first log changed after its meter was killed"
grep -q "^LevelLog=$WORK/gone/level.csv;" "$dir/ConfigSmeter.txt" || fail "the setting was not saved back as written"
pass
