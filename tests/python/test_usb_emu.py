"""The module through libftdi1 on a kit emulated at the USB level
(tests/usb_emu: a libusb-1.0.so.0 of the project's own, first in
LD_LIBRARY_PATH, with the simulated chip behind its pins)."""

import ctypes
import os

import pytest

import quillon


def emulation():
    try:
        library = ctypes.CDLL("libusb-1.0.so.0")
        library.quillon_usb_emu_replug
    except (OSError, AttributeError):
        return None
    return library


EMU = emulation()
if EMU is None:
    if os.environ.get("QUILLON_USB_EMU_REQUIRED"):
        raise RuntimeError("the USB emulation is not loaded: put build/tests/usb_emu/lib first in LD_LIBRARY_PATH")
    pytest.skip("the USB emulation is not loaded", allow_module_level=True)

KITS = "EMU001:ZT7410C,EMU002:ZT7410"


@pytest.fixture
def bus(monkeypatch):
    """Plugs in the kits the environment names, for the test's changes to it."""

    def replug(**settings):
        monkeypatch.setenv("QUILLON_USB_EMU_KITS", KITS)
        for name, value in settings.items():
            monkeypatch.setenv("QUILLON_USB_EMU_" + name, value)
        EMU.quillon_usb_emu_replug()

    replug()
    yield replug
    monkeypatch.undo()
    EMU.quillon_usb_emu_replug()


def registers(serial):
    config, trim = ctypes.c_ubyte(), ctypes.c_ubyte()
    assert EMU.quillon_usb_emu_registers(serial.encode(), ctypes.byref(config), ctypes.byref(trim)) == 0
    return config.value, trim.value


def bench_steps(kit):
    """The same steps as on the simulated kit, with what each gave."""
    config = kit.program(counter="10K", mode="monostable", power="low", trip="low")
    return [
        repr(kit.read()),
        repr(config),
        kit.trim_program(-20).value,
        kit.trim_read().value,
        kit.program(counter="1M").raw,
        [m.text for m in kit.pulse().messages],
    ]


def test_list_kits_through_libftdi(bus):
    assert [(k.index, k.serial, k.description, k.driver, k.reachable, k.reason) for k in quillon.list_kits()] == [
        (0, "EMU001", "DLP-USB245M", "libftdi", True, None),
        (1, "EMU002", "DLP-USB245M", "libftdi", True, None),
    ]


def test_the_emulated_kit_gives_what_the_simulated_kit_gives(bus):
    with quillon.Kit("libftdi", serial="EMU001") as kit:
        usb = bench_steps(kit)
    with quillon.Kit("sim", sim_no_wait=True) as kit:
        sim = bench_steps(kit)
    assert usb == sim
    assert usb[1] == ("Config(part='ZT7410C', counter='10K', mode='monostable', power='low', trip='low', "
                      "config=0x3c, raw=0xbc)")
    assert registers("EMU001") == (0xBE, 107)


def test_a_kit_chosen_by_index_and_a_part_without_the_capacitor(bus):
    with quillon.Kit("libftdi", index=1) as kit:
        assert kit.read().part == "ZT7410"
        with pytest.raises(quillon.NoTrimCapacitor):
            kit.trim_program(5)
    assert registers("EMU002")[1] == 127


def test_two_kits_of_one_serial_number_are_told_apart_by_their_usb_path(bus):
    bus(KITS="EMU001:ZT7410C,EMU001:ZT7410")
    paths = [info.usb_path for info in quillon.list_kits("libftdi")]
    assert paths == ["1-1", "1-2"]
    parts = []
    for path in paths:
        with quillon.Kit("libftdi", usb_path=path) as kit:
            parts.append(kit.read().part)
    assert parts == ["ZT7410C", "ZT7410"]


def test_a_closed_kit_can_be_opened_again_in_the_same_process(bus):
    first = quillon.Kit("libftdi", serial="EMU001")
    with first:
        first.program(counter="100")
    with quillon.Kit("libftdi", serial="EMU001") as second:
        assert second.read().counter == "100"


def test_a_kit_pulled_out_mid_program(bus):
    bus(FAIL_AFTER_WRITES="300")
    with pytest.raises(quillon.LinkError) as raised:
        with quillon.Kit("libftdi") as kit:
            kit.program(counter="1M")
    assert str(raised.value) == "Error writing data to target. (libftdi: usb bulk write failed, error -1)"
    assert EMU.quillon_usb_emu_unplugged(b"EMU001") == 1


def test_a_refused_bit_mode_setting_is_on_the_result_of_opening(bus):
    bus(STALL_BITMODES="1")
    with quillon.Kit("libftdi") as kit:
        assert [m.text for m in kit.open_result.messages] == ["Could not enable Bit-Bang mode."]
        assert kit.open_result.refused_calls == 1
        assert kit.read().ok


def test_a_kit_this_user_may_not_open(bus):
    bus(OPEN_ERROR="ACCESS")
    reason = ("The kit is attached, but this user may not use it (permission denied). "
              "(libftdi: libusb_open() failed (libusb: LIBUSB_ERROR_ACCESS))")
    assert [(k.reachable, k.reason) for k in quillon.list_kits("libftdi")] == [(False, reason), (False, reason)]
    with pytest.raises(quillon.KitUnreachable) as raised:
        quillon.Kit("libftdi").open()
    text = str(raised.value)
    assert text.startswith("Error: Could not open a device\n"
                           "The kit is attached, but this user may not use it (permission denied).\n")
    assert text.endswith("\nlibftdi: usb_open() failed (libusb: LIBUSB_ERROR_ACCESS) (error -4)")


def test_no_kit_attached(bus):
    bus(KITS="")
    assert quillon.list_kits("libftdi") == []
    with pytest.raises(quillon.KitUnreachable) as raised:
        quillon.Kit("libftdi").open()
    assert str(raised.value).startswith("Error: Could not open a device\n")
