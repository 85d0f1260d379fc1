#!/usr/bin/env bash
# A close's save survives a power cut: the renames that put the new settings
# and the backup in place are followed by a sync of the folder, without which
# the file system may bring the old file back after a cut within seconds.
# Cutting the power is beyond a test, so the meter's system calls are traced
# (strace) through a real close: after the last rename onto ConfigSmeter.txt
# there must be an fsync of the folder itself.
# Usage: save_durable.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

start_desktop
dir=$(prepare_folder OffsetTop=402)
dir=$(realpath "$dir")
trace=$WORK/trace
# LeakSanitizer stops the process with ptrace at its end, which a traced process cannot do.
(cd "$dir" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 exec strace -f -qq -y -e signal=none \
  -e trace=rename,renameat,renameat2,fsync,fdatasync,sync,syncfs -o "$trace" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
METER_PID=$!
HARNESS_PIDS+=("$METER_PID")
wait_meter 30
close_meter 30
grep -q '^OffsetTop=402;' "$dir/ConfigSmeter.txt" || fail "the close did not save"
# The line of the last rename onto the settings file, then whether a later line syncs the folder.
awk -v folder="<$dir>)" '
  /rename/ && /, "([^"]*\/)?ConfigSmeter\.txt"[,)]/ { placed = NR; synced = 0 }
  placed && NR > placed && /(fsync|fdatasync)\(/ && index($0, folder) { synced = 1 }
  END { exit !(placed && synced) }' "$trace" || {
  grep -E 'rename|sync' "$trace" | tail -n 12 >&2
  fail "no sync of the folder after the save's last rename"
}
pass
