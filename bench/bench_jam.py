"""NOVRA on a JAM message base against the floor of that job, paired in one run.

Bases of N messages from gen_jam.py (the 10 % mix and the all mix), each run on a fresh copy:
`novra --no-pause --jam BASE 250/10 /C` (output to a pipe), `novra_jam_floor BASE 250/10`,
which maps .jhr, takes the base's lock, reads .jdx in large pieces, decides each message once
under the lock and stores its four Attribute bytes and ModCounter through the mapping, and
`novra_jam_floor --two-looks --console BASE 250/10`, the floor of the job as a run must do it
(each message decided without the lock first, each change decided again under it, memory
within the index's size plus windows, and the run's console bytes written: the progress text
of every message and the report line of every change), and `novra_jam_floor --console`, the
first floor writing those console bytes. All four take turns within every
round. The first run of each on each base must leave the same bytes, and NOVRA's exit code must
be the generator's count.

Figures: the median time per message of each and NOVRA's ratio to each floor (goal <= 1.5 at
100,000 messages and more), NOVRA's peak resident memory against the index's size plus 2 MiB
(the goal), and NOVRA's time per message without its start-up at each N (flat: no worse than
linear).
"""

import os
import statistics

import bench_runs
import gen_jam

RATIO_GOAL = 1.5
MEMORY_MARGIN_KIB = 2048
TARGET = bench_runs.TARGET


def novra_program(path):
    return bench_runs.Program(
        "novra", lambda base: [path, "--no-pause", "--jam", os.path.join(base, "netmail"),
                               TARGET, "/C"], lambda base: base)


def floor_program(path):
    return bench_runs.Program(
        "floor", lambda base: [path, os.path.join(base, "netmail"), TARGET], lambda base: base)


def texts_floor_program(path):
    return bench_runs.Program(
        "texts", lambda base: [path, "--console", os.path.join(base, "netmail"), TARGET],
        lambda base: base)


def rules_floor_program(path):
    return bench_runs.Program(
        "rules", lambda base: [path, "--two-looks", "--console", os.path.join(base, "netmail"),
                               TARGET], lambda base: base)


def median(runs, attr="seconds"):
    return statistics.median(getattr(r, attr) for r in runs)


class JamBench:
    def __init__(self, programs, root, sizes, reps_for, seed, failures):
        self.novra = novra_program(programs["novra"])
        self.floor = floor_program(programs["novra_jam_floor"])
        self.rules = rules_floor_program(programs["novra_jam_floor"])
        self.texts = texts_floor_program(programs["novra_jam_floor"])
        self.root = root
        self.sizes = sizes
        self.reps_for = reps_for
        self.seed = seed
        self.failures = failures

    def master(self, count, everyone):
        folder = os.path.join(self.root, f"jam-{count}{'-all' if everyone else ''}")
        facts = gen_jam.generate(folder, "netmail", count, self.seed, (250, 10),
                                 1.0 if everyone else 0.10)
        facts["mix"] = "all" if everyone else "10%"
        return folder, facts

    def check(self, tag, program, run, facts):
        want = min(facts["changed"], 255) if program is self.novra else 0
        if run.exit_code != want:
            self.failures.append(f"JAM {tag}: {program.name} exit code {run.exit_code}, "
                                 f"expected {want}")

    def run(self):
        cases = {"0": self.master(0, False)}
        for count in self.sizes:
            for everyone in (False, True):
                cases[f"{count}{'-all' if everyone else ''}"] = self.master(count, everyone)
        programs = [self.novra, self.floor, self.texts, self.rules]
        runs = {tag: {p.name: [] for p in programs} for tag in cases}
        digests = {tag: {} for tag in cases}
        reps = {tag: self.reps_for(facts["messages"]) for tag, (_, facts) in cases.items()}
        for rep in range(max(reps.values())):
            for tag, (master, facts) in cases.items():
                if rep >= reps[tag]:
                    continue
                work = os.path.join(self.root, f"jam-run-{tag}")
                order = programs if rep % 2 == 0 else programs[::-1]
                for program in order:
                    run, digest = bench_runs.run_on_copy(program, master, work,
                                                         keep_digest=rep == 0)
                    runs[tag][program.name].append(run)
                    if rep == 0:
                        self.check(tag, program, run, facts)
                        digests[tag][program.name] = digest
        for tag, (master, facts) in cases.items():
            found = digests[tag]
            if len(set(found.values())) != 1:
                self.failures.append(f"JAM {tag}: NOVRA and the floor leave different bytes")
            elif facts["changed"] and bench_runs.folder_digest(master) in found.values():
                self.failures.append(f"JAM {tag}: nothing was changed")
        rows = []
        startup = median(runs["0"]["novra"])
        for tag, (master, facts) in cases.items():
            if tag == "0":
                continue
            n, f, rf = runs[tag]["novra"], runs[tag]["floor"], runs[tag]["rules"]
            tf = runs[tag]["texts"]
            count = facts["messages"]
            rows.append({"count": count, "mix": facts["mix"], "changed": facts["changed"],
                         "runs": len(n), "novra": median(n) / count, "floor": median(f) / count,
                         "rules": median(rf) / count, "texts": median(tf) / count,
                         "novra_min": min(r.seconds for r in n) / count,
                         "novra_max": max(r.seconds for r in n) / count,
                         "floor_min": min(r.seconds for r in f) / count,
                         "floor_max": max(r.seconds for r in f) / count,
                         "marginal": (median(n) - startup) / count,
                         "rss": median(n, "max_rss_kib"), "floor_rss": median(f, "max_rss_kib"),
                         "index_kib": facts["jdx_bytes"] / 1024,
                         "jhr_kib": facts["jhr_bytes"] / 1024})
            bench_runs.remove(master)
        bench_runs.remove(cases["0"][0])
        return {"rows": rows, "startup": startup,
                "startup_rss": median(runs["0"]["novra"], "max_rss_kib")}


