#!/usr/bin/env python3
"""The Linux build and novra.exe under wine, run on copies of the same folders with the same
command lines, must leave the same console bytes, exit codes and file bytes.

A JAM base is walked in number order on both, and an outbound in the order of its addresses, so
their runs are compared byte for byte (a listing's ages, which follow the clock, left out). For a
folder, wine lists it sorted where Linux gives readdir order, so the console output is compared
per message: the header lines before the first message, every message's own bytes (from its
progress text or skip line to the next), and the lines after the last message must all be the
same; only the order of the messages may differ. The elapsed time's digits are left out.

Usage: compare_runs.py --linux PATH --windows PATH.exe [--wine wine]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import gen_jam  # noqa: E402
import gen_outbound  # noqa: E402
import make_example  # noqa: E402

COMMANDS = [
    ["250/10", "/C"],
    ["*/ALL", "/H"],
    ["250/ALL", "/XC/XH"],
    ["251/ALL", "/C/F"],
    ["250/10.5", "251/3", "/H"],
    ["2:250/10.ALL", "/C"],
    ["--plain", "250/10.ALL", "/C"],
    ["--dry-run", "--quiet", "*/ALL", "/C"],
    ["--exit-status", "250/10", "/Q"],
    ["250/10"],
]
# A switch conflict ends the run at the first message examined, which the folder's order
# chooses: these run on a folder of one message.
ONE_MESSAGE_COMMANDS = [
    ["250/10", "/C/H"],
    ["250/10", "/XC/C/F"],
]

# Runs on a JAM base of 60 messages (holes, DELETED, SENT, READ, file attaches, points; message
# 5 without its header signature, message 7 with a domain and a control byte in DADDRESS).
JAM_COMMANDS = [
    ["--jam", "netmail", "250/10", "/C"],
    ["--jam", "netmail.jhr", "*/ALL", "/H"],
    ["--jam", "netmail", "250/ALL", "/XC/XH"],
    ["--jam", "netmail", "2:250/10.ALL", "/C/F"],
    ["--plain", "--jam", "netmail", "250/10.ALL", "/C"],
    ["--dry-run", "--quiet", "--jam", "netmail", "*/ALL", "/C"],
    ["--exit-status", "--jam", "netmail", "250/10", "/Q"],
    ["--jam", "netmail", "250/10", "/C/H"],
    ["--netmail", "netmail", "250/10.ALL", "/H"],
    ["--jam", "missing", "250/10", "/C"],
]


# Runs on an outbound of 60 nodes (zone 3 beside zone 2, points, merges, flow files), with a
# busy node, a node being called, a held one, a packet cut short and a dead NOVRA's merge.
OUTBOUND = ["--outbound", "outb", "--zone", "2"]
OUTBOUND_COMMANDS = [
    OUTBOUND + ["*/ALL", "/C"],
    OUTBOUND + ["250/ALL", "/H"],
    OUTBOUND + ["2:250/ALL", "/XC/XH"],
    OUTBOUND + ["250/1.ALL", "/C/F"],
    ["--plain", "--exit-status"] + OUTBOUND + ["3:*/ALL", "/XH"],
    ["--dry-run", "--quiet"] + OUTBOUND + ["*/ALL", "/H"],
    ["--binkd-config", "binkd.cfg", "250/10", "/C"],
    OUTBOUND + ["--list"],
    ["--plain"] + OUTBOUND + ["--list", "250/ALL"],
]


def outbound_fixture(folder):
    gen_outbound.generate(os.path.join(folder, "outb"), 60, oddities=True)
    with open(os.path.join(folder, "binkd.cfg"), "wb") as f:
        f.write(b"domain fidonet outb 2\r\n")


def without_ages(listing):
    """A listing with its column of ages (the seventh field, or the 8 columns from 72 on under
    the heading) left out: they follow the clock."""
    lines = []
    for line in listing.split(b"\n"):
        fields = line.split(b"\t")
        if len(fields) == 8:
            fields[6] = b"AGE"
            line = b"\t".join(fields)
        elif len(line) > 80 and not line.startswith(b"address"):
            line = line[:72] + b"    AGE " + line[80:]
        lines.append(line)
    return b"\n".join(lines)


def jam_fixture(folder):
    gen_jam.generate(folder, "netmail", 60, 3, (250, 10), 0.3)
    with open(os.path.join(folder, "netmail.jdx"), "rb") as f:
        index = f.read()
    with open(os.path.join(folder, "netmail.jhr"), "r+b") as f:
        jhr = bytearray(f.read())
        offset = int.from_bytes(index[4 * 8 + 4:4 * 8 + 8], "little")  # message 5
        jhr[offset:offset + 4] = b"JAM!"
        # Message 7's DADDRESS, whatever it held, now 2:9/9 with a domain of the same length.
        at = int.from_bytes(index[6 * 8 + 4:6 * 8 + 8], "little")
        end = at + 76 + int.from_bytes(jhr[at + 8:at + 12], "little")
        at += 76
        while at + 8 <= end:
            size = int.from_bytes(jhr[at + 4:at + 8], "little")
            if jhr[at] == 1:
                text = (b"2:9/9@\x01" + b"x" * 100)[:size]
                jhr[at + 8:at + 8 + size] = text
            at += 8 + size
        f.seek(0)
        f.write(jhr)


# A message starts with its progress text, or with the empty line before a skip line that
# comes without one (a read-only file).
PROGRESS = re.compile(rb"( {14}\x08{15}Reading |\r\n\x07Skipping #)")


def fixture(folder):
    """The example folder and a few files it lacks: a read-only one, a short one, an INTL."""
    make_example.main(os.path.join(folder, "netmail"))
    with open(os.path.join(folder, "NOVRA.CFG"), "wb") as f:
        f.write(b"netmail\r\n")
    short = os.path.join(folder, "netmail", "30.msg")
    with open(short, "wb") as f:
        f.write(b"too short")
    ro = os.path.join(folder, "netmail", "31.msg")
    shutil.copy(os.path.join(folder, "netmail", "17.msg"), ro)
    os.chmod(ro, 0o444)
    intl = make_example.message(250, 10, 0x0100, "Zone 2", "\x01INTL 2:250/10 2:250/1\nHi\n")
    with open(os.path.join(folder, "netmail", "32.msg"), "wb") as f:
        f.write(intl)


def one_message(folder):
    fixture(folder)
    for name in os.listdir(os.path.join(folder, "netmail")):
        if name != "17.msg":
            path = os.path.join(folder, "netmail", name)
            os.chmod(path, 0o644)
            os.remove(path)


def files_of(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


# What follows the last message: the erase line before "End of Scan ", or an ending line.
TAIL = re.compile(rb"\x08{15} {14}\x08{15}\r\n|(?<=\n)End of Scan|Switch conflict|"
                  rb"(?<=\n)\r?\n(?:Messages|Nodes) modified")
# Said once, at the first message examined, whichever the folder's order brings first.
NOTICE = b"\r\nProcessing file attach messages only\r\n\r\n"
# The end of the header lines: the "Scanning" line and the empty line after it.
HEAD = re.compile(rb"Scanning [^\n]* \.\.\.\r?\n\r?\n")


def split_messages(out):
    """(head, sorted message chunks, tail) of a run's output. Without progress texts (--plain,
    --quiet) each message is its lines, so the lines between head and tail are the chunks."""
    out = re.sub(rb"Elapsed Time      - \d\d:\d\d:\d\d", b"Elapsed Time      - hh:mm:ss", out)
    starts = [m.start() for m in PROGRESS.finditer(out)]
    if starts:
        head_end = starts[0]
    else:
        head = HEAD.search(out)
        head_end = head.end() if head else 0
    tail = TAIL.search(out, starts[-1] if starts else head_end)
    tail_start = tail.start() if tail else len(out)
    if starts:
        bounds = starts + [tail_start]
        chunks = [out[bounds[i]:bounds[i + 1]] for i in range(len(starts))]
    else:
        chunks = [line for line in out[head_end:tail_start].splitlines(keepends=True)]
    notices = sum(chunk.count(NOTICE) for chunk in chunks)
    chunks = sorted(chunk.replace(NOTICE, b"") for chunk in chunks)
    return out[:head_end], chunks, notices, out[tail_start:]


def diagnostics(err):
    """Standard error's lines; the zone diagnostic names the first message the folder's order
    brings, so its number is left out."""
    return sorted(re.sub(rb"#\d+ has no INTL", b"#N has no INTL", line) for line in err.splitlines())


def run(program, folder, args, wine):
    cmd = ([wine, program] if program.endswith(".exe") else [program]) + ["--no-pause"] + args
    env = dict(os.environ, WINEDEBUG="-all")
    done = subprocess.run(cmd, cwd=folder, capture_output=True, timeout=120, env=env)
    return done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--wine", default="wine")
    opts = parser.parse_args()
    root = tempfile.mkdtemp(prefix="novra-compare-")
    failures = []
    try:
        cases = ([(args, fixture) for args in COMMANDS] +
                 [(args, one_message) for args in ONE_MESSAGE_COMMANDS] +
                 [(args, jam_fixture) for args in JAM_COMMANDS] +
                 [(args, outbound_fixture) for args in OUTBOUND_COMMANDS])
        for i, (args, make) in enumerate(cases):
            results = {}
            for side, program in (("linux", opts.linux), ("windows", opts.windows)):
                folder = os.path.join(root, f"{i}-{side}")
                make(folder)
                code, out, err = run(os.path.abspath(program), folder, args, opts.wine)
                if os.path.exists(os.path.join(folder, "netmail", "31.msg")):
                    os.chmod(os.path.join(folder, "netmail", "31.msg"), 0o644)
                if make in (jam_fixture, outbound_fixture):
                    console = re.sub(rb"Elapsed Time      - \d\d:\d\d:\d\d",
                                     b"Elapsed Time      - hh:mm:ss", out)
                    console = without_ages(console) if "--list" in args else console
                    results[side] = (code, (b"", [console], 0, b""), err.splitlines(),
                                     files_of(folder))
                else:
                    results[side] = (code, split_messages(out), diagnostics(err),
                                     files_of(folder))
            lin, win = results["linux"], results["windows"]
            what = " ".join(args)
            for name, a, b in (("exit code", lin[0], win[0]), ("console", lin[1], win[1]),
                               ("standard error", lin[2], win[2]), ("files", lin[3], win[3])):
                if a != b:
                    failures.append(f"{what}: the {name} differs:\n  linux:   {a!r}\n  windows: {b!r}")
            if not lin[1][1] and args != ["250/10"] and make is not outbound_fixture:
                failures.append(f"{what}: no message was handled, nothing was compared")
            print(f"{'ok' if not failures else '..'}: {what}: exit {lin[0]}, "
                  f"{len(lin[1][1])} messages")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        return 1
    print(f"ok: {len(cases)} command lines give the same bytes on Linux and under wine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
