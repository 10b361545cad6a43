#!/usr/bin/env python3
"""Works quillon.exe --bench under Wine on an X display the way a person does.

Real X pointer and key input (xdotool) at the places the window's controls
have on the screen; what the window shows is read the way a screen reader
reads it, from outside: win_bench_probe.exe, run under the same Wine, finds
the window by its title and gives its controls' texts and states, the focus,
and every row of the table as the list view gives it out. Three runs:

1. Program All on 8 simulated kits, kit 5 failing while it is programmed:
   "10K" and "&Program All" clicked, the summary and each row's state read,
   the report's 8 records checked; then Tab through the window, a header
   clicked to sort, two rows selected (Ctrl+click) and Read All, Escape.
2. The production loop: 3 kits plugged in at 1 s, 3 s and 5 s (and no
   other: no --sim-kits), a settings
   file typed into "Settings file:", the loop's button clicked; only Stop is
   offered while it runs; each kit programmed once (the report), Stop,
   Alt+F4.
3. A kit pulled out while the window is open leaves the table; Program All
   on real waits shows a progress bar; Ctrl+C at the console that started
   the bench (cmd /c) closes it while the kits run, exit code 130.

    drive_bench.py --exe quillon.exe --probe win_bench_probe.exe --wine WINE64
                   --prefix WINEPREFIX --source SOURCE_TREE --out FOLDER

Screenshots, reports and outputs go to FOLDER; exits 1 when a check fails.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import time

TITLE = "Quillon Bench"
GOLDEN = ('{"format":"quillon-settings","version":1,"part":"ZT7410C","counter":"100","mode":"astable",'
          '"power":"low","trip":"standard","trim":5}')


def control_ids(source):
    """The controls' identifiers, from the headers that define them."""
    ids = {}
    for header in ("win/bench_layout.h", "panel/dialog_template.h"):
        with open(os.path.join(source, header), encoding="utf-8") as text:
            for name, value in re.findall(r"inline constexpr int (IDC_\w+) = (\d+);", text.read()):
                ids[name] = int(value)
    return ids


class Failures:
    def __init__(self):
        self.seen = []

    def check(self, ok, what):
        if not ok:
            print("drive_bench: FAILED:", what, file=sys.stderr)
            self.seen.append(what)
        return ok


