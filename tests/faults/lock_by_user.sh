#!/usr/bin/env bash
# The single-instance lock follows the user, not the environment: with a
# meter running, a second start of the same user with a runtime folder and a
# home of its own (another XDG_RUNTIME_DIR, another HOME) brings the first
# forward and ends, showing no window. Run as root, both run as nobody.
# Usage: lock_by_user.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly LIMIT_S=5

start_desktop
as_ordinary_user
dir=$WORK/meter
user_folder "$dir"
start_user_meter "$dir"
wait_meter

elsewhere=$WORK/elsewhere
user_folder "$elsewhere"
chmod 700 "$elsewhere"
(cd "$dir" && exec "${AS_USER[@]}" env XDG_RUNTIME_DIR="$elsewhere" HOME="$elsewhere" \
  "$NIMBREL" >"$WORK/second.out" 2>&1) &
second=$!
HARNESS_PIDS+=("$second")
wait_until $LIMIT_S process_gone "$second" ||
  fail "a second meter with XDG_RUNTIME_DIR=$elsewhere runs beside the first"
status=0
wait "$second" || status=$?
((status == 0)) || { cat "$WORK/second.out" >&2; fail "the second start ended with status $status"; }
[[ "$(cat "$WORK/second.out")" == "nimbrel: a meter already runs: it was brought forward" ]] ||
  fail "the second start said: $(cat "$WORK/second.out")"
[[ $(xdotool search --onlyvisible --name '^FormSmeter$' 2>/dev/null | wc -l) == 1 ]] || fail "not one meter window"
meter_alive "after the second start"
close_meter
pass
