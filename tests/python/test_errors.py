"""Every exception of the module, with the words the other programs use."""

import ctypes.util

import pytest

import quillon


def test_the_exceptions_form_one_hierarchy():
    assert issubclass(quillon.KitUnreachable, quillon.Error)
    assert issubclass(quillon.LinkError, quillon.KitUnreachable)
    assert issubclass(quillon.ArgumentError, quillon.Error) and issubclass(quillon.ArgumentError, ValueError)
    assert issubclass(quillon.SettingsError, quillon.ArgumentError)
    assert issubclass(quillon.VerifyError, quillon.Error)
    assert issubclass(quillon.NoTrimCapacitor, quillon.Error)
    assert issubclass(quillon.Error, Exception)
    assert quillon.LinkError.__module__ == "quillon" and quillon.Kit.__module__ == "quillon"


# Arguments refused when the Kit is made, before any kit is touched.
@pytest.mark.parametrize(
    "arguments, text",
    [
        ({"driver": "usb"}, "driver: unknown driver 'usb' (d2xx, libftdi or sim)"),
        ({"driver": "s\x1b[2Jim"}, "driver: unknown driver 's\\x1b[2Jim' (d2xx, libftdi or sim)"),
        ({"driver": "sim", "serial": ""}, "serial: give the kit's serial number, or leave serial out"),
        ({"driver": "sim", "serial": "A", "index": 1}, "serial and index exclude each other: give one of them"),
        ({"driver": "sim", "index": 256}, "index: '256' is not a whole number from 0 to 255"),
        ({"driver": "sim", "usb_path": "1-4.0"},
         "usb_path: '1-4.0' is not a USB path: give the bus and the ports as list_kits() shows them (1-4 or 1-4.2), "
         "or a D2XX location id (0x2114)"),
        ({"driver": "d2xx", "usb_path": "1-\x1b[2J"},
         "usb_path: '1-\\x1b[2J' is not a USB path: give the bus and the ports as list_kits() shows them "
         "(1-4 or 1-4.2), or a D2XX location id (0x2114)"),
        ({"driver": "sim", "usb_path": ""}, "usb_path: give the kit's USB path, or leave usb_path out"),
        ({"driver": "sim", "serial": "A", "usb_path": "1-2"}, "serial and usb_path exclude each other: give one of them"),
        ({"driver": "sim", "index": 0, "usb_path": "1-2"}, "index and usb_path exclude each other: give one of them"),
        ({"driver": "sim", "trace": ""}, "trace: give a file name, or leave trace out"),
        ({"driver": "libftdi", "sim_kits": 2}, "sim_kits applies to driver='sim' only"),
        ({"driver": "d2xx", "sim": {"trim": 1}}, "sim applies to driver='sim' only"),
        ({"driver": "libftdi", "sim_no_wait": True}, "sim_no_wait applies to driver='sim' only"),
        ({"driver": "sim", "sim_kits": 65}, "sim_kits: '65' is not a whole number from 1 to 64"),
        ({"driver": "sim", "sim_kits": 64, "sim_kit": ["LAB-X"]}, "sim_kit: at most 64 simulated kits"),
        ({"driver": "sim", "sim_latency_us": -1}, "sim_latency_us: '-1' is not a whole number from 0 to 1000000"),
        ({"driver": "sim", "sim": {"trim": 300}}, "sim['trim']: '300' is not a whole number from -127 to 127"),
        ({"driver": "sim", "sim": {"stuck": "8"}},
         "sim['stuck']: '8' is not MASK:VALUE, MASK from 1 to 127 and VALUE from 0 to 127 (for example 0x08:0)"),
        ({"driver": "sim", "sim": {"colour": 1}},
         "sim['colour']: unknown key 'colour' (part, config, trim, fail-write, fail-pin-read, stuck, flicker, plug "
         "or unplug)"),
        ({"driver": "sim", "sim_kit": ["A,part=ZT9"]},
         "sim_kit: kit 'A', key 'part': unknown chip part 'ZT9' (ZT7410 or ZT7410C)"),
        ({"driver": "sim", "sim_kit": {"A": {"fail_write": 0}}},
         "sim_kit: kit 'A', key 'fail-write': '0' is not a whole number from 1 to 1000000000"),
        ({"driver": "sim", "sim_kit": {"A B": {}}},
         "sim_kit: a simulated kit needs a serial number first (up to 15 characters, no blanks, ',' or '='), "
         "not 'A B'"),
    ],
)
@pytest.mark.parametrize("call", [quillon.Kit, quillon.list_kits], ids=["Kit", "list_kits"])
def test_bad_kit_arguments(call, arguments, text):
    with pytest.raises(quillon.ArgumentError) as raised:
        call(**arguments)
    assert str(raised.value) == text
    with pytest.raises(ValueError):
        call(**arguments)


