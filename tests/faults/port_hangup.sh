#!/usr/bin/env bash
# The CAT port failing under a meter that polls it every 5 ms: the stand-in
# receiver killed outright (its pty hangs up and its link dangles), ended
# cleanly (it removes its link), and the port's name removed while the pty
# lives on. Each time the meter keeps running without spinning, a stand-in
# that comes back is polled again after a new start, and a new start on a
# port whose name is gone reports that it cannot open it. At the end Close
# saves the settings as they were.
# Usage: port_hangup.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

# Polling at 5 ms costs a few percent of a CPU; a spin on a dead port costs all of it.
readonly BUSY_PERCENT=50
readonly CPU_WINDOW_S=3

# Fails unless the meter, with nothing left to read, stays well below a spin.
not_spinning() {
  local used
  used=$(cpu_percent_over $CPU_WINDOW_S "$METER_PID") || fail "cannot measure the meter: $1"
  log "$1: $used % of a CPU"
  ((used < BUSY_PERCENT)) || fail "the meter spins $1: $used % of a CPU"
  meter_alive "$1"
  [[ -z $(meter_boxes) ]] || fail "a box appeared $1"
}

# Stop and start again: the open fails, with its box, and the link stays off.
restart_fails() {
  press $SYNCH_X
  press $SYNCH_X
  local box
  box=$(wait_box) || fail "no box for the port that is gone ($1)"
  box_says "$box" "Impossible to open serial port: $link"$'\n\r'"$link: no such device" || fail "another box than the open failure ($1)"
  dismiss_box "$box" || fail "the box did not close ($1)"
  meter_alive "after the open failure ($1)"
}

# Start, after a failed one, on a live port: polled.
start_polls() {
  press $SYNCH_X
  reads_more_within 5 "$SIM_PID" || fail "the stand-in is not polled ($1)"
}

# Stop and start again on a live port: polled.
restart_polls() {
  press $SYNCH_X
  start_polls "$1"
}

start_desktop
link=$WORK/cat.tty
start_sim_port "$link" --level 200
dir=$(prepare_folder TimerInterval=5 CheckPerseus=0 LockOn=0)
set_setting "$dir/ConfigSmeter.txt" ComCat1 "$link"
cp "$dir/ConfigSmeter.txt" "$WORK/settings.before"
start_meter "$dir"
wait_meter
press $SYNCH_X
reads_more_within 5 "$SIM_PID" || fail "the stand-in was never polled"
log "polling at 5 ms: $(cpu_percent_over $CPU_WINDOW_S "$METER_PID") % of a CPU"

# Killed outright: the pty hangs up mid-poll and the link is left dangling.
kill_quietly "$SIM_PID"
[[ -L $link && ! -e $link ]] || fail "the link should dangle after SIGKILL"
not_spinning "after the peer hung up"

# Back on the same path, replacing the link whose pty is gone: polled again
# after a new start. (No start through the dangling link itself: once the
# meter lets the dead terminal go, its number may be handed to any other
# program's new pty, which the link would then name.)
start_sim_port "$link" --level 100
wait_until 5 test -e "$link" || fail "the stand-in did not replace the dangling link"
restart_polls "the stand-in back"

# Ended cleanly: the link goes with it.
kill -TERM "$SIM_PID"
wait_until 5 process_gone "$SIM_PID" || fail "the stand-in did not end on SIGTERM"
[[ ! -L $link ]] || fail "the stand-in left its link behind"
not_spinning "after the peer ended and removed its port"
restart_fails "removed link"

# The name removed while the pty lives: the open port goes on being polled,
# and only a new start finds the name gone.
start_sim_port "$WORK/other.tty" --level 50
ln -s "$(readlink "$WORK/other.tty")" "$link"
start_polls "a link of our own"
rm "$link"
reads_more_within 5 "$SIM_PID" || fail "polling stopped when the port's name was removed"
meter_alive "after the port's name was removed"
restart_fails "name removed, pty alive"

close_meter
cmp -s "$dir/ConfigSmeter.txt" "$WORK/settings.before" || fail "the settings changed: $(diff "$WORK/settings.before" "$dir/ConfigSmeter.txt")"
pass
