"""The meter as a screen reader finds it over the accessibility bus.

  atspi_check.py tree LEVEL READING: the window's name and description, a
    named, unfocusable push button with a press action for each button shown,
    the level the stand-in sends as a value with its S-unit reading, and the
    setup dialog's address fields by their own names.
  atspi_check.py ports PORT: the setup dialog's port selector offers PORT.
  atspi_check.py box WORDS...: the launcher's failure box shows each of the
    WORDS; its OK button is pressed.

Every wait is bounded; the first failure ends the check with status 1 and a
line saying what was found instead.
"""
import sys
import time

import pyatspi

LIMIT_S = 10
BUTTONS = ["Setup", "Start link", "Slide up", "Lock to receiver", "Minimize", "Close"]


def fail(why):
    print(f"atspi_check: FAIL: {why}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    end = time.monotonic() + LIMIT_S
    while time.monotonic() < end:
        try:
            found = probe()
        except Exception:  # an object that went away mid-walk: look again
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail(f"{what} within {LIMIT_S} s")


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def meter_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Nimbrel":
            return app
    return None


def find(app, role, name=None, only_showing=True):
    for node in walk(app):
        if node.getRoleName() == role and (name is None or node.name == name):
            if not only_showing or showing(node):
                return node
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"{node.name!r} offers no press action: {names}")
    action.doAction(names.index("Press"))


def check_window(app):
    window = wait_for("the meter window in the tree", lambda: find(app, "frame", "Nimbrel S-meter"))
    if "S-meter" not in window.description or "signal level" not in window.description:
        fail(f"window description {window.description!r}")


def check_buttons(app):
    buttons = [n for n in walk(app) if n.getRoleName() == "push button" and showing(n)]
    names = sorted(b.name for b in buttons)
    if names != sorted(BUTTONS):
        fail(f"the buttons shown are named {names}, not {sorted(BUTTONS)}")
    for button in buttons:
        if button.getState().contains(pyatspi.STATE_FOCUSABLE):
            fail(f"{button.name!r} is focusable")
        action = button.queryAction()
        if "Press" not in [action.getName(i) for i in range(action.nActions)]:
            fail(f"{button.name!r} has no press action")


def check_level(app, level, reading):
    press(find(app, "push button", "Start link"))
    wait_for("the Stop link button after pressing Start link", lambda: find(app, "push button", "Stop link"))
    needle = find(app, "progress bar", "Signal level")
    if needle is None:
        fail("no progress bar named Signal level")
    value = needle.queryValue()
    if (value.minimumValue, value.maximumValue) != (0, 255):
        fail(f"level range {value.minimumValue}..{value.maximumValue}")
    wait_for(f"level {level} as the value (last {value.currentValue})", lambda: value.currentValue == level)
    wait_for(f"reading {reading!r} (last {needle.description!r})", lambda: needle.description.startswith(reading + " "))
    press(find(app, "push button", "Stop link"))
    wait_for("the Start link button back", lambda: find(app, "push button", "Start link"))


def check_setup(app):
    press(find(app, "push button", "Setup"))
    dialog = wait_for("the setup dialog", lambda: find(app, "dialog", "Setup"))
    for name in ["Receiver's CI-V address (To Cat)", "Meter's CI-V address (From Cat)"]:
        if find(dialog, "text", name, only_showing=False) is None:
            fail(f"no field named {name!r} in the setup dialog: "
                 f"{[(n.getRoleName(), n.name) for n in walk(dialog) if n.getRoleName() in ('text', 'combo box')]}")
    press(find(dialog, "push button", "Cancel"))
    wait_for("the setup dialog to close", lambda: find(app, "dialog", "Setup") is None)


def port_items(dialog):
    selector = find(dialog, "combo box", only_showing=False)
    if selector is None:
        fail("no port selector in the setup dialog")
    return [n.name for n in walk(selector) if n.getRoleName() == "list item"]


def check_ports(app, port):
    press(find(app, "push button", "Setup"))
    dialog = wait_for("the setup dialog", lambda: find(app, "dialog", "Setup"))
    items = port_items(dialog)
    if port not in items:
        fail(f"the port selector offers {items}, not {port}")
    press(find(dialog, "push button", "Cancel"))
    wait_for("the setup dialog to close", lambda: find(app, "dialog", "Setup") is None)


def app_named(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def check_failure_box(words):
    app = wait_for("the failure box on the accessibility bus", lambda: app_named("nimbrel-failure-box"))
    box = wait_for("the failure box's dialog", lambda: find(app, "dialog") or find(app, "alert"))
    texts = [n.name for n in walk(box) if n.getRoleName() == "label"]
    for part in words:
        if not any(part in text for text in texts):
            fail(f"the failure box does not say {part!r}; it says {texts}")
    press(find(box, "push button", "OK"))


def main():
    if sys.argv[1] == "box":
        check_failure_box(sys.argv[2:])
        print("atspi_check: all found")
        return
    app = wait_for("the meter on the accessibility bus", meter_app)
    if sys.argv[1] == "tree":
        check_window(app)
        check_buttons(app)
        check_level(app, int(sys.argv[2]), sys.argv[3])
        check_setup(app)
    elif sys.argv[1] == "ports":
        check_ports(app, sys.argv[2])
    print("atspi_check: all found")


main()
