"""quillon.run_all: a script's function on every kit of a simulated bench,
as quillonctl --all runs its steps, with the same records and report."""

import json
import os
import pathlib
import re
import signal
import subprocess
import sys

import pytest

import quillon

BENCH = {"driver": "sim", "sim_no_wait": True}
DOC = pathlib.Path(os.environ.get("QUILLON_SOURCE_DIR", pathlib.Path(__file__).parents[2])) / "docs" / "python.md"
# The keys of a record in quillonctl's JSON report, in its order.
RECORD_KEYS = ["index", "serial", "usb_path", "part", "before", "programmed", "read_back", "verified", "exit_code",
               "failed_step", "error", "seconds", "time", "version", "settings_file", "backup", "dry_run", "attempts"]
CSV_HEADER = (
    "index,serial,usb_path,part,"
    "before_config,before_counter,before_mode,before_power,before_trip,before_trim,"
    "programmed_config,programmed_counter,programmed_mode,programmed_power,programmed_trip,programmed_trim,"
    "read_back_config,read_back_counter,read_back_mode,read_back_power,read_back_trip,read_back_trim,"
    "verified,exit_code,failed_step,error,seconds,time,version,settings_file,backup,dry_run,attempts"
)
FACTORY = {"config": 0, "counter": "1", "mode": "astable", "power": "micro", "trip": "standard", "trim": 0}


def program_and_trim(kit):
    kit.program(counter="1K", mode="monostable")
    return kit.trim_program(12).value


def json_lines(path):
    return [json.loads(line) for line in pathlib.Path(path).read_text().splitlines()]


def test_every_kit_runs_the_function_and_gets_its_record():
    records = quillon.run_all(program_and_trim, sim_kits=3, **BENCH)
    assert [r.serial for r in records] == ["QSIM0001", "QSIM0002", "QSIM0003"]
    for index, record in enumerate(records):
        assert (record.index, record.ok, record.exit_code, record.failure, record.error) == (index, True, 0, None, None)
        assert (record.value, record.verified, record.attempts, record.dry_run) == (12, True, 1, False)
        assert (record.part, record.usb_path, record.version) == ("ZT7410C", f"1-{index + 1}", "quillon 1.0.0")
        assert record.before == FACTORY
        assert record.programmed == {"config": 11, "counter": "1K", "mode": "monostable", "power": "micro",
                                     "trip": "standard", "trim": 12}
        assert record.read_back == record.programmed == record.now
        assert (record.backup, record.settings_file) == (None, None)
        assert record.seconds >= 0 and record.time.endswith("Z")


def test_an_exception_of_the_function_fails_its_kit_alone(tmp_path):
    def func(kit):
        if not kit.read().has_trim_capacitor:
            raise ValueError("no trim capacitor\non this part")
        return program_and_trim(kit)

    report = tmp_path / "bench.jsonl"
    records = quillon.run_all(func, report=report, sim_kits=3, sim_kit={"QSIM0002": {"part": "ZT7410"}}, **BENCH)
    assert [r.ok for r in records] == [True, False, True]
    failed = records[1]
    assert (failed.failure, failed.exit_code, failed.value) == ("script", 2, None)
    # Shown with its line break escaped; the JSON report keeps the text as it was.
    assert failed.error == r"ValueError: no trim capacitor\x0Aon this part"
    written = {record["serial"]: record for record in json_lines(report)}
    assert written["QSIM0002"]["error"] == "ValueError: no trim capacitor\non this part"
    assert failed.programmed is None and failed.part == "ZT7410"


def test_a_failed_step_is_recorded_in_quillonctls_words_however_the_function_ends():
    def func(kit):
        try:
            kit.trim_program(5)
        except quillon.NoTrimCapacitor:
            return "caught"

    records = quillon.run_all(func, sim_kits=2, sim={"part": "ZT7410"}, **BENCH)
    for record in records:
        assert (record.failure, record.exit_code, record.value) == ("trim", 4, "caught")
        assert record.error == "Device has no 'C' suffix for internal CAP."


def test_a_kit_not_reached_runs_again_with_retry():
    bench = dict(sim_kits=3, sim_kit=["QSIM0002,fail-pin-read=3"], **BENCH)
    once = quillon.run_all(program_and_trim, **bench)
    assert (once[1].exit_code, once[1].attempts) == (1, 1)
    records = quillon.run_all(program_and_trim, retry=1, **bench)
    assert [(r.ok, r.attempts, r.value) for r in records] == [(True, 1, 12), (True, 2, 12), (True, 1, 12)]


def test_a_kit_that_answered_wrongly_is_not_run_again():
    records = quillon.run_all(program_and_trim, retry=2, sim_kits=2, sim_kit=["QSIM0002,stuck=0x08:0"], **BENCH)
    assert [(r.exit_code, r.attempts) for r in records] == [(0, 1), (3, 1)]
    assert records[1].failure == "program" and records[1].verified is False


