#!/usr/bin/env bash
# SIGTERM, SIGHUP or SIGINT while the save cannot be written (a read-only
# folder, the file replaced by a link to a device): nobody is there to answer
# a box, so the meter ends at once with the reason on standard error and a
# status other than 0, also when a box of its own was up before the signal.
# Usage: signal_failing_save.sh NIMBREL SOURCE_DIR NIMBREL_SIM REFERENCE_BOX
NIMBREL=$1 SOURCE_DIR=$2 RECEIVER_PROGRAM=$3 REFERENCE_BOX=$4
source "$(dirname "$0")/faults.sh"

start_desktop
as_ordinary_user

# ends_unsaved SIGNAL: the meter ends within the bound, saying why, status not 0.
ends_unsaved() {
  kill -s "$1" "$METER_PID"
  wait_until 10 process_gone "$METER_PID" || fail "the meter outlived SIG$1 ($case)"
  local status=0
  wait "$METER_PID" || status=$?
  ((status != 0)) || fail "SIG$1 with a failed save ended with status 0 ($case)"
  grep -qx 'nimbrel: File ConfigSmeter.txt not saved.' "$WORK/meter.out" ||
    fail "no reason on standard error ($case): $(<"$WORK/meter.out")"
}

n=0
for case in read-only-folder link-to-null box-up; do
  for signal in TERM HUP INT; do
    dir=$WORK/$case-$signal
    user_folder "$dir" OffsetTop 401
    if [[ $case == box-up ]]; then set_setting "$dir/ConfigSmeter.txt" ComCat1 /dev/no-such-port; fi
    # Background commands of a script start with SIGINT ignored: the default back.
    (cd "$dir" && exec env --default-signal=INT "${AS_USER[@]}" "$NIMBREL" >"$WORK/meter.out" 2>&1) &
    METER_PID=$!
    HARNESS_PIDS+=("$METER_PID")
    wait_meter
    press $LOCK_X  # something to save
    case $case in
      read-only-folder) chmod a-w "$dir" ;;
      link-to-null) ln -sf /dev/null "$dir/ConfigSmeter.txt" ;;
      box-up)
        press $SYNCH_X
        wait_box >/dev/null || fail "no open-failure box ($case)"
        chmod a-w "$dir"
        ;;
    esac
    ends_unsaved "$signal"
    [[ $case == link-to-null ]] && { [[ -c /dev/null ]] || fail "/dev/null is no device any more"; }
    n=$((n + 1))
  done
done
log "$n meters ended without waiting on a box"
pass
