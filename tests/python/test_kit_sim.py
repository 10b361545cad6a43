"""The main paths of a bench script on the simulated kit."""

import ast
import json

import pytest

import quillon


def test_read_decodes_the_configuration_and_switches_the_supply_on(open_kit):
    kit = open_kit(sim={"config": 0x3A})
    assert not kit.sim_state().powered
    config = kit.read()
    assert kit.sim_state().powered
    assert (config.part, config.counter, config.mode, config.power, config.trip) == (
        "ZT7410C", "100", "monostable", "low", "low")
    assert config.raw == 0xBA
    assert config.has_trim_capacitor
    assert config.reads == 2 and config.programmed is None
    assert config.messages == [] and config.refused_calls == 0 and config.ok
    assert repr(config) == (
        "Config(part='ZT7410C', counter='100', mode='monostable', power='low', trip='low', config=0x3a, raw=0xba)")


@pytest.mark.parametrize("part, raw", [("ZT7410C", 0xBA), ("ZT7410", 0x3A)])
def test_config_is_the_seven_bits_and_raw_the_byte_with_the_part(open_kit, part, raw):
    config = open_kit(sim={"part": part, "config": 0x3A}).read()
    assert (config.part, config.config, config.raw) == (part, 0x3A, raw)


def test_a_zt7410_reads_as_one_without_the_trim_capacitor(open_kit):
    config = open_kit(sim={"part": "ZT7410", "config": 0x05}).read()
    assert (config.part, config.counter, config.raw, config.has_trim_capacitor) == ("ZT7410", "100K", 0x05, False)


@pytest.mark.parametrize(
    "fields, expected",
    [
        # From 0x3A (100, monostable, low, low): only the fields named change.
        ({"counter": "1M"}, ("1M", "monostable", "low", "low", 0xBE)),
        ({"mode": "astable"}, ("100", "astable", "low", "low", 0xB2)),
        ({"power": "micro", "trip": "standard"}, ("100", "monostable", "micro", "standard", 0x8A)),
        ({"counter": "1k", "mode": "ASTABLE", "power": "Micro", "trip": "low"}, ("1K", "astable", "micro", "low", 0xA3)),
    ],
)
def test_program_changes_only_the_fields_given(open_kit, fields, expected):
    kit = open_kit(sim={"config": 0x3A})
    config = kit.program(**fields)
    assert (config.counter, config.mode, config.power, config.trip, config.raw) == expected
    assert config.programmed == expected[-1] & 0x3F
    assert kit.sim_state().config == expected[-1]
    assert kit.read().raw == expected[-1]


def test_trim_programs_reads_back_and_reads(open_kit):
    kit = open_kit(sim={"trim": -12})
    assert kit.trim_read().value == -12
    for value in (-127, 0, 127, 20):
        trim = kit.trim_program(value)
        assert (trim.value, trim.code, trim.programmed, int(trim)) == (value, value + 127, value, value)
    assert kit.sim_state().trim == 20
    assert kit.trim_read().value == 20
    assert kit.trim_read().programmed is None


def test_pins_follow_power_reset_trig_and_pulse(open_kit):
    kit = open_kit()
    steps = [
        (lambda: kit.power(True), (True, 1, 1)),
        (lambda: kit.reset(0), (True, 0, 1)),
        (lambda: kit.trig(0), (True, 0, 0)),
        (lambda: kit.trig(1), (True, 0, 1)),
        (lambda: kit.reset(1), (True, 1, 1)),
        (lambda: kit.pulse(), (True, 1, 1)),
        (lambda: kit.power(False), (False, 1, 1)),
    ]
    for step, (powered, reset, trig) in steps:
        result = step()
        assert isinstance(result, quillon.Result) and result.messages == []
        state = kit.sim_state()
        assert (state.powered, state.reset, state.trig) == (powered, reset, trig)


def test_save_writes_quillonctls_settings_file_and_program_from_programs_it(open_kit, tmp_path):
    source = open_kit(sim_kits=2, serial="QSIM0001", sim={"config": 0x3A, "trim": -40})
    path = tmp_path / "chip.json"
    saved = source.save(path)
    assert (saved.path, saved.config.raw, saved.trim, saved.trim_skipped) == (str(path), 0xBA, -40, False)
    assert json.loads(path.read_text()) == {
        "format": "quillon-settings", "version": 1, "part": "ZT7410C", "counter": "100",
        "mode": "monostable", "power": "low", "trip": "low", "trim": -40}
    assert [p.name for p in tmp_path.iterdir()] == ["chip.json"]

    target = open_kit(sim_kits=2, serial="QSIM0002")
    restored = target.program_from(str(path))
    assert (restored.config.raw, restored.config.programmed, restored.trim) == (0xBA, 0x3A, -40)
    state = target.sim_state()
    assert (state.serial, state.config, state.trim) == ("QSIM0002", 0xBA, -40)


