"""Threads: every call that reaches a kit lets other threads run, so one
thread per kit drives a whole bench at once; one kit shared by threads
takes one call at a time."""

import sys
import threading

import pytest

import quillon

COUNTERS = ["1", "10", "100", "1K", "10K", "100K", "1M", "1"]
MODES = ["astable", "monostable"]


def test_eight_kits_in_eight_threads():
    serials = [kit.serial for kit in quillon.list_kits("sim", sim_kits=8)]
    assert len(serials) == 8
    start = threading.Barrier(8)
    results = {}
    errors = []

    def drive(number, serial):
        try:
            with quillon.Kit("sim", sim_kits=8, serial=serial, sim_latency_us=50, sim_no_wait=True) as kit:
                start.wait(timeout=60)
                config = kit.program(counter=COUNTERS[number], mode=MODES[number % 2], power="low", trip="low")
                trim = kit.trim_program(number * 10 - 40)
                results[serial] = (config.counter, config.mode, trim.value, kit.read().raw, kit.trim_read().value)
            state = kit.sim_state()
            results[serial] += (state.serial, state.powered)
        except Exception as error:  # reported below, with the kit it came from
            errors.append((serial, error))

    threads = [threading.Thread(target=drive, args=(n, s)) for n, s in enumerate(serials)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    for number, serial in enumerate(serials):
        # ZT7410C, low power and trip, the mode's bit and the counter's code.
        raw = 0x80 | 0x30 | (0x08 if number % 2 else 0) | COUNTERS[:7].index(COUNTERS[number])
        assert results[serial] == (
            COUNTERS[number], MODES[number % 2], number * 10 - 40, raw, number * 10 - 40, serial, False)


def test_one_kit_shared_by_threads_takes_one_call_at_a_time():
    kit = quillon.Kit("sim", sim_latency_us=20, sim_no_wait=True)
    read_back = {}
    errors = []

    def trim(value):
        try:
            read_back[value] = [kit.trim_program(value).value for _ in range(3)]
        except Exception as error:
            errors.append(error)

    with kit:
        threads = [threading.Thread(target=trim, args=(value,)) for value in (-100, -1, 1, 100)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert errors == []
        assert read_back == {value: [value] * 3 for value in (-100, -1, 1, 100)}
        assert kit.trim_read().value in (-100, -1, 1, 100)


# Each step with a latency that makes it last tens of milliseconds.
STEPS = [
    ("open", 1000, lambda kit, path: kit.open()),
    ("read", 100, lambda kit, path: kit.read()),
    ("program", 100, lambda kit, path: kit.program(counter="1K")),
    ("trim_read", 100, lambda kit, path: kit.trim_read()),
    ("trim_program", 100, lambda kit, path: kit.trim_program(-7)),
    ("power", 20000, lambda kit, path: kit.power(False)),
    ("reset", 20000, lambda kit, path: kit.reset(0)),
    ("trig", 20000, lambda kit, path: kit.trig(0)),
    ("pulse", 20000, lambda kit, path: kit.pulse()),
    ("save", 100, lambda kit, path: kit.save(path)),
    ("program_from", 100, lambda kit, path: kit.program_from(path)),
    ("close", 5000, lambda kit, path: kit.close()),
]


@pytest.mark.parametrize("name, latency, step", STEPS, ids=[s[0] for s in STEPS])
def test_every_step_lets_other_threads_run(tmp_path, name, latency, step):
    # With a switch interval this long, another thread runs during the step
    # only if the step itself lets go of the GIL: the ticker below counts
    # while it can, and nothing else in this thread lets it run.
    path = tmp_path / "chip.json"
    path.write_text('{"format": "quillon-settings", "version": 1, "counter": "10", "mode": "astable",'
                    ' "power": "micro", "trip": "standard", "trim": 3}')
    kit = quillon.Kit("sim", sim_latency_us=latency, sim_no_wait=True)
    if name != "open":
        kit.open()
        kit.power(True)
    ticks = 0
    stop = False

    def ticker():
        nonlocal ticks
        while not stop:
            ticks += 1
            threading.Event().wait(0.0002)

    interval = sys.getswitchinterval()
    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        sys.setswitchinterval(1000)
        before = ticks
        step(kit, path)
        during = ticks - before
    finally:
        sys.setswitchinterval(interval)
        stop = True
        thread.join()
        kit.close()
    assert during > 0


