#!/usr/bin/env python3
"""NOVRA's cost against the floor: work per message, system calls, scale, pauses and a peer.

Runs the programs that bench/run.sh built on generated netmail folders on tmpfs and prints one
table. Figures only: a goal that is missed is reported, never a failure. The exit code is
nonzero only when a program fails or the programs disagree about the resulting folder.
"""

import argparse
import json
import os
import sys
import tempfile

import bench_jam
import bench_listing
import bench_outbound
import bench_pauses
import bench_runs
import bench_strace
import gen_netmail
import report

# Console texts of a run that are not per file: the header lines (title, empty, title, empty,
# "Scanning", empty), the end of the scan (erase line, "End of Scan ") and the summary (empty
# line, "Messages modified", "Elapsed Time"). Per file there is one progress text (the blanks
# that erase the last one and "Reading" with the number, written back to back) and one report
# line per changed message.
FIXED_CONSOLE_TEXTS = 11
PAUSE_FILES = 8


def read_programs(path):
    programs = {}
    with open(path) as f:
        for line in f:
            if "=" in line:
                key, value = line.strip().split("=", 1)
                programs[key] = value
    missing = [p for p in ("novra", "novra_floor", "novra_jam_floor", "novra_outbound_floor",
                                 "novra_list_floor", "novra_bench_measure")
               if not os.access(programs.get(p, ""), os.X_OK)]
    if missing:
        sys.exit(f"programs not built: {', '.join(missing)} (see {path})")
    return programs


def filesystem_type(path):
    best, kind = "", "?"
    with open("/proc/mounts") as f:
        for line in f:
            parts = line.split()
            mount = parts[1]
            if (path == mount or path.startswith(mount.rstrip("/") + "/")) and len(mount) > len(best):
                best, kind = mount, parts[2]
    return kind


