#!/usr/bin/env python3
"""NOVRA against a real tosser: what NOVRA sets is what CrashMail II sends.

CrashMail tosses netmail written by crashwrite into a *.MSG area (the node's netmail folder);
the messages are then made outgoing mail as a mail editor leaves it (Local set, Sent clear).
NOVRA is run on that folder a few times, each run building on the last, and after each run
`crashmail SCAN` packs a copy of the folder into an outbound. The outbound file names tell
which flavour CrashMail gave each message; they must follow NOVRA's changes, and every
message NOVRA was not asked to change must go out as before. Every message file must keep its
name and its bytes, except the attribute word of the messages NOVRA reports.

Usage: crashmail_e2e.py --novra PATH --novra-instant PATH [--keep]
`--novra` is the real program (used for the first run, with its pauses), `--novra-instant`
the same program logic with an instant clock (used for the other runs).
Exit code 77 (skipped) when crashmail or crashwrite is not installed.
"""

import argparse
import dataclasses
import os
import shutil
import subprocess
import sys
import time

import crashmail_node as cm
from crashmail_node import SKIP, fail, run_in_temp_folder, skipped_without, snapshot

TICK = 65536 / 1193182  # seconds per clock tick


@dataclasses.dataclass
class Msg:
    key: str
    net: int
    node: int
    point: int = 0
    attach: bool = False
    sent: bool = False  # left as the tosser leaves it: already sent, never exported again
    file: str = ""  # the *.msg name CrashMail gave it
    flavour: str = "normal"

    @property
    def address(self):
        return f"{cm.ZONE}:{self.net}/{self.node}" + (f".{self.point}" if self.point else "")

    @property
    def novra_address(self):
        return f"{self.net}/{self.node}.{self.point}"

    @property
    def number(self):
        return self.file.split(".")[0]

    def outbound_files(self):
        """Where CrashMail puts this message for its flavour (see crashmail_node)."""
        base = f"{self.net:04x}{self.node:04x}"
        if self.point and self.flavour != "crash":  # crash to a point goes to its boss
            base += f".pnt/{self.point:08x}"
        letter = {"normal": "o", "crash": "c", "hold": "h"}[self.flavour]
        files = [f"{base}.{letter}ut"]
        if self.attach:
            files.append(f"{base}.{'f' if letter == 'o' else letter}lo")
        return sorted(files)


MESSAGES = [
    Msg("n250-10", 250, 10),
    Msg("p250-10.5", 250, 10, point=5),
    Msg("n250-20", 250, 20),
    Msg("n251-5", 251, 5),
    Msg("a251-7.txt", 251, 7, attach=True),
    Msg("n252-3", 252, 3),
    Msg("s250-10", 250, 10, sent=True),
]
BY_KEY = {m.key: m for m in MESSAGES}

ACTIONS = {  # switches -> (flavour after the change, report line)
    "/C": ("crash", "CRASHing #{n} to {a}"),
    "/H": ("hold", " HOLDing #{n} for {a}"),
    "/XC/XH": ("normal", "Hold & Crash bits stripped from #{n} for {a}"),
    "/C/F": ("crash", "CRASHing #{n} to {a}"),
}

# Each run works on the folder the runs before it left. `changed` lists the messages NOVRA
# must change and report, nothing else.
STEPS = [
    ("novra", ["250/10"], "/C", ["n250-10"]),
    ("instant", ["250/10"], "/H", ["n250-10"]),
    ("instant", ["250/10"], "/C", ["n250-10"]),  # Hold must go, or CrashMail holds it
    ("instant", ["250/10"], "/XC/XH", ["n250-10"]),
    ("instant", ["251/ALL"], "/C/F", ["a251-7.txt"]),
    ("instant", ["250/ALL"], "/C", ["n250-10", "p250-10.5", "n250-20"]),
    # "*" alone would be a bare node without a net ("Command line error"): "*/ALL" it is.
    ("instant", ["*/ALL"], "/H", ["n250-10", "p250-10.5", "n250-20", "n251-5", "a251-7.txt",
                              "n252-3"]),
    ("instant", ["250/10.5", "252/3"], "/XC/XH", ["p250-10.5", "n252-3"]),
]


