#!/usr/bin/env bash
# The meter where it cannot dock on a Wayland session says so in one line on
# standard error and runs on: as a Wayland window of its own
# (QT_QPA_PLATFORM=wayland), which the compositor alone places; on a session
# with no X server to see the receiver's window on; and asked for Wayland
# without Qt's Wayland plugin, when it runs on the X server instead (and docks
# there). Under headless kwin_wayland, and Xvfb with openbox; the first two
# with no session bus, so that no KWin script docks the meter.
# Usage: wayland_session.sh NIMBREL SOURCE_DIR
NIMBREL=$1 SOURCE_DIR=$2
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/compositors.sh"

readonly RUNS_ON_S=3
# What must hold while the meter runs, besides its running.
WHILE_RUNNING=true

# Runs the meter with the environment given ($@: NAME=VALUE ...), waits for
# its line on standard error, checks that it runs on, and ends it. Sets OUT.
meter_says() {
  local line=$1
  shift
  OUT=$WORK/meter.$RANDOM.out
  (cd "$dir" && exec env "$@" "$NIMBREL" >"$OUT" 2>&1) &
  local meter=$!
  HARNESS_PIDS+=("$meter")
  wait_until 10 grep -qF "$line" "$OUT" || { cat "$OUT" >&2; fail "the meter did not say: $line"; }
  holds_for $RUNS_ON_S kill -0 "$meter" || { cat "$OUT" >&2; fail "the meter ended after: $line"; }
  (($(grep -c '^nimbrel: ' "$OUT") == 1)) || { cat "$OUT" >&2; fail "more than one line for: $line"; }
  $WHILE_RUNNING || fail "while the meter ran after: $line"
  kill "$meter"
  wait_until 5 process_gone "$meter" || fail "the meter did not end on SIGTERM"
}

start_desktop
x_display=$DISPLAY
command -v kwin_wayland >/dev/null || skip "no kwin_wayland (Debian: kwin-wayland)"
start_kwin
dir=$(prepare_folder LockOn=1)
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS)
[[ -e $plugins/platforms/libqwayland-generic.so ]] || skip "no Qt Wayland plugin (Debian: qt6-wayland)"

meter_says "is placed by the compositor alone: the meter does not dock" \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$COMPOSITOR_SOCKET DBUS_SESSION_BUS_ADDRESS=disabled:
meter_says "no X server (XWayland) to see the receiver's window on" \
  -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=$COMPOSITOR_SOCKET DBUS_SESSION_BUS_ADDRESS=disabled:

# Qt's plugins but the Wayland one.
mkdir -p "$WORK/plugins"
ln -s "$plugins/platforms/libqxcb.so" "$WORK/plugins/libqxcb.so"
meter_on_x() { DISPLAY=$x_display wait_window FormSmeter 5; }
WHILE_RUNNING=meter_on_x
meter_says "libqwayland-generic.so is missing (Debian: qt6-wayland): the meter runs on the X server (XWayland) instead" \
  QT_QPA_PLATFORM=wayland QT_QPA_PLATFORM_PLUGIN_PATH="$WORK/plugins" DISPLAY="$x_display"
pass
