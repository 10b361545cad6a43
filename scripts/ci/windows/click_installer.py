#!/usr/bin/env python3
"""Clicks Quillon's installer through, page by page, as a person does.

Finds the installer's window by its title on the X display, and on each
page waits until it is drawn and still, takes a screenshot, and clicks the
page's forward button with the X pointer: the welcome page, the licence,
the folder, the options (whose button is Install), the list of what was
done (Next, once the files are in), then the finish page (Finish, its
start option left as it is). Each
page must look different from the one before, and the finish page like
the welcome page at its left (the wizard's picture), so a page that did
not come is seen.

    click_installer.py --title "Quillon 1.0.0 Setup" --out DIR

Writes DIR/1-welcome.png ... DIR/6-finish.png; exits 1 when a page did not
come.
"""

import argparse
import os
import re
import subprocess
import sys
import time

PAGES = ["welcome", "licence", "folder", "options", "installing", "finish"]

# The forward button (Next, Install, Finish), from the window's bottom
# right corner, in pixels; NSIS's buttons are the same on every page.
FORWARD_FROM_RIGHT, FORWARD_FROM_BOTTOM = 158, 24
# Width of the wizard picture on the welcome and finish pages.
PICTURE_WIDTH = 160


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
    sys.exit(f"click_installer: no window '{title}' after {timeout} s")


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def pixels(window):
    """The window's pixels, as raw RGB bytes."""
    return subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout


def left_strip(image, width, height):
    return b"".join(image[row * width * 3:(row * width + PICTURE_WIDTH) * 3] for row in range(height))


def still_page(window, before, timeout):
    """Waits for a page unlike `before` that stays the same for a second."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        time.sleep(1.0)
        now = pixels(window)
        if now == last and now != before:
            return now
        last = now
    return None


def shoot(window, out, number, page):
    shot = os.path.join(out, f"{number}-{page}.png")
    subprocess.run(["import", "-window", window, shot], check=True)
    print(f"click_installer: {shot}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    window = find_window(args.title, 60)
    x, y, width, height = geometry(window)
    print(f"click_installer: the installer's window: {width}x{height}")

    def forward():
        xdotool("mousemove", str(x + width - FORWARD_FROM_RIGHT), str(y + height - FORWARD_FROM_BOTTOM))
        xdotool("click", "1")

    before = b""
    welcome = None
    for number, page in enumerate(PAGES[:4], 1):
        image = still_page(window, before, 30)
        if image is None:
            sys.exit(f"click_installer: the {page} page did not come")
        shoot(window, args.out, number, page)
        if page == "welcome":
            welcome = left_strip(image, width, height)
        forward()
        before = image

    # The files go in (after the earlier version's uninstaller has run);
    # Next is pressed until it leads on to the finish page, as it does
    # nothing while the files are still going in.
    finish = None
    deadline = time.monotonic() + 120
    while finish is None and time.monotonic() < deadline:
        image = still_page(window, before, 10)
        if image is None:
            continue
        if left_strip(image, width, height) == welcome:
            finish = image
            break
        shoot(window, args.out, 5, "installing")
        forward()
        before = image
    if finish is None:
        sys.exit("click_installer: the finish page did not come")
    shoot(window, args.out, 6, "finish")
    forward()
    return 0


if __name__ == "__main__":
    sys.exit(main())
