#!/usr/bin/python3
"""What the quillon module itself costs per step, against what the step
takes on a simulated kit with 1 ms of latency per bus call.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead_bench.py \
        [--session-bench build/bench/quillon_python_session_bench] [--calls N] [--latency-us N]

For each step it measures, on a simulated kit that never waits, the mean
time of a call through the module and (with the session bench) of the same
step called from C++; the difference is the module's own time (arguments,
GIL release, result objects, exceptions). Then the step's time with the
latency, as a bench script sees it. Exit code 1 when the module's own time
(or, without the session bench, the whole call on the kit that never
waits) is 1% of a step or more.
"""

import argparse
import statistics
import subprocess
import sys
import time

import quillon

STEPS = {
    "read": lambda kit: kit.read(),
    "program": lambda kit: kit.program(counter="1K", mode="monostable", power="low", trip="low"),
    "trim_read": lambda kit: kit.trim_read(),
    "trim_program": lambda kit: kit.trim_program(-12),
    "pulse": lambda kit: kit.pulse(),
}


def micros_per_call(kit, step, calls):
    """The mean of the best of five rounds of calls, as the session bench takes it."""
    rounds = []
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(calls):
            step(kit)
        rounds.append((time.perf_counter() - start) / calls * 1e6)
    return min(rounds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--session-bench", help="the C++ session bench (quillon_python_session_bench)")
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--latency-us", type=int, default=1000)
    parser.add_argument("--latency-calls", type=int, default=3)
    options = parser.parse_args()

    with quillon.Kit("sim", sim_no_wait=True) as kit:
        kit.power(True)
        through_module = {name: micros_per_call(kit, step, options.calls) for name, step in STEPS.items()}
    from_cpp = {}
    if options.session_bench:
        output = subprocess.run([options.session_bench, "--calls", str(options.calls)], check=True,
                                capture_output=True, text=True).stdout
        from_cpp = {name: float(value) for name, value in (line.split() for line in output.splitlines())}
    with quillon.Kit("sim", sim_latency_us=options.latency_us) as kit:
        kit.power(True)
        with_latency = {}
        for name, step in STEPS.items():
            times = []
            for _ in range(options.latency_calls):
                start = time.perf_counter()
                step(kit)
                times.append((time.perf_counter() - start) * 1e6)
            with_latency[name] = statistics.median(times)

    print(f"per call, microseconds; the step with sim_latency_us={options.latency_us} (median of "
          f"{options.latency_calls}); module and C++ on a kit that never waits (best of 5 x {options.calls})")
    print(f"{'step':<13} {'with latency':>13} {'module+C++':>11} {'C++ only':>9} {'module':>8} {'module %':>9}")
    worst = 0.0
    for name in STEPS:
        total = through_module[name]
        own = total - from_cpp[name] if name in from_cpp else total
        share = own / with_latency[name] * 100
        worst = max(worst, share)
        cpp = f"{from_cpp[name]:9.2f}" if name in from_cpp else f"{'-':>9}"
        print(f"{name:<13} {with_latency[name]:13.0f} {total:11.2f} {cpp} {own:8.2f} {share:8.4f}%")
    print(f"worst: the module's own time is {worst:.4f}% of a step (under 1%)")
    return 0 if worst < 1 else 1


if __name__ == "__main__":
    sys.exit(main())
