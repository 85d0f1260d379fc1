#!/usr/bin/env bash
# One bridge a port: a second nimbrel-cat for the port a running one serves is
# refused with its reason and status 78 (which the unit does not restart on),
# leaving the running one's links and Wine's link as they were; the running
# one passes bytes as before, and when it ends it removes its own links, after
# which a new bridge starts. Run as root, the bridges run as the user nobody.
# Usage: second_bridge.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly PORT=com986  # a port no bridge of a real session is likely to have

home=$WORK/user-home
runtime=$WORK/user-run
mkdir -p "$home/.wine/dosdevices" "$WORK/user-bin" "$runtime"
chmod 700 "$runtime"
cp "$SOURCE_DIR/packaging/nimbrel-cat" "$WORK/user-bin/"
user=(env XDG_RUNTIME_DIR="$runtime" HOME="$home")
if ((EUID == 0)); then
  chmod 755 "$WORK"
  chown -R nobody:nogroup "$home" "$runtime"
  user+=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
bridge=("${user[@]}" "$WORK/user-bin/nimbrel-cat" "$PORT")
meter_end=$runtime/nimbrel/$PORT
wine_end=$runtime/nimbrel/wine/$PORT
dos_link=$home/.wine/dosdevices/$PORT
links() { readlink "$meter_end" "$wine_end" "$dos_link"; }

spawn "${bridge[@]}" 2>"$WORK/first.err"
first=$LAST_PID
wait_until 10 test -L "$meter_end" -a -L "$wine_end" || { cat "$WORK/first.err" >&2; fail "the first bridge made no links"; }
before=$(links)

status=0
timeout 10 "${bridge[@]}" 2>"$WORK/second.err" || status=$?
((status == 78)) || fail "the second bridge ended with status $status, not 78"
[[ $(wc -l <"$WORK/second.err") == 1 ]] &&
  grep -q "^nimbrel-cat: another bridge serves $PORT already (process $first)" "$WORK/second.err" ||
  fail "the second bridge said: $(cat "$WORK/second.err")"
[[ $(links) == "$before" ]] || fail "the second bridge moved the links: $(links)"
process_gone "$first" && fail "the first bridge ended"

# The first still joins the two ends, both ways.
probe() { timeout 5 head -c 5 <"$2" >"$WORK/heard" & local reader=$!; sleep 0.3; printf hello >"$1"; wait "$reader"; }
probe "$meter_end" "$wine_end" && [[ $(<"$WORK/heard") == hello ]] || fail "the meter's end no longer reaches Wine's"
probe "$wine_end" "$meter_end" && [[ $(<"$WORK/heard") == hello ]] || fail "Wine's end no longer reaches the meter's"

kill -TERM "$first"
wait_until 5 process_gone "$first" || fail "the first bridge did not end on SIGTERM"
[[ ! -L $meter_end && ! -L $wine_end ]] || fail "the first bridge left its links behind"

spawn "${bridge[@]}" 2>"$WORK/third.err"
wait_until 10 test -L "$meter_end" || { cat "$WORK/third.err" >&2; fail "no bridge starts after the first ended"; }
pass
