#!/usr/bin/env bash
# The ends that would otherwise be silent: --help and --version answer on
# standard output without a display, a lock or a settings file; a settings
# file under twelve lines ends the meter with one line on standard error that
# names the file and why, and exit status 1, the file untouched, with a session
# and without one.
# Usage: start_messages.sh NIMBREL SOURCE_DIR
NIMBREL=$1 SOURCE_DIR=$2
source "$(dirname "$0")/harness.sh"

readonly SHORT_LINES=11

empty() { [[ -z "$(ls -A "$1")" ]]; }

mkdir -p "$WORK/empty"
for option in --help --version; do
  (cd "$WORK/empty" && env -u DISPLAY "$NIMBREL" $option >"$WORK/out" 2>"$WORK/err")
  status=$?
  ((status == 0)) || fail "$option ended with status $status: $(cat "$WORK/err")"
  [[ -s $WORK/out && ! -s $WORK/err ]] || fail "$option: out \"$(cat "$WORK/out")\", err \"$(cat "$WORK/err")\""
  empty "$WORK/empty" || fail "$option left files: $(ls -A "$WORK/empty")"
  empty "$XDG_RUNTIME_DIR" || fail "$option took the lock: $(ls -A "$XDG_RUNTIME_DIR")"
done
grep -q '^nimbrel [0-9]' "$WORK/out" || fail "--version printed \"$(cat "$WORK/out")\""

start_desktop
dir=$WORK/short
mkdir -p "$dir"
head -n $SHORT_LINES "$SOURCE_DIR/packaging/ConfigSmeter.txt" >"$dir/ConfigSmeter.txt"
before=$(sha256sum "$dir/ConfigSmeter.txt")
# In a session and without one (no XDG_RUNTIME_DIR): the same one line, and
# nothing of Qt's about the missing variable.
for session in with without; do
  if [[ $session == with ]]; then
    start_meter "$dir"
  else
    start_meter "$dir" XDG_RUNTIME_DIR
  fi
  wait_until 15 process_gone "$METER_PID" || fail "still running with a file of $SHORT_LINES lines ($session a session)"
  wait "$METER_PID"
  status=$?
  ((status == 1)) || fail "ended with status $status, not 1 ($session a session)"
  grep -v '^==' "$WORK/meter.out" >"$WORK/said"  # the sanitizers' own lines aside
  (($(wc -l <"$WORK/said") == 1)) || fail "said not one line ($session a session): $(cat "$WORK/said")"
  grep -qF "$dir/ConfigSmeter.txt has $SHORT_LINES lines, fewer than the 12" "$WORK/said" ||
    fail "said \"$(cat "$WORK/said")\""
  [[ $(sha256sum "$dir/ConfigSmeter.txt") == "$before" ]] || fail "the file changed"
  [[ $(ls -A "$dir") == ConfigSmeter.txt ]] || fail "files appeared: $(ls -A "$dir")"
done
pass
