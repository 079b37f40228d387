#!/usr/bin/env python3
"""NOVRA on a JAM netmail area against a real tosser: what NOVRA sets is what CrashMail II sends.

CrashMail keeps the node's netmail area as a JAM base (`NETMAIL ... JAM <path>`). Netmail written
by crashwrite is tossed into it (NOROUTE, so that mail for other nodes is imported rather than
routed), then made outgoing mail as an editor leaves it: LOCAL set, SENT clear (one message is
left SENT, as the tosser leaves it). NOVRA crashes the mail for one node:

    novra --no-pause --exit-status --jam <base> 250/2 /C

Then `crashmail SCAN` packs a copy of the base into an outbound: the node's mail must be in a
`.cut`, everyone else's where it went before NOVRA ran. Every byte of the base must be as it
was, except the Attribute words of the messages NOVRA reports (CRASH set, HOLD clear, nothing
else) and ModCounter (one more).

CrashMail's own faults with JAM on 64-bit Debian, which this test works around and never
shapes NOVRA to:
- SCAN passes over some unsent messages of a base: silently for some (the second message of a
  base, in every trial), with "Failed to read message #N" for others; which ones depends on the
  bytes of the base (it is the same for the same base), not on the attributes. A control SCAN
  of an untouched copy tells which messages CrashMail can export at all; only those are
  checked through what SCAN sends, every message through its bytes.
- After such a failure SCAN may stop before it packs: the messages it exported (and marked
  SENT) stay in a STAMP_Flavour_ZONE_NET_NODE_POINT.newpkt in its temporary folder, which the
  next run deletes as an orphan, and it still exits 0. What SCAN sends is read from those
  packets as well as from the outbound.
- Every write to a base rewrites the base header's DateCreated and PasswordCRC with changed
  values, and SCAN rewrites the whole fixed part of each message it exports, changing its
  DateWritten, MSGIDcrc, REPLYcrc and PasswordCRC: SCAN runs only on copies.
- The index's recipient CRCs match no CRC-32 of the recipient's name: nothing here reads them.

Two runs on copies of the base check the lock, held by another process as CrashMail holds it
while it tosses (fcntl F_SETLK, F_WRLCK, byte 0, one byte): NOVRA waits --lock-wait seconds,
then gives up with status 75 having written nothing; and it goes on when the holder lets go
within the wait. A third copy gets netmail tossed by CrashMail while NOVRA runs on it again and
again: every message, old and tossed, must be there once and whole, with NOVRA's changes.

Usage: jam_crashmail_e2e.py --novra PATH [--patch] [--keep]
`--patch` puts this script's own byte patch in the place of NOVRA (what NOVRA is expected to do,
for developing the rest of the test). Exit code 77 (skipped) when crashmail or crashwrite is not
installed.
"""

import argparse
import dataclasses
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

import crashmail_node as cm
from crashmail_node import SKIP, fail, skipped_without, snapshot

BASE_NAME = "netmail"
TARGET = "250/2"
ATTEMPTS = 10  # fresh bases to try when CrashMail could export none of the target's messages

# JAM facts (see src/jam/format.h).
BASE_HEADER_SIZE = 1024
MOD_COUNTER = 8
BASE_MSG_NUM = 20
SUBFIELD_LEN = 8
MESSAGE_NUMBER = 48
ATTRIBUTE = 52
FIXED_SIZE = 76
DADDRESS = 1
LOCAL, SENT, HOLD, CRASH = 0x1, 0x10, 0x80, 0x100
NO_MESSAGE = 0xFFFFFFFF


@dataclasses.dataclass
class Msg:
    subject: str
    address: str
    sent: bool = False  # left as the tosser leaves it: never exported, never changed
    number: int = 0  # the MessageNumber CrashMail gave it
    offset: int = 0  # where its header is in .jhr

    @property
    def to_target(self):
        return self.address == f"{cm.ZONE}:{TARGET}" and not self.sent

    def sent_as(self, crashed):
        """Where CrashMail sends it, as sent_mail() reports it."""
        address = self.address if "." in self.address else self.address + ".0"
        return [("crash" if crashed else "normal", address)]


