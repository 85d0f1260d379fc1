#!/usr/bin/env bash
# The history window of the real meter, opened with H while the meter has the
# focus, over a stepped signal from the stand-in: on a picture of the window,
# the trace's steps stand, in their order, at the heights of the steps'
# S-units on the chart's fixed scale (S0 at the bottom, S9+60 at the top).
# H again closes it; its place and size are remembered in HistoryPlace.
# Usage: history_window.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SYNCH="36 185" CLOSE="340 185" FACE="60 40"
# Levels and what the face reads them as, in dB over S9: S0, S5, S9, S9+20, S9+40.
readonly LEVELS=(21 56 101 130 161) DBS=(-54 -30.4 0 20 40) HOLD_MS=2500
readonly BACKGROUND="252,252,248" TRACE="0,70,200"

start_desktop
link=$WORK/cat.tty
for level in "${LEVELS[@]}"; do echo "$level $HOLD_MS"; done >"$WORK/steps.txt"
spawn "$RECEIVER_PROGRAM" --no-window --link "$link" --script "$WORK/steps.txt" >"$WORK/sim.out" 2>&1
wait_until 10 test -L "$link" || { cat "$WORK/sim.out" >&2; fail "the stand-in's port did not appear"; }
dir=$(prepare_folder "ComCat1=$link" History=60 "HistoryPlace=40,40,820,420")
start_meter "$dir"
wait_meter
move_window "$METER" 880 600 || fail "the meter did not move aside"
click_at "$METER" $SYNCH
click_at "$METER" $FACE  # the focus, for the key
wait_until 5 is_active "$METER" || fail "the meter did not take the focus from a click"
xdotool key h
history=$(wait_window "Nimbrel history" 10) || fail "H did not open the history window"
[[ $(client_size "$history") == "820 420" ]] || fail "the window is $(client_size "$history"), not its HistoryPlace size"
sleep $(((${#LEVELS[@]} * HOLD_MS + 2000) / 1000))
import -window "$history" "$WORK/history.png" || fail "no picture of the history window"
cp "$WORK/history.png" "${TMPDIR:-/tmp}/history-window.png"

# The plot area: the box of the chart's background; then in each of its
# columns the row of the trace's colour, and the runs of equal rows.
convert "$WORK/history.png" -depth 8 txt:- | python3 -c '
import re, sys
bg, trace = tuple(map(int, sys.argv[1].split(","))), tuple(map(int, sys.argv[2].split(",")))
pixels = {}
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
    if m: pixels[int(m[1]), int(m[2])] = tuple(map(int, m.groups()[2:5]))
area = [p for p, c in pixels.items() if c == bg]
left, right = min(x for x, _ in area), max(x for x, _ in area)
top, bottom = min(y for _, y in area), max(y for _, y in area)
# The frame is one pixel around the background.
top, bottom = top - 1, bottom + 1
runs = []
for x in range(left, right + 1):
    ys = [y for y in range(top, bottom + 1) if pixels.get((x, y)) == trace]
    if len(ys) != 1: continue
    db = 60 - (ys[0] - top) * 114 / (bottom - top)
    if runs and abs(runs[-1][0] - db) < 0.01 and runs[-1][2] == x - 1: runs[-1][1] += 1; runs[-1][2] = x
    else: runs.append([db, 1, x])
print(" ".join("%.1f" % db for db, n, _ in runs if n >= 8))
' "$BACKGROUND" "$TRACE" >"$WORK/steps.found" || fail "the picture could not be read"
found=$(<"$WORK/steps.found")
log "steps on the chart (dB over S9): $found (expected ${DBS[*]})"
read -r -a steps <<<"$found"
((${#steps[@]} == ${#DBS[@]})) || fail "${#steps[@]} steps on the chart, not ${#DBS[@]} (picture: ${TMPDIR:-/tmp}/history-window.png)"
for i in "${!DBS[@]}"; do
  awk -v a="${steps[i]}" -v b="${DBS[i]}" 'BEGIN { exit !(a - b < 1 && b - a < 1) }' ||
    fail "step $((i + 1)) stands at ${steps[i]} dB, not ${DBS[i]} (picture: ${TMPDIR:-/tmp}/history-window.png)"
done

move_window "$history" 100 60 || fail "the history window did not move"
click_at "$METER" $FACE
wait_until 5 is_active "$METER" || fail "the meter did not take the focus again"
xdotool key h
wait_until 5 sh -c "! xwininfo -id $history 2>/dev/null | grep -q IsViewable" || fail "H did not close the history window"
click_at "$METER" $CLOSE
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end after Close"
grep -q '^HistoryPlace=100,60,820,420;' "$dir/ConfigSmeter.txt" || fail "the place was not saved: $(grep HistoryPlace "$dir/ConfigSmeter.txt")"
pass
