#!/usr/bin/env bash
# A second start while a meter runs minimized, with the receiver's window in
# front: the running meter comes back from minimized and shows, the receiver
# keeps the keyboard focus, and the second start ends at once with status 0
# and one line on standard error saying so. A meter killed outright leaves
# its channel behind: the next first start takes it over and is raised the
# same way. A meter locked to a receiver window that is minimized stays down
# with it, and the second start says so.
# Usage: second_start.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly LIMIT_S=2

is_minimized() { is_hidden "$1" || ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Minimizes the meter with the receiver in front, starts a second meter and
# checks what the user sees: second_start_raises ROUND.
second_start_raises() {
  xdotool windowactivate --sync "$RECEIVER" >/dev/null 2>&1
  xdotool windowminimize --sync "$METER" >/dev/null 2>&1
  wait_until 5 is_minimized "$METER" || fail "the meter could not be minimized ($1)"
  wait_until 3 is_active "$RECEIVER" || fail "the receiver is not in front ($1)"

  (cd "$dir" && exec "$NIMBREL" >"$WORK/second.out" 2>&1) &
  local second=$!
  HARNESS_PIDS+=("$second")
  wait_until $LIMIT_S process_gone "$second" || fail "the second start still runs after $LIMIT_S s ($1)"
  local status=0
  wait "$second" || status=$?
  ((status == 0)) || { cat "$WORK/second.out" >&2; fail "the second start ended with status $status ($1)"; }
  [[ "$(cat "$WORK/second.out")" == "nimbrel: a meter already runs: it was brought forward" ]] ||
    fail "the second start said: $(cat "$WORK/second.out") ($1)"

  wait_until 3 is_shown "$METER" || fail "the meter stays minimized after a second start ($1)"
  holds_for 1 is_active "$RECEIVER" || fail "the receiver lost the focus to $(active_window) ($1)"
}

start_desktop
start_receiver 100 50
dir=$(prepare_folder LockOn=0)
start_meter "$dir"
wait_meter
second_start_raises "the first meter"

kill -KILL "$METER_PID"
wait_until 5 process_gone "$METER_PID" || fail "the meter outlived SIGKILL"
[[ -S $LOCK_DIR/NimbrelTarnwick.raise ]] || fail "no channel left behind by the killed meter"
start_meter "$dir"
wait_meter
second_start_raises "a meter after a killed one"
kill -TERM "$METER_PID"
wait_until 5 process_gone "$METER_PID" || fail "the meter did not end on SIGTERM"

dir=$(prepare_folder LockOn=1)
start_meter "$dir"
wait_meter
xdotool windowminimize --sync "$RECEIVER" >/dev/null 2>&1
wait_until 5 is_minimized "$METER" || fail "the locked meter did not go down with the receiver"
(cd "$dir" && exec "$NIMBREL" >"$WORK/second.out" 2>&1) &
second=$!
HARNESS_PIDS+=("$second")
wait_until $LIMIT_S process_gone "$second" || fail "the second start over the locked meter still runs"
[[ "$(cat "$WORK/second.out")" == "nimbrel: a meter already runs: it stays minimized with the receiver window it is locked to; restore that window and the meter comes back with it" ]] ||
  fail "the second start over the locked meter said: $(cat "$WORK/second.out")"
holds_for 1 is_minimized "$METER" || fail "the locked meter came up without its receiver"
xdotool windowactivate --sync "$RECEIVER" >/dev/null 2>&1
wait_until 5 is_shown "$METER" || fail "the locked meter did not come back with its receiver"
pass