def messages():
    return [
        Msg("to three", f"{cm.ZONE}:250/3"),
        Msg("first to two", f"{cm.ZONE}:250/2"),
        Msg("second to two", f"{cm.ZONE}:250/2"),
        Msg("to the point", f"{cm.ZONE}:250/2.5"),
        Msg("to another net", f"{cm.ZONE}:251/7"),
        Msg("third to two", f"{cm.ZONE}:250/2"),
        Msg("already sent", f"{cm.ZONE}:250/2", sent=True),
        Msg("to four", f"{cm.ZONE}:250/4"),
    ]


# A JAM base read the way a test must read it: through the index, each header at its offset.
def read_base(base):
    with open(base + ".jhr", "rb") as f:
        jhr = f.read()
    with open(base + ".jdx", "rb") as f:
        jdx = f.read()
    if jhr[:4] != b"JAM\0":
        fail(f"{base}.jhr has no JAM signature")
    first = struct.unpack_from("<I", jhr, BASE_MSG_NUM)[0]
    headers = []
    for i in range(len(jdx) // 8):
        _, offset = struct.unpack_from("<II", jdx, 8 * i)
        if offset == NO_MESSAGE:
            continue
        if jhr[offset:offset + 4] != b"JAM\0":
            fail(f"index record {i} of {base} points at {offset}, no header there")
        length = struct.unpack_from("<I", jhr, offset + SUBFIELD_LEN)[0]
        subfields = {}
        at, end = offset + FIXED_SIZE, offset + FIXED_SIZE + length
        while at + 8 <= end:
            low, _, size = struct.unpack_from("<HHI", jhr, at)
            subfields.setdefault(low, jhr[at + 8:at + 8 + size].decode("latin-1"))
            at += 8 + size
        headers.append({
            "index_number": first + i,
            "number": struct.unpack_from("<I", jhr, offset + MESSAGE_NUMBER)[0],
            "offset": offset,
            "attribute": struct.unpack_from("<I", jhr, offset + ATTRIBUTE)[0],
            "subject": subfields.get(6), "destination": subfields.get(DADDRESS),
        })
    return jhr, headers


def set_attribute(base, offset, attribute):
    """Rewrites only the Attribute word, under the base's lock, as an editor does."""
    with open(base + ".jhr", "r+b") as f:
        fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
        f.seek(offset + ATTRIBUTE)
        f.write(struct.pack("<I", attribute))
        fcntl.lockf(f, fcntl.LOCK_UN, 1, 0)


def prefs(work, base_dir, outbound, extra):
    return "\n".join([
        'SYSOP "Test Sysop"', f'LOGFILE "{work}/crashmail.log"', "LOGLEVEL 3",
        f'DUPEFILE "{work}/dupes" 200', "DUPEMODE IGNORE", f"DEFAULTZONE {cm.ZONE}",
        f'INBOUND "{work}/inbound"', f'OUTBOUND "{outbound}"', f'TEMPDIR "{work}/tmp"',
        f'CREATEPKTDIR "{work}/tmp"', f'PACKETDIR "{outbound}"',
        f'STATSFILE "{work}/crashmail.stats"', f"AKA {cm.AKA}", 'DOMAIN "FidoNet"', *extra,
        f'NETMAIL "NETMAIL" {cm.AKA} JAM "{base_dir}/{BASE_NAME}"',
        f'AREA "BAD" {cm.AKA} MSG "{work}/bad"', ""])


def toss_setup(work, words):
    """The prefs of a toss into the base in `work`/base (NOROUTE: netmail for other nodes is
    imported, not routed) and a text file for crashwrite; their paths."""
    toss = os.path.join(work, "toss.prefs")
    with open(toss, "w") as f:
        f.write(prefs(work, os.path.join(work, "base"), os.path.join(work, "outbound"),
                      ["NOROUTE"]))
    text = os.path.join(work, "text.txt")
    with open(text, "w") as f:
        f.write(words)
    return toss, text


def run(args, what):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if done.returncode != 0:
        fail(f"{what} failed with exit code {done.returncode}:\n" + done.stdout.decode("latin-1"))
    return done.stdout.decode("latin-1")


def make_base(work, msgs):
    """Tosses each message into a new JAM base, then makes the unsent ones outgoing."""
    for sub in ("packets", "inbound", "tmp", "bad", "outbound", "base"):
        os.makedirs(os.path.join(work, sub), exist_ok=True)
    toss, text = toss_setup(work, "Netmail written by crashwrite for NOVRA's JAM end-to-end test.\n")
    packets = os.path.join(work, "packets")
    for m in msgs:
        run(["crashwrite", "DIR", packets, "FROMNAME", "Test Sysop", "FROMADDR", cm.AKA,
             "TONAME", "Sysop", "TOADDR", m.address, "SUBJECT", m.subject, "TEXT", text],
            "crashwrite")
        (packet,) = [p for p in os.listdir(packets) if p.endswith(".pkt")]
        run(["crashmail", "SETTINGS", toss, "TOSSFILE", os.path.join(packets, packet),
             "NOSECURITY"], "crashmail TOSSFILE")
    base = os.path.join(work, "base", BASE_NAME)
    _, headers = read_base(base)
    by_subject = {h["subject"]: h for h in headers}
    for m in msgs:
        h = by_subject.get(m.subject)
        if h is None:
            fail(f"CrashMail did not toss {m.subject!r} into the base")
        # Tossed netmail arrives PRIVATE|SENT|TYPENET; a message keeps its index position.
        if h["attribute"] & SENT == 0:
            fail(f"tossed {m.subject!r} is not SENT: {h['attribute']:#x}")
        if h["number"] != h["index_number"]:
            fail(f"{m.subject!r}: MessageNumber {h['number']} at index number {h['index_number']}")
        if h["destination"] != m.address:
            fail(f"{m.subject!r}: DADDRESS {h['destination']!r}, expected {m.address!r}")
        m.number, m.offset = h["number"], h["offset"]
        if not m.sent:
            set_attribute(base, m.offset, (h["attribute"] | LOCAL) & ~SENT)
    return base


def scan(base, work):
    """`crashmail SCAN` on a copy of the base; returns {subject: [outbound files]}."""
    os.makedirs(work)
    shutil.copytree(os.path.dirname(base), os.path.join(work, "base"))
    for sub in ("inbound", "tmp", "bad", "outbound"):
        os.makedirs(os.path.join(work, sub))
    scan_prefs = os.path.join(work, "scan.prefs")
    with open(scan_prefs, "w") as f:
        f.write(prefs(work, os.path.join(work, "base"), os.path.join(work, "outbound"),
                      ["NODIRECTATTACH", f'ROUTE "*:*/*.*" "*:*/*.*" {cm.AKA}']))
    run(["crashmail", "SETTINGS", scan_prefs, "SCAN"], "crashmail SCAN")
    return sent_mail(work)


FLAVOURS = {"o": "normal", "c": "crash", "h": "hold"}


def sent_mail(work):
    """{subject: [(flavour, address)]} of what a SCAN in `work` packed: the outbound's packets
    (NNNNnnnn.?ut, NNNNnnnn.pnt/0000pppp.?ut), and the packets a SCAN cut short left in its
    temporary folder (STAMP_Flavour_ZONE_NET_NODE_POINT.newpkt)."""
    found = {}
    for subject, files in cm.read_outbound(os.path.join(work, "outbound")).items():
        for rel in files:
            if not rel.endswith("ut"):
                continue
            parts = rel.split("/")
            net, node = int(parts[0][:4], 16), int(parts[0][4:8], 16)
            point = int(parts[1][:8], 16) if len(parts) == 2 else 0
            found.setdefault(subject, []).append(
                (FLAVOURS[rel[-3]], f"{cm.ZONE}:{net}/{node}.{point}"))
    tmp = os.path.join(work, "tmp")
    for name in os.listdir(tmp):
        if name.endswith(".newpkt"):
            _, flavour, zone, net, node, point = name[:-len(".newpkt")].split("_")
            for subject in cm.packet_subjects(os.path.join(tmp, name)):
                found.setdefault(subject, []).append(
                    (flavour.lower(), f"{zone}:{net}/{node}.{point}"))
    return {subject: sorted(sent) for subject, sent in found.items()}


def patch_instead_of_novra(base):
    """What NOVRA is expected to do, done by hand: under the lock, CRASH set and HOLD cleared on
    every unsent, unread message to the target node itself, ModCounter plus one."""
    jhr, headers = read_base(base)
    lines = []
    with open(base + ".jhr", "r+b") as f:
        fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
        for h in headers:
            if h["destination"] == f"{cm.ZONE}:{TARGET}" and h["attribute"] & (SENT | 0x8) == 0:
                f.seek(h["offset"] + ATTRIBUTE)
                f.write(struct.pack("<I", (h["attribute"] | CRASH) & ~HOLD))
                lines.append(f"CRASHing #{h['number']} to {cm.ZONE}:{TARGET}.0")
        f.seek(MOD_COUNTER)
        f.write(struct.pack("<I", struct.unpack_from("<I", jhr, MOD_COUNTER)[0] + 1))
        fcntl.lockf(f, fcntl.LOCK_UN, 1, 0)
    return 0, ("\r\n".join(lines) + "\r\n").encode(), b""


HOLDER = """
import fcntl, sys, time
f = open(sys.argv[1], "r+b")
fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)  # F_SETLK, F_WRLCK, start 0, length 1
print("held", flush=True)
time.sleep(float(sys.argv[2]))
"""


def hold_lock(jhr, seconds):
    """Another process holding byte 0 of the base's .jhr for `seconds`."""
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, jhr, str(seconds)],
                              stdout=subprocess.PIPE)
    if holder.stdout.readline() != b"held\n":
        fail("the lock holder could not take the lock")
    return holder


