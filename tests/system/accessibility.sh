#!/usr/bin/env bash
# The meter as assistive technology sees it, over a real accessibility bus
# (at-spi2) under the private X server: atspi_check.py walks the tree, presses
# buttons through their actions, reads the level the stand-in sends.
# Usage: accessibility.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly LEVEL=130 READING=S9+20
# The bindings live in the system's Python, whichever python3 comes first.
readonly PYTHON=/usr/bin/python3

start_desktop
# A session bus of our own, and on it the accessibility bus: Qt joins one
# that is there when it starts, and starts none itself. The bus starts no
# services, so that everything on it is ours to stop.
cat >"$WORK/session.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
spawn dbus-daemon --config-file="$WORK/session.conf" --nofork --print-address=3 3>"$WORK/bus.address" 2>"$WORK/bus.log"
wait_until 5 test -s "$WORK/bus.address" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus.address")
export DBUS_SESSION_BUS_ADDRESS
spawn /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$WORK/launcher.log"
bus_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.a11y.Bus | grep -q 'boolean true'
}
wait_until 10 bus_up || fail "the accessibility bus did not start: $(cat "$WORK/launcher.log")"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

spawn "$RECEIVER_PROGRAM" --title Perseus --level $LEVEL --link "$WORK/receiver.tty" >"$WORK/receiver.out" 2>&1
wait_until 10 test -L "$WORK/receiver.tty" || fail "the stand-in made no link"
dir=$(prepare_folder LockOn=0 "ComCat1=$WORK/receiver.tty")
start_meter "$dir"
wait_meter
[[ $(xprop -id "$METER" -notype WM_NAME) == *'"FormSmeter"'* ]] || fail "the title is $(xprop -id "$METER" WM_NAME)"

timeout 90 "$PYTHON" "$(dirname "$0")/atspi_check.py" $LEVEL "$READING" ${DUMP:-} || {
  cat "$WORK/meter.out" >&2
  fail "the accessibility check failed"
}
process_gone "$METER_PID" && fail "the meter ended"
pass
