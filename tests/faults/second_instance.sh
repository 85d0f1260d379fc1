#!/usr/bin/env bash
# Second instances while a meter runs and polls: started in the first one's
# folder, in another folder whose settings a save would rewrite, and in a
# folder without settings. Each ends at once with status 0, shows no window
# and leaves every file of every folder as it was (content, size and time),
# creating none; the first meter goes on polling, and its own close still
# saves its folder with the backup.
# Usage: second_instance.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly LIMIT_S=5

# A folder whose settings a save would rewrite: spaces around "=" go.
untidy_folder() {
  mkdir -p "$1"
  sed 's/^OffsetTop=365;/OffsetTop = 400;/' "$SOURCE_DIR/packaging/ConfigSmeter.txt" >"$1/ConfigSmeter.txt"
  [[ -n ${2:-} ]] && set_setting "$1/ConfigSmeter.txt" "$2" "$3"
  printf 'an older save\r\n' >"$1/ConfigSmeter.bak"
}

# second_in DIR: a second instance started in DIR ends in time, showing nothing.
second_in() {
  (cd "$1" && exec "$NIMBREL" >"$WORK/second.out" 2>&1) &
  local pid=$!
  HARNESS_PIDS+=("$pid")
  local shown=0 end=$(($(date +%s) + LIMIT_S))
  while ! process_gone "$pid" && (($(date +%s) < end)); do
    [[ -n $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null) ]] && shown=1
    sleep 0.05
  done
  process_gone "$pid" || fail "a second instance in $1 still runs after $LIMIT_S s"
  local status=0
  wait "$pid" || status=$?
  ((status == 0)) || { cat "$WORK/second.out" >&2; fail "a second instance in $1 ended with status $status"; }
  ((shown == 0)) || fail "a second instance in $1 showed a window"
}

start_desktop
link=$WORK/cat.tty
start_sim_port "$link" --level 120
first=$WORK/first other=$WORK/other bare=$WORK/bare
untidy_folder "$first" ComCat1 "$link"
untidy_folder "$other"
mkdir -p "$bare"
cp "$first/ConfigSmeter.txt" "$WORK/first.before"
start_meter "$first"
wait_meter
press $SYNCH_X
reads_more_within 5 "$SIM_PID" || fail "the first meter does not poll"

for dir in "$first" "$other" "$bare"; do
  before_first=$(snapshot "$first") before_other=$(snapshot "$other")
  second_in "$dir"
  [[ $(snapshot "$first") == "$before_first" ]] || fail "a second instance in $dir changed the first folder"
  [[ $(snapshot "$other") == "$before_other" ]] || fail "a second instance in $dir changed the other folder"
  [[ -z $(ls -A "$bare") ]] || fail "a second instance in $dir made files in the bare folder: $(ls -A "$bare")"
  meter_alive "after a second instance in $dir"
  reads_more_within 5 "$SIM_PID" || fail "the first meter stopped polling after a second instance in $dir"
done

close_meter
cmp -s "$first/ConfigSmeter.bak" "$WORK/first.before" || fail "the first meter's backup is not its file as it was"
grep -q '^OffsetTop=400;' "$first/ConfigSmeter.txt" || fail "the first meter did not save: $(grep OffsetTop "$first/ConfigSmeter.txt")"
pass