class Bench:
    def __init__(self, args, programs, root):
        self.args = args
        self.root = root
        self.novra = bench_runs.novra_program("novra", programs["novra"], root)
        self.real = bench_runs.novra_program("novra", programs["novra"], root, no_pause=False)
        self.true = bench_runs.true_program()
        self.floor = bench_runs.floor_program(programs["novra_floor"])
        self.allowed = bench_runs.floor_program(programs["novra_floor"], allowed=True)
        self.peer = bench_runs.peer_program()
        self.failures = []

    def master(self, count, lower=False, everyone=False):
        folder = os.path.join(self.root, f"master-{count}{'-lower' if lower else ''}"
                                         f"{'-all' if everyone else ''}")
        facts = gen_netmail.generate(folder, count, seed=self.args.seed, lower=lower,
                                     everyone=everyone)
        facts["mix"] = "all" if everyone else "10%"
        return folder, facts

    def check(self, program, run, facts):
        want = min(facts["changed"], 255) if program.name.startswith("novra") else 0
        if program.name == "true":
            want = 0
        if run.exit_code != want:
            self.failures.append(f"{program.name} on {facts['messages']} messages: exit code "
                                 f"{run.exit_code}, expected {want}")

    def timed(self, programs, cases, reps):
        """Alternating runs on fresh copies, every case in every round, so that a change in the
        machine's speed during the benchmark falls on all of them alike. cases: {tag: (master,
        facts)}; reps: {tag: runs}. Returns {tag: {name: [Run]}}; the first run of each program
        on each case is checked against the others."""
        runs = {tag: {p.name: [] for p in programs} for tag in cases}
        digests = {tag: {} for tag in cases}
        for rep in range(max(reps.values())):
            for tag, (master, facts) in cases.items():
                if rep >= reps[tag]:
                    continue
                work = os.path.join(self.root, f"run-{tag}")
                shift = rep % len(programs)
                for program in programs[shift:] + programs[:shift]:
                    run, digest = bench_runs.run_on_copy(program, master, work,
                                                         keep_digest=rep == 0)
                    runs[tag][program.name].append(run)
                    if rep == 0:
                        self.check(program, run, facts)
                        digests[tag][program.name] = digest
        for tag, (master, facts) in cases.items():
            found = {k: v for k, v in digests[tag].items() if k != "true"}
            if len(set(found.values())) != 1:
                self.failures.append(f"results differ on {facts['messages']} messages: {found}")
            elif (facts["changed"] and
                  bench_runs.folder_digest(master) in [v for k, v in found.items() if k != "true"]):
                self.failures.append(f"no program changed the folder of {facts['messages']} "
                                     "messages")
        return runs

    def work_and_scale(self):
        empty = os.path.join(self.root, "master-0")
        os.makedirs(empty)
        programs = [self.novra, self.floor, self.allowed, self.peer, self.true]
        cases = {"0": (empty, {"messages": 0, "changed": 0, "mix": "-"})}
        # Start-up is short and noisy: the empty folder gets more runs.
        reps = {"0": max(31, self.args.reps_small)}
        for count in self.args.sizes:
            for everyone in (False, True):
                tag = f"{count}{'-all' if everyone else ''}"
                cases[tag] = self.master(count, everyone=everyone)
                reps[tag] = self.args.reps_large if count >= 100_000 else self.args.reps_small
        runs = self.timed(programs, cases, reps)
        rows = [report.size_row(count, cases[tag][1], runs[tag], runs["0"])
                for count in self.args.sizes for tag in (str(count), f"{count}-all")]
        for master, _ in cases.values():
            bench_runs.remove(master)
        return rows

    def syscalls(self):
        if not bench_strace.available():
            return {"skipped": "strace is not installed (apt-get install strace)"}
        count = self.args.strace_n
        master, facts = self.master(count)
        work = os.path.join(self.root, "run-strace")
        novra = bench_strace.trace_run(self.novra, master, work, self.root)
        floor = bench_strace.trace_run(self.floor, master, work, self.root)
        job = bench_strace.trace_run(self.allowed, master, work, self.root)
        result = {"count": count, "facts": facts, "novra": novra, "floor": floor, "job": job,
                  "novra_lookups": bench_strace.lookup_profile(novra, work),
                  "floor_lookups": bench_strace.lookup_profile(floor, work),
                  "console_texts": count + facts["changed"] + FIXED_CONSOLE_TEXTS}
        bench_runs.remove(master)
        return result

    def lower_case(self):
        count = self.args.strace_n
        master, facts = self.master(count, lower=True)
        runs = self.timed([self.novra, self.floor], {"lower": (master, facts)},
                          {"lower": self.args.reps_small})["lower"]
        result = {"count": count, "runs": runs}
        if bench_strace.available():
            work = os.path.join(self.root, "run-lower")
            trace = bench_strace.trace_run(self.novra, master, work, self.root)
            result["novra"] = trace
            result["lookups"] = bench_strace.lookup_profile(trace, work)
        bench_runs.remove(master)
        return result

    def pauses(self):
        master, _ = self.master(PAUSE_FILES)
        work = bench_runs.fresh_copy(master, os.path.join(self.root, "run-pauses"))
        measured = bench_pauses.measure(self.real.argv(work), self.real.cwd_for(work))
        bench_runs.remove(work)
        sleeps = None
        if bench_strace.available():
            log = os.path.join(self.root, "strace-pauses.txt")
            offset = bench_pauses.realtime_offset()
            bench_runs.run_on_copy(self.real, master, work, prefix=[
                "strace", "-f", "-ttt", "-T", "-e", "trace=clock_nanosleep,write", "-o", log])
            offset = (offset + bench_pauses.realtime_offset()) / 2
            with open(log) as f:
                sleeps = bench_pauses.schedule(f.read(), offset)
        return {"files": PAUSE_FILES, "measured": measured, "sleeps": sleeps}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", required=True, help="programs.txt written by CMake")
    parser.add_argument("--smoke", action="store_true",
                        help="N=200, 3 runs, no pauses: a check that everything works")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--reps-small", type=int, default=11, help="runs below 100,000")
    parser.add_argument("--reps-large", type=int, default=5, help="runs at 100,000")
    parser.add_argument("--strace-n", type=int, default=10_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--no-pauses", action="store_true")
    parser.add_argument("--jam-sizes", default="10000,100000",
                        help="sizes of the JAM bases (1000000 for the one-off scale run)")
    parser.add_argument("--outbound-sizes", default="1000,10000",
                        help="numbers of nodes of the outbounds")
    parser.add_argument("--list-sizes", default="folder=10000,100000;jam=100000,1000000;"
                                                 "outbound=1000,10000",
                        help="sizes of the stores listed (section 7)")
    parser.add_argument("--list-reps", type=int, default=7, help="rounds of the listings")
    parser.add_argument("--only",
                        help="some of: work,syscalls,lower,pauses,jam,outbound,listing (comma "
                             "separated)")
    parser.add_argument("--tmp", default="/dev/shm", help="a folder on tmpfs")
    parser.add_argument("--cpu", type=int, help="pin every run to this CPU")
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()
    if args.smoke:
        args.sizes, args.reps_small, args.reps_large, args.strace_n = "200", 3, 3, 200
        args.jam_sizes = "200"
        args.outbound_sizes = "200"
        args.list_sizes = "folder=200;jam=200;outbound=200"
        args.list_reps = 3
        args.no_pauses = True
    args.sizes = [int(s) for s in args.sizes.split(",")]
    args.jam_sizes = [int(s) for s in args.jam_sizes.split(",")]
    args.outbound_sizes = [int(s) for s in args.outbound_sizes.split(",")]
    args.list_sizes = {store: [int(n) for n in sizes.split(",")]
                       for store, sizes in (part.split("=") for part in args.list_sizes.split(";"))}
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})

    programs = read_programs(args.programs)
    bench_runs.set_launcher(programs["novra_bench_measure"])
    root = tempfile.mkdtemp(prefix="novra-bench-", dir=args.tmp)
    bench = Bench(args, programs, root)
    try:
        figures = {"fs": filesystem_type(root), "root": root}
        parts = set((args.only or "work,syscalls,lower,pauses,jam,outbound,listing").split(","))
        if args.no_pauses:
            parts.discard("pauses")
        figures["sizes"] = bench.work_and_scale() if "work" in parts else []
        figures["syscalls"] = bench.syscalls() if "syscalls" in parts else None
        figures["lower"] = bench.lower_case() if "lower" in parts else None
        figures["pauses"] = bench.pauses() if "pauses" in parts else None

        def jam_reps(count):
            if args.smoke:
                return 3
            return args.reps_large if count >= 100_000 else args.reps_small
        figures["jam"] = (bench_jam.JamBench(programs, root, args.jam_sizes, jam_reps, args.seed,
                                             bench.failures).run() if "jam" in parts else None)
        figures["outbound"] = (bench_outbound.OutboundBench(
            programs, root, args.outbound_sizes, lambda count: 3 if args.smoke else 7,
            bench.failures).run() if "outbound" in parts else None)
        figures["listing"] = (bench_listing.ListingBench(
            programs, root, args.list_sizes, args.list_reps, args.seed,
            bench.failures).run() if "listing" in parts else None)
    finally:
        bench_runs.remove(root)
    text = [report.render(figures)]
    if figures["jam"]:
        text.append("")
        bench_jam.goals(figures["jam"], text)
        text += ["", "JAM"]
        bench_jam.render(figures["jam"], text)
    if figures["outbound"]:
        text.append("")
        bench_outbound.goals(figures["outbound"], text)
        text += ["", "Outbound"]
        bench_outbound.render(figures["outbound"], text)
    if figures["listing"]:
        text.append("")
        bench_listing.goals(figures["listing"], text)
        text += ["", "Listings"]
        bench_listing.render(figures["listing"], text)
    print("\n".join(text))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report.plain(figures), f, indent=1, default=str)
    if bench.failures:
        print("\nFAILED:\n  " + "\n  ".join(bench.failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
