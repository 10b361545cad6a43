"""The bench script of docs/python.md passes as it is written, on the
8 simulated kits it names. The kits' protocol pauses pass on their own
clock (sim_no_wait), so the test does not wait for them: what it checks is
what the script does, not how long it takes."""

import os
import pathlib
import re
import subprocess
import sys

DOC = pathlib.Path(os.environ.get("QUILLON_SOURCE_DIR", pathlib.Path(__file__).parents[2])) / "docs" / "python.md"


# Every kit the script opens passes its pauses on the kit's own clock.
NO_WAIT = """
import functools
import quillon
quillon.Kit = functools.partial(quillon.Kit, sim_no_wait=True)
"""


def bench_script():
    text = DOC.read_text()
    found = re.search(r"<!-- bench-script -->\n```python\n(.*?)```", text, re.S)
    assert found, "docs/python.md has no bench script"
    return found.group(1)


def test_the_bench_script_passes_on_eight_simulated_kits(tmp_path):
    script = tmp_path / "test_bench.py"
    script.write_text(bench_script())
    (tmp_path / "conftest.py").write_text(NO_WAIT)
    run = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--rootdir", str(tmp_path), str(script)],
        cwd=tmp_path, capture_output=True, text=True, timeout=280)
    assert run.returncode == 0, run.stdout + run.stderr
    # 1 + 8 kits x (1 + 3 + 1 + 1 + 1) tests.
    assert run.stdout.splitlines()[-1].startswith("57 passed"), run.stdout
