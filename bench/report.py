"""The benchmark's figures as one plain-text table, with each goal's verdict."""

import dataclasses
import statistics

import bench_pauses

RATIO_GOAL = 1.2
STARTUP_GOAL = 1.1
MEMORY_GOAL_KIB = 4096
CPU_GOAL = 0.01


def median(runs, attr="seconds"):
    return statistics.median(getattr(r, attr) for r in runs)


def size_row(count, facts, runs, base):
    row = {"count": count, "changed": facts["changed"], "mix": facts.get("mix", "10%")}
    for name, program_runs in runs.items():
        total = median(program_runs)
        startup = median(base[name])
        row[name] = {"total": total, "startup": startup, "per_msg": total / count,
                     "marginal": (total - startup) / count,
                     "rss": median(program_runs, "max_rss_kib"),
                     "cpu": median(program_runs, "cpu"), "runs": len(program_runs)}
    return row


def us(seconds):
    return f"{seconds * 1e6:8.2f}"


def verdict(ok):
    return "met" if ok else "MISSED"


def work_table(rows, out):
    out.append("1. Work per message against the floor: microseconds per message, median of the "
               "runs, whole process (start-up included), output to a pipe, no pauses")
    out.append(f"{'N':>8} {'mix':>4} {'runs':>4} {'NOVRA':>8} {'floor':>8} {'ratio':>6}   "
               f"{'job':>8} {'/floor':>6} {'NOVRA/job':>9}   {'peer':>8} {'peer/NOVRA':>10}")
    for r in rows:
        n, f, a, p = r["novra"], r["floor"], r["floor+allowed"], r["peer"]
        out.append(f"{r['count']:>8} {r['mix']:>4} {n['runs']:>4} {us(n['per_msg'])} "
                   f"{us(f['per_msg'])} {n['per_msg'] / f['per_msg']:6.2f}   {us(a['per_msg'])} "
                   f"{a['per_msg'] / f['per_msg']:6.2f} {n['per_msg'] / a['per_msg']:9.2f}   "
                   f"{us(p['per_msg'])} {p['per_msg'] / n['per_msg']:10.1f}")
    out.append("   floor = readdir, open, read 1 KiB, the decision, pwrite, close; job = the floor "
               "plus what the job must add (open without links or blocking and fstat it, read "
               "again before a write, swap the attribute word on the mapped first page (mmap, munmap), "
               "fstat after it, write the report line), "
               "made as cheaply as possible")
    r0 = rows[0]
    out.append("   start-up (empty folder): " + ", ".join(
        f"{name} {r0[key]['startup'] * 1e3:.2f} ms" for key, name in
        (("novra", "NOVRA"), ("true", "true"), ("floor", "floor"), ("peer", "peer"))))


def scale_table(rows, out):
    out.append("3. Scale: time per message without start-up (microseconds) and peak resident "
               "memory (KiB)")
    out.append(f"{'N':>8} {'mix':>4} {'NOVRA':>8} {'floor':>8}   {'NOVRA':>8} {'floor':>7} "
               f"{'peer':>7}")
    for r in rows:
        n, f = r["novra"], r["floor"]
        out.append(f"{r['count']:>8} {r['mix']:>4} {us(n['marginal'])} {us(f['marginal'])}   "
                   f"{n['rss']:>8.0f} {f['rss']:>7.0f} {r['peer']['rss']:>7.0f}")
    mixed = [r for r in rows if r["mix"] == "10%"]
    if len(mixed) > 1:
        lo, hi = mixed[0], mixed[-1]
        grow = (hi["novra"]["rss"] - lo["novra"]["rss"]) * 1024 / (hi["count"] - lo["count"])
        out.append(f"   NOVRA's peak memory grows {grow:.1f} bytes per message from N={lo['count']} "
                   f"to N={hi['count']}")


def within_budget(total, budget, count):
    """Per message: the few calls more of a start-up (signal handlers, the standard descriptors)
    do not grow with N."""
    return total - budget < 50 + 0.01 * count


