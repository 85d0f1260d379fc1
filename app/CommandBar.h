// The command bar's rule, apart from the buttons: from whether the link runs,
// the lock is on and the meter is slid up, the state of every button that
// changes. The window applies it in one place (ShowCommandBar) after each
// change of the three.
#pragma once

struct TButtonState {
  bool visible = true;
  bool enabled = true;
  friend bool operator==(const TButtonState&, const TButtonState&) = default;
};

struct TCommandBar {
  // Synch and SynchOn show in turn; Setup only while the link is stopped.
  TButtonState synch, synchOn, setup;
  // The background switch only while free; Lock and LockOn in turn.
  TButtonState background, lock, lockOn;
  // Scroll and ScrollOn show by the slide and work only while locked.
  TButtonState scroll, scrollOn;
  friend bool operator==(const TCommandBar&, const TCommandBar&) = default;
};

TCommandBar CommandBarFor(bool linkRunning, bool locked, bool slid);
