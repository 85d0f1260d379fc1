#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT (a logout, a service stop, a closed terminal,
# Ctrl+C) end a meter whose link runs as its Close button does: status 0, the
# settings saved with the backup. A signal the meter was started with ignored,
# as nohup ignores SIGHUP, stays ignored.
# Usage: quit_signals.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

start_desktop
link=$WORK/cat.tty
start_sim_port "$link" --level 120

# A meter polling in a folder whose settings a save would rewrite; the
# arguments go before the program (as env's).
polling_meter() {
  dir=$WORK/$1
  mkdir -p "$dir"
  sed 's/^OffsetTop=365;/OffsetTop = 400;/' "$SOURCE_DIR/packaging/ConfigSmeter.txt" >"$dir/ConfigSmeter.txt"
  set_setting "$dir/ConfigSmeter.txt" ComCat1 "$link"
  cp "$dir/ConfigSmeter.txt" "$WORK/before"
  # Background commands of a script start with SIGINT ignored: the default back.
  (cd "$dir" && exec env --default-signal=INT "${@:2}" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
  METER_PID=$!
  HARNESS_PIDS+=("$METER_PID")
  wait_meter
  press $SYNCH_X
  reads_more_within 5 "$SIM_PID" || fail "the meter does not poll ($1)"
}

# Whether the meter saved on its way out: the untidy line rewritten, the backup the file before.
saved() {
  grep -q '^OffsetTop=400;' "$dir/ConfigSmeter.txt" && cmp -s "$dir/ConfigSmeter.bak" "$WORK/before"
}

for signal in TERM HUP INT; do
  polling_meter "$signal"
  kill -s "$signal" "$METER_PID"
  wait_until 10 process_gone "$METER_PID" || fail "the meter outlived SIG$signal"
  status=0
  wait "$METER_PID" || status=$?
  ((status == 0)) || { cat "$WORK/meter.out" >&2; fail "the meter ended with status $status at SIG$signal"; }
  saved || fail "SIG$signal ended the meter without the save: $(grep OffsetTop "$dir/ConfigSmeter.txt")"
done

polling_meter nohup --ignore-signal=HUP
kill -s HUP "$METER_PID"
# The HUP is taken, or not, before the meter's next poll; then it must still be polling.
reads_more_within 5 "$SIM_PID" || fail "the meter stopped polling at an ignored SIGHUP"
meter_alive "after an ignored SIGHUP"
kill -s TERM "$METER_PID"
wait_until 10 process_gone "$METER_PID" || fail "the meter outlived SIGTERM after an ignored SIGHUP"
saved || fail "SIGTERM after an ignored SIGHUP ended the meter without the save"
pass