class Bench:
    """One quillon.exe --bench run: started, looked at, worked, ended."""

    def __init__(self, opts, ids, failures, name, args, through_console=False):
        self.opts, self.ids, self.failures, self.name = opts, ids, failures, name
        # A report of an earlier run would be added to.
        for at, arg in enumerate(args[:-1]):
            if arg == "--report" and os.path.exists(args[at + 1]):
                os.remove(args[at + 1])
        self.env = dict(os.environ, WINEPREFIX=opts.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        # cmd /c: a console that waits for the window and sends it its Ctrl+C.
        command = [opts.wine] + (["cmd", "/c"] if through_console else []) + [opts.exe] + args
        self.output = open(os.path.join(opts.out, name + ".out"), "w")
        self.process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.seen = None
        if not self.wait_for(lambda seen: seen is not None, 90, "the window"):
            self.process.kill()
            sys.exit(f"drive_bench: {name}: no window '{TITLE}'")

    # Looking.

    def look(self):
        result = subprocess.run([self.opts.wine, self.opts.probe, TITLE], env=self.env, capture_output=True,
                                text=True, encoding="utf-8")
        if result.returncode != 0:
            return None
        self.seen = json.loads(result.stdout)
        return self.seen

    def wait_for(self, condition, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            seen = self.look()
            if condition(seen):
                return True
            if time.monotonic() > deadline or self.process.poll() is not None:
                print(f"drive_bench: {self.name}: waited {timeout} s for {what}; last seen: "
                      f"{self.describe(seen)}", file=sys.stderr)
                return False
            time.sleep(0.3)

    def describe(self, seen):
        if seen is None:
            return "no window"
        return f"summary {self.summary(seen)!r}, rows {[row['cells'] for row in seen['rows']]}"

    def control(self, name, seen=None):
        seen = seen or self.seen
        wanted = self.ids[name]
        return next(c for c in seen["controls"] if c["id"] == wanted)

    def summary(self, seen=None):
        return self.control("IDC_BENCH_SUMMARY", seen)["text"]

    def rows(self, seen=None):
        seen = seen or self.seen
        columns = [column["title"] for column in seen["columns"]]
        return [dict(zip(columns, row["cells"]), selected=row["selected"], rect=row["rect"]) for row in seen["rows"]]

    def states(self, seen=None):
        return {row["Serial"]: row["State"] for row in self.rows(seen)}

    def focus_name(self):
        return next((name for name, value in self.ids.items() if value == self.seen["focus"]), self.seen["focus"])

    # Working it, as a person does.

    def point(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
        time.sleep(0.15)

    def click_rect(self, rect, *modifiers):
        x, y = (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2
        self.point(x, y)
        for key in modifiers:
            subprocess.run(["xdotool", "keydown", key], check=True)
        subprocess.run(["xdotool", "click", "1"], check=True)
        for key in modifiers:
            subprocess.run(["xdotool", "keyup", key], check=True)
        time.sleep(0.4)
        self.look()

    def click(self, name):
        self.click_rect(self.control(name)["rect"])

    def key(self, *keys):
        # The pointer over the window: without a window manager the
        # keyboard goes where the pointer is.
        client = self.seen["client"]
        self.point((client[0] + client[2]) // 2, client[1] + 4)
        subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)
        time.sleep(0.4)
        self.look()

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", "--", text], check=True)
        time.sleep(0.3)

    def shot(self, name):
        client = self.seen["client"]
        path = os.path.join(self.opts.out, name + ".png")
        width, height = client[2] - client[0], client[3] - client[1]
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{client[0]}+{client[1]}",
                        "+repage", path], check=True)
        return path

    def ended(self, timeout=60):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.failures.check(False, f"{self.name}: the program did not end after {timeout} s")
            return None
        finally:
            self.output.close()


def records(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def only_stop_offered(bench):
    actions = ["IDC_BENCH_READ_ALL", "IDC_BENCH_PROGRAM_ALL", "IDC_BENCH_VERIFY_ALL", "IDC_BENCH_BACK_UP",
               "IDC_BENCH_SAVE_REPORT", "IDC_BENCH_LOOP"]
    return (all(not bench.control(name)["enabled"] for name in actions)
            and bench.control("IDC_BENCH_STOP")["enabled"])


def program_all(opts, ids, failures):
    report = os.path.join(opts.out, "program-all.jsonl")
    bench = Bench(opts, ids, failures, "program-all",
                  ["--bench", "--driver", "sim", "--sim-no-wait", "--sim-kits", "8", "--sim-kit",
                   "QSIM0005,fail-write=700", "--report", report])
    check = failures.check
    bench.wait_for(lambda seen: seen and len(seen["rows"]) == 8, 30, "8 kits listed")
    check(bench.summary() == "8 kits", f"the summary before: {bench.summary()!r}")
    bench.shot("program-all-before")

    bench.click("IDC_COUNTER_10K")
    check(bench.control("IDC_COUNTER_10K")["checked"], "10K is not checked after its click")
    bench.click("IDC_BENCH_PROGRAM_ALL")
    done = "8 kits: 7 verified, 1 failed; not verified: QSIM0005"
    check(bench.wait_for(lambda seen: bench.summary(seen) == done, 60, repr(done)), "Program All did not end")
    for row in bench.rows():
        if row["Serial"] == "QSIM0005":
            check(row["State"].startswith("failed: ") and "Error writing data to target." in row["State"],
                  f"QSIM0005 shows {row['State']!r}")
        else:
            check(row["State"] == "verified" and row["Counter"] == "10K",
                  f"{row['Serial']} shows {row['State']!r}, counter {row['Counter']!r}")
    shot = bench.shot("program-all")
    print(f"drive_bench: program-all: {bench.summary()!r}; screenshot {shot}")

    kept = records(report)
    check(len(kept) == 8, f"the report holds {len(kept)} records, not 8")
    check(sum(1 for r in kept if r.get("verified") is True) == 7, "the report has not 7 verified kits")
    failed = [r for r in kept if r.get("serial") == "QSIM0005"]
    check(len(failed) == 1 and failed[0].get("failed_step") == "program" and failed[0].get("error"),
          f"QSIM0005's record: {failed}")

    # Alt+K reaches the table; Tab goes through the groups, the file and the actions.
    bench.key("alt+k")
    check(bench.focus_name() == "IDC_BENCH_KITS", f"Alt+K: the focus is on {bench.focus_name()}")
    reached = []
    for _ in range(13):
        bench.key("Tab")
        reached.append(bench.focus_name())
    expected = ["IDC_COUNTER_10K", "IDC_ASTABLE", "IDC_MICRO_POWER", "IDC_STD_TRIP", "IDC_BENCH_FILE",
                "IDC_BENCH_BROWSE", "IDC_BENCH_READ_ALL", "IDC_BENCH_PROGRAM_ALL", "IDC_BENCH_VERIFY_ALL",
                "IDC_BENCH_BACK_UP", "IDC_BENCH_SAVE_REPORT", "IDC_BENCH_LOOP", "IDC_BENCH_KITS"]
    check(reached == expected, f"Tab reached {reached}")

    # The Serial header twice: the other way round.
    serial = next(column for column in bench.seen["columns"] if column["title"] == "Serial")
    bench.click_rect(serial["rect"])
    bench.click_rect(serial["rect"])
    order = [row["Serial"] for row in bench.rows()]
    check(order == sorted(order, reverse=True), f"after two clicks on Serial: {order}")

    # Two rows selected, Read All reads those two.
    rows = {row["Serial"]: row for row in bench.rows()}
    bench.click_rect(rows["QSIM0002"]["rect"])
    bench.click_rect(rows["QSIM0007"]["rect"], "ctrl")
    selected = [row["Serial"] for row in bench.rows() if row["selected"]]
    check(selected == ["QSIM0007", "QSIM0002"], f"selected: {selected}")
    bench.key("alt+r")
    check(bench.wait_for(lambda seen: bench.summary(seen) == "2 kits: 2 done", 30, "Read All of two kits"),
          "Read All of the two rows")
    states = bench.states()
    check(states["QSIM0002"] == "read" and states["QSIM0007"] == "read" and states["QSIM0001"] == "verified",
          f"after Read All: {states}")
    bench.shot("program-all-read-two")

    bench.key("Escape")
    code = bench.ended()
    check(code == 0, f"program-all: exit code {code} after Escape")


def production_loop(opts, ids, failures):
    report = os.path.join(opts.out, "loop.jsonl")
    golden = os.path.join(opts.out, "golden.json")
    with open(golden, "w", encoding="utf-8") as out:
        out.write(GOLDEN)
    bench = Bench(opts, ids, failures, "loop",
                  ["--bench", "--driver", "sim", "--sim-no-wait", "--sim-kit", "QSIM0001,plug=1s",
                   "--sim-kit", "QSIM0002,plug=3s", "--sim-kit", "QSIM0003,plug=5s", "--report", report])
    check = failures.check
    bench.click("IDC_BENCH_FILE")
    bench.type(golden)
    check(bench.wait_for(lambda seen: seen and bench.control("IDC_BENCH_FILE", seen)["text"] == golden, 10,
                         "the settings file typed"),
          f"the settings file typed shows {bench.control('IDC_BENCH_FILE')['text']!r}")
    bench.click("IDC_BENCH_LOOP")
    check(only_stop_offered(bench), "while the loop runs only Stop is offered")
    running = "Programmed as plugged in: 3 kits: 3 verified; waiting for the next kit (Stop ends the loop)"
    check(bench.wait_for(lambda seen: bench.summary(seen) == running, 60, repr(running)), "three kits programmed")
    check(only_stop_offered(bench), "while the loop waits only Stop is offered")
    for row in bench.rows():
        check(row["State"] == "verified" and row["Counter"] == "100" and row["Trim"] == "5",
              f"{row['Serial']}: {row['State']!r}, counter {row['Counter']!r}, trim {row['Trim']!r}")
    kept = records(report)
    serials = sorted(r.get("serial") for r in kept)
    check(serials == ["QSIM0001", "QSIM0002", "QSIM0003"], f"the loop's records: {serials}")
    check(all(r.get("verified") is True for r in kept), "every loop record verified")
    bench.shot("loop")

    bench.click("IDC_BENCH_STOP")
    stopped = "Programmed as plugged in: 3 kits: 3 verified"
    check(bench.wait_for(lambda seen: bench.summary(seen) == stopped and seen and bench.control(
        "IDC_BENCH_LOOP", seen)["enabled"], 30, "the loop's end"), "Stop ended the loop")
    check(len(records(report)) == 3, "no kit programmed twice")
    bench.key("alt+F4")
    code = bench.ended()
    check(code == 0, f"loop: exit code {code} after Alt+F4")
    print(f"drive_bench: loop: {len(kept)} records, {stopped!r}")


def pull_out_and_ctrl_c(opts, ids, failures):
    report = os.path.join(opts.out, "ctrl-c.jsonl")
    bench = Bench(opts, ids, failures, "ctrl-c",
                  ["--bench", "--driver", "sim", "--sim-kits", "3", "--sim-kit", "QSIM0002,unplug=4s",
                   "--sim-latency-us", "3000", "--report", report], through_console=True)
    check = failures.check
    check(bench.wait_for(lambda seen: seen and sorted(bench.states(seen)) == ["QSIM0001", "QSIM0003"], 30,
                         "QSIM0002 pulled out"), "the kit pulled out left the table")
    bench.click("IDC_BENCH_PROGRAM_ALL")
    check(bench.wait_for(lambda seen: seen and any(state.startswith("programming ") for state in
                                                   bench.states(seen).values()), 30, "programming"),
          "a kit shows its progress")
    print("drive_bench: ctrl-c: progress:", bench.states())
    bench.shot("progress")
    # Ctrl+C reaches the console's processes: quillon.exe is the one asked
    # (this run's: known by its report).
    listed = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True).stdout
    pids = [int(line.split()[0]) for line in listed.splitlines()
            if len(line.split()) > 1 and line.split()[1].lower().endswith("quillon.exe") and report in line]
    check(len(pids) == 1, f"quillon.exe processes: {pids}")
    for pid in pids:
        os.kill(pid, signal.SIGINT)
    code = bench.ended()
    check(code == 130, f"ctrl-c: exit code {code}, not 130")
    check(bench.look() is None, "the window is gone after Ctrl+C")
    kept = records(report)
    check(sorted(r.get("serial") for r in kept) == ["QSIM0001", "QSIM0003"], "a record of each kit that ran")
    print("drive_bench: ctrl-c: the report:", [(r.get("serial"), r.get("exit_code"), r.get("error")) for r in kept])


def main():
    parser = argparse.ArgumentParser()
    for name in ("exe", "probe", "wine", "prefix", "source", "out"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--only", choices=["program-all", "loop", "ctrl-c"])
    opts = parser.parse_args()
    os.makedirs(opts.out, exist_ok=True)
    ids = control_ids(opts.source)
    failures = Failures()
    runs = {"program-all": program_all, "loop": production_loop, "ctrl-c": pull_out_and_ctrl_c}
    for name, run in runs.items():
        if opts.only in (None, name):
            run(opts, ids, failures)
    print(f"drive_bench: {len(failures.seen)} checks failed; screenshots and reports in {opts.out}")
    return 1 if failures.seen else 0


if __name__ == "__main__":
    sys.exit(main())
