"""Paths cross the module as the file system's bytes, with os.fsencode and
os.fsdecode semantics: a name that is not UTF-8 works everywhere a path is
taken or given, and a trace never becomes the settings file of its own
session."""

import json
import os

import pytest

import quillon

NOT_UTF8 = b"\xff\xfe chip.json"  # a file name that is no UTF-8


def names(folder):
    return sorted(os.listdir(os.fsencode(folder)))


@pytest.mark.parametrize("as_bytes", [False, True], ids=["str", "bytes"])
def test_a_name_that_is_not_utf8_is_saved_and_programmed_back(open_kit, tmp_path, as_bytes):
    raw = os.fsencode(tmp_path) + b"/" + NOT_UTF8
    path = raw if as_bytes else os.fsdecode(raw)
    kit = open_kit(sim={"config": 0x3A, "trim": -40})
    saved = kit.save(path)
    assert saved.path == os.fsdecode(raw)
    assert os.fsencode(saved.path) == raw
    assert names(tmp_path) == [NOT_UTF8]
    assert json.loads(open(raw, "rb").read())["trim"] == -40
    assert repr(saved).startswith("Settings(path='" + str(tmp_path) + "/\\udcff\\udcfe chip.json', ")

    kit.program(counter="1")
    kit.trim_program(0)
    restored = kit.program_from(path)
    assert (restored.path, restored.config.raw, restored.trim) == (os.fsdecode(raw), 0xBA, -40)


def test_a_trace_named_with_bytes_that_are_not_utf8(tmp_path):
    raw = os.fsencode(tmp_path) + b"/\xff bus.vcd"
    with quillon.Kit("sim", trace=os.fsdecode(raw), sim_no_wait=True) as kit:
        kit.pulse()
    assert open(raw, "rb").read().startswith(b"$date")


@pytest.mark.parametrize(
    "step, text",
    [
        (lambda kit, path: kit.program_from(path),
         'program_from: cannot read "{folder}/\\xFF\\xFE chip.json": No such file or directory'),
        (lambda kit, path: kit.save(os.fsdecode(os.fsencode(path).replace(b" chip.json", b"/chip.json"))),
         'save: cannot write "{folder}/\\xFF\\xFE/chip.json": the folder "{folder}/\\xFF\\xFE" does not exist'),
    ],
    ids=["program_from", "save"],
)
def test_errors_name_such_a_path_with_its_bytes_escaped(open_kit, tmp_path, step, text):
    path = os.fsdecode(os.fsencode(tmp_path) + b"/" + NOT_UTF8)
    with pytest.raises(quillon.SettingsError) as raised:
        step(open_kit(), path)
    assert str(raised.value) == text.format(folder=tmp_path)


SPELLINGS = {
    "path": lambda path: path,
    "str": str,
    "bytes": os.fsencode,
    "another_spelling": lambda path: path.parent / "." / path.name,
}
STEPS = {
    "save": ("save", lambda kit, path: kit.save(path), "give one of them another name"),
    "program_from": ("program_from", lambda kit, path: kit.program_from(path),
                     "a session never reads the file it writes: name another file"),
}


@pytest.mark.parametrize("spelling", SPELLINGS)
@pytest.mark.parametrize("step", STEPS)
def test_the_sessions_trace_is_refused_before_anything_is_written(tmp_path, step, spelling):
    name, call, advice = STEPS[step]
    trace = tmp_path / "bus.vcd"
    given = SPELLINGS[spelling](trace)
    kit = quillon.Kit("sim", trace=trace, sim_no_wait=True)
    with kit:
        before = kit.sim_state().writes
        with pytest.raises(quillon.ArgumentError) as raised:
            call(kit, given)
        assert kit.sim_state().writes == before, "the chip was not touched"
    assert str(raised.value) == (
        f'{name}: "{os.fsdecode(given)}" is the trace file of this kit (trace "{trace}"); {advice}')
    assert open(trace, "rb").read().startswith(b"$date"), "the trace is intact"