def test_a_dry_run_returns_what_it_would_write_and_writes_nothing(tmp_path):
    def func(kit):
        config = kit.program(counter="1M", mode="monostable")
        trim = kit.trim_program(-40)
        return (config.counter, config.mode, trim.value, kit.read().counter, kit.trim_read().value)

    records = quillon.run_all(func, dry_run=True, backup=tmp_path, sim_kits=2, **BENCH)
    for record in records:
        assert record.ok and record.dry_run
        assert record.value == ("1M", "monostable", -40, "1", 0)
        assert (record.programmed, record.read_back, record.verified, record.backup) == (None, None, None, None)
        assert record.now == FACTORY
    assert list(tmp_path.iterdir()) == [], "no backup in a dry run: nothing changes"


def test_each_kit_is_backed_up_before_its_first_write(tmp_path):
    def func(kit):
        kit.read()
        kit.program(counter="10K")
        kit.program(counter="100K")

    records = quillon.run_all(func, backup=tmp_path, sim_kits=2, sim_kit={"QSIM0002": {"trim": -7}}, **BENCH)
    files = sorted(path.name for path in tmp_path.iterdir())
    assert len(files) == 2 and files[0].startswith("QSIM0001-") and files[1].startswith("QSIM0002-")
    for record, trim in zip(records, (0, -7)):
        saved = json.loads(pathlib.Path(record.backup).read_text())
        assert pathlib.Path(record.backup).parent == tmp_path
        assert (saved["counter"], saved["trim"]) == ("1", trim), "what the chip held before the first write"


def test_a_bench_kit_belongs_to_the_bench():
    kept = []

    def func(kit):
        kit.close()  # the bench closes it
        kept.append(kit)
        return kit.read().part

    records = quillon.run_all(func, sim_kits=1, **BENCH)
    assert records[0].value == "ZT7410C"
    with pytest.raises(quillon.Error, match="run_all closed it"):
        kept[0].read()


@pytest.mark.parametrize("format_, header", [("jsonl", None), ("csv", CSV_HEADER)])
def test_the_report_has_quillonctls_records(tmp_path, format_, header):
    report = tmp_path / f"bench.{format_}"
    records = quillon.run_all(program_and_trim, report=report, report_format=format_, sim_kits=2, **BENCH)
    lines = report.read_text().splitlines()
    if header:
        assert lines[0] == header
        assert sorted(line.split(",")[1] for line in lines[1:]) == ["QSIM0001", "QSIM0002"]
        return
    written = sorted(json_lines(report), key=lambda record: record["index"])
    assert [list(record) for record in written] == [RECORD_KEYS] * 2
    for record, line in zip(records, written):
        assert line["version"] == "quillon 1.0.0"
        assert (line["serial"], line["before"], line["programmed"], line["read_back"]) == (
            record.serial, record.before, record.programmed, record.read_back)


def record_validator():
    """The records' JSON Schema of docs/schemas, resolving the definitions by their $id."""
    jsonschema = pytest.importorskip("jsonschema")
    folder = DOC.parent / "schemas"
    schemas = [json.loads((folder / f"{name}.schema.json").read_text()) for name in ("kit-record", "definitions")]
    try:
        from referencing import Registry, Resource  # jsonschema 4.18 and later
    except ImportError:  # Debian 12's jsonschema 4.10
        store = {schema["$id"]: schema for schema in schemas}
        return jsonschema.Draft202012Validator(
            schemas[0], resolver=jsonschema.RefResolver.from_schema(schemas[0], store=store))
    registry = Registry().with_resources((schema["$id"], Resource.from_contents(schema)) for schema in schemas)
    return jsonschema.Draft202012Validator(schemas[0], registry=registry)


# Every kind of record the function's kits make follows the schema of quillonctl's.
@pytest.mark.parametrize("dry_run", [False, True])
def test_the_reports_records_follow_the_records_schema(tmp_path, dry_run):
    def func(kit):
        if kit.read().counter == "10":
            raise RuntimeError("a script's own fault")
        return program_and_trim(kit)

    report = tmp_path / "bench.jsonl"
    quillon.run_all(func, report=report, backup=tmp_path, retry=1, dry_run=dry_run, sim_kits=5, sim_kit=[
        "QSIM0002,config=1", "QSIM0003,part=ZT7410", "QSIM0004,fail-pin-read=3", "QSIM0005,fail-write=100"], **BENCH)
    records = json_lines(report)
    assert sorted(record["failed_step"] or "" for record in records) == ["", "", "open", "script", "trim"]
    validator = record_validator()
    for record in records:
        assert not list(validator.iter_errors(record)), record
    drifted = dict(records[0], version="quillon-py 1.0.0")
    assert not validator.is_valid(drifted)


