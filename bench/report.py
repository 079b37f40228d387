"""The benchmark's figures as one plain-text table, with each goal's verdict."""

import dataclasses
import statistics

import bench_pauses

RATIO_GOAL = 1.25
FLAT_GOAL = 1.20
PEER_GOAL = 5.0
CPU_GOAL = 0.01


def median(runs, attr="seconds"):
    return statistics.median(getattr(r, attr) for r in runs)


def size_row(count, facts, runs, base):
    row = {"count": count, "changed": facts["changed"]}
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
               "runs, whole process (start-up included)")
    out.append(f"{'N':>8} {'runs':>4} {'NOVRA':>8} {'floor':>8} {'ratio':>6}   "
               f"{'allowed':>8} {'/floor':>6} {'NOVRA/it':>8}   {'peer':>8} {'peer/NOVRA':>10} "
               f"{'peer/floor':>10}")
    for r in rows:
        n, f, a, p = r["novra_instant"], r["floor"], r["floor+allowed"], r["peer"]
        out.append(f"{r['count']:>8} {n['runs']:>4} {us(n['per_msg'])} {us(f['per_msg'])} "
                   f"{n['per_msg'] / f['per_msg']:6.2f}   {us(a['per_msg'])} "
                   f"{a['per_msg'] / f['per_msg']:6.2f} {n['per_msg'] / a['per_msg']:8.2f}   "
                   f"{us(p['per_msg'])} {p['per_msg'] / n['per_msg']:10.1f} "
                   f"{p['per_msg'] / f['per_msg']:10.1f}")
    out.append("   allowed = the floor plus the calls the system-call goal allows NOVRA (a status "
               "call per entry, one write per console text), made as cheaply as possible")
    out.append("   without start-up: (time - time on an empty folder) / N")
    for r in rows:
        n, f, a = r["novra_instant"], r["floor"], r["floor+allowed"]
        out.append(f"{r['count']:>8}      {us(n['marginal'])} {us(f['marginal'])} "
                   f"{n['marginal'] / f['marginal']:6.2f}   {us(a['marginal'])} "
                   f"{a['marginal'] / f['marginal']:6.2f} {n['marginal'] / a['marginal']:8.2f}")
    r0 = rows[0]
    out.append("   start-up (empty folder): " + ", ".join(
        f"{name} {r0[key]['startup'] * 1e3:.2f} ms" for key, name in
        (("novra_instant", "NOVRA"), ("floor", "floor"), ("peer", "peer"))))


def scale_table(rows, out):
    out.append("3. Scale: time per message without start-up (microseconds) and peak resident "
               "memory (KiB)")
    out.append(f"{'N':>8} {'NOVRA':>8} {'vs first':>8} {'floor':>8} {'vs first':>8}   "
               f"{'novra_instant':>13} {'no-log clock':>12} {'floor':>7} {'peer':>7}")
    first = rows[0]["novra_instant"]["marginal"]
    first_floor = rows[0]["floor"]["marginal"]
    for r in rows:
        n, f = r["novra_instant"], r["floor"]
        out.append(f"{r['count']:>8} {us(n['marginal'])} {n['marginal'] / first:8.2f} "
                   f"{us(f['marginal'])} {f['marginal'] / first_floor:8.2f}   {n['rss']:>13.0f} "
                   f"{r['novra_bench_instant']['rss']:>12.0f} {f['rss']:>7.0f} "
                   f"{r['peer']['rss']:>7.0f}")
    if len(rows) > 1:
        lo, hi = rows[0], rows[-1]
        extra = hi["count"] - lo["count"]
        for name, label in (("novra_instant", "novra_instant"), ("novra_bench_instant",
                                                                  "no-log clock")):
            grow = (hi[name]["rss"] - lo[name]["rss"]) * 1024 / extra
            out.append(f"   {label}: peak memory grows {grow:.1f} bytes per message "
                       f"from N={lo['count']} to N={hi['count']}")


