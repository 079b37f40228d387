"""System calls of one run, by kind, and what the full trace says about lookups and writes.

Two traced runs per program, each on a fresh copy: `strace -c -f` for the counts by kind, and a
full `strace -f` trace for the per-call questions the counts cannot answer: how often each name
is looked up, how many console writes there are and how long they are.
"""

import os
import re
import shutil
from collections import Counter
from dataclasses import dataclass, field

import bench_runs

# System calls that take a path (the last component is looked up by the kernel).
PATH_CALLS = {"open", "openat", "openat2", "stat", "lstat", "newfstatat", "statx", "access",
              "faccessat", "faccessat2", "readlink", "readlinkat", "chdir", "mkdir", "unlink"}
CALL_RE = re.compile(r'^(?:\[pid\s+\d+\]\s+|\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\w+)(.*)$')
PATH_ARG_RE = re.compile(r'(?:AT_FDCWD|\d+(?:<[^>]*>)?),\s+"((?:[^"\\]|\\.)*)"|^"((?:[^"\\]|\\.)*)"')


@dataclass
class Trace:
    counts: Counter = field(default_factory=Counter)  # calls by kind (strace -c)
    errors: Counter = field(default_factory=Counter)
    console_writes: int = 0
    console_bytes: int = 0
    one_byte_writes: int = 0
    file_writes: int = 0
    lookups: Counter = field(default_factory=Counter)  # path -> calls naming it
    failed_lookups: Counter = field(default_factory=Counter)

    @property
    def total(self):
        return sum(self.counts.values())


def available():
    return shutil.which("strace") is not None


def parse_summary(text, trace):
    """The table of `strace -c`: % time, seconds, usecs/call, calls, errors, syscall."""
    for line in text.splitlines():
        parts = line.split()
        if len(parts) < 5 or not parts[0].replace(".", "").isdigit():
            continue
        name = parts[-1]
        if name == "total":
            continue
        calls = int(parts[3])
        errors = int(parts[4]) if len(parts) == 6 else 0
        trace.counts[name] += calls
        trace.errors[name] += errors


def parse_full(text, trace):
    for line in text.splitlines():
        m = CALL_RE.match(line)
        if not m:
            continue
        name, args, result = m.group(1), m.group(2), m.group(3)
        if name in PATH_CALLS:
            pm = PATH_ARG_RE.search(args)
            if pm:
                path = pm.group(1) if pm.group(1) is not None else pm.group(2)
                trace.lookups[path] += 1
                if result.startswith("-"):
                    trace.failed_lookups[path] += 1
        elif name in ("write", "pwrite64", "writev"):
            fd = args.split(",", 1)[0]
            count = int(result) if result.lstrip("-").isdigit() else 0
            if fd == "1":
                trace.console_writes += 1
                trace.console_bytes += max(count, 0)
                trace.one_byte_writes += count == 1
            else:
                trace.file_writes += 1
        elif name == "mmap" and "MAP_SHARED" in args and "PROT_WRITE" in args:
            # The attribute word's compare-and-swap on the file's first page.
            trace.file_writes += 1


def trace_run(program, master, work, root):
    """Counts and full trace of one program on fresh copies of master."""
    trace = Trace()
    summary = os.path.join(root, "strace-summary.txt")
    full = os.path.join(root, "strace-full.txt")
    bench_runs.run_on_copy(program, master, work, prefix=["strace", "-c", "-f", "-o", summary])
    with open(summary) as f:
        parse_summary(f.read(), trace)
    bench_runs.run_on_copy(program, master, work,
                           prefix=["strace", "-f", "-s", "256", "-o", full])
    with open(full, errors="replace") as f:
        parse_full(f.read(), trace)
    os.remove(summary)
    os.remove(full)
    return trace


def lookup_profile(trace, folder):
    """How often each message name and the netmail folder itself were looked up."""
    per_message = Counter()  # upper-cased message name -> calls naming it, in any spelling
    folder_lookups = 0
    top = folder.rstrip("/")
    for path, calls in trace.lookups.items():
        plain = path.replace("\\", "/").rstrip("/")
        if plain in (top, "."):
            folder_lookups += calls
        elif plain.upper().endswith(".MSG"):
            per_message[plain.rsplit("/", 1)[-1].upper()] += calls
    messages_by_lookups = Counter(per_message.values())
    return {"folder_lookups": folder_lookups,
            "messages_by_lookups": dict(sorted(messages_by_lookups.items())),
            "failed": sum(trace.failed_lookups.values())}
