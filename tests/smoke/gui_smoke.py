#!/usr/bin/env python3
"""The real panel on the simulated kit, used the way a person uses it.

Finds every control over the accessibility bus (AT-SPI), checks its role,
name and state, and works the panel with real X pointer events at the
places the controls report: a refused Read Device and its message, power
on, a new choice in every radio group, Program Device, Read Device, the
five read-outs, the trim panel, and Escape to close.

Usage: gui_smoke.py PATH/TO/quillon  (DISPLAY and the session bus set up
by scripts/ci/gui-smoke.sh)
"""

import os
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 20.0  # seconds for anything to happen
TITLE = "ZT 7410C Demo Kit  Ver:15.0729"

# Every control that shows at start: (role, name, the panel it sits in).
RADIOS = {
    "Counter Setting": ["1 (Standard 555)", "10", "100", "1K", "10K", "100K", "1M"],
    "Operating Mode": ["Astable", "Monostable"],
    "Power Setting": ["Micro", "Low"],
    "Trip Levels": ["Std. 33% - 66%", "Low 10% - 90%"],
    "Device Power:": ["ON ", "OFF"],
    "Reset-B Pin:": ["HI (Inactive)", "LO (Active)"],
    "Trig-B Pin:": ["HI (Inactive)", "LO (Active)"],
}
DEFAULTS = {"1 (Standard 555)", "Astable", "Micro", "Std. 33% - 66%", "OFF", "HI (Inactive)"}
READOUTS = ["Part Type:", "Counter:", "Op. Mode:", "Pwr.Mode:", "Trip Level:"]
OTHERS = (
    [("push button", n) for n in ("Read Device", "Program Device", "Neg. Pulse")]
    + [("panel", n) for n in ("Read Configuration", "Program Configuration", "Trim Capacitor")]
    + [("panel", n) for n in RADIOS]
    + [("label", n) for n in READOUTS]
    + [("text", n) for n in READOUTS]
    + [("image", "ZT7410C Demo Kit")]
)

# What a read of a ZT7410C adds: the trim panel.
TRIM = (
    [("text", "Trim setting to program"), ("text", "Trim setting read from the chip"), ("panel", "")]
    + [("push button", n) for n in ("+127", "0", "-127", "Program", "Read")]
    + [(role, n) for n in ("10X", "1X") for role in ("label", "filler")]
    + [("push button", f"{n} {way}") for n in ("10X", "1X") for way in ("up", "down")]
)

failures = []


def fail(message):
    print("FAIL:", message)
    failures.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls until probe() is true; bounded."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise SystemExit(f"FAIL: timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def walk(obj):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from walk(child)


def showing(root):
    return [o for o in walk(root) if "showing" in states(o)]


def find(root, role, name, panel=None):
    for o in walk(root):
        if o.getRoleName() == role and o.name == name and (panel is None or o.parent.name == panel):
            return o
    return None


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount) if app.getChildAtIndex(i) is not None]


def text_of(obj):
    return obj.queryText().getText(0, -1)


def click(obj):
    """A real pointer click at the middle of the control's screen extents."""
    e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(e.width > 0 and e.height > 0, f"{obj.name!r} has no place on the screen")
    x, y = e.x + e.width // 2, e.y + e.height // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)


def choose(main, panel, name):
    button = find(main, "radio button", name, panel)
    check(button is not None, f"no radio button {name!r} in {panel!r}")
    click(button)
    wait_for(f"{name!r} checked", lambda: "checked" in states(button))
    for other in RADIOS[panel]:
        if other != name:
            check("checked" not in states(find(main, "radio button", other, panel)), f"{other!r} still checked")


def no_message_box(app):
    for w in windows(app):
        if w.name != TITLE and "showing" in states(w):
            texts = [o.name for o in walk(w) if o.getRoleName() == "label"]
            fail(f"unexpected message box {w.name!r}: {texts}")


def main():
    quillon = sys.argv[1]
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    process = subprocess.Popen([quillon, "--driver", "sim"], env=env)
    try:
        run(process)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    if failures:
        raise SystemExit(f"{len(failures)} check(s) failed")
    print("gui smoke: all checks passed")


