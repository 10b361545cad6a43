"""The JSON schemas of docs/schemas against what quillonctl really writes:
the real program on simulated kits (and, for the list of clone boards, on
the USB emulation) makes every kind of machine-readable output, and every
document must follow its schema. A field added, renamed, dropped or given
another type in any output makes this fail until its schema follows.

Each case names what its outputs are: its standard output (one JSON
document a line) and the files it writes, by the schema each follows.
"""

import json
import os
import pathlib
import signal
import subprocess
import time
from dataclasses import dataclass, field

import jsonschema
import pytest

QUILLONCTL = os.environ["QUILLONCTL"]
SCHEMAS = pathlib.Path(os.environ["QUILLON_SCHEMAS"])
USB_EMU_DIR = os.environ.get("QUILLON_USB_EMU_DIR", "")

# The schemas, by file name: docs/schemas/NAME.schema.json.
STEP, RECORD, LIST, SETTINGS = "step", "kit-record", "kit-list", "settings"
SIM = ["--no-config", "--driver", "sim", "--sim-no-wait"]
GOLDEN = {"format": "quillon-settings", "version": 1, "part": "ZT7410C", "counter": "10K", "mode": "monostable",
          "power": "low", "trip": "low", "trim": -40}
# A settings file that names no part: its trim is skipped on a part without the capacitor.
ANY_PART = {key: value for key, value in GOLDEN.items() if key != "part"}
# A blank chip reads all ones: counter "none", bit 6, the trim's top code.
BLANK_CHIP = {"part": "ZT7410C", "config": 255, "trim_code": 255}


def load_schemas():
    return {path.name.removesuffix(".schema.json"): json.loads(path.read_text())
            for path in sorted(SCHEMAS.glob("*.schema.json"))}


def make_validators(schemas):
    """One validator per schema, each resolving the others by their $id."""
    try:
        from referencing import Registry, Resource  # jsonschema 4.18 and later
    except ImportError:  # Debian 12's jsonschema 4.10
        store = {schema["$id"]: schema for schema in schemas.values()}
        return {name: jsonschema.Draft202012Validator(
                    schema, resolver=jsonschema.RefResolver.from_schema(schema, store=store))
                for name, schema in schemas.items()}
    registry = Registry().with_resources(
        (schema["$id"], Resource.from_contents(schema)) for schema in schemas.values())
    return {name: jsonschema.Draft202012Validator(schema, registry=registry) for name, schema in schemas.items()}


SCHEMA_FILES = load_schemas()
VALIDATORS = make_validators(SCHEMA_FILES)
STEP_NAMES = set(SCHEMA_FILES["definitions"]["$defs"]["stepName"]["enum"])


@dataclass
class Case:
    name: str
    args: list  # {d}: the case's folder; {last_write}: the last bus write of a read session
    exit_code: int
    stdout: str = ""  # the schema of each line of standard output; "": not checked (a batch's progress)
    files: dict = field(default_factory=dict)  # glob in {d} -> schema (".jsonl": one document a line)
    env: dict = field(default_factory=dict)
    files_before: dict = field(default_factory=dict)  # written into {d} first: name -> document
    stop: int = 0  # this signal, once the log ({d}/log) has stop_after
    stop_after: tuple = ("run: the kit runs", 1)  # a text of the log, and how often
    sim: bool = True  # SIM before the arguments


