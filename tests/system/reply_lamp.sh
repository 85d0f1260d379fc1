#!/usr/bin/env bash
# The reply lamp beside Synch, on the real window: lit while the stand-in
# receiver answers (at level 0, where the needle rests as it does without any
# reply), dark within a second once the receiver falls silent (stopped, its
# port still open), lit again when it answers again; red, after a new start,
# while another receiver refuses the meter query.
# Usage: reply_lamp.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly LAMP="57 185" SYNCH="36 185"
# One second, and what the X round trips of a busy machine add to it.
readonly DARK_WITHIN_S=1.5

lamp() {
  local r g b
  read -r r g b < <(pixel $LAMP)
  [[ -n $g ]] || return 2
  if ((g > 150 && g > r + 60)); then echo lit
  elif ((r > 150 && r > g + 60)); then echo refused
  else echo dark; fi
}
lamp_is() { [[ "$(lamp)" == "$1" ]]; }

start_desktop
start_receiver 100 50
dir=$(prepare_folder LockOn=0 "ComCat1=$WORK/receiver.tty")
start_meter "$dir"
wait_meter
lamp_is dark || fail "the lamp is $(lamp) before the link runs"

click_at "$METER" $SYNCH
wait_until 3 lamp_is lit || fail "the lamp stays $(lamp) while the receiver answers: pixel $(pixel $LAMP)"

kill -STOP "$RECEIVER_PID"
wait_until $DARK_WITHIN_S lamp_is dark || fail "the lamp stays $(lamp) with the receiver silent"
kill -CONT "$RECEIVER_PID"
wait_until 3 lamp_is lit || fail "the lamp stays $(lamp) once the receiver answers again"

click_at "$METER" $SYNCH  # stop
kill "$RECEIVER_PID"
wait_until 5 test ! -e "$WORK/receiver.tty" || fail "the receiver left its link behind"
spawn "$RECEIVER_PROGRAM" --no-window --refuse-meter --link "$WORK/receiver.tty" >"$WORK/refusing.out" 2>&1
wait_until 15 test -e "$WORK/receiver.tty" || fail "the refusing receiver put no link in place"
click_at "$METER" $SYNCH
wait_until 3 lamp_is refused || fail "the lamp stays $(lamp) while the receiver refuses the meter query"

pass