def run(process):
    desktop = pyatspi.Registry.getDesktop(0)

    def the_app():
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == "Quillon":
                return a
        return None

    app = wait_for("the panel on the accessibility bus", the_app)
    main = wait_for("the main window", lambda: find(app, "dialog", TITLE) or next(
        (w for w in windows(app) if w.name == TITLE), None))
    wait_for("the main window showing", lambda: "showing" in states(main))
    check(main.getRoleName() in ("dialog", "frame"), f"main window role {main.getRoleName()!r}")

    # Every control: role, name, where it sits, and state.
    def shown_controls():
        return sorted((o.getRoleName(), o.name) for o in showing(main) if o.getRoleName() != "radio button")

    check(shown_controls() == sorted(OTHERS), f"controls shown: {shown_controls()}")
    for panel, names in RADIOS.items():
        box = find(main, "panel", panel)
        if not check(box is not None, f"no panel {panel!r}"):
            continue
        got = [box.getChildAtIndex(i).name for i in range(box.childCount)]
        check(got == names, f"{panel!r} holds {got}")
        for i in range(box.childCount):
            radio = box.getChildAtIndex(i)
            s = states(radio)
            check(radio.getRoleName() == "radio button", f"{radio.name!r} is a {radio.getRoleName()}")
            check({"enabled", "sensitive", "showing", "focusable"} <= s, f"{radio.name!r} states {s}")
            check(("checked" in s) == (radio.name in DEFAULTS), f"{panel!r} {radio.name!r} checked: {'checked' in s}")
    for o in showing(main):
        check({"enabled", "sensitive", "visible"} <= states(o), f"{o.name!r} states {states(o)}")
    trim_entry = find(main, "text", "Trim setting to program")
    check(trim_entry is not None and "showing" not in states(trim_entry), "trim panel shown before a read")

    # Read Device with the power off: the message, answered with OK.
    click(find(main, "push button", "Read Device"))
    box = wait_for("the power-off message", lambda: next(
        (w for w in windows(app) if w.name != TITLE and "showing" in states(w)), None))
    labels = [o.name for o in walk(box) if o.getRoleName() == "label"]
    check("Turn Device Power ON first !" in labels, f"message box says {labels}")
    click(wait_for("its OK button", lambda: find(box, "push button", "OK")))
    wait_for("the message gone", lambda: all(w.name == TITLE or "showing" not in states(w) for w in windows(app)))

    # Power on, a new choice in every group of settings, Program Device.
    choose(main, "Device Power:", "ON ")
    for panel, name in [("Counter Setting", "10K"), ("Operating Mode", "Monostable"),
                        ("Power Setting", "Low"), ("Trip Levels", "Low 10% - 90%")]:
        choose(main, panel, name)
    readouts = {n: find(main, "text", n) for n in READOUTS}
    click(find(main, "push button", "Program Device"))
    expected = {"Part Type:": "ZT7410C", "Counter:": " 10K", "Op. Mode:": "Mono   ", "Pwr.Mode:": "Low  ",
                "Trip Level:": "Low Volt"}
    wait_for("the read-back after Program Device", lambda: text_of(readouts["Counter:"]) == " 10K")
    no_message_box(app)

    # Read Device again, into emptied read-outs.
    for n in READOUTS:
        readouts[n].queryEditableText().setTextContents("")
    click(find(main, "push button", "Read Device"))
    wait_for("the read-outs after Read Device", lambda: text_of(readouts["Trip Level:"]) != "")
    for n, text in expected.items():
        check(text_of(readouts[n]) == text, f"read-out {n!r} is {text_of(readouts[n])!r}, not {text!r}")
    wait_for("the trim panel after reading a ZT7410C", lambda: "showing" in states(trim_entry))
    check(shown_controls() == sorted(OTHERS + TRIM), f"controls shown with the trim panel: {shown_controls()}")
    no_message_box(app)

    # The pins, then Escape closes the window.
    choose(main, "Reset-B Pin:", "LO (Active)")
    choose(main, "Trig-B Pin:", "LO (Active)")
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    try:
        code = process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise SystemExit("FAIL: Escape did not close the panel")
    check(code == 0, f"exit code {code}")


if __name__ == "__main__":
    main()