@pytest.mark.parametrize(
    "arguments, text",
    [
        ({"sim": {"part": True}}, "sim['part']: a key's value is a whole number or a text, not bool"),
        ({"sim": "part=ZT7410"}, 'sim: give the keys as a mapping, e.g. {"part": "ZT7410", "trim": -12}'),
        ({"sim_kit": [3]}, 'sim_kit: every kit is a text "SERIAL,key=value,..."'),
    ],
)
def test_arguments_of_the_wrong_type(arguments, text):
    with pytest.raises(TypeError) as raised:
        quillon.Kit("sim", **arguments)
    assert str(raised.value) == text


def test_list_kits_takes_the_same_arguments():
    with pytest.raises(quillon.ArgumentError) as raised:
        quillon.list_kits("sim", sim_kits=0, sim={"config": 0x80})
    assert str(raised.value) == "sim['config']: '128' is not a whole number from 0 to 127"


# Arguments of a step, refused before the step reaches the kit.
@pytest.mark.parametrize(
    "step, text",
    [
        (lambda kit: kit.program(counter="2K"), "counter: unknown value '2K' (1, 10, 100, 1K, 10K, 100K or 1M)"),
        (lambda kit: kit.program(mode="bistable"), "mode: unknown value 'bistable' (astable or monostable)"),
        (lambda kit: kit.program(power="high"), "power: unknown value 'high' (micro or low)"),
        (lambda kit: kit.program(trip="high"), "trip: unknown value 'high' (standard or low)"),
        (lambda kit: kit.program(), "program: give at least one of counter, mode, power, trip"),
        (lambda kit: kit.trim_program(128), "trim_program: 128 is outside -127..127"),
        (lambda kit: kit.trim_program(-128), "trim_program: -128 is outside -127..127"),
        (lambda kit: kit.reset(2), "reset: level 2 is neither 0 (low) nor 1 (high)"),
        (lambda kit: kit.trig(-1), "trig: level -1 is neither 0 (low) nor 1 (high)"),
    ],
)
def test_bad_step_arguments_touch_no_kit(open_kit, step, text):
    kit = open_kit()
    before = kit.sim_state()
    with pytest.raises(quillon.ArgumentError) as raised:
        step(kit)
    assert str(raised.value) == text
    after = kit.sim_state()
    assert (after.writes, after.config, after.trim) == (before.writes, before.config, before.trim)


def test_a_trace_file_that_cannot_be_written():
    kit = quillon.Kit("sim", trace="/nonexistent-folder/bus.vcd")
    with pytest.raises(quillon.ArgumentError) as raised:
        kit.open()
    assert str(raised.value) == 'Cannot write the trace file "/nonexistent-folder/bus.vcd": No such file or directory'


@pytest.mark.parametrize(
    "content, text",
    [
        (None, 'program_from: cannot read "{path}": No such file or directory'),
        ('{"format": "quillon-settings", "version": 1, "counter": "2K"}',
         'program_from: {path}: line 1: field "counter": unknown value "2K" (1, 10, 100, 1K, 10K, 100K, 1M, none)'),
    ],
)
def test_a_bad_settings_file_touches_no_kit(open_kit, tmp_path, content, text):
    path = tmp_path / "chip.json"
    if content is not None:
        path.write_text(content)
    kit = open_kit()
    with pytest.raises(quillon.SettingsError) as raised:
        kit.program_from(path)
    assert str(raised.value) == text.format(path=path)
    assert not kit.sim_state().powered


def test_a_settings_file_that_cannot_be_written_leaves_nothing_behind(open_kit, tmp_path):
    folder = tmp_path / "chip.json"
    folder.mkdir()
    with pytest.raises(quillon.SettingsError) as raised:
        open_kit().save(folder)
    assert str(raised.value) == f'save: cannot write "{folder}": it is a folder'
    assert sorted(p.name for p in tmp_path.iterdir()) == ["chip.json"]


@pytest.mark.parametrize(
    "arguments, text",
    [
        ({"sim_kits": 2, "serial": "NOPE"},
         "Error: Could not open a device\nNo kit with the serial number NOPE is attached.\n"
         "The kits attached: QSIM0001, QSIM0002 (index 0 to 1)."),
        ({"sim_kits": 2, "index": 5},
         "Error: Could not open a device\nThere is no kit with the index 5.\n"
         "The kits attached: QSIM0001, QSIM0002 (index 0 to 1)."),
    ],
)
def test_a_kit_that_is_not_there(arguments, text):
    kit = quillon.Kit("sim", sim_no_wait=True, **arguments)
    with pytest.raises(quillon.KitUnreachable) as raised:
        with kit:
            pytest.fail("the block ran without a kit")
    assert str(raised.value) == text
    assert [m.text for m in raised.value.messages] == ["Error: Could not open a device"]
    assert not kit.is_open


