/*
 * Computes the bar from its three arguments alone, each button as {visible, enabled}, so paired
 * buttons never show together.
 */
#include "app/CommandBar.h"

TCommandBar CommandBarFor(bool linkRunning, bool locked, bool slid) {
  TCommandBar bar;
  bar.synch = {!linkRunning, true};
  bar.synchOn = {linkRunning, true};
  bar.setup = {true, !linkRunning};
  bar.background = {true, !locked};
  bar.lock = {!locked, true};
  bar.lockOn = {locked, true};
  bar.scroll = {!slid, locked};
  bar.scrollOn = {slid, locked};
  return bar;
}
