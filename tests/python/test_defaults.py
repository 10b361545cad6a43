"""quillonctl's configuration file, read only when a script asks for it:
its driver where the script names none, its aliases for serial numbers."""

import pytest

import quillon

BENCH = "[defaults]\ndriver = sim\nbackup = ~/kit-backups\n\n[aliases]\nbench3 = QSIM0003\n"


@pytest.fixture
def user_file(tmp_path, monkeypatch):
    """The user's configuration file, in a folder of the test's own."""
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path))
    monkeypatch.setenv("HOME", str(tmp_path / "home"))
    path = tmp_path / "quillon" / "quillonctl.conf"
    path.parent.mkdir()

    def write(text):
        path.write_text(text)
        return path

    return write


def test_a_kit_never_reads_the_file_by_itself(user_file):
    user_file(BENCH)
    with pytest.raises(quillon.ArgumentError, match=r"^sim_kits applies to driver='sim' only$"):
        quillon.Kit(sim_kits=4)


def test_load_defaults_reads_the_users_file(user_file, tmp_path):
    path = user_file(BENCH)
    defaults = quillon.load_defaults()
    assert defaults.path == str(path) and defaults.found
    assert defaults.driver == "sim" and defaults.log is None and defaults.report is None
    assert defaults.backup == str(tmp_path / "home" / "kit-backups")
    assert defaults.aliases == {"bench3": "QSIM0003"}
    assert defaults.serial_of("bench3") == "QSIM0003" and defaults.serial_of("QSIM0001") == "QSIM0001"


def test_a_kit_takes_the_driver_and_the_alias(user_file, open_kit):
    user_file(BENCH)
    defaults = quillon.load_defaults()
    kit = open_kit(driver=None, defaults=defaults, serial="bench3", sim_kits=4)
    assert kit.driver == "sim" and kit.sim_state().serial == "QSIM0003"
    assert [info.serial for info in quillon.list_kits(defaults=defaults, sim_kits=2)] == ["QSIM0001", "QSIM0002"]


def test_a_driver_given_wins(tmp_path):
    path = tmp_path / "other.conf"
    path.write_text("[defaults]\ndriver = d2xx\n")
    defaults = quillon.load_defaults(path)
    with quillon.Kit(driver="sim", defaults=defaults, sim_no_wait=True) as kit:
        assert kit.driver == "sim"


def test_no_file_sets_nothing(tmp_path):
    defaults = quillon.load_defaults(tmp_path / "none.conf")
    assert not defaults.found and defaults.driver is None and defaults.aliases == {}


def test_a_bad_file_names_its_line(tmp_path):
    path = tmp_path / "bad.conf"
    path.write_text("[defaults]\ndriver = sim\n[aliases]\nFT3ABC12 = FT9XYZ00\n")
    with pytest.raises(quillon.SettingsError) as raised:
        quillon.load_defaults(path)
    assert str(raised.value) == (
        f"{path}:4: alias 'FT3ABC12' could be taken for a serial number (it has no lower-case letter): give the "
        "kit a name with one, such as 'bench3'"
    )