@pytest.mark.skipif(ctypes.util.find_library("ftd2xx") is not None, reason="FTDI's D2XX library is installed")
def test_a_driver_library_that_is_not_there():
    with pytest.raises(quillon.KitUnreachable) as raised:
        quillon.Kit("d2xx").open()
    text = str(raised.value)
    assert text.startswith("Error: Can't Load libftd2xx.so drivers.")
    assert text.endswith("\nthe d2xx driver could not be loaded")
    with pytest.raises(quillon.KitUnreachable) as raised:
        quillon.list_kits("d2xx")
    assert str(raised.value) == "the D2XX library (libftd2xx.so) could not be loaded"


def test_a_failed_write_ends_the_link_for_every_later_step(open_kit):
    kit = open_kit(sim={"fail_write": 40})
    text = "Error writing data to target. (sim: FT_Write failed (injected, call 40), error 4)"
    with pytest.raises(quillon.LinkError) as raised:
        kit.read()
    assert str(raised.value) == text
    assert [m.text for m in raised.value.messages] == ["Error writing data to target."]
    for step in (kit.pulse, kit.read, lambda: kit.trim_program(1)):
        with pytest.raises(quillon.LinkError) as raised:
            step()
        assert str(raised.value) == text
    kit.close()  # nothing more is written, and the loss has been told


def test_a_chip_whose_answer_never_settles(open_kit):
    kit = open_kit(sim={"flicker": 0x01})
    text = "the chip's answer did not settle (10 reads, no two in a row alike); the chip could not be reached"
    for step in (kit.read, lambda: kit.program(counter="10"), kit.trim_read):
        with pytest.raises(quillon.KitUnreachable) as raised:
            step()
        assert str(raised.value) == text


def test_strict_fails_a_step_with_a_refused_call(open_kit):
    kit = open_kit(sim={"fail_pin_read": 3}, strict=True)
    with pytest.raises(quillon.KitUnreachable) as raised:
        kit.read()
    assert str(raised.value) == (
        "the kit refused a bus call (Error reading data bus in Bit-Bang mode.); the chip could not be reached")
    assert [m.text for m in raised.value.messages] == ["Error reading data bus in Bit-Bang mode."]
    assert kit.read().ok


def test_a_read_back_that_differs(open_kit):
    kit = open_kit(sim={"stuck": "0x04:0x04"})
    with pytest.raises(quillon.VerifyError) as raised:
        kit.program(counter="1", mode="astable", power="micro", trip="standard")
    error = raised.value
    assert str(error) == "Read data not equal Program data! The chip differs in counter (the chip holds 10K, not 1)"
    assert [m.text for m in error.messages] == ["Read data not equal Program data!"]
    assert error.programmed == 0x00
    assert (error.read_back.raw, error.read_back.config, error.read_back.counter) == (0x84, 0x04, "10K")


def test_a_read_back_that_differs_from_a_settings_file(open_kit, tmp_path):
    path = tmp_path / "chip.json"
    path.write_text('{"format": "quillon-settings", "version": 1, "counter": "1", "mode": "astable",'
                    ' "power": "micro", "trip": "standard", "trim": 9}')
    kit = open_kit(sim={"stuck": "0x04:0x04"})
    with pytest.raises(quillon.VerifyError) as raised:
        kit.program_from(path)
    assert str(raised.value) == "Read data not equal Program data! The chip differs in counter (the chip holds 10K, not 1)"
    assert kit.sim_state().trim == 0  # the trim was not written after a configuration that failed


@pytest.mark.parametrize("step", [lambda kit: kit.trim_read(), lambda kit: kit.trim_program(5)])
def test_trim_on_a_part_without_the_capacitor(open_kit, step):
    kit = open_kit(sim={"part": "ZT7410"})
    with pytest.raises(quillon.NoTrimCapacitor) as raised:
        step(kit)
    assert str(raised.value) == "Device has no 'C' suffix for internal CAP."
    assert kit.sim_state().trim == 0


@pytest.mark.parametrize(
    "when, text",
    [
        ("before", "the kit is not open: use 'with quillon.Kit(...) as kit:' or kit.open()"),
        ("after", "the kit is closed; make a new quillon.Kit for a new session"),
    ],
)
def test_a_step_outside_the_session(when, text):
    kit = quillon.Kit("sim", sim_no_wait=True)
    if when == "after":
        with kit:
            pass
    with pytest.raises(quillon.Error) as raised:
        kit.read()
    assert type(raised.value) is quillon.Error
    assert str(raised.value) == text


def test_a_kit_is_opened_once():
    kit = quillon.Kit("sim", sim_no_wait=True)
    with kit:
        pass
    with pytest.raises(quillon.Error) as raised:
        with kit:
            pass
    assert str(raised.value) == "this kit has been opened before; make a new quillon.Kit for a new session"