def syscall_table(sc, out):
    out.append(f"2. System calls on {sc.get('count', '?')} messages (strace -c -f), by kind")
    if "skipped" in sc:
        out.append("   SKIPPED: " + sc["skipped"])
        return
    n, f, count = sc["novra"], sc["floor"], sc["count"]
    out.append(f"{'call':>16} {'NOVRA':>8} {'/msg':>6} {'errors':>6}   {'floor':>8} {'/msg':>6}"
               f"   {'extra/msg':>9}")
    names = sorted(set(n.counts) | set(f.counts), key=lambda k: (-n.counts[k], k))
    for k in names:
        out.append(f"{k:>16} {n.counts[k]:>8} {n.counts[k] / count:6.2f} {n.errors[k]:>6}   "
                   f"{f.counts[k]:>8} {f.counts[k] / count:6.2f}   "
                   f"{(n.counts[k] - f.counts[k]) / count:9.2f}")
    out.append(f"{'total':>16} {n.total:>8} {n.total / count:6.2f} {'':>6}   {f.total:>8} "
               f"{f.total / count:6.2f}   {(n.total - f.total) / count:9.2f}")
    budget = sc["job"].total
    out.append(f"   the job's floor makes {budget} ({budget / count:.2f}/msg); NOVRA {n.total}: "
               f"{verdict(within_budget(n.total, budget, count))}"
               f" ({(n.total - budget) / count:+.2f} per message)")
    out.append(f"   console writes {n.console_writes} ({n.console_bytes} bytes), of them one-byte "
               f"writes {n.one_byte_writes}; header writes (pwrite or a shared map) {n.file_writes} "
               f"(floor {f.file_writes}; {sc['facts']['changed']} messages to change)")
    lk, fl = sc["novra_lookups"], sc["floor_lookups"]
    out.append(f"   lookups per message name (calls naming it: messages) NOVRA {lk['messages_by_lookups']}"
               f", floor {fl['messages_by_lookups']}; lookups of the folder itself NOVRA "
               f"{lk['folder_lookups']}, floor {fl['folder_lookups']}; failed lookups NOVRA "
               f"{lk['failed']}")


def lower_table(lower, out):
    count = lower["count"]
    runs = lower["runs"]
    n, f = median(runs["novra"]), median(runs["floor"])
    out.append(f"2b. The same {count} messages with lower-case names (17.msg): NOVRA "
               f"{us(n / count).strip()} us/msg, floor {us(f / count).strip()} us/msg, ratio "
               f"{n / f:.2f}")
    if "novra" in lower:
        t, lk = lower["novra"], lower["lookups"]
        out.append(f"    NOVRA system calls {t.total} ({t.total / count:.2f}/msg), failed lookups "
                   f"{lk['failed']}, lookups per message name {lk['messages_by_lookups']}")


def pause_window(seconds, ticks):
    lo, hi = (ticks - 1) * bench_pauses.TICK, ticks * bench_pauses.TICK
    return f"{seconds * 1e3:.1f} ms (window {lo * 1e3:.1f} .. {hi * 1e3:.1f})"


def pause_table(p, out):
    tick = bench_pauses.TICK
    out.append(f"4. Pauses of the real novra on {p['files']} messages (tick period "
               f"{tick * 1e3:.3f} ms)")
    m = p["measured"]
    out.append("   seen on the console pipe (holds the wake-up latency):")
    out.append(f"     144-tick pause {pause_window(m.header, 144)}")
    if m.per_file:
        inside = sum(bench_pauses.within(s, 5) for s in m.per_file)
        out.append(f"     5-tick pauses ({len(m.per_file)}): min {min(m.per_file) * 1e3:.1f}, median "
                   f"{statistics.median(m.per_file) * 1e3:.1f}, max {max(m.per_file) * 1e3:.1f} ms"
                   f" (window {4 * tick * 1e3:.1f} .. {5 * tick * 1e3:.1f}); {inside} inside")
    s = p["sleeps"]
    if s is not None and s.lengths:
        out.append("   by the program's own sleep calls (strace: start of the pause to its last "
                   "deadline):")
        head, rest = s.lengths[0], s.lengths[1:]
        out.append(f"     144-tick pause {pause_window(head, 144)}, {s.sleeps[0]} sleeps: "
                   f"{verdict(bench_pauses.within(head, 144))}")
        if rest:
            inside = sum(bench_pauses.within(x, 5) for x in rest)
            out.append(f"     5-tick pauses ({len(rest)}): min {min(rest) * 1e3:.2f}, max "
                       f"{max(rest) * 1e3:.2f} ms, sleeps per pause {sorted(set(s.sleeps[1:]))}: "
                       f"{inside} of {len(rest)} inside: {verdict(inside == len(rest))}")
        out.append(f"     median wake-up latency after a deadline {s.latency * 1e6:.0f} us")
    paused = m.header + sum(m.per_file)
    out.append(f"   CPU time of the whole run {m.cpu * 1e3:.2f} ms against {paused:.2f} s of pauses"
               f" = {m.cpu / paused * 100:.3f} %: {verdict(m.cpu / paused < CPU_GOAL)}")


