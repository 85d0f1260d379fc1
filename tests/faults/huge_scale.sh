#!/usr/bin/env bash
# A desktop scale far beyond any screen's (QT_SCALE_FACTOR=100, Xft.dpi
# 100000): the meter says so in one line and draws at the bounded ratio, 8,
# its window 8 times 353 x 196 pixels, in bounded time and memory, and a
# SIGTERM ends it with the save.
# Usage: huge_scale.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly MOST_RSS_KB=$((1024 * 1024))

start_desktop
as_ordinary_user

scaled_meter() {
  local dir=$WORK/$1
  user_folder "$dir"
  (cd "$dir" && exec env QT_ENABLE_HIGHDPI_SCALING=1 "${@:2}" "${AS_USER[@]}" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
  METER_PID=$!
  HARNESS_PIDS+=("$METER_PID")
  wait_meter 60
  local size
  size=$(client_size "$METER")
  [[ $size == "2824 1568" ]] || fail "the meter's window is $size at $1, not 2824 1568"
  grep -q 'drawing at 8$' "$WORK/meter.out" || fail "no line about the bounded ratio at $1: $(<"$WORK/meter.out")"
  local rss
  rss=$(rss_kb "$METER_PID")
  log "$1: $size, $rss kB"
  ((rss < MOST_RSS_KB)) || fail "the meter takes $rss kB at $1"
  kill -TERM "$METER_PID"
  wait_until 10 process_gone "$METER_PID" || fail "the meter outlived SIGTERM at $1"
}

scaled_meter scale-factor QT_SCALE_FACTOR=100
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t100000\n' || fail "cannot set Xft.dpi"
scaled_meter xft-dpi
pass
