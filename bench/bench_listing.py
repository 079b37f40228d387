"""NOVRA's listings (--list --plain) against the floor of each, paired in one run.

Three stores, each generated once and listed in place (a listing writes nothing, so every run
reads the same files):
  folder:   a folder of N *.MSG files (gen_netmail.py, the 10 % mix), `novra --netmail DIR
            --zone 2 --list --plain` against `novra_list_floor folder DIR 2`
  jam:      a JAM base of N messages (gen_jam.py, the 10 % mix), `novra --jam BASE --list
            --plain` against `novra_list_floor jam BASE`
  outbound: an outbound of N nodes (gen_outbound.py), `novra --outbound outb --zone 2 --list
            --plain` against `novra_outbound_floor list outb`
The floors read the same bytes as NOVRA and count the messages per destination
(bench/list_floor.cpp); after the first run of each the two must agree on every destination's
messages and bytes and on the attached files' bytes. NOVRA and its floor take turns within every
round, and the rounds go over all stores in turn, so that the machine's load falls on all alike.

Figures: the median time per item of each, their ratio (goal <= 1.3 at the largest N), the
spread of the ratio over the rounds (the noise), and NOVRA's time per item without its start-up
at each N (flat: linear in size).
"""

import os
import statistics

import bench_outbound
import bench_runs
import gen_jam
import gen_netmail
import gen_outbound

RATIO_GOAL = 1.3


def parse_novra(path):
    rows, files = {}, 0
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            rows[fields[0]] = (int(fields[1]), int(fields[2]))
            files += int(fields[8])
    return rows, files


def parse_floor(path):
    rows, files = {}, 0
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "#file-bytes":
                files = int(fields[1])
            else:
                rows[fields[0]] = (int(fields[1]), int(fields[2]))
    return rows, files


class ListingBench:
    def __init__(self, programs, root, sizes, reps, seed, failures):
        self.novra = programs["novra"]
        self.floor = programs["novra_list_floor"]
        self.outbound_floor = programs["novra_outbound_floor"]
        self.root = root
        self.sizes = sizes  # {"folder": [...], "jam": [...], "outbound": [...]}
        self.reps = reps
        self.seed = seed
        self.failures = failures

    def case(self, store, count):
        folder = os.path.join(self.root, f"list-{store}-{count}")
        if store == "folder":
            gen_netmail.generate(folder, count, seed=self.seed)
            return (lambda: [self.novra, "--netmail", folder, "--zone", "2", "--list", "--plain"],
                    lambda: [self.floor, "folder", folder, "2"], folder, folder)
        if store == "jam":
            gen_jam.generate(folder, "netmail", count, self.seed, (250, 10), 0.10)
            base = os.path.join(folder, "netmail")
            return (lambda: [self.novra, "--jam", base, "--list", "--plain"],
                    lambda: [self.floor, "jam", base], folder, folder)
        gen_outbound.generate(os.path.join(folder, "outb"), count, merges=False)
        return (lambda: [self.novra, *bench_outbound.ZONE, "--list", "--plain"],
                lambda: [self.outbound_floor, "list", "outb"], folder, folder)

    def check(self, store, count, novra_out, floor_out):
        if store == "outbound":
            return  # the outbound's floor prints a line per address, not the counts
        mine, theirs = parse_novra(novra_out), parse_floor(floor_out)
        if mine != theirs:
            self.failures.append(f"listing {store} {count}: NOVRA and the floor count "
                                 f"differently ({len(mine[0])} and {len(theirs[0])} "
                                 f"destinations)")

    def run(self):
        cases = {(store, count): self.case(store, count)
                 for store, counts in self.sizes.items() for count in [1] + counts}
        runs = {key: {"novra": [], "floor": []} for key in cases}
        for rep in range(self.reps):
            for key, (novra, floor, folder, cwd) in cases.items():
                pair = [("novra", novra), ("floor", floor)]
                for name, argv in (pair if rep % 2 == 0 else pair[::-1]):
                    out = bench_runs.PIPE
                    if rep == 0:
                        out = os.path.join(self.root, f"out-{name}")
                    run = bench_runs.spawn(argv(), cwd, out)
                    runs[key][name].append(run)
                    if run.exit_code != 0:
                        self.failures.append(f"listing {key}: {name} exit {run.exit_code}")
                if rep == 0:
                    self.check(key[0], key[1], os.path.join(self.root, "out-novra"),
                               os.path.join(self.root, "out-floor"))
        rows = []
        for store, counts in self.sizes.items():
            start = statistics.median(r.seconds for r in runs[(store, 1)]["novra"])
            for count in counts:
                n, f = runs[(store, count)]["novra"], runs[(store, count)]["floor"]
                ratios = sorted(a.seconds / b.seconds for a, b in zip(n, f))
                rows.append({"store": store, "count": count, "runs": len(n),
                             "novra": statistics.median(r.seconds for r in n) / count,
                             "floor": statistics.median(r.seconds for r in f) / count,
                             "ratio_low": ratios[0], "ratio_high": ratios[-1],
                             "marginal": (statistics.median(r.seconds for r in n) - start) / count,
                             "rss": max(r.max_rss_kib for r in n)})
        for _, _, folder, _ in cases.values():
            bench_runs.remove(folder)
        return {"rows": rows}


def render(fig, out):
    out.append("7. Listings (--list --plain): microseconds per item (message or node), median "
               "of the rounds, whole process, NOVRA against a floor that reads the same bytes")
    out.append(f"{'store':>8} {'N':>8} {'runs':>4} {'NOVRA':>8} {'floor':>8} {'ratio':>6} "
               f"{'(rounds)':>13} {'marginal':>9} {'peak KiB':>9}")
    for r in fig["rows"]:
        out.append(f"{r['store']:>8} {r['count']:>8} {r['runs']:>4} {r['novra'] * 1e6:8.3f} "
                   f"{r['floor'] * 1e6:8.3f} {r['novra'] / r['floor']:6.2f} "
                   f"{r['ratio_low']:6.2f}..{r['ratio_high']:<5.2f} {r['marginal'] * 1e6:9.3f} "
                   f"{r['rss']:9d}")
    out.append("   floor = bench/list_floor.cpp (folder: readdir, openat, fstat, pread 1 KiB; "
               "JAM: .jdx in 1 MiB preads, .jhr mapped); outbound: bench/outbound_floor.cpp list")


def goals(fig, out):
    rows = fig["rows"]
    for store in ("folder", "jam", "outbound"):
        mine = [r for r in rows if r["store"] == store]
        if not mine:
            continue
        top = max(mine, key=lambda r: r["count"])
        ratio = top["novra"] / top["floor"]
        out.append(f"   L1. {store} listing: NOVRA / the floor <= {RATIO_GOAL} at N = "
                   f"{top['count']}: {ratio:.3f}: {'met' if ratio <= RATIO_GOAL else 'MISSED'}")
        per = [r["marginal"] for r in mine]
        if len(per) > 1:
            out.append(f"   L2. {store} listing time per item flat: max/min "
                       f"{max(per) / min(per):.2f} over N = {mine[0]['count']} .. "
                       f"{mine[-1]['count']}")
