"""The pauses of the real program, measured from outside.

The real `novra` runs on a folder of a few messages with its console on a pipe. Every console
text is written whole and at once, so each pause shows as a gap between two arrivals on the pipe:
one long gap after the first title line (144 ticks) and one short gap after every file (5 ticks).
The child's CPU time (wait4) is set against the time spent in those gaps. A gap seen from outside
also holds the kernel's wake-up latency, so a second run under strace reads each pause from the
program's own sleep calls: the absolute deadline of every clock_nanosleep, the moment the pause
began, and when each sleep really returned.
"""

import os
import re
import select
import statistics
import subprocess
import time
from dataclasses import dataclass

TICK = 65536 / 1193182  # seconds per change of the PC timer tick count
GAP = 2 * TICK  # a quiet spell longer than this on the pipe is a pause


@dataclass
class Pauses:
    header: float  # seconds
    per_file: list  # seconds, one per file found
    cpu: float  # seconds of user + system time of the whole run
    wall: float


def measure(argv, cwd):
    read_fd, write_fd = os.pipe()
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, stdout=write_fd, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    arrivals = []
    poller = select.poll()
    poller.register(read_fd, select.POLLIN | select.POLLHUP)
    while True:
        poller.poll()
        chunk = os.read(read_fd, 65536)
        now = time.perf_counter()
        if not chunk:
            break
        arrivals.append(now)
    os.close(read_fd)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    gaps = [b - a for a, b in zip(arrivals, arrivals[1:]) if b - a > GAP]
    if not gaps:
        raise RuntimeError("no pause seen on the console pipe")
    return Pauses(gaps[0], gaps[1:], usage.ru_utime + usage.ru_stime, wall)


def within(seconds, ticks):
    """A pause of n ticks lasts between n-1 and n tick periods."""
    return (ticks - 1) * TICK <= seconds <= ticks * TICK


@dataclass
class Schedule:
    lengths: list  # seconds from the start of each pause to its last deadline, in order
    sleeps: list  # sleep calls per pause
    latency: float  # median seconds from a deadline to the return of its sleep


SLEEP_RE = re.compile(r"^(?:\d+\s+)?(\d+\.\d+) clock_nanosleep\(CLOCK_MONOTONIC, TIMER_ABSTIME, "
                      r"\{tv_sec=(\d+), tv_nsec=(\d+)\}.*<(\d+\.\d+)>")
WRITE_RE = re.compile(r"^(?:\d+\s+)?\d+\.\d+ write\(1,")


def realtime_offset():
    """CLOCK_REALTIME minus CLOCK_MONOTONIC: strace stamps calls with the first, deadlines are
    in the second."""
    return time.clock_gettime(time.CLOCK_REALTIME) - time.clock_gettime(time.CLOCK_MONOTONIC)


def schedule(log_text, offset):
    """The pauses as the program's sleep calls show them (strace -f -ttt -T)."""
    pauses = []  # each: [start, last deadline, sleeps]
    latencies = []
    in_pause = False
    for line in log_text.splitlines():
        if WRITE_RE.match(line):
            in_pause = False
            continue
        m = SLEEP_RE.match(line)
        if not m:
            continue
        called = float(m.group(1)) - offset
        deadline = int(m.group(2)) + int(m.group(3)) * 1e-9
        latencies.append(called + float(m.group(4)) - deadline)
        if not in_pause:
            pauses.append([called, deadline, 0])
            in_pause = True
        pauses[-1][1] = deadline
        pauses[-1][2] += 1
    return Schedule([end - start for start, end, _ in pauses], [n for _, _, n in pauses],
                    statistics.median(latencies) if latencies else 0.0)
