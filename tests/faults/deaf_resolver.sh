#!/usr/bin/env bash
# A network source named by a host whose lookup never ends: the test's own
# resolver on loopback takes every question and answers none (bound over
# /etc/resolv.conf in the test's mount namespace, 30 s a try, two tries).
# While the lookup runs, a SIGTERM ends the meter at once with its settings
# saved, and its lock with it: a new start right after shows a window. An X
# server killed under a locked meter in the same state ends it with the
# settings saved, not with a crash.
# Usage: deaf_resolver.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

# A loopback address of this run's own, port 53 (resolv.conf names no port).
resolver=127.53.$((($$ >> 8) % 250 + 1)).$(($$ % 250 + 1))
spawn socat -u "UDP4-RECV:53,bind=$resolver,reuseaddr" /dev/null
resolver_pid=$LAST_PID
resolver_listens() { [[ -n $(ss -Hlun "src $resolver:53") ]]; }
wait_until 5 resolver_listens || fail "the deaf resolver does not listen on $resolver"
printf 'nameserver %s\noptions timeout:30 attempts:2\n' "$resolver" >"$WORK/resolv.conf"
mount --bind "$WORK/resolv.conf" /etc/resolv.conf ||
  fail "no resolv.conf of the test's own (the mount namespace allows no bind mount)"

start_desktop
as_ordinary_user

# A locked meter whose link waits for the lookup of its server's name.
looking_up() {
  dir=$WORK/$1
  user_folder "$dir" LevelSource rigctld:myrig.example:4532
  start_user_meter "$dir"
  wait_meter
  press $SYNCH_X
  press $LOCK_X
  sleep 1
  meter_alive "while the lookup runs ($1)"
  grep -q '^LockOn=0;' "$dir/ConfigSmeter.txt" || fail "the file changed before the end ($1)"
}
saved_locked() { grep -q '^LockOn=1;' "$dir/ConfigSmeter.txt"; }
exit_status() {
  local status=0
  wait "$METER_PID" || status=$?
  echo "$status"
}

looking_up signal
kill -TERM "$METER_PID"
wait_until 10 process_gone "$METER_PID" || fail "the meter outlived SIGTERM by 10 s while a lookup ran"
status=$(exit_status)
((status == 0)) || { cat "$WORK/meter.out" >&2; fail "the meter ended with status $status at SIGTERM"; }
saved_locked || fail "SIGTERM ended the meter without the save: $(grep LockOn "$dir/ConfigSmeter.txt")"

# The lock went with the process: the next start is a meter, not a second instance.
looking_up display
process_gone "$resolver_pid" && fail "the deaf resolver ended"
xvfb_pid=$(xserver_pid)
[[ -n $xvfb_pid ]] || fail "no process of the X server of $DISPLAY"
kill -KILL "$xvfb_pid"
wait_until 10 process_gone "$METER_PID" || fail "the meter outlived its X server by 10 s while a lookup ran"
status=$(exit_status)
log "the meter ended with status $status: $(tr '\n' ' ' <"$WORK/meter.out")"
((status < 128)) || { cat "$WORK/meter.out" >&2; fail "the meter ended by signal $((status - 128)) when X went"; }
saved_locked || fail "the meter ended without the save when X went: $(grep LockOn "$dir/ConfigSmeter.txt")"
pass
