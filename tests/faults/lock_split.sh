#!/usr/bin/env bash
# One meter per user whatever folders come and go between two starts: a meter
# started while /run/user/UID is missing is found by a start after a login
# made it; a folder /tmp/nimbrel-UID that another user (nobody) made open to
# all before the first start, and removed after it, never lets a second meter
# run; and the same folder does not keep the bridge nimbrel-cat from starting
# without XDG_RUNTIME_DIR. The test's /tmp is a scratch of its own, so that
# nobody's folder is seen by this test alone. Each case is checked and all
# that fail are named at the end.
# Usage: lock_split.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
export TMPDIR=/var/tmp  # the scratch folder outside the /tmp covered below
source "$(dirname "$0")/faults.sh"

if ((EUID != 0)); then
  log "SKIP: another user's folder and a /tmp of the test's own need root"
  exit 77
fi
# A checkout or build under /tmp stays reachable under the scratch /tmp: the
# first folder of each path the test needs is bound in again (through a view
# of the real /tmp that is dropped at once, so that no cleanup walks into it).
outer_tmp=$(mktemp -d /var/tmp/nimbrel-outer-tmp.XXXXXX)
mount --bind /tmp "$outer_tmp" || fail "no view of /tmp"
mount -t tmpfs -o mode=1777,size=16m nimbrel-test /tmp || fail "no /tmp of the test's own"
for path in "$NIMBREL" "$SOURCE_DIR" "$RECEIVER_PROGRAM" "$REFERENCE_BOX"; do
  [[ $path == /tmp/?* ]] || continue
  top=${path#/tmp/}
  top=${top%%/*}
  [[ -d /tmp/$top ]] && continue
  mkdir "/tmp/$top" && mount --bind "$outer_tmp/$top" "/tmp/$top" || fail "/tmp/$top is out of reach"
done
umount -l "$outer_tmp" && rmdir "$outer_tmp"
start_desktop

runtime=/run/user/0
own=/tmp/nimbrel-0
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
chmod 755 "$WORK"
dir=$(prepare_folder)
faults=()

meters() { xdotool search --onlyvisible --name '^FormSmeter$' 2>/dev/null | wc -l; }
# A second start beside the running one; true when it ended saying a meter runs.
second_start_refused() {
  (cd "$dir" && exec "$NIMBREL" >"$WORK/second.out" 2>&1) &
  local second=$!
  HARNESS_PIDS+=("$second")
  if ! wait_until 5 process_gone "$second"; then
    log "$1: a second meter runs ($(meters) meter windows)"
    kill "$second"
    wait "$second"
    return 1
  fi
  wait "$second"
  grep -q '^nimbrel: a meter already runs' "$WORK/second.out" || { log "$1: the second start said $(cat "$WORK/second.out")"; return 1; }
  log "$1: the second start ended: $(cat "$WORK/second.out")"
}
first_meter() {
  start_meter "$dir"
  wait_meter
}
nobody_takes_tmp() {
  rm -rf "$own"  # a folder an earlier meter made
  "${as_nobody[@]}" mkdir -m 0777 "$own" && "${as_nobody[@]}" chmod 0777 "$own" || fail "nobody cannot make $own"
}

# A login makes the runtime folder after the first start.
rm -rf "$runtime"
first_meter
install -d -m 0700 "$runtime"
second_start_refused "runtime folder made after the first start" || faults+=("login")
close_meter

# nobody's folder under /tmp before the first start, removed after it.
rm -rf "$runtime"
nobody_takes_tmp
first_meter
"${as_nobody[@]}" rmdir "$own" || fail "nobody cannot remove $own"
second_start_refused "nobody's $own removed after the first start" || faults+=("tmp taken")
close_meter

# The bridge beside nobody's folder, with no runtime folder and no XDG_RUNTIME_DIR.
rm -rf "$runtime"
nobody_takes_tmp
mkdir -p "$WORK/prefix/dosdevices"
spawn env -u XDG_RUNTIME_DIR WINEPREFIX="$WORK/prefix" "$SOURCE_DIR/packaging/nimbrel-cat" com985 2>"$WORK/cat.err"
cat_pid=$LAST_PID
wine_end_made() { [[ -L $(readlink "$WORK/prefix/dosdevices/com985") ]]; }
if wait_until 10 wine_end_made; then
  log "the bridge beside nobody's $own: its Wine end is $(readlink "$WORK/prefix/dosdevices/com985")"
else
  status=running
  process_gone "$cat_pid" && { status=0; wait "$cat_pid" || status=$?; }
  log "the bridge beside nobody's $own: status $status, $(cat "$WORK/cat.err")"
  faults+=("bridge")
fi
kill "$cat_pid" 2>/dev/null

((${#faults[@]} == 0)) || fail "two meters or no bridge in: ${faults[*]}"
pass
