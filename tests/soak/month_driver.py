#!/usr/bin/python3
"""Rehearses days and nights at high speed with a real listed program on a schedule.

The driver runs vespera-rehearse for a number of days, follows the time stamps of its output
(the rehearsal clock), and starts and stops the listed program (a copy of sleep under a distinctive name) at the planned
moments of each simulated day. It then checks that every day had exactly the shutdown decisions
the plan calls for, and that the rehearsal's resident memory did not grow.

Plan, by day (trigger 1, window 22:00 to 22:03, working hours from 07:00, CheckCycle 5,
WaitTime 20): the days repeat quiet, busy, late.
  quiet  no program: one shutdown at 22:00
  busy   program from 20:00 to 09:00 the next morning: the extension is abandoned at 07:00, no
         shutdown that night
  late   program from 20:00 to 22:30: the extension ends in one shutdown before midnight
A day's kind follows from its date, so that rehearsals of consecutive stretches side by side
make one month of the same plan.
"""

import argparse
import datetime as dt
import re
import subprocess
import sys

STAMP = re.compile(r"^(\d{4})\.(\d\d)\.(\d\d) (\d\d):(\d\d):(\d\d) ")
PLAN = ("quiet", "busy", "late")
PLAN_EPOCH = dt.date(2027, 1, 1)
RSS_TOLERANCE_KB = 128


def day_kind(day):
    return PLAN[(day.date() - PLAN_EPOCH).days % len(PLAN)]


def events_for(start_day, days):
    """(moment, 'start' | 'stop') pairs of the listed program, in time order."""
    events = []
    for index in range(days):
        day = start_day + dt.timedelta(days=index)
        kind = day_kind(day)
        if kind == "busy":
            events.append((day.replace(hour=20), "start"))
            events.append((day.replace(hour=9) + dt.timedelta(days=1), "stop"))
        elif kind == "late":
            events.append((day.replace(hour=20), "start"))
            events.append((day.replace(hour=22, minute=30), "stop"))
    return sorted(events)


def expected_ok(kind, moments):
    """Whether the shutdown decisions of one day are exactly the plan's."""
    if kind == "busy":
        return not moments
    if len(moments) != 1:
        return False
    minutes = moments[0].hour * 60 + moments[0].minute
    if kind == "quiet":
        return 22 * 60 <= minutes < 22 * 60 + 3
    return 22 * 60 + 30 <= minutes < 24 * 60


def rss_kb(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as stream:
        for line in stream:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Program:
    """The listed program: started and stopped by its own process id."""

    def __init__(self, path):
        self.path = path
        self.process = None

    def start(self):
        if self.process is None:
            self.process = subprocess.Popen([self.path, "86400"])

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait()
            self.process = None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rehearse", required=True)
    parser.add_argument("--ini", required=True)
    parser.add_argument("--program", required=True, help="the listed program to run")
    parser.add_argument("--start", default="2027-01-01 12:00")
    parser.add_argument("--days", type=int, default=10)
    parser.add_argument("--speed", type=int, default=6000)
    parser.add_argument("--stderr", required=True, help="file for the rehearsal's notes")
    args = parser.parse_args()

    start = dt.datetime.strptime(args.start, "%Y-%m-%d %H:%M")
    start_day = start.replace(hour=0, minute=0)
    events = events_for(start_day, args.days)
    steps = args.days * 24 * 60
    program = Program(args.program)
    decisions = {}  # date -> moments of the ShutdownProc lines
    rss = []        # one sample per simulated day, at noon
    next_sample = start
    last = start
    lines = 0

    with open(args.stderr, "w", encoding="utf-8") as notes:
        rehearsal = subprocess.Popen(
            [args.rehearse, "--ini", args.ini, "--start", args.start, "--speed", str(args.speed),
             "--steps", str(steps)],
            stdout=subprocess.PIPE, stderr=notes, text=True, encoding="utf-8", errors="replace")
        try:
            for line in rehearsal.stdout:
                match = STAMP.match(line)
                if not match:
                    continue
                lines += 1
                now = dt.datetime(*map(int, match.groups()))
                last = max(last, now)
                while events and events[0][0] <= last:
                    (program.start if events.pop(0)[1] == "start" else program.stop)()
                if last >= next_sample:
                    rss.append(rss_kb(rehearsal.pid))
                    next_sample += dt.timedelta(days=1)
                if "ShutdownProc(" in line:
                    decisions.setdefault(now.date(), []).append(now)
        finally:
            program.stop()
            code = rehearsal.wait()

    failures = []
    if code != 0:
        failures.append(f"the rehearsal ended with exit code {code}")
    # A shutdown decision's immediate step counts as a step too: the clock may end a few minutes
    # short of the full days.
    if last < start + dt.timedelta(minutes=steps - 10):
        failures.append(f"the rehearsal stopped at {last}, short of {args.days} days")
    print(f"rehearsal: {lines} stamped lines, {start} to {last}")
    for index in range(args.days):
        day = start_day + dt.timedelta(days=index)
        kind = day_kind(day)
        day = day.date()
        moments = decisions.pop(day, [])
        ok = expected_ok(kind, moments)
        shown = " ".join(m.strftime("%H:%M") for m in moments) or "-"
        print(f"  {day} {kind:5} shutdowns: {shown}{'' if ok else '   <-- not as planned'}")
        if not ok:
            failures.append(f"{day} ({kind}): shutdowns at {shown}")
    for day, moments in sorted(decisions.items()):
        failures.append(f"{day}: shutdowns outside the plan at {moments}")

    if len(rss) < 3:
        failures.append("too few memory samples")
    else:
        warm, peak = rss[1], max(rss[1:])
        print(f"resident memory, one sample a day: {rss[0]} kB at the start, "
              f"{warm} kB after a day, {peak} kB at most, {rss[-1]} kB at the end")
        if peak - warm > RSS_TOLERANCE_KB:
            failures.append(f"resident memory grew from {warm} kB to {peak} kB")

    for failure in failures:
        print("FAILED: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
