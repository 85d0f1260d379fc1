# Shared pieces of the fault tests and the soak: the system tests' harness
# (Xvfb and openbox, the programs, bounded waits, the cleanup of everything
# started) on displays of our own, and what is measured of a running process
# from outside: CPU time, resident memory, open descriptors, bytes read.
#
# A script sets NIMBREL, SOURCE_DIR, RECEIVER_PROGRAM and REFERENCE_BOX (the
# reference box program, for tests of the meter's boxes), then sources this.

source "$(dirname "${BASH_SOURCE[0]}")/../system/harness.sh"

# Our share of display numbers, apart from the system tests'.
readonly FAULTS_FIRST_DISPLAY=380
readonly FAULTS_LAST_DISPLAY=439
eval "$(declare -f start_desktop |
  sed 's/HARNESS_FIRST_DISPLAY/FAULTS_FIRST_DISPLAY/g; s/HARNESS_LAST_DISPLAY/FAULTS_LAST_DISPLAY/g')"

# The command bar, by the centre of each button's 22 x 20 place.
readonly SYNCH_X=36 LOCK_X=292 CLOSE_X=340 BUTTON_Y=185
readonly HOME_LEFT=194 HOME_TOP=108
CLOCK_TICKS=$(getconf CLK_TCK)
readonly CLOCK_TICKS

# ---- Measures of process $1 ----

# User and system CPU time, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }  # the name in parentheses may hold spaces
  local fields
  read -ra fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# The share of one CPU that process $2 used over the next $1 seconds, in percent.
cpu_percent_over() {
  local before after
  before=$(cpu_ticks "$2") || return 1
  sleep "$1"
  after=$(cpu_ticks "$2") || return 1
  awk -v d=$((after - before)) -v hz="$CLOCK_TICKS" -v s="$1" 'BEGIN { printf "%d\n", 100 * d / hz / s + 0.5 }'
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
fd_count() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
# Bytes the process has read with read() and its kind, the serial port's included.
bytes_read() { awk '/^rchar:/ { print $2 }' "/proc/$1/io"; }

# Whether process $2 reads more within $1 seconds: a peer that is being polled.
reads_more_within() {
  local before
  before=$(bytes_read "$2") && [[ -n $before ]] || return 1
  wait_until "$1" read_beyond "$2" "$before"
}
read_beyond() { (($(bytes_read "$1") > $2)); }

# Kills process $1 outright and reaps it, without the shell's notice of it.
kill_quietly() {
  kill -KILL "$1" 2>/dev/null
  { wait "$1"; } 2>/dev/null
  process_gone "$1" || fail "process $1 outlived SIGKILL"
}

# ---- Folders ----

# set_setting FILE KEY VALUE: the value of KEY's line, whatever the value holds.
set_setting() {
  awk -v key="$2" -v value="$3" \
    'index($0, key "=") == 1 { $0 = key "=" value substr($0, index($0, ";")) } { print }' "$1" >"$1.new" &&
    mv "$1.new" "$1"
}

# Content, size and time of every file of folder $1, and the list itself.
snapshot() {
  (cd "$1" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort -k 2)
}

# ---- The stand-in receiver and the meter ----

# The stand-in receiver without a window, on the link $1, with the signal
# options that follow. Sets SIM_PID.
start_sim_port() {
  local link=$1
  shift
  spawn "$RECEIVER_PROGRAM" --no-window --link "$link" "$@" >"$WORK/sim.out" 2>&1
  SIM_PID=$LAST_PID
  wait_until 10 test -L "$link" || { cat "$WORK/sim.out" >&2; fail "the stand-in's port did not appear at $link"; }
}

# Clicks a button of the meter's command bar. Apart in time, so that two
# presses are never taken for a double click.
press() {
  sleep 0.5
  click_at "$METER" "$1" "$BUTTON_Y"
}

# Closes the meter with its Close button; fails unless it ends with status 0.
close_meter() {
  press $CLOSE_X
  wait_until "${1:-10}" process_gone "$METER_PID" || fail "the meter did not end after Close"
  local status=0
  wait "$METER_PID" || status=$?
  ((status == 0)) || { cat "$WORK/meter.out" >&2; fail "the meter ended with status $status"; }
}

# Fails unless the meter still runs and shows its window.
meter_alive() {
  process_gone "$METER_PID" && { cat "$WORK/meter.out" >&2; fail "the meter ended: $*"; }
  window_by_title FormSmeter >/dev/null || fail "the meter's window is gone: $*"
}

# ---- The meter's boxes ----

# The meter's visible windows other than its own: its boxes.
meter_boxes() { xdotool search --onlyvisible --pid "$METER_PID" 2>/dev/null | grep -vx "$METER"; }
one_box() { [[ $(meter_boxes | wc -l) -eq 1 ]]; }

# Waits for exactly one box of the meter; prints its id.
wait_box() {
  wait_until "${1:-10}" one_box || return 1
  meter_boxes
}

# Whether box $1 says exactly text $2: a box built from that text by the same
# toolkit on the same screen (REFERENCE_BOX) must look the same to the pixel.
box_says() {
  local box=$1 text=$2 reference
  spawn "$REFERENCE_BOX" "$text"
  local reference_pid=$LAST_PID
  reference=$(wait_window Reference 15) || return 1
  # Out from under the meter's box: both come up centred, and a window that is
  # covered cannot be pictured.
  move_window "$reference" 0 0 || return 1
  rm -f "$WORK/reference.png" "$WORK/box.png"
  snap_window "$reference" "$WORK/reference.png" && snap_window "$box" "$WORK/box.png" || {
    import -window root "${TMPDIR:-/tmp}/screen.png"
    log "no picture of the boxes (the screen: screen.png in ${TMPDIR:-/tmp})"
    return 1
  }
  kill "$reference_pid"
  wait_until 5 process_gone "$reference_pid"
  local differing
  differing=$(compare -metric AE "$WORK/box.png" "$WORK/reference.png" null: 2>&1)
  [[ $differing == 0 ]] || {
    cp "$WORK/box.png" "${TMPDIR:-/tmp}/box.png" && cp "$WORK/reference.png" "${TMPDIR:-/tmp}/reference.png"
    log "the box differs from one that says \"$text\" in $differing pixels (box.png, reference.png in ${TMPDIR:-/tmp})"
    return 1
  }
}

# Closes box $1 with its OK button (the Return key).
dismiss_box() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1
  xdotool key --clearmodifiers Return
  wait_until 5 box_gone "$1"
}
box_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