def with_attr(data, attr):
    return data[:cm.ATTR_OFFSET] + attr.to_bytes(2, "little") + data[cm.ATTR_OFFSET + 2:]


def flavour_attr(attr, flavour):
    attr &= ~(cm.CRASH | cm.HOLD)
    return attr | {"normal": 0, "crash": cm.CRASH, "hold": cm.HOLD}[flavour]


def console_lines(out):
    """The console's lines as they stand on screen: a progress text that backspaces over
    itself is overwritten by what follows it on the same line."""
    return [line.rsplit(b"\b", 1)[-1].decode("latin-1") for line in out.split(b"\r\n")]


def check_scan(node_dir, scan_dir, what):
    found = cm.scan(os.path.join(node_dir, "netmail"), scan_dir)
    # The message left Sent is matched by several runs; neither NOVRA nor CrashMail may touch it.
    expected = {m.key: m.outbound_files() for m in MESSAGES if not m.sent}
    if found != expected:
        rows = [f"  {k}: CrashMail {found.get(k)}, expected {expected.get(k)}"
                for k in sorted(set(found) | set(expected)) if found.get(k) != expected.get(k)]
        fail(f"outbound after {what} differs:\n" + "\n".join(rows))


def run_novra(program, node_dir, args, switches, changed, real):
    netmail = os.path.join(node_dir, "netmail")
    before = snapshot(netmail)
    flavour, report = ACTIONS[switches]
    for key in changed:
        BY_KEY[key].flavour = flavour
    expected_files = dict(before)
    for key in changed:
        m = BY_KEY[key]
        expected_files[m.file] = with_attr(before[m.file], flavour_attr(cm.read_attr(
            os.path.join(netmail, m.file)), flavour))

    what = "novra " + " ".join(args + [switches])
    started = time.monotonic()
    done = subprocess.run([program] + args + [switches], cwd=node_dir,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    took = time.monotonic() - started
    out = done.stdout
    context = f"{what}: console output was\n{out!r}\nstandard error {done.stderr!r}"

    if done.returncode != len(changed):
        fail(f"{what} exited with {done.returncode}, expected {len(changed)}; {context}")
    lines = console_lines(out)
    reports = sorted(l for l in lines if l.startswith(("CRASHing #", " HOLDing #"))
                     or " stripped from #" in l)
    wanted = sorted(report.format(n=BY_KEY[k].number, a=BY_KEY[k].novra_address)
                    for k in changed)
    if reports != wanted:
        fail(f"{what} reported {reports}, expected {wanted}; {context}")
    for line in ["Scanning netmail\\ ...", f"Messages modified - {len(changed)}",
                 "End of Scan "] + (["Processing file attach messages only"]
                                    if "/F" in switches else []):
        if line not in lines:
            fail(f"{what}: no line {line!r}; {context}")
    if b"Skipping #" in out or b"Unexpected Error" in out or done.stderr:
        fail(f"{what} skipped a message or failed; {context}")
    if real and took < 143 * TICK:
        fail(f"{what} took {took:.2f} s: the real program pauses 144 ticks after the title")

    after = snapshot(netmail)
    if set(after) != set(before):
        fail(f"{what} changed the folder's names: {sorted(before)} -> {sorted(after)}")
    for name in sorted(after):
        got, want = after[name], expected_files[name]
        if got != want:
            offsets = [i for i in range(min(len(got), len(want))) if got[i] != want[i]]
            fail(f"{what} left {name} with {len(got)} bytes (expected {len(want)}), "
                 f"differing at offsets {offsets[:8]}; attribute word "
                 f"{int.from_bytes(got[186:188], 'little'):#06x}, expected "
                 f"{int.from_bytes(want[186:188], 'little'):#06x}")
    return what


# The bundled example (examples/) after its main job, 250/10 /C: the two messages to 250/10 go
# out crash, the point's and the others as they were, the Sent one not at all.
EXAMPLE_OUTBOUND = {
    "Poll tonight": ["00fa000a.cut"],
    "Held mail": ["00fa000a.cut"],
    "To your point": ["00fa000a.pnt/00000005.out"],
    "Other node": ["00fa000b.cut"],
    "NODELIST.Z52": ["00fb0003.flo", "00fb0003.out"],
}


def check_example(program, root):
    """The example as shipped: NOVRA's main job on it, then CrashMail packs what NOVRA set."""
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    work = os.path.join(root, "example")
    shutil.copytree(os.path.join(examples, "netmail"), os.path.join(work, "netmail"))
    shutil.copy(os.path.join(examples, "NOVRA.CFG"), work)
    done = subprocess.run([program, "250/10", "/C"], cwd=work, capture_output=True, timeout=60)
    lines = console_lines(done.stdout)
    for line in ("CRASHing #17 to 250/10.0", "CRASHing #18 to 250/10.0"):
        if line not in lines:
            fail(f"the example's main job did not print {line!r}: {lines}")
    if done.returncode != 2 or done.stderr:
        fail(f"the example's main job exited {done.returncode}, stderr {done.stderr!r}")
    found = cm.scan(os.path.join(work, "netmail"), os.path.join(root, "scan-example"))
    if found != EXAMPLE_OUTBOUND:
        fail(f"CrashMail packed the example as {found}, expected {EXAMPLE_OUTBOUND}")


def build_node(root):
    """The node's netmail folder, made by crashwrite and CrashMail, then made outgoing."""
    node_dir = os.path.join(root, "node")
    netmail = os.path.join(node_dir, "netmail")
    tosser = cm.Tosser(os.path.join(root, "toss"), netmail)
    files_dir = os.path.join(root, "files")
    os.makedirs(files_dir)
    for m in MESSAGES:
        subject = m.key
        if m.attach:
            subject = os.path.join(files_dir, m.key)
            with open(subject, "w") as f:
                f.write("a file to send\n")
        m.file = tosser.write_and_toss(m.address, subject, file_attach=m.attach)
        path = os.path.join(netmail, m.file)
        attr = cm.read_attr(path)
        if not attr & cm.SENT or bool(attr & cm.FILE_ATTACHED) != m.attach:
            fail(f"CrashMail tossed {m.key} with attribute {attr:#06x}")
        if not m.sent:
            cm.write_attr(path, (attr | cm.LOCAL) & ~cm.SENT)
    # Lines end in CR LF: a line feed alone would join the next line to the path.
    with open(os.path.join(node_dir, "NOVRA.CFG"), "wb") as f:
        f.write(b"netmail\r\n")
    return node_dir


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--novra", required=True)
    parser.add_argument("--novra-instant", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    opts = parser.parse_args()

    if skipped_without(["crashmail", "crashwrite"], package="crashmail"):
        return SKIP

    def steps(root):
        node_dir = build_node(root)
        check_scan(node_dir, os.path.join(root, "scan-0"), "tossing")
        programs = {"novra": opts.novra, "instant": opts.novra_instant}
        for i, (program, args, switches, changed) in enumerate(STEPS, 1):
            what = run_novra(programs[program], node_dir, args, switches, changed,
                             real=program == "novra")
            check_scan(node_dir, os.path.join(root, f"scan-{i}"), what)
            print(f"ok: {what} ({program}), CrashMail sent what NOVRA set")
        check_example(opts.novra_instant, root)
        print("ok: the bundled example: CrashMail packed what NOVRA set")

    return run_in_temp_folder("novra-crashmail-", opts.keep, steps)

if __name__ == "__main__":
    sys.exit(main())