def test_the_report_and_backup_are_checked_before_any_kit(tmp_path):
    ran = []
    for arguments in ({"report": tmp_path / "missing" / "bench.jsonl"}, {"backup": tmp_path / "missing"}):
        with pytest.raises(quillon.SettingsError, match="missing"):
            quillon.run_all(ran.append, sim_kits=2, **arguments, **BENCH)
    with pytest.raises(quillon.ArgumentError, match="report_format: 'xml'"):
        quillon.run_all(ran.append, report_format="xml", sim_kits=2, **BENCH)
    with pytest.raises(quillon.ArgumentError, match="retry: 11 is not a whole number from 0 to 10"):
        quillon.run_all(ran.append, retry=11, sim_kits=2, **BENCH)
    assert ran == []


def test_ctrl_c_stops_every_kit_before_its_next_step_then_raises(tmp_path):
    report = tmp_path / "bench.jsonl"

    def func(kit):
        if kit.read().counter == "1K":  # one kit sends Ctrl+C to the process
            os.kill(os.getpid(), signal.SIGINT)
        while True:
            kit.trim_read()  # raises once the stop has come

    with pytest.raises(KeyboardInterrupt):
        quillon.run_all(func, report=report, sim_kits=3, sim_kit={"QSIM0002": {"config": 0x0B}}, **BENCH)
    records = json_lines(report)
    assert len(records) == 3
    for record in records:
        assert (record["exit_code"], record["failed_step"]) == (130, "trim read")
        assert record["error"] == "stopped by SIGINT before 'trim read'"


# The same bench through quillonctl --all and through run_all: the records
# agree but for the time they took, when, and who wrote them.
@pytest.mark.skipif("QUILLONCTL" not in os.environ, reason="needs the built quillonctl")
def test_run_all_records_what_quillonctl_all_records(tmp_path):
    bench = ["--driver", "sim", "--sim-no-wait", "--sim-kits", "8", "--sim-kit", "QSIM0003,fail-write=1000",
             "--sim-kit", "QSIM0005,fail-pin-read=3", "--sim-kit", "QSIM0007,part=ZT7410"]
    (tmp_path / "ctl").mkdir()
    (tmp_path / "py").mkdir()
    run = subprocess.run([os.environ["QUILLONCTL"], "--no-config", *bench, "--all", "--retry", "1", "--backup",
                          str(tmp_path / "ctl"), "--report", str(tmp_path / "ctl.jsonl"), "program", "--counter", "1K",
                          "--mode", "monostable", "trim", "12"], capture_output=True, text=True)
    assert run.returncode == 1, run.stderr

    def func(kit):
        kit.program(counter="1K", mode="monostable")
        kit.trim_program(12)

    quillon.run_all(func, retry=1, backup=tmp_path / "py", report=tmp_path / "py.jsonl", sim_kits=8,
                    sim_kit=["QSIM0003,fail-write=1000", "QSIM0005,fail-pin-read=3", "QSIM0007,part=ZT7410"], **BENCH)

    def comparable(path, backups):
        records = sorted(json_lines(path), key=lambda record: record["index"])
        for record in records:
            for key in ("seconds", "time", "version"):
                del record[key]
            if record["backup"]:
                backup = pathlib.Path(record["backup"])
                assert backup.parent == backups and backup.is_file()
                record["backup"] = backup.name.split("-")[0]
        return records

    ctl = comparable(tmp_path / "ctl.jsonl", tmp_path / "ctl")
    py = comparable(tmp_path / "py.jsonl", tmp_path / "py")
    assert py == ctl
    # The bench did what it was meant to: a failed write, a retry, a trim refused.
    assert [(r["exit_code"], r["attempts"]) for r in py] == [(0, 1), (0, 1), (1, 2), (0, 1), (0, 2), (0, 1), (4, 1),
                                                             (0, 1)]


# The example of docs/python.md, as it is written, on its 8 simulated kits
# (their pauses on the kits' own clock).
def test_the_documented_script_programs_the_bench(tmp_path):
    found = re.search(r"<!-- run-all-script -->\n```python\n(.*?)```", DOC.read_text(), re.S)
    assert found, "docs/python.md has no run_all script"
    no_wait = "import functools, quillon\nquillon.run_all = functools.partial(quillon.run_all, sim_no_wait=True)\n"
    run = subprocess.run([sys.executable, "-c", no_wait + found.group(1)], cwd=tmp_path, capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "".join(f"QSIM000{n} ok\n" for n in range(1, 9))
    records = json_lines(tmp_path / "bench.jsonl")
    assert sorted(record["serial"] for record in records) == [f"QSIM000{n}" for n in range(1, 9)]
    assert {(record["programmed"]["counter"], record["programmed"]["trim"]) for record in records} == {("1K", -12)}
