"""Every numeric argument of the module takes a whole number of its range:
a value of another type (None, a float, a bool where a number is meant) is
a TypeError, a whole number outside the range an ArgumentError, and
neither touches a kit. power() takes True and False, or 1 and 0."""

import pytest

import quillon

SIM = {"driver": "sim", "sim_no_wait": True}


def make_kit(**arguments):
    return quillon.Kit(**{**SIM, **arguments})


def list_kits(**arguments):
    return quillon.list_kits("sim", **arguments)


# (name, call with the value, what it is)
ARGUMENTS = {
    "Kit(index)": (lambda value: make_kit(index=value), "index"),
    "Kit(sim_kits)": (lambda value: make_kit(sim_kits=value), "sim_kits"),
    "Kit(sim_latency_us)": (lambda value: make_kit(sim_latency_us=value), "sim_latency_us"),
    "list_kits(sim_kits)": (lambda value: list_kits(sim_kits=value), "sim_kits"),
    "list_kits(sim_latency_us)": (lambda value: list_kits(sim_latency_us=value), "sim_latency_us"),
}
STEPS = {
    "trim_program": (lambda kit, value: kit.trim_program(value), "trim_program: value"),
    "reset": (lambda kit, value: kit.reset(value), "reset: level"),
    "trig": (lambda kit, value: kit.trig(value), "trig: level"),
    "power": (lambda kit, value: kit.power(value), "power: on"),
}
WRONG_TYPES = {"None": None, "float": 1.0, "bool": True, "str": "1"}


@pytest.mark.parametrize("wrong", WRONG_TYPES)
@pytest.mark.parametrize("argument", ARGUMENTS)
def test_a_kit_argument_of_the_wrong_type(argument, wrong):
    call, name = ARGUMENTS[argument]
    value = WRONG_TYPES[wrong]
    if value is None and argument == "Kit(index)":
        pytest.skip("index=None is no index: the first kit")
    with pytest.raises(TypeError) as raised:
        call(value)
    assert str(raised.value) == f"{name} is a whole number, not {type(value).__name__}"
    assert not isinstance(raised.value, quillon.Error)


@pytest.mark.parametrize(
    "argument, value, text",
    [
        ("Kit(index)", -1, "index: '-1' is not a whole number from 0 to 255"),
        ("Kit(index)", 2**70, f"index: '{2**70}' is not a whole number from 0 to 255"),
        ("Kit(sim_kits)", 65, "sim_kits: '65' is not a whole number from 1 to 64"),
        ("Kit(sim_kits)", -2**64, f"sim_kits: '{-2**64}' is not a whole number from 1 to 64"),
        ("Kit(sim_latency_us)", 1_000_001, "sim_latency_us: '1000001' is not a whole number from 0 to 1000000"),
        ("list_kits(sim_kits)", 65, "sim_kits: '65' is not a whole number from 1 to 64"),
        ("list_kits(sim_latency_us)", -1, "sim_latency_us: '-1' is not a whole number from 0 to 1000000"),
    ],
)
def test_a_kit_argument_out_of_its_range(argument, value, text):
    with pytest.raises(quillon.ArgumentError) as raised:
        ARGUMENTS[argument][0](value)
    assert str(raised.value) == text


@pytest.mark.parametrize("wrong", WRONG_TYPES)
@pytest.mark.parametrize("step", STEPS)
def test_a_step_argument_of_the_wrong_type_touches_no_kit(open_kit, step, wrong):
    call, name = STEPS[step]
    value = WRONG_TYPES[wrong]
    if step == "power" and isinstance(value, bool):
        pytest.skip("power takes True and False")
    kit = open_kit()
    before = kit.sim_state()
    with pytest.raises(TypeError) as raised:
        call(kit, value)
    wanted = "True or False (or 1 or 0)" if step == "power" else "a whole number"
    assert str(raised.value) == f"{name} is {wanted}, not {type(value).__name__}"
    after = kit.sim_state()
    assert (after.writes, after.powered, after.reset, after.trig) == (
        before.writes, before.powered, before.reset, before.trig)


@pytest.mark.parametrize(
    "step, value, text",
    [
        ("trim_program", 128, "trim_program: 128 is outside -127..127"),
        ("trim_program", 2**64 + 5, f"trim_program: {2**64 + 5} is outside -127..127"),
        ("reset", 2, "reset: level 2 is neither 0 (low) nor 1 (high)"),
        ("trig", -2**70, f"trig: level {-2**70} is neither 0 (low) nor 1 (high)"),
        ("power", 2, "power: on is True or False (or 1 or 0), not 2"),
        ("power", -1, "power: on is True or False (or 1 or 0), not -1"),
    ],
)
def test_a_step_argument_out_of_its_range_touches_no_kit(open_kit, step, value, text):
    kit = open_kit()
    before = kit.sim_state()
    with pytest.raises(quillon.ArgumentError) as raised:
        STEPS[step][0](kit, value)
    assert str(raised.value) == text
    assert kit.sim_state().writes == before.writes


@pytest.mark.parametrize("value, powered", [(True, True), (False, False), (1, True), (0, False)])
def test_power_takes_a_bool_or_one_and_zero(open_kit, value, powered):
    kit = open_kit()
    kit.power(not powered)
    kit.power(value)
    assert kit.sim_state().powered == powered


def test_whole_numbers_of_another_integer_type_are_taken(open_kit):
    class Two:
        def __index__(self):
            return 2

    with make_kit(sim_kits=3, index=Two()) as kit:
        assert kit.sim_state().serial == "QSIM0003"
    assert open_kit().trim_program(Two()).value == 2


@pytest.mark.parametrize("wrong", WRONG_TYPES)
@pytest.mark.parametrize("keys", ["sim", "sim_kit"])
def test_a_simulated_kits_number_of_the_wrong_type(keys, wrong):
    value = WRONG_TYPES[wrong]
    if isinstance(value, str):
        pytest.skip("a key takes its number as a text too, as --sim-kit does")
    arguments = {"sim": {"trim": value}} if keys == "sim" else {"sim_kit": {"LAB-X": {"trim": value}}}
    where = "sim['trim']" if keys == "sim" else "sim_kit['LAB-X']['trim']"
    with pytest.raises(TypeError) as raised:
        make_kit(**arguments)
    assert str(raised.value) == f"{where}: a key's value is a whole number or a text, not {type(value).__name__}"
