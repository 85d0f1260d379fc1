#!/usr/bin/env bash
# Each radio's scale on the real window: the stand-in posing as an IC-7300
# at its S9 (raw 120), polled directly on its CAT port, reads above the
# printed 9 on the receiver's own scale and on the printed 9 with
# CatScale=icom, also over a CI-V bus that clocks each byte at 19200 baud;
# with CalibrationDb=-20 the same S9 reads 20 dB lower, off the 9.
# Usage: radio_scale.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SYNCH="36 185" LAMP="57 185"
# Points along the needle at level 101 (the printed 9).
readonly AT_S9=("169 38" "171 70" "174 104")

needle_through() {
  local point
  for point in "$@"; do needle_at $point || return 1; done
}
needle_off_the_9() { ! needle_through "${AT_S9[@]}"; }
lamp_lit() {
  local r g b
  read -r r g b < <(pixel $LAMP)
  [[ -n $g ]] && ((g > 150 && g > r + 60))
}
# Replies coming (the lamp lit, and the plain needle on each one at once),
# and for a second the needle off the 9.
stays_off_the_9() { wait_until 5 lamp_lit && holds_for 1 needle_off_the_9; }

# reading OPTIONS... -- SETTINGS...: the meter polls the IC-7300 stand-in
# started with the options, with the settings; the meter is left running.
reading() {
  local options=() settings=()
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  settings=("$@")
  [[ -n ${METER_PID:-} ]] && { kill "$METER_PID"; wait_until 10 process_gone "$METER_PID"; }
  [[ -n ${RIG:-} ]] && { kill "$RIG"; wait_until 5 process_gone "$RIG"; }
  rm -f "$WORK/ic7300.tty"
  spawn "$RECEIVER_PROGRAM" --no-window --model ic7300 --level 120 --link "$WORK/ic7300.tty" "${options[@]}" \
    >"$WORK/rig.out" 2>&1
  RIG=$LAST_PID
  wait_until 5 test -e "$WORK/ic7300.tty" || fail "the IC-7300 stand-in did not start: $(cat "$WORK/rig.out")"
  rm -rf "$WORK/run"
  local dir
  dir=$(prepare_folder LockOn=0 CheckPerseus=0 'ToCat1=$94' "ComCat1=$WORK/ic7300.tty" "${settings[@]}")
  start_meter "$dir"
  wait_meter
  click_at "$METER" $SYNCH
}

start_desktop

reading -- CatScale=receiver
stays_off_the_9 || fail "the IC-7300's S9 reads on the printed 9 on the receiver's scale"
reading -- CatScale=icom
wait_until 5 needle_through "${AT_S9[@]}" || fail "the IC-7300's S9 is not on the printed 9 with CatScale=icom"
reading --wire-baud 19200 --wire-duplex half -- CatScale=icom
wait_until 5 needle_through "${AT_S9[@]}" || fail "on a 19200-baud CI-V bus the IC-7300's S9 is not on the printed 9"
reading -- CatScale=icom CalibrationDb=-20
stays_off_the_9 || fail "CalibrationDb=-20 left the IC-7300's S9 on the printed 9"
pass
