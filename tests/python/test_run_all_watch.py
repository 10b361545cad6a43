"""quillon.run_all(watch=True): the production loop of quillonctl --all
--watch, each kit run once as it is plugged in; on_record hears of each
record as its kit finishes; until ends the loop."""

import json
import os
import pathlib
import re
import signal
import subprocess
import sys
import threading

import pytest

import quillon

BENCH = {"driver": "sim", "sim_no_wait": True}
DOC = pathlib.Path(os.environ.get("QUILLON_SOURCE_DIR", pathlib.Path(__file__).parents[2])) / "docs" / "python.md"


def json_lines(path):
    return [json.loads(line) for line in pathlib.Path(path).read_text().splitlines()]


def run_script(script, cwd):
    """A program of its own: the simulated kits' plug times count from its start."""
    run = subprocess.run([sys.executable, "-c", script], cwd=cwd, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    return run.stdout


# One kit there at the start, one plugged in after 0.3 s, two after 0.6 s:
# the loop takes the first three as they come and ends; the fourth is left.
# The report is a log: what it held stays, each record is appended whole.
LOOP = """
import json, threading, quillon

def program(kit):
    kit.program(counter="1K", mode="monostable")
    return kit.trim_program(12).value

heard = []
def on_record(record):
    heard.append([record.serial, record.ok, record.value, threading.current_thread() is threading.main_thread()])

records = quillon.run_all(program, watch=True, until=3, on_record=on_record, report="line.jsonl", driver="sim",
                          sim_no_wait=True, sim_kit=["QSIM0001", "QSIM0002,plug=0.3s", "QSIM0003,plug=0.6s",
                                                     "QSIM0004,plug=0.6s"])
print(json.dumps({"records": [[r.serial, r.usb_path, r.ok, r.value] for r in records], "heard": heard}))
"""


def test_a_loop_runs_each_kit_as_it_is_plugged_in_until_that_many_kits(tmp_path):
    (tmp_path / "line.jsonl").write_text('{"serial":"an earlier shift"}\n')
    out = json.loads(run_script(LOOP, tmp_path))
    assert out["records"] == [["QSIM0001", "1-1", True, 12], ["QSIM0002", "1-2", True, 12],
                              ["QSIM0003", "1-3", True, 12]]
    # Each record once, as its kit finished, on the thread that called run_all.
    assert sorted(out["heard"]) == [["QSIM0001", True, 12, True], ["QSIM0002", True, 12, True],
                                    ["QSIM0003", True, 12, True]]
    logged = json_lines(tmp_path / "line.jsonl")
    assert logged[0] == {"serial": "an earlier shift"}
    assert sorted((r["serial"], r["usb_path"], r["programmed"]["trim"], r["version"]) for r in logged[1:]) == [
        ("QSIM0001", "1-1", 12, "quillon 1.0.0"), ("QSIM0002", "1-2", 12, "quillon 1.0.0"),
        ("QSIM0003", "1-3", 12, "quillon 1.0.0")]


# The event ends the loop: no more kits are taken, and a kit under way
# when it is set finishes its steps.
def test_a_loop_ends_when_its_event_is_set_and_the_kit_under_way_finishes():
    done = threading.Event()

    def func(kit):
        if kit.read().counter == "1K":
            done.set()
            threading.Event().wait(0.2)  # the loop sees the event meanwhile
        kit.program(counter="10K")
        return kit.read().counter

    records = quillon.run_all(func, watch=True, until=done, sim_kits=2, sim_kit={"QSIM0002": {"config": 0x0B}},
                              **BENCH)
    assert [(r.serial, r.ok, r.value) for r in records] == [("QSIM0001", True, "10K"), ("QSIM0002", True, "10K")]


# An endless loop stopped by an exception of on_record or by Ctrl+C: the
# kit under way stops before its next step (closed, supply off), its
# record is in the log, and the exception is raised once all are closed.
@pytest.mark.parametrize("stop_by, raised, exit_code, error", [
    ("on_record", ValueError, 1, "stopped by ValueError: no room on the line; stopped before 'trim read'"),
    ("ctrl_c", KeyboardInterrupt, 130, "stopped by SIGINT before 'trim read'"),
])
def test_an_exception_of_on_record_or_ctrl_c_stops_the_loop_safely(tmp_path, stop_by, raised, exit_code, error):
    report = tmp_path / "line.jsonl"
    heard = []
    looping = threading.Event()

    def func(kit):
        if kit.read().counter != "1K":
            looping.wait(10)  # its record comes while the other kit is under way
            return
        looping.set()
        while True:
            kit.trim_read()  # raises once the stop has come

    def on_record(record):
        heard.append(record.serial)
        if stop_by == "ctrl_c":
            os.kill(os.getpid(), signal.SIGINT)
        else:
            raise ValueError("no room on the line")

    with pytest.raises(raised):
        quillon.run_all(func, watch=True, on_record=on_record, report=report, sim_kits=2,
                        sim_kit={"QSIM0002": {"config": 0x0B}}, **BENCH)
    assert heard == ["QSIM0001"], "on_record is called no more after it raised"
    logged = {r["serial"]: r for r in json_lines(report)}
    assert logged["QSIM0001"]["exit_code"] == 0
    assert (logged["QSIM0002"]["exit_code"], logged["QSIM0002"]["error"]) == (exit_code, error)


def test_on_record_hears_of_each_kit_of_a_bench_once():
    heard = []
    records = quillon.run_all(lambda kit: kit.read().counter, on_record=heard.append, sim_kits=3, **BENCH)
    assert sorted(r.serial for r in heard) == ["QSIM0001", "QSIM0002", "QSIM0003"]
    assert [r.value for r in heard] == ["1", "1", "1"]
    assert len(records) == 3


@pytest.mark.parametrize("arguments, error, text", [
    ({"until": 3}, quillon.ArgumentError,
     "until ends a production loop: add watch=True, or leave until out to run the kits there once"),
    ({"watch": True, "until": 0}, quillon.ArgumentError,
     "until: 0 kits would end the loop before it starts; give a number of kits from 1 on, or a threading.Event"),
    ({"watch": True, "until": -2}, quillon.ArgumentError,
     "until: -2 kits would end the loop before it starts; give a number of kits from 1 on, or a threading.Event"),
    ({"watch": True, "until": True}, TypeError, "until: a number of kits or a threading.Event, not bool"),
    ({"watch": True, "until": "3"}, TypeError, "until: a number of kits or a threading.Event, not str"),
    ({"on_record": 5}, TypeError, "run_all: on_record is a function that takes a KitRecord, not int"),
])
def test_a_wrong_loop_argument_is_refused_before_any_kit(arguments, error, text):
    ran = []
    with pytest.raises(error) as raised:
        quillon.run_all(ran.append, sim_kits=1, **arguments, **BENCH)
    assert str(raised.value) == text
    assert ran == []


# The loop of docs/python.md, as it is written, on its simulated kits.
def test_the_documented_loop_programs_each_kit_as_it_comes(tmp_path):
    found = re.search(r"<!-- watch-script -->\n```python\n(.*?)```", DOC.read_text(), re.S)
    assert found, "docs/python.md has no production loop script"
    no_wait = "import functools, quillon\nquillon.run_all = functools.partial(quillon.run_all, sim_no_wait=True)\n"
    out = run_script(no_wait + found.group(1), tmp_path)
    assert sorted(out.splitlines()) == ["QSIM0001 1-1 ok", "QSIM0002 1-2 ok"]
    logged = sorted(json_lines(tmp_path / "line.jsonl"), key=lambda record: record["serial"])
    assert [(r["serial"], r["programmed"]["counter"], r["programmed"]["trim"]) for r in logged] == [
        ("QSIM0001", "1K", -12), ("QSIM0002", "1K", -12)]
