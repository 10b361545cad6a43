"""Kit.verify and Kit.verify_from: the chip compared with fields or a
settings file, nothing written, a difference raised in quillonctl's words;
the same on a Kit of its own and on a kit of run_all's bench."""

import pytest

import quillon

BENCH = {"driver": "sim", "sim_no_wait": True}
ZT7410_FILE = ('{"format": "quillon-settings", "version": 1, "part": "ZT7410", "counter": "1",'
               ' "mode": "astable", "power": "micro", "trip": "standard"}')


def fields(comparison):
    return [(f.field, f.chip, f.wanted, f.differs) for f in comparison.fields]


def held(kit):
    state = kit.sim_state()
    return (state.config, state.trim)


def test_fields_that_agree_return_the_comparison(open_kit):
    kit = open_kit(sim={"trim": -12})
    comparison = kit.verify(counter="1", mode="Astable", trim=-12)
    assert fields(comparison) == [("counter", "1", "1", False), ("mode", "astable", "astable", False),
                                  ("trim", "-12", "-12", False)]
    assert (comparison.verified, comparison.differing, comparison.trim) == (True, [], -12)
    assert (comparison.config.counter, comparison.config.part, comparison.settings_file) == ("1", "ZT7410C", None)


# What differs, what the chip holds, and the steps that make it so.
@pytest.mark.parametrize(
    "wanted, error, differing",
    [
        ({"counter": "1K"},
         "the chip differs in counter (the chip holds 1, not 1K); 'program --counter 1K' writes what was named",
         ["counter"]),
        ({"mode": "astable", "trip": "low"},
         "the chip differs in trip (the chip holds standard, not low); "
         "'program --mode astable --trip low' writes what was named",
         ["trip"]),
        ({"trim": -12},
         "the chip differs in trim (the chip holds 0, not -12); 'trim -12' writes what was named",
         ["trim"]),
        ({"power": "low", "trim": 5},
         "the chip differs in power (the chip holds micro, not low) and trim (the chip holds 0, not 5); "
         "'program --power low' and 'trim 5' write what was named",
         ["power", "trim"]),
    ],
    ids=["counter", "unchanged_field_named_too", "trim_alone", "field_and_trim"],
)
def test_a_difference_raises_in_quillonctls_words_and_writes_nothing(open_kit, wanted, error, differing):
    kit = open_kit()
    before = held(kit)
    with pytest.raises(quillon.VerifyError) as raised:
        kit.verify(**wanted)
    assert str(raised.value) == error
    comparison = raised.value.comparison
    assert [f.field for f in comparison.differing] == differing and not comparison.verified
    assert (raised.value.read_back.counter, raised.value.programmed) == ("1", None)
    assert held(kit) == before


def test_verify_from_compares_every_field_of_the_file(open_kit, tmp_path):
    path = tmp_path / "golden.json"
    open_kit(sim={"config": 0x0B, "trim": -40}).save(path)
    kit = open_kit()
    with pytest.raises(quillon.VerifyError) as raised:
        kit.verify_from(path)
    assert str(raised.value) == (
        f'the chip differs from "{path}" in counter (the chip holds 1, not 1K), mode (the chip holds astable, '
        f"not monostable) and trim (the chip holds 0, not -40); 'program --from {path}' writes what the file holds")
    kit.program_from(path)
    comparison = kit.verify_from(path)
    assert [f.field for f in comparison.fields] == ["part", "counter", "mode", "power", "trip", "bit6", "trim"]
    assert comparison.verified and comparison.settings_file == str(path)


def test_verify_from_a_file_of_the_other_part(open_kit, tmp_path):
    path = tmp_path / "zt7410.json"
    path.write_text(ZT7410_FILE)
    with pytest.raises(quillon.VerifyError) as raised:
        open_kit().verify_from(path)
    assert str(raised.value) == ("the chip differs from \"%s\" in part (the chip holds ZT7410C, not ZT7410); "
                                 "programming cannot change the part" % path)


def test_a_files_trim_is_skipped_on_a_part_without_the_capacitor(open_kit, tmp_path):
    path = tmp_path / "golden.json"
    open_kit(sim={"trim": -40}).save(path)
    path.write_text(path.read_text().replace('"ZT7410C"', '"ZT7410"'))
    comparison = open_kit(sim={"part": "ZT7410"}).verify_from(path)
    assert comparison.verified and comparison.trim_skipped and comparison.trim is None


def test_a_bad_file_touches_no_kit(open_kit, tmp_path):
    path = tmp_path / "bad.json"
    path.write_text('{"part": "ZT7410C"}')
    kit = open_kit()
    writes = kit.sim_state().writes
    with pytest.raises(quillon.SettingsError) as raised:
        kit.verify_from(path)
    assert str(raised.value) == f'verify_from: {path}: line 1: field "format": must be "quillon-settings"'
    assert kit.sim_state().writes == writes


@pytest.mark.parametrize(
    "wanted, exception, error",
    [
        ({}, quillon.ArgumentError, "verify: give at least one of counter, mode, power, trip, trim"),
        ({"counter": "2K"}, quillon.ArgumentError, "counter: unknown value '2K' (1, 10, 100, 1K, 10K, 100K or 1M)"),
        ({"trim": 128}, quillon.ArgumentError, "verify: trim 128 is outside -127..127"),
        ({"trim": "5"}, TypeError, "verify: trim is a whole number, not str"),
    ],
    ids=["nothing", "unknown_counter", "trim_out_of_range", "trim_text"],
)
def test_what_verify_cannot_take_touches_no_kit(open_kit, wanted, exception, error):
    kit = open_kit()
    writes = kit.sim_state().writes
    with pytest.raises(exception) as raised:
        kit.verify(**wanted)
    assert str(raised.value) == error
    assert kit.sim_state().writes == writes


def test_a_trim_on_a_part_without_the_capacitor(open_kit):
    with pytest.raises(quillon.NoTrimCapacitor) as raised:
        open_kit(sim={"part": "ZT7410"}).verify(counter="1", trim=0)
    assert str(raised.value) == "Device has no 'C' suffix for internal CAP."


def test_a_bench_kit_verifies_as_a_kit_of_its_own_and_records_it():
    def func(kit):
        assert [f.field for f in kit.verify(counter="1", trim=0).fields] == ["counter", "trim"]
        kit.verify(counter="1K")

    seen = []

    def catch(kit):
        try:
            func(kit)
        except quillon.VerifyError as error:
            seen.append((str(error), [f.field for f in error.comparison.differing]))
            raise

    error = "the chip differs in counter (the chip holds 1, not 1K); 'program --counter 1K' writes what was named"
    records = quillon.run_all(catch, sim_kits=2, **BENCH)
    assert seen == [(error, ["counter"])] * 2
    assert [(r.failure, r.exit_code, r.error) for r in records] == [("verify", 3, error)] * 2
    with quillon.Kit(**BENCH) as kit, pytest.raises(quillon.VerifyError) as raised:
        func(kit)
    assert str(raised.value) == error
