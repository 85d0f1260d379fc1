#!/usr/bin/env bash
# Levels published by the real meter to a real mosquitto broker started here
# on a free port, and taken by mosquitto_sub: the rows arrive as JSON with the
# stand-in's level read as the face reads it, at most ten a second; the
# broker stopped and started again, they arrive again with no click.
# Usage: publish.sh NIMBREL SOURCE_DIR NIMBREL_SIM
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3
source "$(dirname "$0")/harness.sh"

readonly SYNCH="36 185" CLOSE="340 185" TOPIC=shack/nimbrel
MOSQUITTO=$(PATH=$PATH:/usr/sbin command -v mosquitto) || { log "SKIP: mosquitto is not installed"; exit 0; }
port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$WORK/mosquitto.conf"
start_broker() {
  spawn "$MOSQUITTO" -c "$WORK/mosquitto.conf" >>"$WORK/mosquitto.log" 2>&1
  BROKER_PID=$LAST_PID
  wait_until 10 broker_up || fail "mosquitto did not start: $(cat "$WORK/mosquitto.log")"
}
broker_up() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
# Messages as the face reads level 130 from the link, with the stand-in's
# frequency, each >= 100 ms after the one before.
check_messages() {
  python3 - "$1" "$2" "$link" <<'PY'
import datetime, json, sys
lines = [l for l in open(sys.argv[1]) if l.strip()]
if len(lines) != int(sys.argv[2]): sys.exit(f"{len(lines)} messages, not {sys.argv[2]}")
before = None
for line in lines:
    m = json.loads(line)
    if (m["level"], m["s_units"], m["dbm"], m["source"], m["frequency_hz"]) != (130, "S9+20", -53.0, sys.argv[3], 7200000):
        sys.exit(f"not the stand-in's reading: {line.strip()}")
    at = datetime.datetime.fromisoformat(m["time_utc"].replace("Z", "+00:00"))
    if before and (at - before).total_seconds() < 0.1: sys.exit(f"two messages {at - before} apart")
    before = at
PY
}

start_desktop
start_broker
link=$WORK/cat.tty
spawn "$RECEIVER_PROGRAM" --no-window --link "$link" --level 130 >"$WORK/sim.out" 2>&1
wait_until 10 test -L "$link" || { cat "$WORK/sim.out" >&2; fail "the stand-in's port did not appear"; }
dir=$(prepare_folder "ComCat1=$link" "LevelPublish=mqtt://127.0.0.1:$port/$TOPIC")
start_meter "$dir"
wait_meter
mosquitto_sub -h 127.0.0.1 -p "$port" -t "$TOPIC" -C 20 -W 30 >"$WORK/first.txt" &
subscriber=$!
HARNESS_PIDS+=("$subscriber")
click_at "$METER" $SYNCH
wait "$subscriber" || fail "the subscriber got $(wc -l <"$WORK/first.txt") of 20 messages: $(cat "$WORK/meter.out")"
why=$(check_messages "$WORK/first.txt" 20 2>&1) || fail "$why"

kill "$BROKER_PID"
wait_until 10 process_gone "$BROKER_PID" || fail "mosquitto did not stop"
sleep 1
start_broker
mosquitto_sub -h 127.0.0.1 -p "$port" -t "$TOPIC" -C 5 -W 30 >"$WORK/again.txt" &
subscriber=$!
HARNESS_PIDS+=("$subscriber")
wait "$subscriber" || fail "after the broker came back the subscriber got $(wc -l <"$WORK/again.txt") of 5 messages"
why=$(check_messages "$WORK/again.txt" 5 2>&1) || fail "after the broker came back: $why"
grep -q "cannot publish the levels to mqtt://127.0.0.1:$port/$TOPIC" "$WORK/meter.out" ||
  fail "the meter did not say the broker went: $(cat "$WORK/meter.out")"
click_at "$METER" $CLOSE
wait_until 10 process_gone "$METER_PID" || fail "the meter did not end after Close"
pass