def test_a_chip_with_bit_6_set_comes_back_from_its_own_settings_file(open_kit, tmp_path):
    # Counter code 7 and the unused bit 6, as a blank chip reads: the file
    # keeps both, and programming it back restores every bit.
    kit = open_kit(sim={"config": 0x7F, "trim": -3})
    path = tmp_path / "chip.json"
    kit.save(path)
    saved = json.loads(path.read_text())
    assert (saved["counter"], saved["bit6"]) == ("none", 1)
    kit.program(counter="1", mode="astable", power="micro", trip="standard")
    restored = kit.program_from(path)
    assert (restored.config.raw, restored.config.programmed, restored.trim) == (0xFF, 0x7F, -3)


def test_program_from_skips_the_trim_on_a_part_without_the_capacitor(open_kit, tmp_path):
    path = tmp_path / "chip.json"
    path.write_text('{"format": "quillon-settings", "version": 1, "counter": "10", "mode": "astable",'
                    ' "power": "micro", "trip": "standard", "trim": 5}')
    settings = open_kit(sim={"part": "ZT7410"}).program_from(path)
    assert (settings.config.raw, settings.trim, settings.trim_skipped) == (0x01, None, True)


ZT7410C_FILE = ('{"format": "quillon-settings", "version": 1, "part": "ZT7410C", "counter": "1K",'
                ' "mode": "monostable", "power": "micro", "trip": "standard", "trim": -12}')
ZT7410_FILE = ('{"format": "quillon-settings", "version": 1, "part": "ZT7410", "counter": "1",'
               ' "mode": "astable", "power": "micro", "trip": "standard"}')


# A settings file of the other part: programming cannot change the part, so
# nothing is written and the chip differs (VerifyError), in both directions.
@pytest.mark.parametrize(
    "chip, text, error",
    [
        ({"part": "ZT7410", "config": 0x05}, ZT7410C_FILE,
         'the settings file "{path}" is for a ZT7410C and the chip is a ZT7410: programming cannot change the part, '
         "so nothing was written; program_from(path, config_only=True) writes the file's configuration alone, "
         "without its trim"),
        ({"part": "ZT7410C", "config": 0x00, "trim": -7}, ZT7410_FILE,
         'the settings file "{path}" is for a ZT7410 and the chip is a ZT7410C: programming cannot change the part, '
         "so nothing was written; the chip holds the file's configuration already"),
    ],
    ids=["zt7410c_file_on_a_zt7410", "zt7410_file_on_a_zt7410c"],
)
def test_program_from_refuses_a_file_of_the_other_part(open_kit, tmp_path, chip, text, error):
    path = tmp_path / "chip.json"
    path.write_text(text)
    kit = open_kit(sim=chip)
    before = kit.sim_state()
    writes = before.writes
    with pytest.raises(quillon.VerifyError) as raised:
        kit.program_from(path)
    assert str(raised.value) == error.format(path=path)
    assert raised.value.programmed is None
    assert raised.value.read_back.part == chip["part"]
    after = kit.sim_state()
    assert (after.config, after.trim) == (before.config, before.trim)
    assert after.writes > writes, "the chip was read"


def test_program_from_with_config_only_writes_the_configuration_on_either_part(open_kit, tmp_path):
    path = tmp_path / "chip.json"
    path.write_text(ZT7410C_FILE)
    zt7410 = open_kit(sim_kits=2, serial="QSIM0001", sim={"part": "ZT7410", "config": 0x05})
    settings = zt7410.program_from(path, config_only=True)
    assert (settings.config.part, settings.config.raw, settings.trim, settings.trim_skipped) == ("ZT7410", 0x0B, None,
                                                                                              False)
    zt7410c = open_kit(sim_kits=2, serial="QSIM0002", sim={"trim": -7})
    settings = zt7410c.program_from(path, config_only=True)
    assert (settings.config.raw, settings.trim) == (0x8B, None)
    assert zt7410c.sim_state().trim == -7, "no trim written"


def test_save_of_a_zt7410_has_no_trim(open_kit, tmp_path):
    saved = open_kit(sim={"part": "ZT7410"}).save(tmp_path / "chip.json")
    assert saved.trim is None
    assert "trim" not in json.loads((tmp_path / "chip.json").read_text())


def test_list_kits_of_a_simulated_bench():
    kits = quillon.list_kits("sim", sim_kits=2, sim_kit={"LAB-X": {"part": "ZT7410"}})
    assert [(k.index, k.serial, k.usb_path, k.description, k.driver, k.reachable, k.reason) for k in kits] == [
        (0, "QSIM0001", "1-1", "DLP-USB245M (simulated)", "sim", True, None),
        (1, "QSIM0002", "1-2", "DLP-USB245M (simulated)", "sim", True, None),
        (2, "LAB-X", "1-3", "DLP-USB245M (simulated)", "sim", True, None),
    ]
    assert repr(kits[2]) == ("KitInfo(index=2, serial='LAB-X', usb_path='1-3', description='DLP-USB245M (simulated)', "
                             "driver='sim', reachable=True)")
    assert [k.serial for k in quillon.list_kits(driver="sim")] == ["QSIM0001"]


