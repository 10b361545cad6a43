"""Kit(dry_run=True) and Kit(backup=DIR), as quillonctl's --dry-run and
--backup: a dry run returns what it would write and writes nothing; a
backup is made once, before the first step that writes, and a backup that
cannot be made stops the step before anything is written."""

import json
import shutil

import pytest

import quillon

BENCH = {"driver": "sim", "sim_no_wait": True}


def held(kit):
    state = kit.sim_state()
    return (state.config, state.trim)


def test_a_dry_run_returns_what_it_would_write_and_writes_nothing(open_kit, tmp_path):
    golden = tmp_path / "golden.json"
    open_kit(sim={"config": 0x4B, "trim": -40}).save(golden)
    kit = open_kit(dry_run=True, backup=tmp_path, sim={"trim": 7})
    assert kit.dry_run
    config = kit.program(counter="1M", mode="monostable")
    assert (config.counter, config.mode, config.power, config.programmed) == ("1M", "monostable", "micro", 0x0E)
    trim = kit.trim_program(-12)
    assert (trim.value, trim.programmed) == (-12, -12)
    settings = kit.program_from(golden)
    assert (settings.config.config, settings.trim) == (0x4B, -40)
    assert (kit.read().counter, kit.trim_read().value) == ("1", 7)
    assert held(kit) == (0x80, 7)
    assert kit.backup_path is None
    assert sorted(p.name for p in tmp_path.iterdir()) == ["golden.json"], "no backup: nothing changes"


def test_a_backup_is_made_once_before_the_first_write(open_kit, tmp_path):
    kit = open_kit(backup=tmp_path, sim={"config": 0x05, "trim": -7})
    kit.save(tmp_path / "before.json")
    kit.read()
    kit.verify(counter="100K")
    assert kit.backup_path is None, "nothing written yet"
    kit.program(counter="10K")
    path = kit.backup_path
    assert path.startswith(f"{tmp_path}/QSIM0001-") and path.endswith(".json")
    kit.trim_program(3)
    kit.program(counter="100K")
    assert kit.backup_path == path
    kit.close()
    assert kit.backup_path == path
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["before.json", path.rsplit("/", 1)[1]])
    assert json.loads(open(path).read()) == json.loads((tmp_path / "before.json").read_text())


def test_a_backup_folder_that_is_not_there_opens_no_kit(tmp_path):
    kit = quillon.Kit(backup=tmp_path / "missing", **BENCH)
    with pytest.raises(quillon.SettingsError) as raised:
        kit.open()
    assert str(raised.value) == f'backup: the folder "{tmp_path}/missing" does not exist: make it (mkdir -p) or name another'
    assert not kit.is_open and kit.sim_state() is None


@pytest.mark.parametrize(
    "step",
    [lambda kit: kit.program(counter="1K"), lambda kit: kit.trim_program(5)],
    ids=["program", "trim_program"],
)
def test_a_backup_that_cannot_be_made_writes_nothing(open_kit, tmp_path, step):
    folder = tmp_path / "backups"
    folder.mkdir()
    kit = open_kit(backup=folder)
    shutil.rmtree(folder)
    with pytest.raises(quillon.SettingsError) as raised:
        step(kit)
    assert str(raised.value).startswith("--backup: ")
    assert str(raised.value).endswith("; nothing was written to the chip")
    assert held(kit) == (0x80, 0) and kit.backup_path is None


def test_a_bench_kit_shows_its_backup_and_dry_run(tmp_path):
    def func(kit):
        before = (kit.dry_run, kit.backup_path)
        kit.program(counter="1K")
        return before, kit.backup_path

    [record] = quillon.run_all(func, backup=tmp_path, sim_kits=1, **BENCH)
    assert record.value == ((False, None), record.backup) and record.backup.startswith(f"{tmp_path}/QSIM0001-")
    [record] = quillon.run_all(func, dry_run=True, backup=tmp_path, sim_kits=1, **BENCH)
    assert record.value == ((True, None), None)
