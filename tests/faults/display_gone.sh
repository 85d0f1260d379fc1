#!/usr/bin/env bash
# The X server goes away under a running meter (it crashed, or a logout ended
# it first): the meter saves on its way out, as a signal makes it, so that a
# Lock pressed since the last save is kept.
# Usage: display_gone.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

start_desktop
as_ordinary_user
dir=$WORK/settings
user_folder "$dir"
start_user_meter "$dir"
wait_meter
press $LOCK_X
sleep 0.5
grep -q '^LockOn=0;' "$dir/ConfigSmeter.txt" || fail "the file changed before the end: $(grep LockOn "$dir/ConfigSmeter.txt")"

# Our own server, among the processes the harness started.
xvfb_pid=$(xserver_pid)
[[ -n $xvfb_pid ]] || fail "no process of the X server of $DISPLAY"
kill -KILL "$xvfb_pid"
wait_until 10 process_gone "$METER_PID" || fail "the meter outlived its X server"
status=0
wait "$METER_PID" || status=$?
log "the meter ended with status $status: $(tr '\n' ' ' <"$WORK/meter.out")"
grep -q '^LockOn=1;' "$dir/ConfigSmeter.txt" ||
  fail "the meter ended without the save: $(grep LockOn "$dir/ConfigSmeter.txt")"
cmp -s <(sed 's/^LockOn=1;/LockOn=0;/' "$dir/ConfigSmeter.txt") "$dir/ConfigSmeter.bak" ||
  fail "the backup is not the file before the save"
pass
