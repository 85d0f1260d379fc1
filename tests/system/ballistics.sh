#!/usr/bin/env bash
# The quasi-peak needle on the real window: after a step down it falls with
# its half-second time constant, so that 0.3 s after the step it stands
# between its old and its new place, and after 3 s on its new place; after a
# step up it is there at once. The needle's level is read off the screen: the
# darkest pixel along a circle about the pivot that crosses only bare face.
# Usage: ballistics.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SYNCH="36 185"
readonly HIGH=200 LOW=40 HIGH_MS=3000
readonly RADIUS=50  # clear of the scale, the legend, the hub and the plates
readonly RING_LEFT=126 RING_TOP=118 RING_W=104 RING_H=40  # the box holding that circle's part the needle sweeps

# The level whose needle passes the darkest pixel on the circle (to a level or two).
needle_level() {
  import -window "$METER" -crop "${RING_W}x${RING_H}+$RING_LEFT+$RING_TOP" -depth 8 txt:- 2>/dev/null |
    awk -v r="$RADIUS" -v left="$RING_LEFT" -v top="$RING_TOP" '
    /^[0-9]+,[0-9]+:/ {
      split($1, at, /[,:]/)
      colour = $0
      sub(/^[^(]*\(/, "", colour)
      split(colour, c, /[,)]/)
      sum[(at[1] + left) "," (at[2] + top)] = c[1] + c[2] + c[3]
    }
    END {
      pi = atan2(0, -1); best = 1e9
      for (level = 21; level <= 232; ++level) {
        a = ((level - 21) * 0.55 / 171 + 0.22) * pi
        key = int(178 - cos(a) * r + 0.5) "," int(170 - sin(a) * r + 0.5)
        if ((key in sum) && sum[key] < best) { best = sum[key]; found = level }
      }
      print found
    }'
}
level_within() {
  local level
  level=$(needle_level)
  [[ -n $level ]] && ((level >= $1 && level <= $2))
}
now_ms() { date +%s%3N; }

start_desktop
link=$WORK/cat.tty
printf '%d %d\n%d\n' "$HIGH" "$HIGH_MS" "$LOW" >"$WORK/step.txt"
spawn "$RECEIVER_PROGRAM" --no-window --link "$link" --script "$WORK/step.txt" >"$WORK/sim.out" 2>&1
wait_until 10 test -L "$link" || { cat "$WORK/sim.out" >&2; fail "the stand-in's port did not appear"; }
dir=$(prepare_folder "ComCat1=$link" Ballistics=1)
start_meter "$dir"
wait_meter
level_within 19 25 || fail "the needle does not rest before the link runs: level $(needle_level)"

click_at "$METER" $SYNCH
# Up: there within a frame or two of the first reply.
wait_until 3 level_within $((HIGH - 3)) $((HIGH + 3)) || fail "the needle did not rise to $HIGH: level $(needle_level)"
# The step down, seen as the first frame below the high level.
wait_until $((HIGH_MS / 1000 + 3)) level_within 0 $((HIGH - 8)) || fail "the needle did not fall: level $(needle_level)"
fell=$(now_ms)
sleep 0.3
between=$(needle_level)
waited=$(($(now_ms) - fell))
log "0.3 s after the step: level $between (read ${waited} ms after the fall began)"
((between > LOW + 10 && between < HIGH - 10)) || fail "0.3 s after the step the needle is at $between, not between $LOW and $HIGH"
sleep 2.7
level_within $((LOW - 2)) $((LOW + 2)) || fail "3 s after the step the needle is at $(needle_level), not $LOW"
pass
