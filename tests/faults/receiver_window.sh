#!/usr/bin/env bash
# The receiver's window destroyed under the meter, by the stand-in receiver
# being killed outright or by the X server closing its connection: while the
# meter is locked to it and polls its port (the meter goes home, keeps
# running, and once the receiver is back docks to it and polls its new port
# at the same name by itself, with no box, and again after a new start),
# over several rounds in a row, and while the
# meter is docked with the lock off (it stays where it is until Lock sends it
# home). No crash, no spin, and Close saves the settings.
# Usage: receiver_window.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly OFFSET_TOP=365 OFFSET_LEFT=595
readonly LOCK_INTERVAL_MS=100
readonly ROUNDS=${FAULTS_ROUNDS:-4}
readonly BUSY_PERCENT=50

docked() {
  local rx ry
  read -r rx ry < <(outer_origin "$RECEIVER") || return 1
  window_at "$METER" $((rx + OFFSET_LEFT)) $((ry + OFFSET_TOP))
}
at_home() { window_at "$METER" $HOME_LEFT $HOME_TOP; }

# Destroys the receiver's window: round $1 decides how.
destroy_receiver() {
  if (($1 % 2)); then
    xdotool windowkill "$RECEIVER"  # the X server closes the receiver's connection
    wait_until 5 process_gone "$RECEIVER_PID" || kill_quietly "$RECEIVER_PID"
    { wait "$RECEIVER_PID"; } 2>/dev/null
  else
    kill_quietly "$RECEIVER_PID"
  fi
  wait_until 5 gone_window "$RECEIVER" || fail "the receiver's window outlived its process"
}
gone_window() { ! xwininfo -id "$1" >/dev/null 2>&1; }
no_box() { [[ -z $(meter_boxes) ]]; }

not_spinning() {
  local used
  used=$(cpu_percent_over 2 "$METER_PID") || fail "cannot measure the meter: $1"
  log "$1: $used % of a CPU, $(rss_kb "$METER_PID") kB resident, $(fd_count "$METER_PID") descriptors"
  ((used < BUSY_PERCENT)) || fail "the meter spins $1: $used % of a CPU"
  meter_alive "$1"
}

start_desktop
link=$WORK/receiver.tty
start_receiver 100 50
dir=$(prepare_folder LockOn=1 TimerLock=$LOCK_INTERVAL_MS TimerInterval=5 CheckPerseus=1)
set_setting "$dir/ConfigSmeter.txt" ComCat1 "$link"
start_meter "$dir"
wait_meter
wait_until 5 docked || fail "not docked at the start: meter at $(client_origin "$METER")"
press $SYNCH_X
reads_more_within 5 "$RECEIVER_PID" || fail "the receiver was never polled"

# Locked and polling.
for ((round = 1; round <= ROUNDS; round++)); do
  destroy_receiver $round
  wait_until 3 at_home || fail "round $round: not home after the receiver went: meter at $(client_origin "$METER")"
  not_spinning "round $round, receiver gone"
  [[ -z $(meter_boxes) ]] || fail "round $round: a box while the receiver is gone"

  start_receiver $((100 + 60 * (round % 4))) $((50 + 30 * (round % 4)))
  wait_until 3 docked || fail "round $round: not docked to the new receiver: meter at $(client_origin "$METER")"
  # Its port is a new pty at the same name: the meter let the dead one go
  # and opens the new one by itself, before the watchdog could say anything.
  reads_more_within 5 "$RECEIVER_PID" || fail "round $round: the new receiver's port is not polled by itself"
  holds_for 1 no_box || fail "round $round: a box once the receiver is back"
  press $SYNCH_X  # stop
  press $SYNCH_X  # start again, on the new pty
  reads_more_within 5 "$RECEIVER_PID" || fail "round $round: the new receiver is not polled"
  wait_until 3 docked || fail "round $round: not docked after the new start"
done

# Docked, lock off, link stopped: nothing follows the receiver, so the meter
# stays; Lock then finds no receiver and sends it home.
press $SYNCH_X
press $LOCK_X
read -r x y < <(client_origin "$METER")
destroy_receiver 0
holds_for "$(awk -v ms=$LOCK_INTERVAL_MS 'BEGIN { print 5 * ms / 1000 }')" window_at "$METER" "$x" "$y" ||
  fail "unlocked, the meter moved to $(client_origin "$METER") from $x $y"
not_spinning "unlocked, receiver gone"
press $LOCK_X
wait_until 3 at_home || fail "Lock without a receiver did not send the meter home: $(client_origin "$METER")"
meter_alive "after Lock without a receiver"

close_meter
grep -q '^LockOn=1;' "$dir/ConfigSmeter.txt" || fail "the lock was not saved: $(grep LockOn "$dir/ConfigSmeter.txt")"
pass
