#!/usr/bin/env python3
"""Works a running panel window the way a person does, with real X input.

Finds the window by its title on the X display, takes the controls' places
from the panel's dialog template (panel/dialog_template.cpp, in dialog
units) scaled to the window's size, and clicks and types with xdotool:
Device Power ON, Read Device, a counter and a mode, Program Device, a trim
value typed into the entry, trim Program and Read. Takes a screenshot
before and after, checks that the read-out boxes were empty and are filled,
then closes the window with Escape. The same run works the Windows panel
(under Wine) and the Qt panel alike.

    drive_panel.py --template panel/dialog_template.cpp --title TITLE --out PREFIX

Writes PREFIX-before.png and PREFIX.png; exits 1 when a check fails. A box
counts as empty with at most a caret's worth of dark pixels in it, and as
filled with some text's worth.
"""

import argparse
import re
import subprocess
import sys
import time

# The template's size in dialog units.
TEMPLATE_W, TEMPLATE_H = 333, 194

# The read-out boxes: empty at start, filled after the run.
READOUTS = ["IDC_PART_TYPE", "IDC_COUNTER", "IDC_OP_MODE", "IDC_POWER_MODE", "IDC_TRIP_LEVEL",
            "IDC_TRIM_READOUT"]


def read_template(path):
    """The main dialog's rows by identifier name: (x, y, w, h) in dialog units."""
    rows = {}
    pattern = re.compile(r"\{K::\w+,\s*(IDC_\w+),\s*\"[^\"]*\",\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),")
    with open(path, encoding="utf-8") as source:
        for match in pattern.finditer(source.read()):
            rows.setdefault(match.group(1), tuple(int(v) for v in match.groups()[1:]))
    return rows


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def find_window(title, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.2)
    sys.exit(f"drive_panel: no window '{title}' after {timeout} s")


class Panel:
    def __init__(self, window, rows):
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
        self.x, self.y = int(geometry["X"]), int(geometry["Y"])
        self.w, self.h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        self.rows = rows
        print(f"drive_panel: window {self.w}x{self.h} at {self.x},{self.y}: "
              f"{self.w / TEMPLATE_W:.3f} x {self.h / TEMPLATE_H:.3f} px per dialog unit")

    def area(self, name, inset=0):
        """The control's rectangle on the screen, in pixels."""
        x, y, w, h = self.rows[name]
        sx, sy = self.w / TEMPLATE_W, self.h / TEMPLATE_H
        left, top = self.x + round(x * sx) + inset, self.y + round(y * sy) + inset
        return left, top, round(w * sx) - 2 * inset, round(h * sy) - 2 * inset

    def point(self, name, fy=0.5):
        left, top, width, height = self.area(name)
        return left + width // 2, top + round(height * fy)

    def click(self, name, fy=0.5, pause=0.4):
        x, y = self.point(name, fy)
        xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(pause)

    def key(self, *keys):
        # The pointer over the window: without a window manager the keyboard
        # goes where the pointer is.
        xdotool("mousemove", str(self.x + self.w // 2), str(self.y + 4))
        xdotool("key", "--delay", "60", *keys)
        time.sleep(0.3)

    def type(self, text):
        xdotool("type", "--delay", "80", "--", text)
        time.sleep(0.3)

    def shot(self, path):
        subprocess.run(["import", "-window", "root", "-crop", f"{self.w}x{self.h}+{self.x}+{self.y}", "+repage",
                        path], check=True)

    def dark_pixels(self, shot, name):
        """How many dark pixels the inside of a box shows: text, or a caret."""
        left, top, width, height = self.area(name, inset=3)
        crop = f"{width}x{height}+{left - self.x}+{top - self.y}"
        dark = subprocess.run(["convert", shot, "-crop", crop, "+repage", "-colorspace", "Gray", "-threshold", "40%",
                               "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"],
                              check=True, capture_output=True, text=True).stdout
        return int(dark)


# An empty box shows at most the caret (one line of pixels); a filled one
# shows text.
EMPTY_AT_MOST = 16
FILLED_AT_LEAST = 20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--template", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    panel = Panel(find_window(args.title, args.timeout), read_template(args.template))
    time.sleep(1.0)  # the first paint
    before = args.out + "-before.png"
    panel.shot(before)

    panel.click("IDC_POWER_ON")
    panel.click("IDC_READ_DEVICE", pause=2.0)
    panel.click("IDC_COUNTER_10K")
    panel.click("IDC_MONOSTABLE")
    panel.click("IDC_PROGRAM_DEVICE", pause=3.0)
    panel.click("IDC_TRIM_ENTRY")
    panel.key("End", *["BackSpace"] * 6)
    panel.type("-45")
    panel.click("IDC_TRIM_PROGRAM", pause=3.0)
    panel.click("IDC_TRIM_READ", pause=2.0)

    # The operations run one after another as their input comes; the last
    # has ended when every read-out shows something.
    after = args.out + ".png"
    deadline = time.monotonic() + args.timeout
    while True:
        panel.shot(after)
        dark = {name: panel.dark_pixels(after, name) for name in READOUTS}
        filled = {name: count >= FILLED_AT_LEAST for name, count in dark.items()}
        if all(filled.values()) or time.monotonic() > deadline:
            break
        time.sleep(1.0)

    failures = []
    for name in READOUTS:
        if panel.dark_pixels(before, name) > EMPTY_AT_MOST:
            failures.append(f"{name} was not empty at start")
        if not filled[name]:
            failures.append(f"{name} is empty after the run")
    panel.key("Escape")
    for failure in failures:
        print("drive_panel:", failure, file=sys.stderr)
    print("drive_panel: dark pixels in the read-outs:", ", ".join(f"{n} {c}" for n, c in dark.items()))
    print(f"drive_panel: screenshots {before} and {after}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
