#!/usr/bin/env bash
# The level log of the real meter polling the stand-in, which plays a script
# of steps: the rows, one per reply, follow the script's levels in its order,
# each step as long as the script holds it, with the S-units and dBm of the
# face's reading, the stand-in's frequency (asked once a second beside the
# meter queries, which go on at their pace), the source, and a header once;
# a file a day by its name.
# Usage: level_log.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SYNCH="36 185" CLOSE="340 185"
readonly STEPS="40 101 130 192 60" HOLD_MS=800
readonly FREQUENCY=7200000  # the stand-in's VFO A at its start

start_desktop
link=$WORK/cat.tty
for level in $STEPS; do echo "$level $HOLD_MS"; done >"$WORK/steps.txt"
spawn "$RECEIVER_PROGRAM" --no-window --link "$link" --script "$WORK/steps.txt" >"$WORK/sim.out" 2>&1
wait_until 10 test -L "$link" || { cat "$WORK/sim.out" >&2; fail "the stand-in's port did not appear"; }
mkdir -p "$WORK/logs"
dir=$(prepare_folder "ComCat1=$link" "LevelLog=$WORK/logs/level-%Y-%m-%d.csv")
start_meter "$dir"
wait_meter
click_at "$METER" $SYNCH
log_file() { ls "$WORK"/logs/level-*.csv 2>/dev/null | head -n 1; }
# The last step, once the script has run out, for a while.
last_rows() { [[ -n $(log_file) ]] && (($(grep -c ',60,S' "$(log_file)") >= 20)); }
wait_until $((5 * HOLD_MS / 1000 + 10)) last_rows || fail "the log did not reach the script's end: $(tail -n 3 "$(log_file)" 2>&1)"
click_at "$METER" $CLOSE
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end after Close"

file=$(log_file)
[[ $(basename "$file") == level-$(date -u +%Y-%m-%d).csv || $(basename "$file") == level-$(date -u -d '-1 min' +%Y-%m-%d).csv ]] ||
  fail "the log is named $(basename "$file"), not after today's UTC date"
[[ $(head -n 1 "$file") == time_utc,level,s_units,dbm,frequency_hz,source,mark ]] || fail "header: $(head -n 1 "$file")"
(($(grep -c '^time_utc' "$file") == 1)) || fail "more than one header"
# Each row whole and as the face reads it.
awk -F, -v link="$link" 'NR > 1 {
    if (NF != 7 || $1 !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9]Z$/ || $6 != link) { print "row " NR ": " $0; exit 1 }
    if ($2 == 101 && ($3 != "S9" || $4 != "-73.0")) { print "S9 reads " $3 " " $4; exit 1 }
    if ($2 == 130 && ($3 != "S9+20" || $4 != "-53.0")) { print "S9+20 reads " $3 " " $4; exit 1 }
    if ($5 != "") known++
    else if (known) { print "row " NR " without the frequency the rows before it had: " $0; exit 1 }
    else if (NR > 25) { print "no frequency in the first second: " $0; exit 1 }
    if ($5 != "" && $5 != hz) { print "row " NR " says " $5 " Hz, not " hz; exit 1 }
  }' hz=$FREQUENCY "$file" >"$WORK/bad" || fail "$(cat "$WORK/bad")"
grep -q "^[^,]*,[^,]*,[^,]*,[^,]*,$FREQUENCY," "$file" || fail "no row has the stand-in's frequency"
# The levels in their order, each step once, as long as the script held it.
runs=$(awk -F, 'NR > 1 { ms = substr($1, 12, 2) * 3600000 + substr($1, 15, 2) * 60000 + substr($1, 18, 6) * 1000
    if ($2 != level) { if (level != "") print level, ms - since; level = $2; since = ms } }
    END { print level, 0 }' "$file")
log "steps in the log (level, ms): $(tr '\n' ' ' <<<"$runs")"
[[ $(awk '{ print $1 }' <<<"$runs" | tr '\n' ' ') == "$STEPS " ]] || fail "the log's levels run $(awk '{ print $1 }' <<<"$runs" | tr '\n' ' '), not $STEPS"
while read -r level ms; do
  [[ $level == 60 ]] && continue
  ((ms > HOLD_MS - 200 && ms < HOLD_MS + 200)) || fail "level $level lasted $ms ms in the log, not about $HOLD_MS"
done <<<"$runs"
pass
