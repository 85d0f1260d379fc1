#!/usr/bin/env bash
# A start from the menu that fails says so: the desktop entry launched with
# gio, as the menu does, over a ConfigSmeter.txt of five lines, shows the
# meter's own words in a box, which a screen reader reads over the
# accessibility bus; after OK the launcher ends with the meter's status and
# the file is as it was. An installation is laid out in a scratch prefix.
# Usage: menu_start.sh NIMBREL SOURCE_DIR LAUNCHER FAILURE_BOX
NIMBREL=$1 SOURCE_DIR=$2 LAUNCHER=$3 FAILURE_BOX=$4
source "$(dirname "$0")/harness.sh"

command -v gio >/dev/null || fail "gio (Debian libglib2.0-bin) is missing: run scripts/deps"
start_desktop
start_accessibility_bus

prefix=$WORK/prefix
mkdir -p "$prefix/bin" "$prefix/libexec/nimbrel" "$prefix/share/nimbrel" "$prefix/share/applications"
cp "$NIMBREL" "$LAUNCHER" "$prefix/bin/"
chmod 755 "$prefix/bin/nimbrel-desktop"  # as the installation makes it
cp "$FAILURE_BOX" "$prefix/libexec/nimbrel/"
cp "$SOURCE_DIR/packaging/ConfigSmeter.txt" "$prefix/share/nimbrel/"
cp "$SOURCE_DIR/packaging/nimbrel.desktop" "$prefix/share/applications/"
export XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME/nimbrel"
head -n 5 "$SOURCE_DIR/packaging/ConfigSmeter.txt" >"$XDG_CONFIG_HOME/nimbrel/ConfigSmeter.txt"
before=$(sha256sum <"$XDG_CONFIG_HOME/nimbrel/ConfigSmeter.txt")

# gio returns once the launcher is started; the launcher's words go to a file of ours.
PATH=$prefix/bin:$PATH gio launch "$prefix/share/applications/nimbrel.desktop" 2>"$WORK/launch.err" ||
  fail "gio launch failed: $(cat "$WORK/launch.err")"
launcher_gone() { ! pgrep -f "$prefix/bin/nimbrel-desktop" >/dev/null; }
"$ATSPI_PYTHON" "$(dirname "$0")/atspi_check.py" box "Nimbrel ended with an error (status 1)" \
  "ConfigSmeter.txt has 5 lines, fewer than the 12 a settings file needs" ||
  fail "no box with the meter's words"
wait_until 5 launcher_gone || fail "the launcher still runs after OK"
[[ $(sha256sum <"$XDG_CONFIG_HOME/nimbrel/ConfigSmeter.txt") == "$before" ]] || fail "the settings file changed"
pass
