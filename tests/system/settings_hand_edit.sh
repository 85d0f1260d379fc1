#!/usr/bin/env bash
# Hand edits of the newer settings while the meter runs, as an editor's
# `sed -i` makes them: the face turns amber, the readout and the doubled size
# show at once, the link moves from one real rigctld to the other, and the
# close on SIGTERM writes the edited values, not the ones the meter started
# with.
# Usage: settings_hand_edit.sh NIMBREL SOURCE_DIR
NIMBREL=$1 SOURCE_DIR=$2
source "$(dirname "$0")/harness.sh"

readonly SYNCH="36 185" FACE="300 100"
# At 200 %, the face's middle is twice as far in.
readonly FACE_AT_200="600 200"

# Hamlib's dummy radio behind rigctld on port $1, logging the questions it gets.
start_rig() {
  spawn rigctld -m 1 -T 127.0.0.1 -t "$1" -vvvvv >"$WORK/rig-$1.log" 2>&1
  wait_until 10 rigctl -m 2 -r "127.0.0.1:$1" l STRENGTH || fail "rigctld does not answer on $1"
}
asked() { grep -c STRENGTH "$WORK/rig-$1.log"; }
# Whether the meter asks rigctld on port $1 now: its log grows.
asked_now() {
  local before
  before=$(asked "$1")
  sleep 0.3
  (($(asked "$1") > before))
}
amber_at() {
  local r g b
  read -r r g b < <(pixel $1 $2)
  [[ -n $b ]] && ((r > b + 60))
}
size_is() { [[ "$(client_size "$METER")" == "$1 $2" ]]; }

start_desktop
first=$(free_port)
start_rig "$first"
second=$(free_port)
[[ $second == "$first" ]] && second=$((first + 1))
start_rig "$second"
dir=$(prepare_folder "LevelSource=rigctld:127.0.0.1:$first")
start_meter "$dir"
wait_meter
click_at "$METER" $SYNCH
wait_until 10 asked_now "$first" || fail "the meter does not ask rigctld on $first"
amber_at $FACE && fail "the face is amber before the edit"

sed -i -e 's/^ColorBackground=1;/ColorBackground=0;/' -e 's/^Readout=0;/Readout=1;/' \
  -e 's/^MeterSize=100;/MeterSize=200;/' -e "s/^LevelSource=[^;]*;/LevelSource=rigctld:127.0.0.1:$second;/" \
  "$dir/ConfigSmeter.txt"
wait_until 10 size_is 706 392 || fail "the size was not taken up: $(client_size "$METER")"
wait_until 5 amber_at $FACE_AT_200 || fail "the face was not taken up: $(pixel $FACE_AT_200)"
wait_until 10 asked_now "$second" || fail "the link did not move to rigctld on $second"
asked_now "$first" && fail "the meter still asks rigctld on $first"

kill -TERM "$METER_PID"
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end"
saved=$(tr -d '\r' <"$dir/ConfigSmeter.txt")
for line in "ColorBackground=0;" "Readout=1;" "MeterSize=200;" "LevelSource=rigctld:127.0.0.1:$second;"; do
  grep -qxF "$line" <<<"$saved" || fail "the close undid the edit $line: $(tr '\n' ' ' <<<"$saved")"
done
pass
