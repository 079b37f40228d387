"""NOVRA on a Binkley-style outbound against the floor of that job, paired in one run.

Outbounds of N nodes from gen_outbound.py (--no-merges: zone 3 beside zone 2, points, flow
files; a third of the nodes crash already), each run on a fresh copy:
  list:  `novra --outbound outb --zone 2 --list --plain` and `novra_outbound_floor list outb`
  crash: `novra --no-pause --outbound outb --zone 2 */ALL /C` and `novra_outbound_floor crash
         outb`, which makes the same kill-safe system calls (bench/outbound_floor.cpp)
Both take turns within every round; after a crash both must leave the same files.

Figures: the median time per node of each and their ratio (goal <= 1.3 at N = 10,000), and
NOVRA's time per node without its start-up at each N (flat: linear in nodes).
"""

import hashlib
import os
import statistics

import bench_runs
import gen_outbound

RATIO_GOAL = 1.3
ZONE = ["--outbound", "outb", "--zone", "2"]


def programs_for(novra, floor):
    cwd = lambda folder: folder  # noqa: E731
    return {
        "list": (bench_runs.Program("novra", lambda f: [novra, *ZONE, "--list", "--plain"], cwd),
                 bench_runs.Program("floor", lambda f: [floor, "list", "outb"], cwd)),
        "crash": (bench_runs.Program("novra", lambda f: [novra, "--no-pause", *ZONE, "*/ALL", "/C"],
                                     cwd),
                  bench_runs.Program("floor", lambda f: [floor, "crash", "outb"], cwd)),
    }


def tree_digest(folder):
    digest = hashlib.sha256()
    for root, dirs, names in sorted(os.walk(folder)):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            digest.update(os.path.relpath(path, folder).encode() + b"\0")
            with open(path, "rb") as f:
                digest.update(f.read())
    return digest.hexdigest()


def median(runs):
    return statistics.median(r.seconds for r in runs)


class OutboundBench:
    def __init__(self, programs, root, sizes, reps_for, failures):
        self.jobs = programs_for(programs["novra"], programs["novra_outbound_floor"])
        self.root = root
        self.sizes = sizes
        self.reps_for = reps_for
        self.failures = failures

    def master(self, count):
        folder = os.path.join(self.root, f"outbound-{count}")
        facts = gen_outbound.generate(os.path.join(folder, "outb"), count, merges=False)
        return folder, facts

    def run(self):
        cases = {count: self.master(count) for count in [1] + self.sizes}
        runs = {(job, count): {"novra": [], "floor": []} for job in self.jobs for count in cases}
        for count, (master, facts) in cases.items():
            for rep in range(self.reps_for(count)):
                for job, pair in self.jobs.items():
                    digests = {}
                    for program in (pair if rep % 2 == 0 else pair[::-1]):
                        folder = bench_runs.fresh_copy(master, os.path.join(self.root, "work"))
                        try:
                            run = bench_runs.spawn(program.argv(folder), program.cwd_for(folder),
                                                   bench_runs.PIPE)
                            if rep == 0:
                                digests[program.name] = tree_digest(folder)
                        finally:
                            bench_runs.remove(folder)
                        runs[(job, count)][program.name].append(run)
                        if program.name == "novra" and job == "list" and run.exit_code != 0:
                            self.failures.append(f"outbound list {count}: exit {run.exit_code}")
                    if rep == 0 and job == "crash" and len(set(digests.values())) != 1:
                        self.failures.append(f"outbound crash {count}: NOVRA and the floor "
                                             f"leave different files")
        rows = []
        for job in self.jobs:
            start = median(runs[(job, 1)]["novra"])
            for count in self.sizes:
                n, f = runs[(job, count)]["novra"], runs[(job, count)]["floor"]
                rows.append({"job": job, "count": count, "runs": len(n),
                             "addresses": cases[count][1]["addresses"],
                             "novra": median(n) / count, "floor": median(f) / count,
                             "marginal": (median(n) - start) / count})
        for master, _ in cases.values():
            bench_runs.remove(master)
        return {"rows": rows}


def render(fig, out):
    out.append("6. Outbounds: microseconds per node (median, whole process), NOVRA against the "
               "outbound floor")
    out.append(f"{'job':>6} {'N':>7} {'runs':>4} {'NOVRA':>8} {'floor':>8} {'ratio':>6}   "
               f"{'marginal':>8}")
    for r in fig["rows"]:
        out.append(f"{r['job']:>6} {r['count']:>7} {r['runs']:>4} {r['novra'] * 1e6:8.2f} "
                   f"{r['floor'] * 1e6:8.2f} {r['novra'] / r['floor']:6.2f}   "
                   f"{r['marginal'] * 1e6:8.2f}")
    out.append("   floor = the folders listed, and for a listing each packet's status and each "
               "flow file read; for a crash the same looks, the flag from a private file "
               "(create, write, link, unlink), a step write and a rename per file, the flag "
               "removed (bench/outbound_floor.cpp)")


def goals(fig, out):
    rows = fig["rows"]
    if not rows:
        return
    for job in ("list", "crash"):
        mine = [r for r in rows if r["job"] == job]
        top = max(mine, key=lambda r: r["count"])
        ratio = top["novra"] / top["floor"]
        out.append(f"   O1. outbound {job}: NOVRA / the floor <= {RATIO_GOAL} at N = "
                   f"{top['count']}: {ratio:.3f}: {'met' if ratio <= RATIO_GOAL else 'MISSED'}")
        per = [r["marginal"] for r in mine]
        if len(per) > 1:
            out.append(f"   O2. outbound {job} time per node flat: max/min "
                       f"{max(per) / min(per):.2f} over N = {mine[0]['count']} .. "
                       f"{mine[-1]['count']}")