# ---- As an ordinary user ----

# Root passes over TIOCEXCL, file modes and owners, which hides faults that
# every other user meets. Run as root, a test that calls this starts its
# meters (start_user_meter) as the user nobody, from a copy of the program it
# can reach, with a runtime folder and a home of its own; user_folder makes
# folders that user owns. Run as anyone else, both are the plain forms.
AS_USER=()
as_ordinary_user() {
  ((EUID == 0)) || return 0
  chmod 755 "$WORK"
  local runtime=$WORK/user-runtime home=$WORK/user-home
  mkdir -p "$WORK/user-bin" "$runtime" "$home"
  cp "$NIMBREL" "$WORK/user-bin/" && NIMBREL=$WORK/user-bin/$(basename "$NIMBREL")
  chown nobody:nogroup "$runtime" "$home" && chmod 700 "$runtime"
  AS_USER=(env XDG_RUNTIME_DIR="$runtime" HOME="$home" setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  log "the meter runs as the user nobody"
}

# A folder of the user the meters run as, holding the shipped settings:
# user_folder DIR [KEY VALUE].
user_folder() {
  mkdir -p "$1"
  cp "$SOURCE_DIR/packaging/ConfigSmeter.txt" "$1/ConfigSmeter.txt"
  [[ -n ${2:-} ]] && set_setting "$1/ConfigSmeter.txt" "$2" "$3"
  ((${#AS_USER[@]} == 0)) || chown -R nobody:nogroup "$1"
}

# Starts the meter in folder $1 as that user. Sets METER_PID.
start_user_meter() {
  (cd "$1" && exec "${AS_USER[@]}" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
  METER_PID=$!
  HARNESS_PIDS+=("$METER_PID")
}
not_shown() { ! window_by_title FormSmeter; }