def test_list_kits_takes_a_kits_arguments_and_lists_every_kit(tmp_path):
    bench = {"driver": "sim", "sim_kits": 3, "sim_no_wait": True, "strict": True, "trace": tmp_path / "bus.vcd",
             "dry_run": True, "backup": tmp_path}
    for choice in ({"serial": "QSIM0002"}, {"index": 2}, {"usb_path": "1-1"}, {}):
        assert [k.serial for k in quillon.list_kits(**bench, **choice)] == ["QSIM0001", "QSIM0002", "QSIM0003"]
    assert list(tmp_path.iterdir()) == [], "a listing writes no trace and no backup"


def test_every_listed_kit_opens_by_its_usb_path():
    bench = {"driver": "sim", "sim_kits": 2, "sim_kit": {"LAB-X": {"part": "ZT7410"}}, "sim_no_wait": True}
    for info in quillon.list_kits(**bench):
        with quillon.Kit(usb_path=info.usb_path, **bench) as kit:
            assert kit.sim_state().serial == info.serial


def test_no_kit_at_that_usb_path():
    with pytest.raises(quillon.KitUnreachable) as raised:
        quillon.Kit("sim", usb_path="1-2.1", sim_kits=2, sim_no_wait=True).open()
    assert str(raised.value).startswith("Error: Could not open a device\n"
                                        "No kit is attached at the USB path 1-2.1.\n"
                                        "The kits attached: QSIM0001 at 1-1, QSIM0002 at 1-2.")


@pytest.mark.parametrize(
    "choice, serial, part",
    [
        ({"serial": "QSIM0002"}, "QSIM0002", "ZT7410"),
        ({"index": 2}, "LAB-X", "ZT7410C"),
        ({"usb_path": "1-2"}, "QSIM0002", "ZT7410"),
        ({}, "QSIM0001", "ZT7410C"),
    ],
)
def test_a_kit_of_the_bench_by_serial_number_or_index(open_kit, choice, serial, part):
    kit = open_kit(sim_kits=2, sim_kit=["QSIM0002,part=ZT7410", "LAB-X,trim=-3"], **choice)
    assert kit.read().part == part
    assert kit.sim_state().serial == serial


def test_every_kit_of_a_bench_has_its_own_chip(open_kit):
    first = open_kit(sim_kits=2, serial="QSIM0001")
    second = open_kit(sim_kits=2, serial="QSIM0002")
    first.program(counter="1M")
    assert second.read().counter == "1"


def test_a_refused_pin_read_goes_on_with_its_message_on_the_result(open_kit):
    kit = open_kit(sim={"fail_pin_read": 3})
    config = kit.read()
    assert config.refused_calls == 1 and not config.ok
    assert [(m.text, m.count) for m in config.messages] == [("Error reading data bus in Bit-Bang mode.", 1)]
    assert str(config.messages[0]) == "Error reading data bus in Bit-Bang mode."
    assert kit.read().messages == []


def test_a_trace_records_the_session(tmp_path):
    trace = tmp_path / "bus.vcd"
    with quillon.Kit("sim", trace=trace, sim_no_wait=True) as kit:
        kit.pulse()
    assert trace.read_text().startswith("$date")


def test_the_kit_says_what_it_is():
    kit = quillon.Kit("sim", serial="QSIM0001", sim_no_wait=True)
    assert repr(kit) == "<quillon.Kit driver='sim' serial='QSIM0001'>"
    assert (kit.driver, kit.is_open, kit.sim_state()) == ("sim", False, None)
    with kit:
        assert repr(kit) == "<quillon.Kit driver='sim' serial='QSIM0001' open>"
        assert kit.is_open
    assert not kit.is_open
    assert quillon.Kit().driver == "libftdi"
    assert repr(quillon.Kit("sim", usb_path="1-2", sim_no_wait=True)) == "<quillon.Kit driver='sim' usb_path='1-2'>"


# A serial number, a USB string or a path is shown as Python would show the
# text: control characters, C1 controls and the marks that reorder text
# escaped, never raw on a terminal.
@pytest.mark.parametrize(
    "serial",
    ["QS\x1b[2J", "A\nB\r\tC", "DEL\x7f", "C1\x85", "RTL\u202eX", "quote'back\\slash", "Ünï"],
    ids=["escape", "line_breaks", "delete", "c1", "bidi", "quote", "letters"],
)
def test_a_kit_shows_its_serial_number_escaped(serial):
    shown = repr(quillon.Kit("sim", serial=serial, sim_no_wait=True))
    prefix, suffix = "<quillon.Kit driver='sim' serial=", ">"
    assert shown.startswith(prefix) and shown.endswith(suffix), shown
    quoted = shown[len(prefix):-len(suffix)]
    assert quoted.isprintable(), quoted
    assert ast.literal_eval(quoted) == serial
    if "'" not in serial:
        assert quoted == repr(serial)