def within_budget(total, budget, count):
    """Per message: a few calls more in the whole run (start-up) do not grow with N."""
    return total - budget < 0.01 * count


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
    budget = f.total + count + sc["console_texts"]
    out.append(f"   budget = floor {f.total} + one status call per entry {count} + console texts "
               f"{sc['console_texts']} (1 progress text per file, 1 per report line, "
               f"{sc['console_texts'] - count - sc['facts']['changed']} fixed) = {budget}; "
               f"NOVRA {n.total}: {verdict(within_budget(n.total, budget, count))}"
               f" ({(n.total - budget) / count:+.2f} per message)")
    out.append(f"   console writes {n.console_writes} ({n.console_bytes} bytes), of them one-byte "
               f"writes {n.one_byte_writes}; header writes {n.file_writes} "
               f"(floor {f.file_writes}; {sc['facts']['changed']} messages to change)")
    lk, fl = sc["novra_lookups"], sc["floor_lookups"]
    out.append(f"   lookups per message name (calls naming it: messages) NOVRA {lk['messages_by_lookups']}"
               f", floor {fl['messages_by_lookups']}; lookups of the folder itself NOVRA "
               f"{lk['folder_lookups']}, floor {fl['folder_lookups']}; failed lookups NOVRA "
               f"{lk['failed']}")


def lower_table(lower, out):
    count = lower["count"]
    runs = lower["runs"]
    n, f = median(runs["novra_instant"]), median(runs["floor"])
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
    if rows:
        worst = max(r["novra_instant"]["per_msg"] / r["floor"]["per_msg"] for r in rows)
        best_possible = max(r["floor+allowed"]["per_msg"] / r["floor"]["per_msg"] for r in rows)
        out.append(f"   1. NOVRA/floor <= {RATIO_GOAL} at every N: worst {worst:.2f}: "
                   f"{verdict(worst <= RATIO_GOAL)} (the allowed calls alone give up to "
                   f"{best_possible:.2f})")
    sc = fig["syscalls"]
    if sc and "skipped" not in sc:
        n, f, count = sc["novra"], sc["floor"], sc["count"]
        budget = f.total + count + sc["console_texts"]
        repeated = {k: v for k, v in sc["novra_lookups"]["messages_by_lookups"].items() if k > 2}
        ok = within_budget(n.total, budget, count) and n.one_byte_writes == 0 and not repeated
        out.append(f"   2. system calls within floor + status + console texts, no one-byte writes, "
                   f"no repeated lookups: {n.total} of {budget}, {n.one_byte_writes} one-byte "
                   f"writes, names looked up more than twice {sum(repeated.values())}: "
                   f"{verdict(ok)}")
    if len(rows) > 1:
        per = [r["novra_instant"]["marginal"] for r in rows]
        floor_per = [r["floor"]["marginal"] for r in rows]
        rss = [r["novra_bench_instant"]["rss"] for r in rows]
        grow = (rss[-1] - rss[0]) * 1024 / (rows[-1]["count"] - rows[0]["count"])
        out.append(f"   3. time per message flat within 20 %: max/min {max(per) / min(per):.2f}: "
                   f"{verdict(max(per) / min(per) <= FLAT_GOAL)} (the floor itself: "
                   f"{max(floor_per) / min(floor_per):.2f}); peak memory "
                   f"{rss[0]:.0f} .. {rss[-1]:.0f} KiB, {grow:.0f} bytes per message (the set of "
                   f"names found)")
    p = fig["pauses"]
    if p is not None:
        s = p["sleeps"]
        m = p["measured"]
        cpu = m.cpu / (m.header + sum(m.per_file))
        exact = s is not None and s.lengths and bench_pauses.within(s.lengths[0], 144) and all(
            bench_pauses.within(x, 5) for x in s.lengths[1:])
        out.append(f"   4. pauses inside n-1 .. n tick periods: {verdict(bool(exact))}; CPU "
                   f"{cpu * 100:.3f} % of the pause time: {verdict(cpu < CPU_GOAL)}")
    if rows:
        peer = min(r["peer"]["per_msg"] / r["novra_instant"]["per_msg"] for r in rows)
        floor_peer = min(r["peer"]["per_msg"] / r["floor"]["per_msg"] for r in rows)
        out.append(f"   5. NOVRA at least {PEER_GOAL:.0f} times faster than the peer: worst "
                   f"{peer:.1f}: {verdict(peer >= PEER_GOAL)} (the floor itself: {floor_peer:.1f})")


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
