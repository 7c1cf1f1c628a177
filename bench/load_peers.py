#!/usr/bin/python3
"""Times autosuspend's NetworkBandwidth and Load checks in-process, the checks that answer what
Vespera's TrafficKBps and CpuPercent answer, and writes the figures as JSON.

Each figure is timing.figure's (the median of timing.RUNS runs, each the mean of as many checks
as fill timing.MIN_SECONDS, with the lowest and highest run), in microseconds. NetworkBandwidth
watches every interface but loopback with limits no traffic reaches; Load with a limit no load
reaches.
psutil.cpu_times() is timed as well: it reads the processors' times as Vespera does, where Load
reads the load average, another figure.
"""

import argparse
import json
import sys

import timing

sys.path.insert(0, "/usr/lib/python3/dist-packages")
import psutil  # noqa: E402
from autosuspend.checks.activity import Load, NetworkBandwidth  # noqa: E402


def figure_us(action):
    fig = timing.figure(action)
    return {key: value * 1000 if key != "runs" else value for key, value in fig.items()}


def main():
    parser = argparse.ArgumentParser()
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
        "autosuspend_network_bandwidth": figure_us(bandwidth.check),
        "autosuspend_load": figure_us(load.check),
        "psutil_cpu_times": figure_us(psutil.cpu_times),
    }
    with open(args.out, "w", encoding="utf-8") as stream:
        json.dump(figures, stream, indent=1)


if __name__ == "__main__":
    main()
