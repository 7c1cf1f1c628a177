#!/usr/bin/python3
"""Times the peers on the questions that Vespera's benchmarks ask, and writes the figures as JSON.

The peers: `pgrep -x`, `ping -c1 -W1`, `fping`, and the Processes and Ping checks of the
autosuspend daemon, driven directly from its installed Python package (only its checks run).
Every figure is the median wall time of one answer in milliseconds; a peer that runs as its own
program is timed with its start, as a script around it pays that too.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time

# The Debian package installs its modules for the system interpreter.
sys.path.insert(0, "/usr/lib/python3/dist-packages")
from autosuspend.checks.activity import Ping, Processes  # noqa: E402


def median_ms(action, repeat):
    """The median wall time of `repeat` calls of action(), in milliseconds."""
    samples = []
    for _ in range(repeat):
        start = time.perf_counter_ns()
        action()
        samples.append((time.perf_counter_ns() - start) / 1e6)
    return statistics.median(samples)


def run_quiet(argv):
    return subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def ping_reported_rtt_ms(host):
    """The average round trip that ping itself reports for `host` over 20 echoes."""
    interval = "0.01" if os.geteuid() == 0 else "0.2"
    out = subprocess.run(["ping", "-q", "-n", "-c", "20", "-i", interval, host],
                         capture_output=True, text=True, check=False).stdout
    match = re.search(r"= [\d.]+/([\d.]+)/", out)
    return float(match.group(1)) if match else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hit", required=True, help="a running program's name")
    parser.add_argument("--miss", required=True, help="a name no process has")
    parser.add_argument("--silent", help="a host that does not answer (omitted: not timed)")
    parser.add_argument("--repeat", type=int, default=30)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    n = args.repeat

    hit_check = Processes("hit", [args.hit])
    miss_check = Processes("miss", [args.miss])
    if hit_check.check() is None or miss_check.check() is not None:
        sys.exit(f"compare: the process check does not see {args.hit} running, or sees {args.miss}")
    if run_quiet(["pgrep", "-x", args.hit]).returncode != 0:
        sys.exit(f"compare: pgrep -x does not see {args.hit} running")
    loop_check = Ping("loop", ["127.0.0.1"])
    if loop_check.check() is None:
        sys.exit("compare: 127.0.0.1 does not answer ping")

    ping = ["ping", "-q", "-n", "-c1", "-W1"]
    fping = ["fping", "-q", "-r0", "-t1000"]
    figures = {
        "processes": len([d for d in os.listdir("/proc") if d.isdigit()]),
        "pgrep_hit": median_ms(lambda: run_quiet(["pgrep", "-x", args.hit]), n),
        "pgrep_miss": median_ms(lambda: run_quiet(["pgrep", "-x", args.miss]), n),
        "autosuspend_processes_hit": median_ms(hit_check.check, n),
        "autosuspend_processes_miss": median_ms(miss_check.check, n),
        "ping_rtt_loopback": ping_reported_rtt_ms("127.0.0.1"),
        "ping_loopback": median_ms(lambda: run_quiet(ping + ["127.0.0.1"]), n),
        "fping_loopback": median_ms(lambda: run_quiet(fping + ["127.0.0.1"]), n),
        "autosuspend_ping_loopback": median_ms(loop_check.check, n),
    }
    if args.silent:
        silent_check = Ping("silent", [args.silent])
        if silent_check.check() is not None:
            sys.exit(f"compare: the silent host {args.silent} answered")
        figures["ping_silent"] = median_ms(lambda: run_quiet(ping + [args.silent]), 3)
        figures["fping_silent"] = median_ms(lambda: run_quiet(fping + [args.silent]), 3)
        figures["autosuspend_ping_silent"] = median_ms(silent_check.check, 1)

    with open(args.out, "w", encoding="utf-8") as stream:
        json.dump(figures, stream, indent=1)


if __name__ == "__main__":
    main()
