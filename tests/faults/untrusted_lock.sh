#!/usr/bin/env bash
# A single-instance lock that cannot be trusted (here a symbolic link planted
# at its place) never lets a meter run unguarded: the meter says so in one
# line on standard error and ends with status 1, touching no file of its
# folder, while a meter that can take its lock runs.
# Usage: untrusted_lock.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

start_desktop
dir=$(prepare_folder)
ln -s "$WORK/elsewhere.lock" "$LOCK_DIR/NimbrelTarnwick.lock"
before=$(snapshot "$dir")
start_meter "$dir"
wait_until 10 process_gone "$METER_PID" || fail "the meter runs without its lock"
status=0
wait "$METER_PID" || status=$?
((status == 1)) || fail "the meter ended with status $status, not 1"
[[ $(grep -c '^nimbrel: ' "$WORK/meter.out") == 1 ]] &&
  grep -q "^nimbrel: .*NimbrelTarnwick.lock.*symbolic link" "$WORK/meter.out" ||
  fail "not one line about the lock: $(cat "$WORK/meter.out")"
[[ $(snapshot "$dir") == "$before" ]] || fail "the meter changed its folder"
[[ ! -e $WORK/elsewhere.lock ]] || fail "the lock's link was followed"

rm "$LOCK_DIR/NimbrelTarnwick.lock"
start_meter "$dir"
wait_meter
close_meter
pass