def goals(fig, out):
    rows = fig["sizes"]
    out.append("Goals")
    big = [r for r in rows if r["count"] >= 10_000] or rows
    if big:
        worst = max(r["novra"]["per_msg"] / r["floor+allowed"]["per_msg"] for r in big)
        bare = max(r["novra"]["per_msg"] / r["floor"]["per_msg"] for r in big)
        out.append(f"   1. NOVRA / the job's floor <= {RATIO_GOAL} at 10k and 100k, both mixes: "
                   f"worst {worst:.3f}: {verdict(worst <= RATIO_GOAL)} (against the bare floor "
                   f"{bare:.2f})")
    sc = fig["syscalls"]
    if sc and "skipped" not in sc:
        n, count = sc["novra"], sc["count"]
        budget = sc["job"].total
        ok = within_budget(n.total, budget, count) and n.one_byte_writes == 0
        out.append(f"   2. system calls within the job's floor ({budget}), console output batched: "
                   f"{n.total}, {n.console_writes} console writes for "
                   f"{sc['facts']['changed']} report lines: {verdict(ok)}")
    if rows:
        startup = rows[0]["novra"]["startup"] / rows[0]["true"]["startup"]
        out.append(f"   3. start-up <= {STARTUP_GOAL} x true on an empty folder: {startup:.2f}: "
                   f"{verdict(startup <= STARTUP_GOAL)}")
    top = [r for r in rows if r["count"] >= 100_000]
    if top:
        rss = max(r["novra"]["rss"] for r in top)
        out.append(f"   4. peak memory at 100k <= {MEMORY_GOAL_KIB} KiB: {rss:.0f} KiB: "
                   f"{verdict(rss <= MEMORY_GOAL_KIB)}")
    mixed = [r for r in rows if r["mix"] == "10%"]
    if len(mixed) > 1:
        per = [r["novra"]["marginal"] for r in mixed]
        out.append(f"   5. time per message flat (no worse than linear): max/min "
                   f"{max(per) / min(per):.2f} over N = {mixed[0]['count']} .. {mixed[-1]['count']}")
    if rows:
        peer = min(r["peer"]["per_msg"] / r["novra"]["per_msg"] for r in big)
        out.append(f"   the Python peer is at least {peer:.1f} times slower than NOVRA")
    p = fig["pauses"]
    if p is not None:
        s = p["sleeps"]
        m = p["measured"]
        cpu = m.cpu / (m.header + sum(m.per_file))
        exact = s is not None and s.lengths and bench_pauses.within(s.lengths[0], 144) and all(
            bench_pauses.within(x, 5) for x in s.lengths[1:])
        out.append(f"   pauses (behaviour, kept): inside n-1 .. n tick periods: "
                   f"{verdict(bool(exact))}; CPU {cpu * 100:.3f} % of the pause time: "
                   f"{verdict(cpu < CPU_GOAL)}")


def render(fig):
    out = [f"NOVRA benchmarks on {fig['fs']} ({fig['root']})", ""]
    if fig["sizes"]:
        work_table(fig["sizes"], out)
        out.append("")
    if fig["syscalls"]:
        syscall_table(fig["syscalls"], out)
        out.append("")
    if fig["lower"]:
        lower_table(fig["lower"], out)
        out.append("")
    if fig["sizes"]:
        scale_table(fig["sizes"], out)
        out.append("")
    if fig["pauses"] is None:
        out.append("4. Pauses: not measured in this run (--no-pauses or --smoke)")
    else:
        pause_table(fig["pauses"], out)
    out.append("")
    goals(fig, out)
    return "\n".join(out)


def plain(value):
    """The figures as JSON-ready values."""
    if dataclasses.is_dataclass(value):
        return plain(dataclasses.asdict(value))
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return value