def render(fig, out):
    rows = fig["rows"]
    out.append("5. JAM bases: microseconds per message (median, whole process), NOVRA against "
               "the JAM floor, and NOVRA's peak resident memory (KiB) against the index's size "
               "+ 2 MiB")
    out.append(f"{'N':>8} {'mix':>4} {'runs':>4} {'NOVRA':>8} {'floor':>8} {'ratio':>6} "
               f"{'texts':>8} {'/floor':>6} {'rules':>8} {'ratio':>6}   "
               f"{'marginal':>8}   {'peak':>7} {'index':>7} {'limit':>7} {'floor':>7} "
               f"{'.jhr':>8}")
    for r in rows:
        out.append(f"{r['count']:>8} {r['mix']:>4} {r['runs']:>4} {r['novra'] * 1e6:8.3f} "
                   f"{r['floor'] * 1e6:8.3f} {r['novra'] / r['floor']:6.2f} "
                   f"{r['texts'] * 1e6:8.3f} {r['texts'] / r['floor']:6.2f} "
                   f"{r['rules'] * 1e6:8.3f} {r['novra'] / r['rules']:6.2f}   "
                   f"{r['marginal'] * 1e6:8.3f}   {r['rss']:7.0f} {r['index_kib']:7.0f} "
                   f"{r['index_kib'] + MEMORY_MARGIN_KIB:7.0f} {r['floor_rss']:7.0f} "
                   f"{r['jhr_kib']:8.0f}")
    out.append("   the spread of the runs (min .. max, microseconds per message):")
    for r in rows:
        out.append(f"{r['count']:>8} {r['mix']:>4}   NOVRA {r['novra_min'] * 1e6:.3f} .. "
                   f"{r['novra_max'] * 1e6:.3f}   floor {r['floor_min'] * 1e6:.3f} .. "
                   f"{r['floor_max'] * 1e6:.3f}   ratio of the medians {r['novra'] / r['floor']:.2f}")
    out.append(f"   floor = map .jhr, the lock, .jdx read in 1 MiB pieces, each message decided once "
               f"under the lock, its Attribute and ModCounter stored through the mapping, unlock; "
               f"texts = the floor writing the run's console bytes (texts / floor: what the texts "
               f"alone cost); rules = the job as a run must do it: every message decided without the lock "
               f"(.jhr read in 256 KiB pieces), each change decided again under the lock and "
               f"stored through 1 MiB windows, the progress text and report lines written to the "
               f"pipe; "
               f"NOVRA's start-up on an empty base "
               f"{fig['startup'] * 1e3:.2f} ms, {fig['startup_rss']} KiB")


def goals(fig, out):
    rows = fig["rows"]
    if not rows:
        return
    top = [r for r in rows if r["count"] >= 100_000] or rows
    worst = max(r["novra"] / r["floor"] for r in top)
    out.append(f"   J1. JAM: NOVRA / the JAM floor <= {RATIO_GOAL} at N = {top[0]['count']}, both "
               f"mixes: worst {worst:.3f}: {'met' if worst <= RATIO_GOAL else 'MISSED'}")
    over = max(r["rss"] - r["index_kib"] for r in top)
    out.append(f"   J2. JAM: peak memory <= the index's size + {MEMORY_MARGIN_KIB} KiB: at most "
               f"{over:.0f} KiB above the index: "
               f"{'met' if over <= MEMORY_MARGIN_KIB else 'MISSED'}")
    for mix in ("10%", "all"):
        per = [r["marginal"] for r in rows if r["mix"] == mix]
        if len(per) > 1:
            sizes = [r["count"] for r in rows if r["mix"] == mix]
            out.append(f"   J3. JAM time per message flat, {mix}: max/min {max(per) / min(per):.2f} "
                       f"over N = {sizes[0]} .. {sizes[-1]}")
    worst_rules = max(r["novra"] / r["rules"] for r in top)
    out.append(f"   J4. JAM: NOVRA / the floor of the job by a run's rules <= {RATIO_GOAL} at "
               f"N = {top[0]['count']}, both mixes: worst {worst_rules:.3f}: "
               f"{'met' if worst_rules <= RATIO_GOAL else 'MISSED'}")
