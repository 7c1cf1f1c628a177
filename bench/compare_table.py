#!/usr/bin/python3
"""Prints the side-by-side table: each peer's figure, Vespera's, their ratio and the goal.

Inputs: the peers' timings (compare_peers.py), vespera_bench's JSON output, and the footprint
file of the two running services (resident memory, wake-ups), as bench/compare writes them.
Exits 0 whether or not the goals are met: the table is the result; the verdicts stand in it.
"""

import argparse
import json
import re


def bench_ms(entries, pattern):
    """Vespera's figure: real time per iteration of the first benchmark whose name matches."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for entry in entries:
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue  # an aggregate, or a benchmark that skipped itself
        if re.search(pattern, entry["name"]):
            return entry["real_time"] * scale[entry["time_unit"]]
    return None


def read_footprint(path):
    figures = {}
    with open(path, encoding="ascii") as stream:
        for line in stream:
            key, _, value = line.strip().partition("=")
            if key:
                figures[key] = value
    return figures


def fmt_ms(value):
    if value is None:
        return "n/a"
    if value >= 100:
        return f"{value:.0f} ms"
    if value >= 1:
        return f"{value:.2f} ms"
    return f"{value * 1000:.1f} µs"


def fmt_ratio(peer, ours):
    if peer is None or ours is None or ours <= 0:
        return "n/a"
    return f"{peer / ours:.1f}×"


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--peers", required=True)
    parser.add_argument("--vespera-json", required=True)
    parser.add_argument("--footprint", required=True)
    args = parser.parse_args()

    with open(args.peers, encoding="utf-8") as stream:
        peers = json.load(stream)
    with open(args.vespera_json, encoding="utf-8") as stream:
        entries = json.load(stream)["benchmarks"]
    foot = read_footprint(args.footprint)
    ours = {
        "hit": bench_ms(entries, r"CheckProcesses.*[Hh]it"),
        "miss": bench_ms(entries, r"CheckProcesses.*[Mm]iss"),
        "loop": bench_ms(entries, r"PingHost.*(127|[Ll]oopback|[Aa]nswer)"),
        "silent": bench_ms(entries, r"PingHost.*([Ss]ilent|[Tt]imeout)"),
    }

    procs = f"process running? ({peers['processes']} processes)"
    rows = [  # question, peer, peer's key, Vespera's key, goal (minimum ratio, "rtt" or none)
        (procs + ", hit", "pgrep -x", "pgrep_hit", "hit", 10),
        (procs + ", miss", "pgrep -x", "pgrep_miss", "miss", 10),
        (procs + ", hit", "autosuspend Processes", "autosuspend_processes_hit", "hit", 5),
        (procs + ", miss", "autosuspend Processes", "autosuspend_processes_miss", "miss", 5),
        ("127.0.0.1 answers?", "round trip ping reports", "ping_rtt_loopback", "loop", "rtt"),
        ("127.0.0.1 answers?", "ping -c1 -W1", "ping_loopback", "loop", None),
        ("127.0.0.1 answers?", "fping -r0 -t1000", "fping_loopback", "loop", None),
        ("127.0.0.1 answers?", "autosuspend Ping", "autosuspend_ping_loopback", "loop", None),
        ("silent host answers?", "ping -c1 -W1", "ping_silent", "silent", None),
        ("silent host answers?", "fping -r0 -t1000", "fping_silent", "silent", None),
        ("silent host answers?", "autosuspend Ping", "autosuspend_ping_silent", "silent", None),
    ]

    print("| question | peer | peer's time | Vespera's time | peer / Vespera | goal |")
    print("|---|---|---|---|---|---|")
    verdicts = []
    for question, peer, peer_key, our_key, goal in rows:
        theirs, mine = peers.get(peer_key), ours[our_key]
        if theirs is None and mine is None:
            continue
        goal_text = ""
        if goal == "rtt":
            ok = theirs is not None and mine is not None and mine <= 3 * theirs
            goal_text = f"Vespera ≤ 3× round trip: {verdict(ok)}"
            verdicts.append(ok)
        elif goal:
            ok = theirs is not None and mine is not None and theirs >= goal * mine
            goal_text = f"≥ {goal}×: {verdict(ok)}"
            verdicts.append(ok)
        print(f"| {question} | {peer} | {fmt_ms(theirs)} | {fmt_ms(mine)} "
              f"| {fmt_ratio(theirs, mine)} | {goal_text} |")

    rss, hwm = float(foot["vespera_rss_kb"]), float(foot["vespera_hwm_kb"])
    peer_rss, peer_hwm = float(foot["autosuspend_rss_kb"]), float(foot["autosuspend_hwm_kb"])
    ok = hwm < 3 * 1024
    verdicts.append(ok)
    print(f"| resident memory of the running service, VmRSS / VmHWM | autosuspend daemon "
          f"| {peer_rss / 1024:.1f} / {peer_hwm / 1024:.1f} MB | {rss / 1024:.2f} / {hwm / 1024:.2f} MB "
          f"| {peer_rss / rss:.1f}× | < 3 MB: {verdict(ok)} |")
    window = foot["window_s"]
    wakeups = int(foot["vespera_wakeups"])
    ok = wakeups == 0
    verdicts.append(ok)
    print(f"| wake-ups in {window} s between ticks (context switches of all threads) "
          f"| autosuspend daemon | {foot['autosuspend_wakeups']} | {wakeups} | | 0: {verdict(ok)} |")
    print()
    print(f"Vespera's resident memory: {foot['vespera_anon_kb']} kB of its own (RssAnon), "
          f"{foot['vespera_file_kb']} kB of mapped files, the executable and shared libraries "
          f"(RssFile).")
    print(f"Vespera's service woke {foot['vespera_tick_wakeups']} times over its ticks "
          f"({foot['vespera_ticks_window_s']} s spanning {foot['vespera_ticks']} ticks).")
    print(f"Goals met: {sum(verdicts)} of {len(verdicts)}")


if __name__ == "__main__":
    main()
