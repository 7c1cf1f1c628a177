#!/usr/bin/python3
"""Times the peers on the questions that Vespera's benchmarks ask, and writes the figures as JSON.

The peers: `pgrep -x`, `ping -c1 -W1`, `fping`, and the Processes and Ping checks of the
autosuspend daemon, driven directly from its installed Python package (only its checks run).
Every figure is the median wall time of one answer in milliseconds; a peer that runs as its own
program is timed with its start, as a script around it pays that too.

  --processes: the process questions on the machine as it is now (run once per process count)
  --hosts: the host questions: 127.0.0.1, the silent hosts (the first 1, 10 and 50 of the list)
           and the answering hosts
  --logind: autosuspend's LogindSessionsIdle check against the logind of the system bus named
           by DBUS_SYSTEM_BUS_ADDRESS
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


def process_figures(hit, miss, repeat):
    hit_check = Processes("hit", [hit])
    miss_check = Processes("miss", [miss])
    if hit_check.check() is None or miss_check.check() is not None:
        sys.exit(f"compare: the process check does not see {hit} running, or sees {miss}")
    if run_quiet(["pgrep", "-x", hit]).returncode != 0:
        sys.exit(f"compare: pgrep -x does not see {hit} running")
    return {
        "processes": len([d for d in os.listdir("/proc") if d.isdigit()]),
        "pgrep_hit": median_ms(lambda: run_quiet(["pgrep", "-x", hit]), repeat),
        "pgrep_miss": median_ms(lambda: run_quiet(["pgrep", "-x", miss]), repeat),
        "autosuspend_processes_hit": median_ms(hit_check.check, repeat),
        "autosuspend_processes_miss": median_ms(miss_check.check, repeat),
    }


FPING = ["fping", "-q", "-r0", "-t1000", "-i1"]


def host_figures(silent, answering, repeat):
    loop_check = Ping("loop", ["127.0.0.1"])
    if loop_check.check() is None:
        sys.exit("compare: 127.0.0.1 does not answer ping")
    ping = ["ping", "-q", "-n", "-c1", "-W1"]
    figures = {
        "ping_rtt_loopback": ping_reported_rtt_ms("127.0.0.1"),
        "ping_loopback": median_ms(lambda: run_quiet(ping + ["127.0.0.1"]), repeat),
        "fping_loopback": median_ms(lambda: run_quiet(FPING + ["127.0.0.1"]), repeat),
        "autosuspend_ping_loopback": median_ms(loop_check.check, repeat),
    }
    if silent:
        if run_quiet(FPING + silent[:1]).returncode == 0:
            sys.exit(f"compare: the silent host {silent[0]} answered")
        figures["ping_silent"] = median_ms(lambda: run_quiet(ping + silent[:1]), 3)
        figures["autosuspend_ping_silent"] = median_ms(Ping("silent", silent[:1]).check, 1)
        for count in (1, 10, 50):
            if len(silent) >= count:
                figures[f"fping_silent_{count}"] = median_ms(
                    lambda: run_quiet(FPING + silent[:count]), 3)
    if len(answering) >= 50:
        if run_quiet(FPING + answering[:50]).returncode != 0:
            sys.exit("compare: not every answering host answered fping")
        figures["fping_answering_50"] = median_ms(lambda: run_quiet(FPING + answering[:50]),
                                                  repeat)
    return figures


def logind_figures(repeat):
    """autosuspend's LogindSessionsIdle check on the system bus that DBUS_SYSTEM_BUS_ADDRESS
    names (the benchmark's stand-in logind), its sessions all idle so that every one is read."""
    from autosuspend.checks.activity import LogindSessionsIdle
    check = LogindSessionsIdle("sessions", ["tty", "x11", "wayland"], ["active", "online"])
    if check.check() is not None:
        sys.exit("compare: a session of the stand-in logind is not idle")
    return {"autosuspend_logind_sessions_idle": median_ms(check.check, repeat)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--processes", action="store_true")
    parser.add_argument("--hit", help="a running program's name")
    parser.add_argument("--miss", help="a name no process has")
    parser.add_argument("--hosts", action="store_true")
    parser.add_argument("--silent", default="", help="silent hosts, blank-separated")
    parser.add_argument("--answering", default="", help="answering hosts, blank-separated")
    parser.add_argument("--logind", action="store_true")
    parser.add_argument("--repeat", type=int, default=30)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    figures = {}
    if args.processes:
        figures.update(process_figures(args.hit, args.miss, args.repeat))
    if args.hosts:
        figures.update(host_figures(args.silent.split(), args.answering.split(), args.repeat))
    if args.logind:
        figures.update(logind_figures(args.repeat))
    with open(args.out, "w", encoding="utf-8") as stream:
        json.dump(figures, stream, indent=1)


if __name__ == "__main__":
    main()
