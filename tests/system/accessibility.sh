#!/usr/bin/env bash
# The meter as assistive technology sees it, over a real accessibility bus
# (at-spi2) under the private X server: atspi_check.py walks the tree, presses
# buttons through their actions, reads the level the stand-in sends.
# Usage: accessibility.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly LEVEL=130 READING=S9+20

start_desktop
start_accessibility_bus

spawn "$RECEIVER_PROGRAM" --title Perseus --level $LEVEL --link "$WORK/receiver.tty" >"$WORK/receiver.out" 2>&1
wait_until 10 test -L "$WORK/receiver.tty" || fail "the stand-in made no link"
dir=$(prepare_folder LockOn=0 "ComCat1=$WORK/receiver.tty")
start_meter "$dir"
wait_meter
[[ $(xprop -id "$METER" -notype WM_NAME) == *'"FormSmeter"'* ]] || fail "the title is $(xprop -id "$METER" WM_NAME)"

timeout 90 "$ATSPI_PYTHON" "$(dirname "$0")/atspi_check.py" tree $LEVEL "$READING" || {
  cat "$WORK/meter.out" >&2
  fail "the accessibility check failed"
}
process_gone "$METER_PID" && fail "the meter ended"
pass
