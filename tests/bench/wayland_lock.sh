#!/usr/bin/env bash
# The lock tick under headless sway with XWayland, where the meter places
# itself and reads the receiver's place through sway's IPC (one get_tree a
# tick), against the same meter on the same X server without it (X11 alone),
# the two in turn: the meter locked at 25 ms to the stand-in receiver's
# floating X11 window. One line a run: "arm cpu0_ms_per_s=... (the meter)
# cpu1_ms_per_s=... (sway) cpu2_ms_per_s=... (its X server) load=...".
# Usage: wayland_lock.sh NIMBREL SOURCE_DIR NIMBREL_SIM PROBE SECONDS RUNS
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 PROBE=$4 RUN_SECONDS=$5 RUNS=$6
source "$(dirname "$0")/../system/harness.sh"
source "$(dirname "$0")/../system/compositors.sh"

start_sway
spawn "$RECEIVER_PROGRAM" --title Perseus --level 0 --link "$WORK/receiver.tty" >"$WORK/receiver.out" 2>&1
wait_window Perseus 15 >/dev/null || { cat "$WORK/receiver.out" >&2; fail "the receiver's window did not appear"; }
floated() {
  swaymsg -s "$SWAYSOCK" '[title="^Perseus$"] floating enable, move absolute position 100 50' >/dev/null
  [[ "$(sway_view frame Perseus)" == "100 50" ]]
}
wait_until 5 floated || fail "the receiver did not float to 100 50"
# wlroots writes its own pid into the display's lock, and starts the X server
# as no child of sway's: it is found by its display.
xserver=$(pgrep -f "^Xwayland $DISPLAY " | head -n 1) || fail "no Xwayland on $DISPLAY"

for ((i = 0; i < RUNS; i++)); do
  for arm in sway x11; do
    dir=$(prepare_folder LockOn=1 TimerLock=25 CheckPerseus=0)
    if [[ $arm == sway ]]; then
      start_meter "$dir"
    else
      start_meter "$dir" SWAYSOCK
    fi
    wait_meter
    sleep 1  # past the first show and its docking
    echo "$arm $("$PROBE" cpu "$RUN_SECONDS" "$METER_PID" "$COMPOSITOR_PID" "$xserver") load=$(cut -d' ' -f1 /proc/loadavg)"
    kill "$METER_PID" && wait "$METER_PID" 2>/dev/null
    wait_until 10 process_gone "$METER_PID" || fail "the meter did not end"
  done
done
