#!/usr/bin/python3
"""Times autosuspend's checks on the questions that Vespera's benchmarks ask in-process, and
writes the figures as JSON.

The checks: the Processes and Ping checks of the autosuspend daemon, driven directly from its
installed Python package (only its checks run), against CheckProcesses and CheckHosts called
in-process; and the round trip that `ping` reports for 127.0.0.1, the measure that the host
pass over it is held to. The programs (`pgrep`, `ping`, `fping`) are timed as whole programs by
vespera_bench beside Vespera's own question programs, with the same code.

Every figure is timing.figure's: the median of timing.RUNS runs, each the mean of as many
answers as fill timing.MIN_SECONDS, with the lowest and highest run.

  --processes: the process questions on the machine as it is now (run once per process count)
  --hosts: 127.0.0.1, and the first silent host; for that one autosuspend's ping is given the
           deadline of Vespera's SocketTimeout (ping -W 1), which it does not set itself
  --logind: one run of autosuspend's LogindSessionsIdle check against the logind of the system
           bus named by DBUS_SYSTEM_BUS_ADDRESS, its mean in milliseconds (vespera_bench's
           repetitions make the runs)
"""

import argparse
import json
import os
import re
import subprocess
import sys
from unittest import mock

import timing

# The Debian package installs its modules for the system interpreter.
sys.path.insert(0, "/usr/lib/python3/dist-packages")
from autosuspend.checks.activity import Ping, Processes  # noqa: E402

SOCKET_TIMEOUT_S = 1   # Vespera's SocketTimeout in the host rows, 1000 ms


def run_quiet(argv):
    return subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def ping_reported_rtt_ms(host):
    """The average round trip that ping itself reports for `host` over 20 echoes."""
    interval = "0.01" if os.geteuid() == 0 else "0.2"
    out = subprocess.run(["ping", "-q", "-n", "-c", "20", "-i", interval, host],
                         capture_output=True, text=True, check=False).stdout
    match = re.search(r"= [\d.]+/([\d.]+)/", out)
    if not match:
        sys.exit(f"compare: ping reports no round trip for {host}")
    return float(match.group(1))


def process_figures(hit, miss):
    hit_check = Processes("hit", [hit])
    miss_check = Processes("miss", [miss])
    if hit_check.check() is None or miss_check.check() is not None:
        sys.exit(f"compare: the process check does not see {hit} running, or sees {miss}")
    before = process_count()
    figures = {
        "autosuspend_processes_hit": timing.figure(hit_check.check),
        "autosuspend_processes_miss": timing.figure(miss_check.check),
    }
    figures["processes_seen"] = [before, process_count()]
    return figures


def process_count():
    return len([d for d in os.listdir("/proc") if d.isdigit()])


def with_deadline(call):
    """subprocess.call as autosuspend's Ping makes it, its `ping` given Vespera's deadline."""
    def call_with_deadline(argv, **kwargs):
        return call(argv[:1] + ["-W", str(SOCKET_TIMEOUT_S)] + argv[1:], **kwargs)
    return call_with_deadline


def host_figures(silent):
    loop_check = Ping("loop", ["127.0.0.1"])
    if loop_check.check() is None:
        sys.exit("compare: 127.0.0.1 does not answer ping")
    figures = {
        "ping_rtt_loopback": timing.summary(
            [ping_reported_rtt_ms("127.0.0.1") for _ in range(timing.RUNS)]),
        "autosuspend_ping_loopback": timing.figure(loop_check.check),
    }
    if silent:
        silent_check = Ping("silent", silent[:1])
        with mock.patch.object(subprocess, "call", with_deadline(subprocess.call)):
            if silent_check.check() is not None:
                sys.exit(f"compare: the silent host {silent[0]} answered")
            figures["autosuspend_ping_silent"] = timing.figure(silent_check.check)
    return figures


def logind_run_ms():
    """One run of autosuspend's LogindSessionsIdle check on the system bus that
    DBUS_SYSTEM_BUS_ADDRESS names (the benchmark's stand-in logind), its sessions all idle so
    that every one is read."""
    from autosuspend.checks.activity import LogindSessionsIdle
    check = LogindSessionsIdle("sessions", ["tty", "x11", "wayland"], ["active", "online"])
    if check.check() is not None:
        sys.exit("compare: a session of the stand-in logind is not idle")
    return timing.run_ms(check.check)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--processes", action="store_true")
    parser.add_argument("--hit", help="a running program's name")
    parser.add_argument("--miss", help="a name no process has")
    parser.add_argument("--hosts", action="store_true")
    parser.add_argument("--silent", default="", help="silent hosts, blank-separated")
    parser.add_argument("--logind", action="store_true")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    figures = {}
    if args.processes:
        figures.update(process_figures(args.hit, args.miss))
    if args.hosts:
        figures.update(host_figures(args.silent.split()))
    if args.logind:
        figures = logind_run_ms()
    with open(args.out, "w", encoding="utf-8") as stream:
        json.dump(figures, stream, indent=1)


if __name__ == "__main__":
    main()