CASES = [
    Case("every step kind", [
        "--json", "--sim-trim", "-12", "read", "--save", "{d}/chip.json", "program", "--counter", "1K", "--mode",
        "monostable", "verify", "--counter", "1K", "trim", "5", "trim", "read", "power", "off", "power", "on",
        "reset", "lo", "reset", "hi", "trig", "lo", "trig", "hi", "trig", "pulse", "run", "1s",
        "program", "--from", "{d}/golden.json", "verify", "--from", "{d}/golden.json"],
         0, STEP, {"chip.json": SETTINGS}, files_before={"golden.json": GOLDEN}),
    Case("a backup before the first write", ["--json", "--backup", "{d}", "read", "program", "--power", "low"],
         0, STEP, {"*-*-*.json": SETTINGS}),
    Case("a part without the trim capacitor", [
        "--json", "--sim-part", "ZT7410", "read", "--save", "{d}/chip.json", "program", "--from", "{d}/any.json",
        "trim", "5"], 4, STEP, {"chip.json": SETTINGS}, files_before={"any.json": ANY_PART}),
    Case("a settings file of the other part", [
        "--json", "--sim-part", "ZT7410", "program", "--from", "{d}/golden.json"], 3, STEP,
         files_before={"golden.json": GOLDEN}),
    Case("a blank chip, every bit set", [
        "--json", "--sim-state", "{d}/state.json", "read", "--save", "{d}/chip.json", "trim", "read"],
         0, STEP, {"chip.json": SETTINGS}, files_before={"state.json": BLANK_CHIP}),
    Case("verify that differs from the fields", ["--json", "--sim-config", "0x05", "verify", "--mode", "monostable",
                                                 "--counter", "1"], 3, STEP),
    Case("verify that differs from a file", ["--json", "verify", "--from", "{d}/golden.json"], 3, STEP,
         files_before={"golden.json": GOLDEN}),
    Case("a dry run", ["--json", "--dry-run", "--backup", "{d}", "program", "--from", "{d}/golden.json", "program",
                       "--counter", "1M", "trim", "3", "power", "off", "power", "on", "reset", "lo", "trig", "pulse",
                       "run", "5s", "run"], 0, STEP, files_before={"golden.json": GOLDEN}),
    Case("a write that fails while opening", ["--json", "--sim-fail-write", "1", "read"], 1, STEP),
    Case("a write that fails in a step", ["--json", "--sim-fail-write", "300", "program", "--counter", "1K"], 1, STEP),
    Case("a write that fails while closing", ["--json", "--sim-fail-write", "{last_write}", "read"], 1, STEP),
    Case("reads that never settle", ["--json", "--sim-flicker", "0x01", "read"], 1, STEP),
    Case("a bus read the kit refuses", ["--json", "--sim-fail-pin-read", "3", "trim", "read"], 1, STEP),
    Case("read back differs from what was programmed", [
        "--json", "--sim-stuck", "0x08:0", "program", "--mode", "monostable"], 3, STEP),
    Case("a run ended by Ctrl+C", ["--json", "--log", "{d}/log", "power", "on", "run"], 0, STEP,
         stop=signal.SIGINT),
    Case("a run ended by a kill", ["--json", "--log", "{d}/log", "run"], 143, STEP, stop=signal.SIGTERM),
    Case("a batch with retry and backup", [
        "--json", "--all", "--sim-kits", "4", "--sim-kit", "QSIM0002,fail-write=200", "--sim-kit",
        "QSIM0003,stuck=0x08:0", "--sim-kit", "LAB-X,part=ZT7410", "--retry", "1", "--backup", "{d}",
        "--report", "{d}/batch.jsonl", "program", "--from", "{d}/golden.json"],
         1, RECORD, {"batch.jsonl": RECORD, "QSIM*-*.json": SETTINGS, "LAB-X-*.json": SETTINGS},
         files_before={"golden.json": GOLDEN}),
    Case("a batch that cannot open a kit", [
        "--all", "--sim-kits", "2", "--sim-kit", "QSIM0002,fail-write=1", "--report", "{d}/batch.jsonl", "read"],
         1, "", {"batch.jsonl": RECORD}),
    Case("a dry batch", ["--json", "--all", "--dry-run", "--sim-kits", "2", "program", "--counter", "1K", "trim", "3"],
         0, RECORD),
    Case("a batch that verifies", ["--all", "--sim-kits", "2", "--sim-kit", "QSIM0002,config=0x05", "--report",
                                   "{d}/batch.jsonl", "verify", "--from", "{d}/golden.json"],
         3, "", {"batch.jsonl": RECORD}, files_before={"golden.json": GOLDEN}),
    Case("a batch stopped by a kill", ["--all", "--sim-kits", "3", "--log", "{d}/log", "--report", "{d}/batch.jsonl",
                                       "power", "on", "run"], 143, "", {"batch.jsonl": RECORD}, stop=signal.SIGTERM,
         stop_after=("power: on", 3)),
    Case("list on the simulated bench", ["--json", "--sim-kits", "3", "--sim-kit", "LAB-X,part=ZT7410", "list"],
         0, LIST),
    Case("list of clone boards that share a serial number", ["--no-config", "--driver", "libftdi", "--json", "list"],
         0, LIST, env={"QUILLON_USB_EMU_KITS": "CLONE1:ZT7410C,OWN:ZT7410,CLONE1:ZT7410"}, sim=False),
    Case("list of kits this user may not open", ["--no-config", "--driver", "libftdi", "--json", "list"],
         0, LIST, env={"QUILLON_USB_EMU_KITS": "QL000001:ZT7410C", "QUILLON_USB_EMU_OPEN_ERROR": "ACCESS"},
         sim=False),
]


def last_write(folder):
    """The number of the last bus write of a read session: the one its close makes."""
    state = folder / "count.json"
    subprocess.run([QUILLONCTL, *SIM, "--sim-state", str(state), "read"], check=True, capture_output=True)
    return str(json.loads(state.read_text())["bus_writes"])


