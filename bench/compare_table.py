#!/usr/bin/python3
"""Prints the side-by-side table: each peer's figure, Vespera's, their ratio and the goal.

Inputs, as bench/compare writes them: per process count, vespera_bench's JSON and the peers'
figures (compare_peers.py --processes); the same two for the host passes; the footprint file of
the running services (resident memory, wake-ups); the stop files (the stops during a pass).
Every time is timing.py's figure: the median of the runs with the lowest and highest run; the
ratio is that of the medians, with the range the runs allow (the peer's lowest over Vespera's
highest, up to the peer's highest over Vespera's lowest). A goal is judged on the medians.
Exits 0 whether or not the goals are met: the table is the result; the verdicts stand in it.
"""

import argparse
import glob
import json

import timing

IN_PROCESS = "in-process call"
PROGRAM = "whole program with its start"
BOTH_PROGRAMS = "both whole programs, with their start"
BOTH_IN_PROCESS = "both in-process calls"
NO_GOAL = "none set"
SOCKET_TIMEOUT_MS = 1000    # the host rows' SocketTimeout, and the peers' deadline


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
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    if value >= 1:
        return f"{value:.2f}"
    return f"{value:.3f}"


def fmt_figure(fig):
    """'median ms (lowest–highest)'."""
    if fig is None:
        return "n/a"
    # A figure of other than the stated number of runs says so.
    runs = "" if fig["runs"] == timing.RUNS else f" [{fig['runs']} runs]"
    return f"{fmt_ms(fig['median'])} ms ({fmt_ms(fig['min'])}–{fmt_ms(fig['max'])}){runs}"


def fmt_ratio(peer, ours):
    if peer is None or ours is None or ours["median"] <= 0 or ours["min"] <= 0:
        return "n/a"
    return (f"{peer['median'] / ours['median']:.1f}× ({peer['min'] / ours['max']:.1f}–"
            f"{peer['max'] / ours['min']:.1f})")


def verdict(ok):
    return "met" if ok else "MISSED"


class Table:
    def __init__(self, runs, min_seconds):
        self.verdicts = []
        print(f"Every time: the median of {runs} runs in ms, the lowest and highest run in "
              f"brackets; a run is the mean of as many answers as fill {min_seconds} s (at "
              "least one).")
        print()
        print("| question | peer | timed as (peer / Vespera) | peer's time | Vespera's time "
              "| peer / Vespera | goal |")
        print("|---|---|---|---|---|---|---|")

    def row(self, question, peer, how, theirs, mine, goal_text=NO_GOAL, ok=None):
        if theirs is None and mine is None:
            return
        if ok is not None:
            goal_text = f"{goal_text}: {verdict(ok)}"
            self.verdicts.append(ok)
        ratio = fmt_ratio(theirs, mine) if theirs is not None else ""
        print(f"| {question} | {peer} | {how} | {fmt_figure(theirs) if theirs else ''} "
              f"| {fmt_figure(mine)} | {ratio} | {goal_text} |")

    def ratio_row(self, question, peer, how, theirs, mine, minimum):
        ok = theirs is not None and mine is not None and \
            theirs["median"] >= minimum * mine["median"]
        self.row(question, peer, how, theirs, mine, f"≥ {minimum}×", ok)

    def at_most_row(self, question, peer, how, theirs, mine, goal_text, limit_ms):
        ok = mine is not None and mine["median"] <= limit_ms
        self.row(question, peer, how, theirs, mine, goal_text, ok)


def process_counts(entries, peers):
    """The lowest and highest process count that the runs of one count saw: the machine is
    shared, and other work starts and ends processes while the benchmarks run."""
    counts = [e["processes"] for e in entries
              if e.get("run_type", "iteration") == "iteration" and "processes" in e]
    counts += peers["processes_seen"]
    return int(min(counts)), int(max(counts))


