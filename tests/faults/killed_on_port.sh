#!/usr/bin/env bash
# A meter killed outright while its link runs on a pty that a socat pair
# keeps alive: a new meter of the same user opens the same port and polls at
# its first Synch, with no box. Run as root, the meters run as an ordinary
# user, for whom a flag left on the port by the dead meter would refuse it.
# Usage: killed_on_port.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

start_desktop
as_ordinary_user
start_sim_port "$WORK/sim.tty" --level 120
# The meter's end of the pair belongs to its user; the other end is the stand-in's port.
link=$WORK/cat.tty
owner=()
((${#AS_USER[@]} == 0)) || owner=(user=nobody)
spawn socat "pty,raw,echo=0,link=$link${owner:+,$owner}" "$WORK/sim.tty,raw,echo=0" 2>"$WORK/socat.err"
SOCAT_PID=$LAST_PID
wait_until 10 test -L "$link" || { cat "$WORK/socat.err" >&2; fail "socat made no pty at $link"; }
dir=$WORK/meter
user_folder "$dir" ComCat1 "$link"

for round in first second third; do
  start_user_meter "$dir"
  wait_meter
  press $SYNCH_X
  reads_more_within 5 "$SIM_PID" || fail "the $round meter does not poll through the socat pair"
  [[ -z $(meter_boxes) ]] || fail "a box at the $round meter's Synch"
  [[ $round == third ]] && break
  kill_quietly "$METER_PID"
  wait_until 5 not_shown || fail "the killed meter's window stays"
  process_gone "$SOCAT_PID" && fail "socat ended with the $round meter"
done
close_meter
grep -q "^ComCat1=$link;" "$dir/ConfigSmeter.txt" || fail "the close did not save the settings"
pass
