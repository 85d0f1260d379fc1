#!/usr/bin/env bash
# A second meter started while one runs ends within two seconds, touches
# neither settings file, and leaves the first one running.
# Usage: second_instance.sh NIMBREL SOURCE_DIR
NIMBREL=$1 SOURCE_DIR=$2
source "$(dirname "$0")/harness.sh"

readonly LIMIT_S=2

# Content and modification time of every file of the folder, and the list itself.
snapshot() {
  (cd "$1" && find . -type f -printf '%p %s %T@\n' | sort && sha256sum ./*)
}

start_desktop
dir=$(prepare_folder LockOn=0)
start_meter "$dir"
wait_meter
first=$METER_PID
before=$(snapshot "$dir")

(cd "$dir" && exec "$NIMBREL" >"$WORK/second.out" 2>&1) &
second=$!
HARNESS_PIDS+=("$second")
wait_until $LIMIT_S process_gone "$second" || fail "the second instance still runs after $LIMIT_S s"
wait "$second"
status=$?
((status == 0)) || { cat "$WORK/second.out" >&2; fail "the second instance ended with status $status"; }

[[ "$(snapshot "$dir")" == "$before" ]] || fail "the second instance changed the folder: $(snapshot "$dir")"
[[ ! -e $dir/ConfigSmeter.bak ]] || fail "a backup appeared"
process_gone "$first" && fail "the first instance ended"
window_by_title FormSmeter >/dev/null || fail "the first instance's window is gone"

pass
