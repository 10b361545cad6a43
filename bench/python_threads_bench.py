#!/usr/bin/python3
"""The quillon module driving 8 simulated kits in 8 threads against one kit,
with a modelled USB latency of 1 ms per bus call: the kits wait on the bus
nearly all the time, and every call releases the GIL, so 8 kits should take
hardly longer than one.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_threads_bench.py [--runs N] [--latency-us N]

Prints the median time of each and the ratio 8 kits / 1 kit; exit code 1
when the ratio is above 1.2.
"""

import argparse
import statistics
import sys
import threading
import time

import quillon


def drive(serial, bench):
    with quillon.Kit(serial=serial, **bench) as kit:
        kit.program(counter="1K", mode="monostable", power="low", trip="low")
        kit.trim_program(-12)


def run_once(kits, latency):
    bench = {"driver": "sim", "sim_kits": kits, "sim_latency_us": latency}
    serials = [kit.serial for kit in quillon.list_kits(**bench)]
    errors = []

    def thread_body(serial):
        try:
            drive(serial, bench)
        except quillon.Error as error:
            errors.append(f"{serial}: {error}")

    threads = [threading.Thread(target=thread_body, args=(serial,)) for serial in serials]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    seconds = time.perf_counter() - start
    if errors:
        sys.exit("\n".join(errors))
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--latency-us", type=int, default=1000)
    options = parser.parse_args()
    one, eight = [], []
    for _ in range(max(1, options.runs)):
        one.append(run_once(1, options.latency_us))
        eight.append(run_once(8, options.latency_us))
    t1, t8 = statistics.median(one), statistics.median(eight)
    ratio = t8 / t1
    print(f"program + trim, sim_latency_us={options.latency_us}, median of {options.runs} runs")
    print(f"  1 kit            : {t1:.3f} s")
    print(f"  8 kits, 8 threads: {t8:.3f} s")
    print(f"  ratio 8/1: {ratio:.3f} (at most 1.2)")
    return 0 if ratio <= 1.2 else 1


if __name__ == "__main__":
    sys.exit(main())