def run(case, folder):
    for name, document in case.files_before.items():
        (folder / name).write_text(json.dumps(document))
    args = [arg.replace("{d}", str(folder)) for arg in case.args]
    args = [last_write(folder) if arg == "{last_write}" else arg for arg in args]
    env = dict(os.environ, **case.env)
    if not case.sim:
        if not USB_EMU_DIR:
            pytest.skip("the USB emulation is not built")
        env["LD_LIBRARY_PATH"] = USB_EMU_DIR + os.pathsep + env.get("LD_LIBRARY_PATH", "")
    process = subprocess.Popen([QUILLONCTL, *(SIM if case.sim else []), *args], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    if case.stop:
        # The log says when the kits run: the signal then finds them in the run.
        log, (text, count) = folder / "log", case.stop_after
        guard = time.monotonic() + 60
        while (log.read_text() if log.exists() else "").count(text) < count:
            if process.poll() is not None or time.monotonic() > guard:
                break
            time.sleep(0.01)
        process.send_signal(case.stop)
    try:
        out, err = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
    # As a shell shows it: 128 and the signal for a process that a signal ended.
    return (128 - process.returncode if process.returncode < 0 else process.returncode), out, err


def documents(case, folder, out):
    """Every document the case made, each with where it came from and its schema."""
    lines = out.splitlines() if case.stdout else []  # else the batch's progress, for people
    found = [(f"standard output, line {n}", case.stdout, line) for n, line in enumerate(lines, 1)]
    for pattern, schema in case.files.items():
        paths = sorted(folder.glob(pattern))
        found += [(f"no file {pattern}", schema, "null")] if not paths else []
        for path in paths:
            text = path.read_text()
            lines = text.splitlines() if path.suffix == ".jsonl" else [text]
            found += [(f"{path.name}, line {n}", schema, line) for n, line in enumerate(lines, 1)]
    return [(where, schema, parsed(text)) for where, schema, text in found]


def parsed(text):
    try:
        return json.loads(text)
    except json.JSONDecodeError as error:
        return f"not JSON ({error}): {text}"


@dataclass
class Made:
    exit_code: int
    stdout: str
    stderr: str
    documents: list  # (where, schema, document)


@pytest.fixture(scope="module")
def outputs(tmp_path_factory):
    """Every case run once: {case name: Made}."""
    made = {}
    for n, case in enumerate(CASES):
        folder = tmp_path_factory.mktemp(f"case{n}")
        code, out, err = run(case, folder)
        made[case.name] = Made(code, out, err, documents(case, folder, out))
    return made


@pytest.mark.parametrize("name", list(SCHEMA_FILES))
def test_each_schema_is_a_valid_versioned_schema(name):
    schema = SCHEMA_FILES[name]
    jsonschema.Draft202012Validator.check_schema(schema)
    version = schema["$id"].rsplit(":", 1)[1]
    assert schema["$id"].startswith("urn:quillon:schema:") and version.isdigit()
    assert schema["title"].endswith(f", version {version}")


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
def test_every_output_follows_its_schema(case, outputs):
    made = outputs[case.name]
    assert made.exit_code == case.exit_code, made.stderr
    assert made.documents, "the case made no document"
    for where, schema, document in made.documents:
        errors = sorted(VALIDATORS[schema].iter_errors(document), key=lambda e: list(e.absolute_path))
        assert not errors, (f"{where} does not follow {schema}.schema.json:\n" +
                            "\n".join(f"  at {list(e.absolute_path)}: {e.message}" for e in errors) +
                            f"\n{json.dumps(document)}")


def every(outputs, schema):
    return [document for made in outputs.values() for _, name, document in made.documents if name == schema]


def test_the_cases_reach_every_kind_of_output(outputs):
    """So that each branch of each schema is tried by a real document."""
    steps = every(outputs, STEP)
    assert {step["step"] for step in steps} == STEP_NAMES
    fields = set().union(*steps)
    assert fields == set(VALIDATORS[STEP].schema["properties"]), "a field of the schema no output has"
    assert {step.get("ended_by") for step in steps} >= {"time", "SIGINT", "SIGTERM"}
    records = every(outputs, RECORD)
    assert {r["exit_code"] for r in records} >= {0, 1, 3, 143}
    assert any(r["attempts"] > 1 for r in records) and any(r["backup"] for r in records)
    assert any(r["dry_run"] for r in records) and any(r["settings_file"] for r in records)
    settings = every(outputs, SETTINGS)
    assert set().union(*settings) == set(VALIDATORS[SETTINGS].schema["properties"])
    kits = every(outputs, LIST)
    if USB_EMU_DIR:
        assert any(k["serial_shared_with"] for k in kits) and any(not k["reachable"] for k in kits)


# Each schema refuses what its outputs never hold, tried on a real document.
@pytest.mark.parametrize("schema, drift", [
    (STEP, lambda d: d.update(colour="red")),
    (STEP, lambda d: d.update(config=d["config"] | 0x80)),
    (STEP, lambda d: d.pop("part_code")),
    (STEP, lambda d: d.update(counter="2K")),
    (RECORD, lambda d: d.update(note="")),
    (RECORD, lambda d: d.pop("attempts")),
    (RECORD, lambda d: d["before"].update(part="ZT7410C")),
    (RECORD, lambda d: d.update(exit_code="0")),
    (LIST, lambda d: d.update(product="kit")),
    (LIST, lambda d: d.pop("why_not")),
    (SETTINGS, lambda d: d.update(config=3)),
    (SETTINGS, lambda d: d.update(version=2)),
    (SETTINGS, lambda d: d.pop("counter")),
], ids=lambda value: value if isinstance(value, str) else "")
def test_a_drift_is_caught(schema, drift, outputs):
    document = json.loads(json.dumps(next(d for d in every(outputs, schema) if "config" in d or schema != STEP)))
    assert VALIDATORS[schema].is_valid(document)
    drift(document)
    assert not VALIDATORS[schema].is_valid(document)
