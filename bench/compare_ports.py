#!/usr/bin/python3
"""The port question side by side, in a network namespace of its own, and the table of figures.

Vespera's port probe (vespera_bench BM_PortProbe: CheckListenPorts, one listed port), its floor
(BM_PortFloor: the same kernel dumps with the same filter, read and not looked at), the
ActiveConnection check of the autosuspend daemon driven in-process from its installed package,
and `ss -tn state established` as a whole program, each with 10 and with 1,000 established
loopback connections to another port of the namespace: every one of them answers "no
connection to the listed port", each after its own way of looking. Then Vespera's worst case:
the connections on the listed port itself, every one of them this machine's own and looked at.

  unshare --net -- python3 bench/compare_ports.py BUILD_DIR     (as root; bench/compare runs it)

Every figure is bench/timing.py's, on both sides: the median of timing.RUNS runs in
milliseconds, each run the mean of as many answers as fill timing.MIN_SECONDS, with the lowest
and highest run beside it (vespera_bench makes its runs with --benchmark_repetitions).
"""

import json
import os
import resource
import socket
import subprocess
import sys
import tempfile

import timing

sys.path.insert(0, "/usr/lib/python3/dist-packages")
from autosuspend.checks.activity import ActiveConnection  # noqa: E402

LISTED = 2222
OTHER = 2223


def listener(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(1024)
    return s


def connect_many(server, port, count, kept):
    for _ in range(count):
        kept.append(socket.create_connection(("127.0.0.1", port)))
        kept.append(server.accept()[0])


def vespera_figures(build):
    out = subprocess.run(
        [os.path.join(build, "vespera_bench"), "--benchmark_filter=BM_Port",
         "--benchmark_format=json", f"--benchmark_min_time={timing.MIN_SECONDS}",
         f"--benchmark_repetitions={timing.RUNS}"],
        env=dict(os.environ, VESPERA_BENCH_PORT=str(LISTED)),
        capture_output=True, text=True, check=True).stdout
    entries = json.loads(out)["benchmarks"]
    for b in entries:
        if "error_message" in b:
            sys.exit(f"compare_ports: {b['name']}: {b['error_message']}")
    return timing.bench_figures(entries)


def row(name, figures):
    print(f"| {name} | " + " | ".join(
        f"{f['median']:.4f} ({f['min']:.4f}–{f['max']:.4f})" for f in figures) + " |")


def main():
    build = sys.argv[1]
    load_file = tempfile.NamedTemporaryFile(prefix="vespera-ports-load.", delete=False)
    sampler = subprocess.Popen([os.path.join(os.path.dirname(__file__), "sample_load"),
                                load_file.name])
    if subprocess.run(["ip", "link", "set", "lo", "up"]).returncode != 0:
        sys.exit("compare_ports: no loopback in this namespace")
    resource.setrlimit(resource.RLIMIT_NOFILE, (8192, 8192))
    listed, other = listener(LISTED), listener(OTHER)
    check = ActiveConnection("ports", {LISTED})
    kept = []
    results = {}
    for count in (10, 1000):
        connect_many(other, OTHER, count - len(kept) // 2, kept)
        if check.check() is not None:
            sys.exit("compare_ports: autosuspend sees a connection to the listed port")
        v = vespera_figures(build)
        ss = timing.figure(lambda: subprocess.run(["ss", "-tn", "state", "established"],
                                                  stdout=subprocess.DEVNULL, check=True))
        results[count] = (v["BM_PortProbe"], v["BM_PortFloor"], timing.figure(check.check), ss)
    for sock in kept:
        sock.close()
    kept = []
    worst = {}
    for count in (10, 1000):
        connect_many(listed, LISTED, count - len(kept) // 2, kept)
        v = vespera_figures(build)
        worst[count] = (v["BM_PortProbe"], v["BM_PortFloor"])

    sampler.terminate()
    sampler.wait()
    print(timing.load_line(load_file.name))
    os.unlink(load_file.name)
    print(f"Every figure: the median of {timing.RUNS} runs, ms a look (lowest–highest run).")
    print()
    print("| port question, ms a look | 10 connections | 1,000 connections |")
    print("|---|---|---|")
    row("Vespera CheckListenPorts (none on the listed port)", [results[c][0] for c in (10, 1000)])
    row("floor: the same two filtered dumps, bare", [results[c][1] for c in (10, 1000)])
    row("autosuspend ActiveConnection, in-process", [results[c][2] for c in (10, 1000)])
    row("`ss -tn state established`, whole program (for scale)", [results[c][3] for c in (10, 1000)])
    row("Vespera, every connection on the listed port (loopback)", [worst[c][0] for c in (10, 1000)])
    row("floor, the same", [worst[c][1] for c in (10, 1000)])
    for c in (10, 1000):
        probe, floor, peer, _ = results[c]
        print(f"{c} connections: {peer['median'] / probe['median']:.0f}x faster than "
              f"autosuspend, {probe['median'] / floor['median']:.2f}x the floor")


if __name__ == "__main__":
    main()
