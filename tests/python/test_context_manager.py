"""Leaving a with block shuts the kit down: supply off, link idle, also on an exception."""

import pytest

import quillon


class BenchFault(Exception):
    pass


def writes_of_an_open_session():
    with quillon.Kit("sim", sim_no_wait=True) as kit:
        return kit.sim_state().writes


@pytest.mark.parametrize(
    "body, raised",
    [
        (lambda kit: None, None),
        (lambda kit: (_ for _ in ()).throw(BenchFault("scope out of range")), BenchFault),
        (lambda kit: kit.program(counter="1", mode="astable", power="micro", trip="standard"), quillon.VerifyError),
        (lambda kit: kit.program(counter="2K"), quillon.ArgumentError),
    ],
)
def test_leaving_the_block_switches_the_supply_off(body, raised):
    kit = quillon.Kit("sim", sim={"stuck": "0x04:0x04"}, sim_no_wait=True)

    def run():
        with kit as entered:
            assert entered is kit
            kit.power(True)
            kit.reset(0)
            assert kit.sim_state().powered
            body(kit)

    if raised is None:
        run()
    else:
        with pytest.raises(raised):
            run()
    state = kit.sim_state()
    assert not state.powered
    assert not state.open
    assert not kit.is_open


def test_leaving_returns_none_and_lets_an_exception_through():
    kit = quillon.Kit("sim", sim_no_wait=True)
    kit.__enter__()
    assert kit.__exit__(BenchFault, BenchFault("lost trigger"), None) is None
    assert not kit.is_open


def test_an_exception_on_its_way_out_is_not_replaced_by_a_failed_shutdown():
    fail_at = writes_of_an_open_session() + 1  # the first write of the shutdown
    kit = quillon.Kit("sim", sim={"fail_write": fail_at}, sim_no_wait=True)
    with pytest.raises(BenchFault):
        with kit:
            raise BenchFault("the scope lost its trigger")
    assert not kit.is_open


def test_a_shutdown_that_fails_is_an_error_of_its_own():
    fail_at = writes_of_an_open_session() + 1
    kit = quillon.Kit("sim", sim={"fail_write": fail_at}, sim_no_wait=True)
    with pytest.raises(quillon.LinkError) as raised:
        with kit:
            pass
    assert str(raised.value) == (
        f"Error writing data to target. (sim: FT_Write failed (injected, call {fail_at}), error 4)")


def supply_levels(trace):
    """The supply's levels in the order a bus trace (VCD) records them."""
    lines = trace.read_text().splitlines()
    code = next(line.split()[3] for line in lines if line.startswith("$var") and line.split()[4] == "supply")
    return [line[0] for line in lines if line[1:] == code and line[0] in "01x"]


def test_a_kit_left_open_is_shut_down_when_it_goes(tmp_path):
    trace = tmp_path / "bus.vcd"
    kit = quillon.Kit("sim", trace=trace, sim_no_wait=True)
    kit.open()
    kit.power(True)
    del kit
    assert supply_levels(trace)[-2:] == ["1", "0"]
