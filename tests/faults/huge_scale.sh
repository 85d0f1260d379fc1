#!/usr/bin/env bash
# A desktop scale far beyond any screen's (QT_SCALE_FACTOR=100, Xft.dpi
# 100000): the meter says so in one line and draws at the bounded ratio, 8,
# its window 8 times 353 x 196 pixels, in bounded time and memory, and a
# SIGTERM ends it with the save. MeterSize multiplies the ratio and is bounded
# alike: at a scale of 8 it adds nothing, and at 2 the meter is no bigger
# than the screen; each time one line says so.
# Usage: huge_scale.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

readonly MOST_RSS_KB=$((1024 * 1024))

start_desktop
as_ordinary_user

# scaled_meter NAME SIZE METER_SIZE ENV...: SIZE the window's, or "screen"
# for no bigger than the screen.
scaled_meter() {
  local dir=$WORK/$1
  user_folder "$dir" MeterSize "$3"
  (cd "$dir" && exec env QT_ENABLE_HIGHDPI_SCALING=1 "${@:4}" "${AS_USER[@]}" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
  METER_PID=$!
  HARNESS_PIDS+=("$METER_PID")
  wait_meter 60
  local size width height
  size=$(client_size "$METER")
  read -r width height <<<"$size"
  if [[ $2 == screen ]]; then
    ((width <= SCREEN_WIDTH && height <= SCREEN_HEIGHT && width >= SCREEN_WIDTH * 9 / 10)) ||
      fail "the meter's window is $size at $1, not the most of the screen that it can fill"
  else
    [[ $size == "$2" ]] || fail "the meter's window is $size at $1, not $2"
  fi
  if (($3 > 100)); then
    grep -q "^nimbrel: MeterSize=$3 would make the meter bigger than the screen.*; it is drawn at [0-9]* %$" "$WORK/meter.out" ||
      fail "no line about the bounded size at $1: $(<"$WORK/meter.out")"
  else
    grep -q 'drawing at 8$' "$WORK/meter.out" || fail "no line about the bounded ratio at $1: $(<"$WORK/meter.out")"
  fi
  local rss
  rss=$(rss_kb "$METER_PID")
  log "$1: $size, $rss kB"
  ((rss < MOST_RSS_KB)) || fail "the meter takes $rss kB at $1"
  kill -TERM "$METER_PID"
  wait_until 10 process_gone "$METER_PID" || fail "the meter outlived SIGTERM at $1"
}

scaled_meter scale-factor "2824 1568" 100 QT_SCALE_FACTOR=100
scaled_meter scale-factor-8-size-300 "2824 1568" 300 QT_SCALE_FACTOR=8
scaled_meter scale-factor-2-size-300 screen 300 QT_SCALE_FACTOR=2
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t100000\n' || fail "cannot set Xft.dpi"
scaled_meter xft-dpi "2824 1568" 100
pass
