#!/usr/bin/env bash
# The bridge ending under a running link and coming back: socat, between the
# meter's port and the stand-in receiver's, killed outright while the meter
# polls through it. The meter closes the dead port and shows it on the reply
# lamp, without a box and without spinning; socat started again on the same
# link brings the polling and the lit lamp back within a few seconds, with no
# click. Run as root, the meter runs as an ordinary user.
# Usage: bridge_restart.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly LAMP_X=57 BUSY_PERCENT=50
# The tries come each second; the rest is X round trips on a busy machine.
readonly BACK_WITHIN_S=5

# What the lamp shows, from its middle pixel: lit (green), gone (orange) or dark.
lamp() {
  local r g b
  read -r r g b < <(pixel $LAMP_X $BUTTON_Y)
  [[ -n $b ]] || return 2
  if ((g > 150 && g > r + 60)); then echo lit
  elif ((r > 180 && g > 90 && b < 130)); then echo gone
  else echo dark; fi
}
lamp_is() { [[ "$(lamp)" == "$1" ]]; }

start_bridge() {
  spawn socat "pty,raw,echo=0,link=$link${owner:+,$owner}" "$WORK/sim.tty,raw,echo=0" 2>"$WORK/socat.err"
  SOCAT_PID=$LAST_PID
  wait_until 10 test -e "$link" || { cat "$WORK/socat.err" >&2; fail "socat made no pty at $link"; }
}

start_desktop
as_ordinary_user
start_sim_port "$WORK/sim.tty" --level 120
link=$WORK/cat.tty
owner=()
((${#AS_USER[@]} == 0)) || owner=(user=nobody)
start_bridge
dir=$WORK/meter
user_folder "$dir" ComCat1 "$link"
set_setting "$dir/ConfigSmeter.txt" LockOn 0
start_user_meter "$dir"
wait_meter
press $SYNCH_X
reads_more_within 5 "$SIM_PID" || fail "the meter does not poll through the bridge"
wait_until 3 lamp_is lit || fail "the lamp is $(lamp) while the receiver answers"

for round in first second; do
  kill_quietly "$SOCAT_PID"
  wait_until 3 lamp_is gone || fail "the lamp is $(lamp) after the bridge ended ($round time): $(pixel $LAMP_X $BUTTON_Y)"
  used=$(cpu_percent_over 2 "$METER_PID") || fail "cannot measure the meter"
  ((used < BUSY_PERCENT)) || fail "the meter spins on the dead port: $used % of a CPU"
  [[ -z $(meter_boxes) ]] || fail "a box after the bridge ended ($round time)"
  lamp_is gone || fail "the lamp is $(lamp) while the bridge is away ($round time)"
  start_bridge
  wait_until $BACK_WITHIN_S lamp_is lit || fail "the lamp is $(lamp) once the bridge is back ($round time)"
  reads_more_within 5 "$SIM_PID" || fail "the stand-in is not polled once the bridge is back ($round time)"
  meter_alive "with the bridge back ($round time)"
done

close_meter
grep -q "^ComCat1=$link;" "$dir/ConfigSmeter.txt" || fail "the close did not save the settings"
pass