def process_rows(table, vespera_path, peers_path):
    entries = load_json(vespera_path)["benchmarks"]
    ours = timing.bench_figures(entries)
    peers = load_json(peers_path)
    programs = BOTH_PROGRAMS
    inproc = BOTH_IN_PROCESS
    low, high = process_counts(entries, peers)
    q = f"process running? ({low}–{high} processes)"
    hit_q = q + ", hit"
    miss_q = q + ", miss (the scan, then the lock query)"
    scan_q = q + ", miss, the scan alone"
    table.ratio_row(hit_q, "pgrep -x", programs, ours.get("BM_PgrepProgram/1/real_time"),
                    ours.get("BM_ProcessQuestionProgram/1/real_time"), 10)
    table.ratio_row(miss_q, "pgrep -x (no lock query)", programs,
                    ours.get("BM_PgrepProgram/0/real_time"),
                    ours.get("BM_ProcessQuestionProgram/0/real_time"), 10)
    table.ratio_row(hit_q, "autosuspend Processes", inproc, peers["autosuspend_processes_hit"],
                    ours.get("BM_ProcessCheckHit/real_time"), 5)
    table.ratio_row(miss_q, "autosuspend Processes (no lock query)", inproc,
                    peers["autosuspend_processes_miss"], ours.get("BM_ProcessCheckMiss/real_time"),
                    5)
    floor = ours.get("BM_ReadlinkFloor")
    whole_miss = ours.get("BM_ProcessCheckMiss/real_time")
    ok = floor is not None and whole_miss is not None and \
        whole_miss["median"] <= 2 * floor["median"]
    table.row(miss_q, "floor: one readlink per process", inproc, floor, whole_miss,
              "Vespera ≤ 2× floor", ok)
    scan = ours.get("BM_ProcessScanMiss")
    table.row(scan_q, "the lock query alone (stand-in logind, kept connection)", inproc,
              ours.get("BM_ShutdownLockQuery/real_time"), scan)
    table.row(scan_q, "the earlier scan afresh (three reads a process)", inproc,
              ours.get("BM_EarlierScanMiss"), scan)
    table.row(scan_q, "three reads a process, the two files batched through io_uring", inproc,
              ours.get("BM_BatchedReadsMiss"), scan)
    table.row(scan_q, "the earlier executables-only scan", inproc,
              ours.get("BM_ExecutablesOnlyScanMiss"), scan)
    table.row(scan_q, "floor: one readlink per process", inproc, floor, scan)


def host_rows(table, vespera_path, peers_path):
    ours = timing.bench_figures(load_json(vespera_path)["benchmarks"])
    peers = load_json(peers_path)
    programs = BOTH_PROGRAMS
    inproc = BOTH_IN_PROCESS
    limit = 1.1 * SOCKET_TIMEOUT_MS
    within = f"Vespera ≤ 1.1 × SocketTimeout ({limit:.0f} ms)"
    loop = ours.get("BM_HostPassLoopback/real_time")
    rtt = peers.get("ping_rtt_loopback")
    ok = rtt is not None and loop is not None and loop["median"] <= 3 * rtt["median"]
    table.row("127.0.0.1 answers?", "the round trip ping reports (20 echoes a run)",
              f"ping's own figure / {IN_PROCESS}", rtt, loop, "Vespera ≤ 3× round trip", ok)
    table.row("127.0.0.1 answers?", "ping -c1 -W1", programs,
              ours.get("BM_PingProgram/0/1/real_time"),
              ours.get("BM_HostQuestionProgram/0/1/real_time"))
    table.row("127.0.0.1 answers?", "fping -r0 -t1000 -i1", programs,
              ours.get("BM_FpingProgram/0/1/real_time"),
              ours.get("BM_HostQuestionProgram/0/1/real_time"))
    table.row("127.0.0.1 answers?", "autosuspend Ping", inproc,
              peers.get("autosuspend_ping_loopback"), loop)
    silent1 = "1 silent host answers? (deadline 1 s both sides)"
    table.at_most_row(silent1, "ping -c1 -W1", programs, ours.get("BM_PingProgram/1/1/real_time"),
                      ours.get("BM_HostQuestionProgram/1/1/real_time"), within, limit)
    table.at_most_row(silent1, "autosuspend Ping, its ping given -W 1", inproc,
                      peers.get("autosuspend_ping_silent"),
                      ours.get("BM_HostPassSilent/1/iterations:1/real_time"), within, limit)
    for count in (1, 10, 50):
        table.at_most_row(f"a pass over {count} silent host{'s' if count > 1 else ''} (deadline 1 s both sides)",
                          "fping -r0 -t1000 -i1", programs,
                          ours.get(f"BM_FpingProgram/1/{count}/real_time"),
                          ours.get(f"BM_HostQuestionProgram/1/{count}/real_time"), within, limit)
    table.row("a pass over 50 answering hosts", "fping -r0 -t1000 -i1", programs,
              ours.get("BM_FpingProgram/2/50/real_time"),
              ours.get("BM_HostQuestionProgram/2/50/real_time"))


def stop_row(table, stop_paths):
    stops = [read_pairs(path) for path in stop_paths]
    if not stops:
        return
    delays = [float(s["stop_ms"]) for s in stops]
    ended = all(s.get("ended") == "yes" for s in stops)
    torn_down = sum(s.get("teardown") == "yes" for s in stops)
    fig = timing.summary(delays)
    ok = ended and torn_down == len(stops) and fig["max"] <= 1000
    table.verdicts.append(ok)
    print(f"| SIGTERM during a pass over 50 silent hosts (SocketTimeout {stops[0]['timeout_ms']} "
          f"ms) to the end of the service run ({len(stops)} service runs) | | whole program | "
          f"| {fmt_figure(fig)}; {'every run ended' if ended else 'a run was killed'}, "
          f"tear-down logged by {torn_down} of {len(stops)} | | every run ≤ 1 s with the "
          f"tear-down: {verdict(ok)} |")


