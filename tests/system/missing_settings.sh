#!/usr/bin/env bash
# Started without ConfigSmeter.txt, the meter shows exactly one error box with
# the not-found text and a line naming the folder and the template; after OK
# it ends, and no settings file or backup exists.
# Usage: missing_settings.sh NIMBREL SOURCE_DIR REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 REFERENCE_BOX=$3
source "$(dirname "$0")/harness.sh"

# The visible windows of the meter's process.
shown_windows() { xdotool search --onlyvisible --pid "$METER_PID" 2>/dev/null; }
one_window_shown() { [[ $(shown_windows | wc -l) -eq 1 ]]; }

start_desktop
dir=$WORK/empty
mkdir -p "$dir"
start_meter "$dir"
wait_until 15 one_window_shown || { cat "$WORK/meter.out" >&2; fail "no error box appeared"; }
box=$(shown_windows)
# A second box, or the meter window, would show up beside it now.
holds_for 0.5 one_window_shown || fail "more than the one box: $(shown_windows | xargs)"
[[ $(xprop -id "$box" -notype WM_NAME) != *FormSmeter* ]] || fail "the meter window showed instead of a box"

# Its words, compared through the pixels: a box built from the expected text
# by the same toolkit on the same screen must look exactly the same.
# The design's words, then the line with the folder looked in and the template's path.
template=$(realpath -m "$(dirname "$NIMBREL")/../share/nimbrel/ConfigSmeter.txt")
[[ -e $template ]] || template+=" (not installed there)"
spawn "$REFERENCE_BOX" $'File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe\nLooked in '"$dir; the template is $template"
reference_pid=$LAST_PID
reference=$(wait_window Reference 15) || fail "the reference box did not appear"
snap_window "$reference" "$WORK/reference.png" || fail "cannot capture the reference box"
snap_window "$box" "$WORK/box.png" || fail "cannot capture the error box"
kill "$reference_pid"
differing=$(compare -metric AE "$WORK/box.png" "$WORK/reference.png" null: 2>&1)
[[ $differing == 0 ]] || {
  cp "$WORK/box.png" "$WORK/reference.png" "${TMPDIR:-/tmp}/" 2>/dev/null
  fail "the box differs from one with the not-found text ($differing pixels; see box.png and reference.png in ${TMPDIR:-/tmp})"
}

xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key --clearmodifiers Return
wait_until 5 process_gone "$METER_PID" || fail "still running 5 s after OK: windows $(shown_windows | xargs)"
wait "$METER_PID"
status=$?
((status == 0)) || fail "ended with status $status"
[[ -z "$(ls -A "$dir")" ]] || fail "files appeared: $(ls -A "$dir")"

pass
