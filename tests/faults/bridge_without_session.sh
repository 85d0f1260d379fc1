#!/usr/bin/env bash
# The README's bridge command where no systemd made a session: nimbrel-cat
# started with no XDG_RUNTIME_DIR puts its links in the folder the meter then
# takes for its own (where its single-instance lock is), --where names it, and
# a meter started the same way polls the stand-in receiver through the
# bridge's end there.
# Run as root, the bridge and the meter run as the user nobody.
# Usage: bridge_without_session.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly PORT=com987  # a port no bridge of a real session is likely to have

start_desktop
home=$WORK/user-home
mkdir -p "$home/.wine/dosdevices" "$WORK/user-bin"
cp "$NIMBREL" "$SOURCE_DIR/packaging/nimbrel-cat" "$WORK/user-bin/"
NIMBREL=$WORK/user-bin/$(basename "$NIMBREL")
user=(env -u XDG_RUNTIME_DIR HOME="$home")
if ((EUID == 0)); then
  chmod 755 "$WORK"
  chown -R nobody:nogroup "$home"
  user+=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
uid=$("${user[@]}" id -u)
# The session's folder when there is one of the user's, else the cache
# folder of the home the password database names (never one under /tmp).
folder=/run/user/$uid
[[ -d $folder && $(stat -c %u "$folder") == "$uid" ]] || folder=$(getent passwd "$uid" | cut -d: -f6)/.cache
log "the bridge and the meter run as uid $uid, without XDG_RUNTIME_DIR; their folder: $folder"
# What the README's commands name the links by.
where=$("${user[@]}" "$WORK/user-bin/nimbrel-cat" --where $PORT) || fail "nimbrel-cat --where $PORT failed"
[[ $where == "$folder/nimbrel" ]] || fail "nimbrel-cat --where $PORT says $where, not $folder/nimbrel"

spawn "${user[@]}" "$WORK/user-bin/nimbrel-cat" $PORT 2>"$WORK/cat.err"
CAT_PID=$LAST_PID
meter_end=$folder/nimbrel/$PORT
wait_until 10 test -e "$meter_end" || { cat "$WORK/cat.err" >&2; fail "the bridge made no link at $meter_end"; }
[[ $(readlink "$home/.wine/dosdevices/$PORT") == "$folder/nimbrel/wine/$PORT" ]] ||
  fail "Wine's link points at $(readlink "$home/.wine/dosdevices/$PORT")"

# The receiver program's side: the stand-in joined to Wine's end, as Wine would open it.
start_sim_port "$WORK/sim.tty" --level 120
spawn socat "$folder/nimbrel/wine/$PORT,raw,echo=0" "$WORK/sim.tty,raw,echo=0" 2>"$WORK/socat.err"

dir=$WORK/meter
mkdir -p "$dir"
cp "$SOURCE_DIR/packaging/ConfigSmeter.txt" "$dir/"
set_setting "$dir/ConfigSmeter.txt" ComCat1 "$meter_end"
((EUID == 0)) && chown -R nobody:nogroup "$dir"
(cd "$dir" && exec "${user[@]}" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
METER_PID=$!
HARNESS_PIDS+=("$METER_PID")
wait_meter
[[ -f $folder/NimbrelTarnwick.lock ]] || fail "the meter keeps its lock elsewhere than $folder"
press $SYNCH_X
reads_more_within 5 "$SIM_PID" || { cat "$WORK/meter.out" >&2; fail "the stand-in is not polled through the bridge"; }
[[ -z $(meter_boxes) ]] || fail "a box at Synch"
close_meter

kill -TERM "$CAT_PID"
wait_until 5 process_gone "$CAT_PID" || fail "the bridge did not end on SIGTERM"
[[ ! -L $meter_end ]] || fail "the bridge left its link behind"
pass
