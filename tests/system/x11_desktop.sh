#!/usr/bin/env bash
# Runs the X11 desktop's own test program on a private X server with openbox.
# Usage: x11_desktop.sh NIMBREL SOURCE_DIR TEST_PROGRAM
NIMBREL=$1 SOURCE_DIR=$2 PROGRAM=$3
source "$(dirname "$0")/harness.sh"

start_desktop
"$PROGRAM" || fail "$(basename "$PROGRAM") failed"
pass
