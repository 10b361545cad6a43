#!/usr/bin/env python3
"""The real bench window on simulated kits, used the way a person uses it.

Reads the window over the accessibility bus (AT-SPI) as a screen reader
does, and works it with real X pointer and key events at the places the
controls report:

1. Eight kits, one of which fails while it is programmed: 10K chosen,
   Program All, the summary, each row's state and the report; a column
   header sorts; two rows selected and Read All reads those two; Tab goes
   round; Escape closes.
2. The production loop: three kits plugged in one after another, each
   programmed exactly once from the settings file typed in; Stop ends it.
3. A kit pulled out leaves the table; a stop signal while the loop runs
   ends the window with 128 + the signal's number.

With BENCH_GUI_STALL=1 it measures instead, by hand and not as a test,
how long the window's event loop stalls at most while Program All runs on
64 simulated kits at 1 ms a bus call (QUILLON_BENCH_STALL_REPORT).

Usage: bench_gui.py PATH/TO/quillon [SCREENSHOT_DIR]  (DISPLAY and the
session bus set up by scripts/ci/bench-gui.sh)
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # no __pycache__ left in the checkout by the import below
from gui_smoke import TIMEOUT, check, click, failures, find, states, wait_for, walk, windows

TITLE = "Quillon Bench"
ACTIONS = ["Read All", "Program All", "Verify All", "Back Up...", "Stop", "Save Report...",
           "Program each kit as it is plugged in", "Browse..."]
RADIOS = {
    "Counter Setting": ["1 (Standard 555)", "10", "100", "1K", "10K", "100K", "1M"],
    "Operating Mode": ["Astable", "Monostable"],
    "Power Setting": ["Micro", "Low"],
    "Trip Levels": ["Std. 33% - 66%", "Low 10% - 90%"],
}
SERIAL, PART, COUNTER, STATE = 1, 3, 4, 9


class Bench:
    """One run of the program and its window on the accessibility bus."""

    def __init__(self, quillon, args, shots, no_wait=True, env=None):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   **(env or {}))
        self.shots = shots
        wait = ["--sim-no-wait"] if no_wait else []
        self.process = subprocess.Popen([quillon, "--bench", "--driver", "sim"] + wait + args, env=env)
        desktop = pyatspi.Registry.getDesktop(0)

        def the_app():
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name == "Quillon" and a.get_process_id() == self.process.pid:
                    return a
            return None

        self.app = wait_for("the bench window's program on the accessibility bus", the_app)
        self.window = wait_for("the bench window", lambda: next(
            (w for w in windows(self.app) if w.name == TITLE and "showing" in states(w)), None))
        self.table = wait_for("the table", lambda: find(self.window, "table", "Kits"))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def button(self, name):
        found = find(self.window, "push button", name)
        check(found is not None, f"no push button {name!r}")
        return found

    def cells(self, column):
        t = self.table.queryTable()
        return [t.getAccessibleAt(row, column).name for row in range(t.nRows)]

    def row_names(self):
        return self.cells(0)

    def summary(self):
        # The labels outside the table: its cells come and go as its rows
        # change, and one that went while it was asked raises.
        labels = []

        def visit(obj):
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child is None:
                    continue
                role = child.getRoleName()
                if role == "label" and child.name != "Settings file:":
                    labels.append(child.name)
                if role != "table":
                    visit(child)

        try:
            visit(self.window)
        except GLib.GError:
            return ""  # asked again by whoever waits for it
        return labels[-1] if labels else ""

    def wait_summary(self, what, test, timeout=TIMEOUT):
        return wait_for(f"the summary {what} (it says {self.summary()!r})", lambda: test(self.summary()), timeout)

    def sensitive(self, name):
        return "sensitive" in states(self.button(name))

    def choose(self, panel, name):
        radio = find(self.window, "radio button", name, panel)
        check(radio is not None, f"no radio button {name!r} in {panel!r}")
        click(radio)
        wait_for(f"{name!r} checked", lambda: "checked" in states(radio))

    def click_row(self, row, ctrl=False):
        cell = self.table.queryTable().getAccessibleAt(row, SERIAL)
        e = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = e.x + e.width // 2, e.y + e.height // 2
        keys = (["keydown", "ctrl"] if ctrl else [])
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)] + keys + ["click", "1"]
                       + (["keyup", "ctrl"] if ctrl else []), check=True)

    def click_header(self, column):
        click(self.table.queryTable().getColumnHeader(column))

    def type_settings_file(self, path):
        edit = find(self.window, "text", "Settings file:")
        click(edit)
        subprocess.run(["xdotool", "type", "--delay", "0", path], check=True)
        wait_for("the settings file typed in", lambda: edit.queryText().getText(0, -1) == path)

    def screenshot(self, name):
        if not self.shots:
            return
        found = subprocess.run(["xdotool", "search", "--name", f"^{TITLE}$"], capture_output=True, text=True)
        ids = found.stdout.split()
        target = ids[-1] if ids else "root"
        subprocess.run(["import", "-window", target, os.path.join(self.shots, name)], check=True)

    def close_with_escape(self):
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        try:
            code = self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise SystemExit("FAIL: Escape did not close the bench window")
        check(code == 0, f"exit code {code} after Escape")


def read_report(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def program_all(quillon, work, shots):
    """Eight kits, QSIM0005 fails while it is programmed."""
    report = os.path.join(work, "program.jsonl")
    bench = Bench(quillon, ["--sim-kits", "8", "--sim-kit", "QSIM0005,fail-write=800", "--report", report], shots)
    try:
        # What a screen reader finds: the settings, the actions, the table.
        for panel, names in RADIOS.items():
            box = find(bench.window, "panel", panel)
            if check(box is not None, f"no panel {panel!r}"):
                got = [box.getChildAtIndex(i).name for i in range(box.childCount)]
                check(got == names, f"{panel!r} holds {got}")
                check("checked" in states(box.getChildAtIndex(0)), f"{panel!r}: its first button not checked")
        for name in ACTIONS:
            bench.button(name)
        check(find(bench.window, "text", "Settings file:") is not None, "no text 'Settings file:'")
        wait_for("the eight kits listed", lambda: bench.table.queryTable().nRows == 8)
        t = bench.table.queryTable()
        headers = [t.getColumnHeader(c).name for c in range(t.nColumns)]
        check(headers == ["#", "Serial", "USB Path", "Part", "Counter", "Mode", "Power", "Trip", "Trim", "State"],
              f"column headers {headers}")
        check(bench.cells(SERIAL) == [f"QSIM000{i}" for i in range(1, 9)], f"serials {bench.cells(SERIAL)}")
        check(not bench.sensitive("Stop"), "Stop offered while nothing runs")

        bench.choose("Counter Setting", "10K")
        click(bench.button("Program All"))
        bench.wait_summary("after Program All",
                           lambda s: s == "8 kits: 7 verified, 1 failed; not verified: QSIM0005")
        wait_for("the buttons offered again", lambda: bench.sensitive("Read All"))
        time.sleep(0.3)  # the progress bars' last paint, for the picture
        bench.screenshot("bench-program-all.png")
        stateful = bench.cells(STATE)
        for row, state in enumerate(stateful):
            if row == 4:
                check(state.startswith("failed: program: "), f"QSIM0005's state {state!r}")
            else:
                check(state == "verified", f"row {row + 1}'s state {state!r}")
        counters = bench.cells(COUNTER)
        check(all(c == "10K" for i, c in enumerate(counters) if i != 4), f"counters {counters}")
        check(bench.row_names()[2] == "QSIM0003, ZT7410C, verified", f"row 3's name {bench.row_names()[2]!r}")

        records = read_report(report)
        check(len(records) == 8, f"{len(records)} records in the report")
        check(sum(1 for r in records if r.get("verified") is True) == 7, "not 7 records verified")
        failed = [r for r in records if r.get("serial") == "QSIM0005"]
        check(len(failed) == 1 and failed[0].get("failed_step") == "program" and failed[0].get("error"),
              f"QSIM0005's record {failed}")

        # A header sorts; the same header again turns the order round.
        bench.click_header(SERIAL)
        bench.click_header(SERIAL)
        wait_for("the rows sorted by serial, last first",
                 lambda: bench.cells(SERIAL) == [f"QSIM000{i}" for i in range(8, 0, -1)])
        bench.click_header(0)
        wait_for("the rows by number again", lambda: bench.cells(SERIAL) == [f"QSIM000{i}" for i in range(1, 9)])

        # Two rows selected: Read All reads those two.
        bench.click_row(1)
        bench.click_row(6, ctrl=True)
        click(bench.button("Read All"))
        bench.wait_summary("after reading two kits", lambda s: s == "2 kits: 2 done")
        states_now = bench.cells(STATE)
        check(states_now[1] == "read" and states_now[6] == "read", f"states after Read All {states_now}")
        check(states_now[0] == "verified", f"an unselected kit was read: {states_now}")

        # Tab goes through the window and comes back.
        seen = set()
        for _ in range(20):
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            time.sleep(0.05)
            focused = [o for o in walk(bench.window) if "focused" in states(o)]
            seen.update((o.getRoleName(), o.name) for o in focused)
        for name in ("Read All", "Program All", "Verify All", "Back Up...", "Save Report..."):
            check(("push button", name) in seen, f"Tab never reached {name!r}")
        check(any(role in ("table", "table cell") for role, _ in seen), f"Tab never reached the table: {seen}")

        bench.close_with_escape()
    finally:
        bench.kill()


def production_loop(quillon, work, shots):
    """Three kits plugged in at 1, 3 and 5 s: each programmed once."""
    settings = os.path.join(work, "loop.json")
    with open(settings, "w", encoding="utf-8") as f:
        json.dump({"format": "quillon-settings", "version": 1, "counter": "1K", "mode": "monostable",
                   "power": "low", "trip": "standard"}, f)
    report = os.path.join(work, "loop.jsonl")
    kits = ["QSIM0001,plug=1s", "QSIM0002,plug=3s", "QSIM0003,plug=5s"]
    args = [a for kit in kits for a in ("--sim-kit", kit)] + ["--report", report]
    bench = Bench(quillon, args, shots)
    try:
        bench.type_settings_file(settings)
        click(bench.button("Program each kit as it is plugged in"))
        wait_for("Stop offered", lambda: bench.sensitive("Stop"))
        check(not bench.sensitive("Program All"), "Program All offered while the loop runs")
        bench.wait_summary("with three kits programmed",
                           lambda s: s.startswith("Programmed as plugged in: 3 kits: 3 verified"), timeout=40)
        check(bench.cells(STATE) == ["verified"] * 3, f"states {bench.cells(STATE)}")
        bench.screenshot("bench-production-loop.png")
        records = read_report(report)
        check(sorted(r.get("serial") for r in records) == ["QSIM0001", "QSIM0002", "QSIM0003"],
              f"the loop's records: {[r.get('serial') for r in records]}")
        click(bench.button("Stop"))
        wait_for("the actions offered again", lambda: bench.sensitive("Program All"))
        check("waiting" not in bench.summary(), f"the summary after Stop: {bench.summary()!r}")
        check(len(read_report(report)) == 3, "a kit programmed twice")
        bench.close_with_escape()
    finally:
        bench.kill()


def pulled_out_and_stopped(quillon, work, shots):
    """A kit pulled out goes from the table; SIGTERM ends the window (143)."""
    settings = os.path.join(work, "loop.json")
    bench = Bench(quillon, ["--sim-kits", "3", "--sim-kit", "QSIM0002,unplug=4s"], shots)
    try:
        wait_for("QSIM0002 pulled out", lambda: bench.cells(SERIAL) == ["QSIM0001", "QSIM0003"], timeout=30)
        bench.type_settings_file(settings)
        click(bench.button("Program each kit as it is plugged in"))
        bench.wait_summary("with both kits programmed",
                           lambda s: s.startswith("Programmed as plugged in: 2 kits: 2 verified"))
        bench.process.send_signal(signal.SIGTERM)
        try:
            code = bench.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise SystemExit("FAIL: SIGTERM did not end the bench window")
        check(code == 128 + signal.SIGTERM, f"exit code {code} after SIGTERM")
    finally:
        bench.kill()


def stall(quillon, work, shots):
    """Not a test: how long the window's event loop stalls at most while
    Program All runs on 64 kits at 1 ms a bus call (their sleeps real too)."""
    figures = os.path.join(work, "stall.txt")
    bench = Bench(quillon, ["--sim-kits", "64", "--sim-latency-us", "1000"], shots, no_wait=False,
                  env={"QUILLON_BENCH_STALL_REPORT": figures})
    try:
        wait_for("the 64 kits listed", lambda: bench.table.queryTable().nRows == 64)
        click(bench.button("Program All"))
        # Asked nothing over the bus while the kits run: each question is
        # answered on the window's thread and would count in its stalls.
        time.sleep(0.5)
        bench.screenshot("bench-programming.png")
        time.sleep(10)
        bench.wait_summary("after Program All", lambda s: s == "64 kits: 64 verified", timeout=300)
        bench.close_with_escape()
    finally:
        bench.kill()
    with open(figures, encoding="utf-8") as f:
        print(f.read().strip())


def main():
    quillon = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else ""
    with tempfile.TemporaryDirectory() as work:
        if os.environ.get("BENCH_GUI_STALL"):
            stall(quillon, work, shots)
            return
        program_all(quillon, work, shots)
        production_loop(quillon, work, shots)
        pulled_out_and_stopped(quillon, work, shots)
    if failures:
        raise SystemExit(f"{len(failures)} check(s) failed")
    print("bench gui: all checks passed")


if __name__ == "__main__":
    main()
