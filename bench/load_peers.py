#!/usr/bin/python3
"""Times autosuspend's NetworkBandwidth and Load checks in-process, the checks that answer what
Vespera's TrafficKBps and CpuPercent answer, and writes the figures as JSON.

Each figure is the median of `--runs` runs of the median wall time of one check over `--calls`
calls, in microseconds, with the runs' lowest and highest beside it. NetworkBandwidth watches
every interface but loopback with limits no traffic reaches; Load with a limit no load reaches.
psutil.cpu_times() is timed as well: it reads the processors' times as Vespera does, where Load
reads the load average, another figure.
"""

import argparse
import json
import statistics
import sys
import time

sys.path.insert(0, "/usr/lib/python3/dist-packages")
import psutil  # noqa: E402
from autosuspend.checks.activity import Load, NetworkBandwidth  # noqa: E402


def median_us(action, calls):
    samples = []
    for _ in range(calls):
        start = time.perf_counter_ns()
        action()
        samples.append((time.perf_counter_ns() - start) / 1e3)
    return statistics.median(samples)


def figure(action, runs, calls):
    per_run = [median_us(action, calls) for _ in range(runs)]
    return {"median": statistics.median(per_run), "min": min(per_run), "max": max(per_run)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    interfaces = [name for name in psutil.net_if_addrs() if name != "lo"]
    bandwidth = NetworkBandwidth("traffic", interfaces, 1e15, 1e15)
    bandwidth.check()  # the first call only takes its first reading
    load = Load("load", 1e9)
    if bandwidth.check() is not None or load.check() is not None:
        sys.exit("load_peers: a check saw activity above limits that nothing reaches")
    figures = {
        "interfaces": len(interfaces),
        "autosuspend_network_bandwidth": figure(bandwidth.check, args.runs, args.calls),
        "autosuspend_load": figure(load.check, args.runs, args.calls),
        "psutil_cpu_times": figure(psutil.cpu_times, args.runs, args.calls),
    }
    with open(args.out, "w", encoding="utf-8") as stream:
        json.dump(figures, stream, indent=1)


if __name__ == "__main__":
    main()
