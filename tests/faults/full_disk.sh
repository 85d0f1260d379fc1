#!/usr/bin/env bash
# A save on a full file system: the meter's folder is a small tmpfs filled to
# the last block. Closing the meter must show "File ConfigSmeter.txt not
# saved.", end normally and leave every file of the folder as it was, with no
# temporary file behind; once there is room again the next start reads the
# settings and its close saves them, with the backup.
# Where mounting is refused (no privilege), a file size limit of zero stands
# in for the full disk, as the settings file's own tests do.
# Usage: full_disk.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly TMPFS_SIZE=64k

start_desktop
dir=$WORK/full
mkdir -p "$dir"
# FAULTS_NO_MOUNT=1 tries the stand-in where mounting would work.
echo "FAULTS_NO_MOUNT is set" >"$WORK/mount.err"
if [[ -z ${FAULTS_NO_MOUNT:-} ]] && mount -t tmpfs -o size=$TMPFS_SIZE,mode=0755 nimbrel-full "$dir" 2>"$WORK/mount.err"
then
  # Lazily, first: the meter may still be on its way out of the folder.
  trap 'umount -l "$dir" 2>/dev/null; harness_cleanup' EXIT
  limited=()
  log "the folder is a $TMPFS_SIZE tmpfs"
else
  log "mounting a tmpfs was refused ($(<"$WORK/mount.err")): a file size limit of 0 stands in for the full disk"
  limited=(ulimit -f 0)
fi
cp "$SOURCE_DIR/packaging/ConfigSmeter.txt" "$dir/ConfigSmeter.txt"
set_setting "$dir/ConfigSmeter.txt" OffsetTop 401
if ((${#limited[@]} == 0)); then
  # To the last block, in ever smaller pieces.
  for size in 64k 4k 512 1; do dd if=/dev/zero of="$dir/filler.$size" bs=$size status=none 2>/dev/null; done
  [[ $(df --output=avail -B1 "$dir" | tail -n 1 | tr -d ' ') == 0 ]] || fail "the tmpfs is not full: $(df "$dir")"
fi
before=$(snapshot "$dir")

# The meter, under the size limit when there is one; a write beyond it must
# fail rather than end the process.
(cd "$dir" && trap '' XFSZ && "${limited[@]:-true}" && exec "$NIMBREL" >"$WORK/meter.out" 2>&1) &
METER_PID=$!
HARNESS_PIDS+=("$METER_PID")
wait_meter
press $CLOSE_X
box=$(wait_box) || fail "no box when the save failed"
box_says "$box" "File ConfigSmeter.txt not saved." || fail "another box than the failed save's"
dismiss_box "$box" || fail "the box did not close"
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end after the failed save"
status=0
wait "$METER_PID" || status=$?
((status == 0)) || fail "the meter ended with status $status after the failed save"
after=$(snapshot "$dir")
[[ $after == "$before" ]] || fail "the folder changed: before
$before
after
$after"

# Room again: the settings are all there for the next start, and saved at its close.
rm -f "$dir"/filler.*
start_meter "$dir"
wait_meter
[[ -z $(meter_boxes) ]] || fail "a box at the start after the failed save"
close_meter
cmp -s "$dir/ConfigSmeter.bak" <(sed 's/^OffsetTop=[^;]*;/OffsetTop=401;/' "$SOURCE_DIR/packaging/ConfigSmeter.txt") ||
  fail "the backup is not the file as it was"
grep -q '^OffsetTop=401;' "$dir/ConfigSmeter.txt" || fail "the setting was not saved: $(grep OffsetTop "$dir/ConfigSmeter.txt")"
[[ $(find "$dir" -type f | wc -l) == 2 ]] || fail "other files than the settings and the backup: $(ls -A "$dir")"
pass