def copy_base(base, folder):
    shutil.copytree(os.path.dirname(base), folder)
    return os.path.join(folder, BASE_NAME)


def run_novra(novra, base, *options):
    done = subprocess.run([novra, "--no-pause", "--exit-status", *options, "--jam", base, TARGET,
                           "/C"], capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def check_lock(novra, base, root, want_jhr):
    """NOVRA and another process's lock on the base: waited for, never broken."""
    held_base = copy_base(base, os.path.join(root, "locked"))
    before = snapshot(os.path.dirname(held_base))
    holder = hold_lock(held_base + ".jhr", 60)
    try:
        status, out, err = run_novra(novra, held_base, "--lock-wait", "1")
    finally:
        holder.kill()
        holder.wait()
    jhr = held_base + ".jhr"
    want_err = (f"novra: another program holds the lock of {jhr}: waiting up to 1 second\n"
                f"novra: could not lock {jhr} within 1 second: another program holds it\n")
    if status != 75 or err.decode("latin-1") != want_err:
        fail(f"under another's lock NOVRA exited {status} with {err!r}, expected 75 and "
             f"{want_err!r}")
    if b"CRASHing" in out or snapshot(os.path.dirname(held_base)) != before:
        fail("NOVRA wrote or reported a change without the base's lock")

    later_base = copy_base(base, os.path.join(root, "let-go"))
    holder = hold_lock(later_base + ".jhr", 1)
    try:
        status, out, err = run_novra(novra, later_base, "--lock-wait", "10")
    finally:
        holder.wait()
    if status != 0 or b"waiting up to 10 seconds" not in err:
        fail(f"with the lock let go within the wait NOVRA exited {status}, {err!r}")
    with open(later_base + ".jhr", "rb") as f:
        if f.read() != want_jhr:
            fail("after waiting for the lock NOVRA did not leave the bytes of a run without one")


def check_toss_meanwhile(novra, base, root, msgs):
    """CrashMail tosses netmail into the base while NOVRA runs on it again and again."""
    work = os.path.join(root, "tossing")
    busy_base = copy_base(base, os.path.join(work, "base"))
    for sub in ("inbound", "tmp", "bad", "outbound"):
        os.makedirs(os.path.join(work, sub))
    toss, text = toss_setup(work, "Tossed while NOVRA runs.\n")
    packets = []
    for i in range(12):
        folder = os.path.join(work, f"packet{i}")
        os.makedirs(folder)
        to = f"{cm.ZONE}:250/{2 if i % 3 == 0 else 3 + i}"
        run(["crashwrite", "DIR", folder, "FROMNAME", "Test Sysop", "FROMADDR", cm.AKA,
             "TONAME", "Sysop", "TOADDR", to, "SUBJECT", f"tossed {i}", "TEXT", text],
            "crashwrite")
        (packet,) = os.listdir(folder)
        packets.append(os.path.join(folder, packet))
    tossed, toss_failed = [], []

    def tosser():
        try:
            for packet in packets:
                tossed.append(run(["crashmail", "SETTINGS", toss, "TOSSFILE", packet,
                                   "NOSECURITY"], "crashmail TOSSFILE"))
        except AssertionError as e:
            toss_failed.append(str(e))

    thread = threading.Thread(target=tosser)
    thread.start()
    runs = 0
    # NOVRA may meet CrashMail's lock and say that it waits for it; nothing else.
    waiting = (f"novra: another program holds the lock of {busy_base}.jhr: waiting up to 60 "
               "seconds\n").encode()
    waited = 0
    try:
        while thread.is_alive() or runs == 0:
            status, out, err = run_novra(novra, busy_base)
            runs += 1
            waited += err == waiting
            if status != 0 or err not in (b"", waiting) or b"Skipping" in out:
                fail(f"NOVRA run {runs} beside the tosser: status {status}, {out!r}, {err!r}")
    finally:
        thread.join()
    if toss_failed:
        fail(toss_failed[0])
    # CrashMail's own lock timeout exits 0 (its fault): a toss it gave up on shows here too.
    for out in tossed:
        if "Timeout when trying to lock" in out:
            fail(f"CrashMail gave up on the base's lock beside NOVRA: {out}")
    _, headers = read_base(busy_base)
    subjects = sorted(h["subject"] for h in headers)
    want = sorted([m.subject for m in msgs] + [f"tossed {i}" for i in range(len(packets))])
    if subjects != want:
        fail(f"after tossing beside NOVRA the base holds {subjects}, expected {want}")
    by_subject = {h["subject"]: h for h in headers}
    for m in msgs:
        crashed = by_subject[m.subject]["attribute"] & CRASH != 0
        if crashed != m.to_target:
            fail(f"{m.subject!r} beside the tosser: CRASH {crashed}, expected {m.to_target}")
    for i in range(len(packets)):
        # Tossed netmail arrives SENT: NOVRA leaves it alone.
        if by_subject[f"tossed {i}"]["attribute"] & (CRASH | SENT) != SENT:
            fail(f"tossed {i} has attribute {by_subject[f'tossed {i}']['attribute']:#x}")
    return runs, waited


def console_lines(out):
    return [line.rsplit(b"\b", 1)[-1].decode("latin-1") for line in out.split(b"\r\n")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--novra", required=True)
    parser.add_argument("--patch", action="store_true")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if skipped_without(["crashmail", "crashwrite"], package="crashmail"):
        return SKIP

    root = tempfile.mkdtemp(prefix="novra-jam-e2e-")
    try:
        # The base, and what CrashMail can export of it before NOVRA runs.
        for attempt in range(ATTEMPTS):
            work = os.path.join(root, f"node{attempt}")
            msgs = messages()
            base = make_base(work, msgs)
            control = scan(base, os.path.join(work, "control"))
            exportable = [m for m in msgs if not m.sent and m.subject in control]
            print(f"control SCAN {attempt}: exported {sorted(m.number for m in exportable)}")
            if any(m.to_target for m in exportable) and any(not m.to_target for m in exportable):
                break
        else:
            fail(f"in {ATTEMPTS} bases CrashMail SCAN never exported both a message to {TARGET} "
                 "and one to another node (its JAM export passes messages over)")
        for m in exportable:
            if control[m.subject] != m.sent_as(crashed=False):
                fail(f"before NOVRA, CrashMail sent {m.subject!r} to {control[m.subject]}")
        if "already sent" in control:
            fail("CrashMail exported a SENT message")

        # NOVRA, and a copy of the base as it is before, for the runs beside another program.
        shutil.copytree(os.path.dirname(base), os.path.join(root, "untouched"))
        before = snapshot(os.path.dirname(base))
        jhr_before, headers_before = read_base(base)
        if args.patch:
            status, out, err = patch_instead_of_novra(base)
        else:
            done = subprocess.run([args.novra, "--no-pause", "--exit-status", "--jam", base,
                                   TARGET, "/C"], cwd=work, capture_output=True, timeout=120)
            status, out, err = done.returncode, done.stdout, done.stderr
        changed = [m for m in msgs if m.to_target]
        context = f"console output {out!r}, standard error {err!r}"
        if status != 0:
            fail(f"NOVRA exited with {status}, expected 0; {context}")
        reports = sorted(l for l in console_lines(out) if l.startswith("CRASHing #"))
        wanted = sorted(f"CRASHing #{m.number} to {cm.ZONE}:{TARGET}.0" for m in changed)
        if reports != wanted:
            fail(f"NOVRA reported {reports}, expected {wanted}; {context}")
        if not args.patch:
            for line in ["End of Scan ", f"Messages modified - {len(changed)}"]:
                if line not in console_lines(out):
                    fail(f"no line {line!r}; {context}")
        if b"Skipping #" in out or err:
            fail(f"NOVRA passed a message over or said something; {context}")

        # Its bytes: the Attribute words of the changed messages, ModCounter, nothing else.
        after = snapshot(os.path.dirname(base))
        if set(after) != set(before):
            fail(f"the base's files changed: {sorted(before)} -> {sorted(after)}")
        for name in sorted(before):
            if name.endswith(".jhr"):
                continue
            if after[name] != before[name]:
                fail(f"NOVRA changed {name}")
        want = bytearray(jhr_before)
        struct.pack_into("<I", want, MOD_COUNTER,
                         struct.unpack_from("<I", jhr_before, MOD_COUNTER)[0] + 1)
        attribute_of = {h["offset"]: h["attribute"] for h in headers_before}
        for m in changed:
            struct.pack_into("<I", want, m.offset + ATTRIBUTE,
                             (attribute_of[m.offset] | CRASH) & ~HOLD)
        got = after[BASE_NAME + ".jhr"]
        if got != bytes(want):
            offsets = [i for i in range(min(len(got), len(want))) if got[i] != want[i]]
            fail(f".jhr has {len(got)} bytes (expected {len(want)}), differing at {offsets[:8]}")

        if not args.patch:
            check_lock(args.novra, os.path.join(root, "untouched", BASE_NAME), root, bytes(want))
            runs, waited = check_toss_meanwhile(
                args.novra, os.path.join(root, "untouched", BASE_NAME), root, msgs)
            print(f"jam_crashmail_e2e: the lock waited for and never broken; {runs} NOVRA runs "
                  f"beside a tossing CrashMail ({waited} of them waited for its lock) lost "
                  "nothing")

        # What CrashMail makes of it: the target's mail crash, the rest as before.
        found = scan(base, os.path.join(work, "after"))
        for m in exportable:
            expected = m.sent_as(crashed=m.to_target)
            if found.get(m.subject) != expected:
                fail(f"after NOVRA, CrashMail sent {m.subject!r} to {found.get(m.subject)}, "
                     f"expected {expected}")
        passed_over = sorted(m.subject for m in msgs if not m.sent and m not in exportable)
        print(f"jam_crashmail_e2e: {len(changed)} messages crashed; CrashMail could export "
              f"{len(exportable)} of {len(msgs) - 1}"
              + (f" (passed over, checked by their bytes only: {passed_over})" if passed_over
                 else ""))
        return 0
    finally:
        if args.keep:
            print(f"kept {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
