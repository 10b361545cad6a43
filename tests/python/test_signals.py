"""The way docs/python.md shows to end a script by a signal: a handler that
raises, so that the with block closes the kit. A kill (SIGTERM), a closed
terminal (SIGHUP) or Ctrl+C (SIGINT) then leaves the supply off: the
script's bus trace ends with it off."""

import os
import pathlib
import re
import signal
import subprocess
import sys

import pytest

DOC = pathlib.Path(os.environ.get("QUILLON_SOURCE_DIR", pathlib.Path(__file__).parents[2])) / "docs" / "python.md"


def signal_script():
    found = re.search(r"<!-- signal-script -->\n```python\n(.*?)```", DOC.read_text(), re.S)
    assert found, "docs/python.md shows no script that ends by a signal"
    return found.group(1)


def last_value(vcd, name):
    """The last value a VCD trace gives the signal of that name."""
    lines = vcd.splitlines()
    ids = [line.split()[3] for line in lines if line.startswith("$var") and line.split()[4] == name]
    assert ids, f"no signal {name} in the trace"
    values = [line[0] for line in lines if len(line) > 1 and line[0] in "01" and line[1:] == ids[0]]
    return values[-1]


@pytest.mark.parametrize(
    "stop, returncode",
    [(signal.SIGTERM, 128 + signal.SIGTERM), (signal.SIGHUP, 128 + signal.SIGHUP), (signal.SIGINT, -signal.SIGINT)],
    ids=["SIGTERM", "SIGHUP", "SIGINT"],
)
def test_the_documented_script_leaves_the_supply_off(tmp_path, stop, returncode):
    script = tmp_path / "run_kit.py"
    script.write_text(signal_script())
    # As a shell starts it: default signal actions, whatever the test runner's.
    run = subprocess.Popen([sys.executable, str(script)], cwd=tmp_path, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, restore_signals=True,
                           preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    try:
        assert run.stdout.readline() == "running\n", run.stderr.read()
        trace = tmp_path / "run.vcd"
        run.send_signal(stop)
        _, err = run.communicate(timeout=60)
    finally:
        run.kill()
    assert run.returncode == returncode, err
    assert last_value(trace.read_text(), "supply") == "0", "the supply is left off"
