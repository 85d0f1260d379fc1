#!/usr/bin/env bash
# Runs the X11 desktop's own test program on a private X server with openbox,
# and its rectangle test once more at a device pixel ratio of 2.
# Usage: x11_desktop.sh NIMBREL SOURCE_DIR TEST_PROGRAM
NIMBREL=$1 SOURCE_DIR=$2 PROGRAM=$3
source "$(dirname "$0")/harness.sh"

start_desktop
"$PROGRAM" || fail "$(basename "$PROGRAM") failed"
# Rectangles in logical pixels on a desktop at 200 %.
QT_ENABLE_HIGHDPI_SCALING=1 QT_SCALE_FACTOR=2 "$PROGRAM" outerRectangleIncludesFrame ||
  fail "$(basename "$PROGRAM") failed at scale 2"
pass
