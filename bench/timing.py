"""The one statistic of the side-by-side comparison, for both sides.

A figure is taken over RUNS runs. Each run is the mean time of one answer over as many answers
as fill MIN_SECONDS (at least one), as a Google Benchmark repetition with --benchmark_min_time
is; the figure is the median of the runs, with the lowest and the highest run as its spread.
Vespera's side runs vespera_bench with --benchmark_repetitions=RUNS and the same minimum time,
and its runs are read from the repetitions' own entries (not the aggregates).
VESPERA_COMPARE_RUNS sets another number of runs, for every figure alike.
"""

import os
import statistics
import time

RUNS = int(os.environ.get("VESPERA_COMPARE_RUNS", "10"))
MIN_SECONDS = 0.5


def run_ms(action, min_seconds=MIN_SECONDS):
    """One run: the mean wall time of one call of action(), in milliseconds."""
    calls = 0
    start = time.perf_counter_ns()
    while True:
        action()
        calls += 1
        spent = time.perf_counter_ns() - start
        if spent >= min_seconds * 1e9:
            return spent / calls / 1e6


def summary(samples):
    """The median of the runs `samples`, with the lowest and the highest and their number."""
    return {"median": statistics.median(samples), "min": min(samples), "max": max(samples),
            "runs": len(samples)}


def figure(action, runs=RUNS, min_seconds=MIN_SECONDS):
    """The figure of action(): `runs` runs, summarised."""
    return summary([run_ms(action, min_seconds) for _ in range(runs)])


def bench_runs(entries, field="real_time"):
    """vespera_bench's JSON entries: the real time (or `field`: cpu_time) of each repetition, its
    mean over its iterations, in milliseconds, by benchmark name; entries that report an error
    are left out."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    runs = {}
    for entry in entries:
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue
        runs.setdefault(entry["run_name"], []).append(
            entry[field] * scale[entry["time_unit"]])
    return runs


def bench_figures(entries, field="real_time"):
    """Each benchmark's figure, by name."""
    return {name: summary(samples) for name, samples in bench_runs(entries, field).items()}


# The line that states the load of a run: the 1-minute load averages sampled into `path`, one a
# line (bench/sample_load).
def load_line(path):
    with open(path, encoding="ascii") as stream:
        samples = [float(line) for line in stream if line.strip()]
    if not samples:
        return "load average: not sampled"
    return (f"1-minute load average over the run: {min(samples):.1f} / "
            f"{statistics.median(samples):.1f} / {max(samples):.1f} (min / median / max of "
            f"{len(samples)} samples)")
