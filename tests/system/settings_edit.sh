#!/usr/bin/env bash
# An edit of ConfigSmeter.txt made while the meter runs, as an editor makes it
# (a new file renamed over the old one): the meter takes it up at once (the
# face turns amber) and its close writes the edit, not the values it started
# with.
# Usage: settings_edit.sh NIMBREL SOURCE_DIR
NIMBREL=$1 SOURCE_DIR=$2
source "$(dirname "$0")/harness.sh"

readonly FACE="300 100" CLOSE="340 185"

amber_face() {
  local r g b
  read -r r g b < <(pixel $FACE)
  [[ -n $b ]] && ((r > b + 60))
}

start_desktop
dir=$(prepare_folder ColorBackground=1 OffsetTop=365)
start_meter "$dir"
wait_meter
amber_face && fail "the face is amber before the edit"

sed -i -e 's/^ColorBackground=1;/ColorBackground=0;/' -e 's/^OffsetTop=365;/OffsetTop=400;/' "$dir/ConfigSmeter.txt"
wait_until 5 amber_face || fail "the edit was not taken up: face pixel $(pixel $FACE)"

click_at "$METER" $CLOSE
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end"
grep -q '^ColorBackground=0;' "$dir/ConfigSmeter.txt" && grep -q '^OffsetTop=400;' "$dir/ConfigSmeter.txt" ||
  fail "the close undid the edit: $(tr -d '\r' <"$dir/ConfigSmeter.txt" | tr '\n' ' ')"
pass