def service_rows(table, footprint_path):
    foot = read_pairs(footprint_path)
    rss, hwm = float(foot["vespera_rss_kb"]), float(foot["vespera_hwm_kb"])
    peer_rss, peer_hwm = float(foot["autosuspend_rss_kb"]), float(foot["autosuspend_hwm_kb"])
    ok = hwm < 3 * 1024
    table.verdicts.append(ok)
    print(f"| resident memory of the running service with the largest settings, VmRSS / VmHWM "
          f"(one reading after {foot['vespera_ticks']} ticks) | autosuspend daemon "
          f"| whole program | {peer_rss / 1024:.1f} / {peer_hwm / 1024:.1f} MB "
          f"| {rss / 1024:.2f} / {hwm / 1024:.2f} MB | {peer_rss / rss:.1f}× | VmHWM < 3 MB: "
          f"{verdict(ok)} |")
    # The share of the pages it maps that are its own: the measure the running service with
    # every probe on is held to as well.
    if "vespera_pss_kb" in foot:
        pss, peer_pss = float(foot["vespera_pss_kb"]), float(foot["autosuspend_pss_kb"])
        ok = pss < 3 * 1024
        table.verdicts.append(ok)
        print(f"| proportional set size of the same service (smaps_rollup Pss, the same reading) "
              f"| autosuspend daemon | whole program | {peer_pss / 1024:.1f} MB "
              f"| {pss / 1024:.2f} MB | {peer_pss / pss:.1f}× | Pss < 3 MB: {verdict(ok)} |")
    window = foot["window_s"]
    wakeups = int(foot["vespera_wakeups"])
    ok = wakeups == 0
    table.verdicts.append(ok)
    print(f"| wake-ups in {window} s between ticks (context switches of all threads; one "
          f"window) | autosuspend daemon | whole program | {foot['autosuspend_wakeups']} "
          f"| {wakeups} | | 0: {verdict(ok)} |")


def service_notes(footprint_path):
    foot = read_pairs(footprint_path)
    print(f"Vespera's resident memory: {foot['vespera_anon_kb']} kB of its own (RssAnon), "
          f"{foot['vespera_file_kb']} kB of mapped files, the executable and shared libraries "
          f"(RssFile).")
    print(f"Vespera's service woke {foot['vespera_tick_wakeups']} times over its ticks "
          f"({foot['vespera_ticks_window_s']} s spanning {foot['vespera_ticks']} ticks).")


def logind_rows(table, vespera_path):
    """logind's questions, each side by side in the one benchmark run against the same
    stand-in logind: the lock list, the users' sessions, and the status datagram."""
    ours = timing.bench_figures(load_json(vespera_path)["benchmarks"])
    table.ratio_row("shutdown locks? (logind's ListInhibitors)",
                    "busctl call, which the service started before", f"{PROGRAM} / {IN_PROCESS} "
                    "(what the service paid before / what it pays now)",
                    ours.get("BM_LogindLocksBusctl"), ours.get("BM_LogindLocksSdBus"), 20)
    table.ratio_row("a user at the machine? (10 idle logind sessions)",
                    "autosuspend LogindSessionsIdle", BOTH_IN_PROCESS,
                    ours.get("BM_LogindSessionsAutosuspend/iterations:1/manual_time"),
                    ours.get("BM_LogindSessionsSdBus"), 10)
    table.row("status datagram to the service manager", "libsystemd's sd_notify",
              BOTH_IN_PROCESS, ours.get("BM_SdNotifyLibsystemd"),
              ours.get("BM_SdNotifyOwn"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--procs", action="append", default=[],
                        help="VESPERA_JSON:PEERS_JSON of one process count, smallest first")
    parser.add_argument("--hosts-vespera", required=True)
    parser.add_argument("--hosts-peers", required=True)
    parser.add_argument("--footprint", required=True)
    parser.add_argument("--stops", default="", help="a glob of the stop files")
    parser.add_argument("--logind", help="vespera_bench's JSON of logind's questions")
    parser.add_argument("--load", help="the load samples, one a line")
    args = parser.parse_args()

    if args.load:
        print(timing.load_line(args.load))
        print()
    table = Table(timing.RUNS, timing.MIN_SECONDS)
    for pair in args.procs:
        vespera_path, peers_path = pair.split(":")
        process_rows(table, vespera_path, peers_path)
    host_rows(table, args.hosts_vespera, args.hosts_peers)
    if args.logind:
        logind_rows(table, args.logind)
    stop_row(table, sorted(glob.glob(args.stops)) if args.stops else [])
    service_rows(table, args.footprint)
    print()
    service_notes(args.footprint)
    print(f"Goals met: {sum(table.verdicts)} of {len(table.verdicts)}")


if __name__ == "__main__":
    main()
