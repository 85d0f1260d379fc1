#!/usr/bin/env bash
# The port selector is made afresh each time the setup dialog opens: a pty
# link that appears after the meter started (a bridge or the stand-in started
# late) is offered without a restart. Read over the accessibility bus.
# Usage: port_list.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

start_desktop
start_accessibility_bus
dir=$(prepare_folder LockOn=0 ComCat1=COM99)
start_meter "$dir"
wait_meter

# Where the bridges put the meter's ends, made after the meter's start.
late=$XDG_RUNTIME_DIR/nimbrel/late
mkdir -p "${late%/*}"
spawn "$RECEIVER_PROGRAM" --title Perseus --link "$late" >"$WORK/receiver.out" 2>&1
wait_until 10 test -L "$late" || fail "the stand-in made no link at $late"

timeout 60 "$ATSPI_PYTHON" "$(dirname "$0")/atspi_check.py" ports "$late" || {
  cat "$WORK/meter.out" >&2
  fail "the link made after the start is not offered"
}
pass
