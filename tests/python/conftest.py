"""Fixtures for the quillon module's tests: simulated kits that never wait."""

import pytest

import quillon


@pytest.fixture
def open_kit():
    """Opens a simulated kit (no real waits) with the arguments given; closes it after the test."""
    kits = []

    def make(**arguments):
        arguments.setdefault("driver", "sim")
        arguments.setdefault("sim_no_wait", True)
        kit = quillon.Kit(**arguments)
        kit.open()
        kits.append(kit)
        return kit

    yield make
    for kit in kits:
        try:
            kit.close()
        except quillon.Error:
            pass  # a test that ended the link has seen that already
