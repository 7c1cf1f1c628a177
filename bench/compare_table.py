#!/usr/bin/python3
"""Prints the side-by-side table: each peer's figure, Vespera's, their ratio and the goal.

Inputs, as bench/compare writes them: per process count, vespera_bench's JSON and the peers'
timings (compare_peers.py --processes); the same two for the host passes; the footprint file of
the running services (resident memory, wake-ups); the stop file (the stop during a pass).
Exits 0 whether or not the goals are met: the table is the result; the verdicts stand in it.
"""

import argparse
import json
import re

IN_PROCESS = "in-process call"
PROGRAM = "program, with its start"


def bench_entry(entries, pattern):
    """The first benchmark whose name matches, that ran (not an aggregate, not skipped)."""
    for entry in entries:
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue
        if re.search(pattern, entry["name"]):
            return entry
    return None


def bench_ms(entries, pattern):
    """Vespera's figure: real time per iteration of the benchmark, in milliseconds."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    entry = bench_entry(entries, pattern)
    return None if entry is None else entry["real_time"] * scale[entry["time_unit"]]


def read_pairs(path):
    figures = {}
    with open(path, encoding="ascii") as stream:
        for line in stream:
            key, _, value = line.strip().partition("=")
            if key:
                figures[key] = value
    return figures


def load_json(path):
    with open(path, encoding="utf-8") as stream:
        return json.load(stream)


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


class Table:
    def __init__(self):
        self.verdicts = []
        print("| question | peer | timed as (peer / Vespera) | peer's time | Vespera's time "
              "| peer / Vespera | goal |")
        print("|---|---|---|---|---|---|---|")

    def row(self, question, peer, how, theirs, mine, goal_text="", ok=None, ratio=None):
        if theirs is None and mine is None:
            return
        if ok is not None:
            goal_text = f"{goal_text}: {verdict(ok)}"
            self.verdicts.append(ok)
        ratio = fmt_ratio(theirs, mine) if ratio is None else ratio
        print(f"| {question} | {peer} | {how} | {fmt_ms(theirs)} | {fmt_ms(mine)} | {ratio} "
              f"| {goal_text} |")

    def ratio_row(self, question, peer, how, theirs, mine, minimum):
        ok = None
        if minimum is not None:
            ok = theirs is not None and mine is not None and theirs >= minimum * mine
        self.row(question, peer, how, theirs, mine, f"≥ {minimum}×" if minimum else "", ok)


def process_rows(table, vespera_path, peers_path, first):
    entries = load_json(vespera_path)["benchmarks"]
    peers = load_json(peers_path)
    exe_only = bench_ms(entries, r"^BM_ExecutablesOnlyScanMiss$")
    earlier = bench_ms(entries, r"^BM_EarlierScanMiss$")
    batched = bench_ms(entries, r"^BM_BatchedReadsMiss$")
    floor = bench_ms(entries, r"^BM_ReadlinkFloor$")
    both = f"{PROGRAM} / {IN_PROCESS}"
    inproc = f"{IN_PROCESS} / {IN_PROCESS}"
    # Every scan reads every process afresh, by every name it goes by.
    hit = bench_ms(entries, r"^BM_ProcessScanHit$")
    miss = bench_ms(entries, r"^BM_ProcessScanMiss$")
    q = f"process running? ({peers['processes']} processes)"
    # pgrep's 10× was set on the machine's own few hundred processes; it is shown there only.
    table.ratio_row(q + ", hit", "pgrep -x", both, peers["pgrep_hit"], hit, 10 if first else None)
    table.ratio_row(q + ", miss", "pgrep -x", both, peers["pgrep_miss"], miss,
                    10 if first else None)
    table.ratio_row(q + ", hit", "autosuspend Processes", inproc,
                    peers["autosuspend_processes_hit"], hit, 5)
    table.ratio_row(q + ", miss", "autosuspend Processes", inproc,
                    peers["autosuspend_processes_miss"], miss, 5)
    table.row(q + ", miss", "the earlier scan afresh (three reads a process)", inproc, earlier,
              miss)
    table.row(q + ", miss", "three reads a process, the two files batched through io_uring",
              inproc, batched, miss)
    table.row(q + ", miss", "the earlier executables-only scan", inproc, exe_only, miss)
    ok = floor is not None and miss is not None and miss <= 2 * floor
    table.row(q + ", miss", "floor: one readlink per process", inproc, floor, miss,
              "Vespera ≤ 2× floor", ok)


def host_rows(table, vespera_path, peers_path):
    entries = load_json(vespera_path)["benchmarks"]
    peers = load_json(peers_path)
    both = f"{PROGRAM} / {IN_PROCESS}"
    inproc = f"{IN_PROCESS} / {IN_PROCESS}"
    loop = bench_ms(entries, r"^BM_HostPassLoopback")
    rtt = peers.get("ping_rtt_loopback")
    ok = rtt is not None and loop is not None and loop <= 3 * rtt
    table.row("127.0.0.1 answers?", "round trip ping reports", "ping's own figure", rtt, loop,
              "Vespera ≤ 3× round trip", ok)
    table.row("127.0.0.1 answers?", "ping -c1 -W1", both, peers.get("ping_loopback"), loop)
    table.row("127.0.0.1 answers?", "fping -r0 -t1000 -i1", both, peers.get("fping_loopback"), loop)
    table.row("127.0.0.1 answers?", "autosuspend Ping", inproc,
              peers.get("autosuspend_ping_loopback"), loop)
    silent1 = bench_ms(entries, r"^BM_HostPassSilent/1/")
    table.row("1 silent host answers?", "ping -c1 -W1", both, peers.get("ping_silent"), silent1)
    table.row("1 silent host answers?", "autosuspend Ping", inproc,
              peers.get("autosuspend_ping_silent"), silent1)
    for count in (1, 10, 50):
        ours = bench_ms(entries, rf"^BM_HostPassSilent/{count}/")
        goal, ok = "", None
        if count == 50:
            goal = "Vespera ≤ 1.1 × SocketTimeout (1100 ms)"
            ok = ours is not None and ours <= 1100
        table.row(f"a pass over {count} silent hosts (SocketTimeout 1000 ms)",
                  "fping -r0 -t1000 -i1", both, peers.get(f"fping_silent_{count}"), ours, goal, ok)
    table.row("a pass over 50 answering hosts", "fping -r0 -t1000 -i1", both,
              peers.get("fping_answering_50"), bench_ms(entries, r"^BM_HostPassAnswering/50/"))


def service_rows(table, footprint_path, stop_path):
    foot = read_pairs(footprint_path)
    stop = read_pairs(stop_path) if stop_path else {}
    if stop.get("stop_ms"):
        delay = float(stop["stop_ms"])
        torn_down = stop.get("teardown") == "yes"
        shown = f"{delay:.0f} ms" if stop.get("ended") == "yes" else f"> {delay:.0f} ms (killed)"
        ok = stop.get("ended") == "yes" and torn_down and delay <= 1000
        table.verdicts.append(ok)
        print(f"| SIGTERM during a pass over 50 silent hosts (SocketTimeout {stop['timeout_ms']} "
              f"ms) to the end of the service run | | whole program | | {shown}, tear-down "
              f"{'logged' if torn_down else 'missing'} | | ≤ 1 s with the tear-down: "
              f"{verdict(ok)} |")
    rss, hwm = float(foot["vespera_rss_kb"]), float(foot["vespera_hwm_kb"])
    peer_rss, peer_hwm = float(foot["autosuspend_rss_kb"]), float(foot["autosuspend_hwm_kb"])
    ok = hwm < 3 * 1024
    table.verdicts.append(ok)
    print(f"| resident memory of the running service with the largest settings, VmRSS / VmHWM "
          f"| autosuspend daemon | whole program "
          f"| {peer_rss / 1024:.1f} / {peer_hwm / 1024:.1f} MB "
          f"| {rss / 1024:.2f} / {hwm / 1024:.2f} MB | {peer_rss / rss:.1f}× | < 3 MB: "
          f"{verdict(ok)} |")
    window = foot["window_s"]
    wakeups = int(foot["vespera_wakeups"])
    ok = wakeups == 0
    table.verdicts.append(ok)
    print(f"| wake-ups in {window} s between ticks (context switches of all threads) "
          f"| autosuspend daemon | whole program | {foot['autosuspend_wakeups']} | {wakeups} | "
          f"| 0: {verdict(ok)} |")
    print()
    print(f"Vespera's resident memory: {foot['vespera_anon_kb']} kB of its own (RssAnon), "
          f"{foot['vespera_file_kb']} kB of mapped files, the executable and shared libraries "
          f"(RssFile).")
    print(f"Vespera's service woke {foot['vespera_tick_wakeups']} times over its ticks "
          f"({foot['vespera_ticks_window_s']} s spanning {foot['vespera_ticks']} ticks).")


def logind_rows(table, vespera_path):
    """logind's questions, each side by side in the one benchmark run against the same
    stand-in logind: the lock list, the users' sessions, and the status datagram."""
    entries = load_json(vespera_path)["benchmarks"]
    table.ratio_row("shutdown locks? (logind's ListInhibitors)", "busctl call (the earlier way)",
                    f"{PROGRAM} / {IN_PROCESS}", bench_ms(entries, r"^BM_LogindLocksBusctl$"),
                    bench_ms(entries, r"^BM_LogindLocksSdBus$"), 20)
    table.ratio_row("a user at the machine? (10 idle logind sessions)",
                    "autosuspend LogindSessionsIdle", f"{IN_PROCESS} / {IN_PROCESS}",
                    bench_ms(entries, r"^BM_LogindSessionsAutosuspend"),
                    bench_ms(entries, r"^BM_LogindSessionsSdBus$"), 10)
    table.row("status datagram to the service manager", "libsystemd's sd_notify",
              f"{IN_PROCESS} / {IN_PROCESS}", bench_ms(entries, r"^BM_SdNotifyLibsystemd$"),
              bench_ms(entries, r"^BM_SdNotifyOwn$"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--procs", action="append", default=[],
                        help="VESPERA_JSON:PEERS_JSON of one process count, smallest first")
    parser.add_argument("--hosts-vespera", required=True)
    parser.add_argument("--hosts-peers", required=True)
    parser.add_argument("--footprint", required=True)
    parser.add_argument("--stop")
    parser.add_argument("--logind", help="vespera_bench's JSON of logind's questions")
    args = parser.parse_args()

    table = Table()
    for index, pair in enumerate(args.procs):
        vespera_path, peers_path = pair.split(":")
        process_rows(table, vespera_path, peers_path, index == 0)
    host_rows(table, args.hosts_vespera, args.hosts_peers)
    service_rows(table, args.footprint, args.stop)
    if args.logind:
        logind_rows(table, args.logind)
    print(f"Goals met: {sum(table.verdicts)} of {len(table.verdicts)}")


if __name__ == "__main__":
    main()
