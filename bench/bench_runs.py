"""Running one measured program on a fresh copy of a netmail folder.

Each run gets its own copy of the generated folder (copied before, removed after, neither timed),
so every program meets the same bytes. The launcher novra_bench_measure (measure.cpp) starts the
program and times it from just before posix_spawn to the return of wait4, whose resource usage
gives the child's CPU time and peak resident memory.
"""

import hashlib
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
TARGET = "250/10"
MEASURE = "novra_bench_measure"  # the launcher's path, set by the harness


def set_launcher(path):
    global MEASURE
    MEASURE = path


@dataclass
class Run:
    seconds: float  # wall time, spawn to reaped
    cpu: float  # user + system of the child
    max_rss_kib: int
    exit_code: int


@dataclass
class Program:
    """One way of doing the job: how to start it on a folder, and from which folder."""
    name: str
    argv_for: object  # folder -> argv list
    cwd_for: object  # folder -> working folder

    def argv(self, folder):
        return self.argv_for(folder)


def novra_program(name, path, root, no_pause=True):
    """NOVRA reads the netmail folder from NOVRA.CFG in its current folder, as operators run it;
    without its fixed pauses (--no-pause) unless they are what is measured."""
    def cwd_for(folder):
        cwd = os.path.join(root, "cwd-" + name + "-" + os.path.basename(folder))
        os.makedirs(cwd, exist_ok=True)
        with open(os.path.join(cwd, "NOVRA.CFG"), "wb") as f:
            f.write(folder.encode() + b"\r\n")
        return cwd
    options = ["--no-pause"] if no_pause else []
    return Program(name, lambda folder: [path, *options, TARGET, "/C"], cwd_for)


def true_program():
    """The cheapest process there is, for the start-up figure."""
    return Program("true", lambda folder: ["true"], lambda folder: BENCH_DIR)


def floor_program(path, allowed=False):
    """The floor; with `allowed` it also makes the calls the job must add to it (the job's floor)."""
    if allowed:
        return Program("floor+allowed", lambda folder: [path, folder, TARGET, "--allowed"],
                       lambda folder: BENCH_DIR)
    return Program("floor", lambda folder: [path, folder, TARGET], lambda folder: BENCH_DIR)


def peer_program():
    peer = os.path.join(BENCH_DIR, "peer.py")
    return Program("peer", lambda folder: [sys.executable, peer, folder, TARGET],
                   lambda folder: BENCH_DIR)


def spawn(argv, cwd, stdout_path=os.devnull, prefix=()):
    """Runs argv in cwd with stdout to stdout_path, through the launcher; returns the Run."""
    command = [MEASURE, cwd, stdout_path] + list(prefix) + list(argv)
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout.split()
    return Run(float(out[0]), float(out[1]), int(out[2]), int(out[3]))


def fresh_copy(master, work):
    """A copy of the master folder at `work` (removed first if left over)."""
    remove(work)
    subprocess.run(["cp", "-a", master, work], check=True)
    return work


def remove(path):
    if os.path.lexists(path):
        shutil.rmtree(path)


def folder_digest(folder):
    """One hash over every file's name and bytes, names in sorted order."""
    digest = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        digest.update(name.encode() + b"\0")
        with open(os.path.join(folder, name), "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()


# Output goes to a pipe that the launcher drains, as a log collector takes it.
PIPE = "|pipe"


def run_on_copy(program, master, work, keep_digest=False, prefix=(), stdout_path=PIPE):
    """Copies master to work, runs the program on the copy, removes it; (Run, digest or None)."""
    folder = fresh_copy(master, work)
    try:
        run = spawn(program.argv(folder), program.cwd_for(folder), stdout_path, prefix)
        digest = folder_digest(folder) if keep_digest else None
    finally:
        remove(folder)
    return run, digest
