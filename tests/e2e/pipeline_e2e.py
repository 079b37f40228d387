#!/usr/bin/env python3
"""The whole mail pipeline on loopback: NOVRA sets the flavour, CrashMail II packs by it, binkd
delivers by it, CrashMail at the other end tosses what arrived.

Two nodes of zone 2, A (2:250/1) and B (2:250/2), each with its own binkd (a port chosen at run
time), BSO outbound, inbound and CrashMail configuration from examples/pipeline/ (its @NAMES@
filled in). A's event is the file examples/pipeline/crash-and-poll.sh itself, which the README
gives operators, run with its settings in the environment:
0. While another program holds the lock file, A's event waits LOCK_WAIT seconds, fails with
   NOVRA's status 75 and does nothing more: no message changed, nothing packed, no call.
1. A's netmail holds messages to B and one to 2:250/3 as a control. A's event crashes B's
   (`novra 250/2 /C`, its report lines in the log), CrashMail packs them as crash
   (00fa0002.cut, seen by binkd when it starts) and the control as normal (00fa0003.out),
   setting Sent on all three, and binkd calls B and delivers the crash packet; `crashmail TOSS` at B brings the messages into
   B's netmail folder with their texts. The control stays in A's outbound. Of A's messages
   only bytes 186-187 differ, and Crash is set in those to B alone.
2. A new message to B: `novra 250/2 /H` holds it; SCAN packs it as hold (00fa0002.hut). A's
   own mailer run does not send it (hold mail is no reason to call). B polls A and picks it up;
   B tosses it.
2b. A message to B packed normal and a new one not yet packed: the event with HOLD_PACKED=250/2
   holds both in one NOVRA run, the message first (its line before the node's in the log), so
   its SCAN packs the new one as hold too: A's mailer run finds only hold mail for B, and B's
   poll fetches both.

Then mail already packed, with two fresh nodes (the event's outbound step, --binkd-config):
3. Two messages packed normal for B: the event with HOLD_PACKED=250/2 holds them (00fa0002.out
   becomes .hut), its binkd -p does not call B, B's poll fetches them and B tosses both. A new
   message to B that CrashMail's next SCAN packs goes into a new .out, beside the .hut (B's poll
   takes it too: a session sends everything queued).
4. A message packed normal for B: the event with CRASH_PACKED=250/2 crashes it, its binkd -p
   calls B at once and B tosses it.
5. A normal and a crash packet for B side by side: `novra --binkd-config ... 250/2 /C` leaves one
   .cut, A's mailer run delivers it and B tosses each message exactly once; CrashMail's next SCAN
   appends new crash mail to that .cut.
6. While binkd calls B (its .csy; a listener that never answers stands in for B), NOVRA leaves
   B's packet alone and says so.

Every daemon and client runs under a hard timeout; only the processes this test started are
ended. Usage: pipeline_e2e.py --novra PATH [--keep]. Exit code 77 (skipped) without binkd or
crashmail.
"""

import argparse
import fcntl
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import time

import binkd_daemon
from binkd_daemon import free_port
from crashmail_node import (ATTR_OFFSET, CRASH, LOCAL, SENT, SKIP, fail, run_in_temp_folder,
                            skipped_without, snapshot)

# A line of binkd's log form, as NOVRA's --log writes it: its level, date, time, process, text.
LOG_LINE = re.compile(rb"([!?+-]) \d\d (?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                      rb"\d\d:\d\d:\d\d \[(\d+)\] (.+)")

HERE = os.path.dirname(os.path.abspath(__file__))
RECIPE = os.path.join(HERE, "..", "..", "examples", "pipeline")
EVENT = os.path.join(RECIPE, "crash-and-poll.sh")
# Stands in for binkd in the event: notes what the outbound holds when the mailer starts, then
# is binkd.
BINKD_SEEING_OUTBOUND = """#!/bin/sh
echo $(ls "$OUTBOUND") >>"$SEEN"
exec binkd "$@"
"""


def message(to_node, subject, text, attr=LOCAL):
    """A stored message from 2:250/1 to 2:250/<to_node>, as a mail editor saves it."""
    header = bytearray(190)
    for offset, size, value in ((0, 36, "Sysop A"), (36, 36, "Sysop B"), (72, 72, subject),
                                (144, 20, "24 Dec 26  12:00:00")):
        data = value.encode("ascii")[: size - 1]
        header[offset:offset + len(data)] = data
    struct.pack_into("<HHHHH", header, 166, to_node, 1, 0, 250, 250)
    struct.pack_into("<H", header, ATTR_OFFSET, attr)
    body = b"\x01INTL 2:250/%d 2:250/1\r" % to_node + text.encode("ascii") + b"\r\0"
    return bytes(header) + body


class Node:
    def __init__(self, root, name, node, peer_node):
        self.name, self.node = name, node
        self.dir = os.path.join(root, name)
        for sub in ("netmail", "outbound", "inbound", "tmp", "bad"):
            os.makedirs(os.path.join(self.dir, sub))
        self.port = free_port()
        self.peer_node = peer_node
        self.daemon = None

    def configure(self, peer):
        values = {
            "DIR": self.dir, "NODE": str(self.node), "PORT": str(self.port),
            "PEER_NODE": str(self.peer_node), "PEER_PORT": str(peer.port), "NAME": self.name,
        }
        for template, target in (("binkd.cfg.in", "binkd.cfg"),
                                 ("crashmail.prefs.in", "crashmail.prefs")):
            with open(os.path.join(RECIPE, template)) as f:
                text = f.read()
            for key, value in values.items():
                text = text.replace(f"@{key}@", value)
            with open(os.path.join(self.dir, target), "w") as f:
                f.write(text)
        # The netmail folder relative to the node's folder, where the event starts NOVRA.
        with open(self.path("NOVRA.CFG"), "wb") as f:
            f.write(b"netmail\r\n")

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def run(self, args, what, timeout=60):
        done = subprocess.run(args, cwd=self.dir, capture_output=True, timeout=timeout)
        if done.returncode != 0:
            fail(f"{what} at {self.name} exited {done.returncode}:\n"
                 f"{done.stdout.decode('latin-1')}{done.stderr.decode('latin-1')}")
        return done

    def crashmail(self, *args):
        return self.run(["crashmail", "SETTINGS", self.path("crashmail.prefs"), *args],
                        "crashmail " + " ".join(args))

    def serve(self):
        """binkd as a server only, in its own process group, ended by stop()."""
        self.daemon = binkd_daemon.serve(self.path("binkd.cfg"), self.dir, self.port, self.name)

    def stop(self):
        binkd_daemon.stop(self.daemon)
        self.daemon = None

    def mailer_run(self):
        """binkd as the mailer's event runs it: client only, it calls every node it has mail
        to send to (hold mail is no reason to call) and ends when its queue is empty."""
        self.run(["binkd", "-p", self.path("binkd.cfg")], "binkd -p", timeout=60)

    def poll(self, peer):
        """A client-only binkd that polls the peer and picks up what waits there for it."""
        self.run(["binkd", "-p", "-P", f"2:250/{peer.node}", self.path("binkd.cfg")],
                 f"binkd's poll of {peer.name}", timeout=60)

    def event(self, program, address, lock_wait=60, hold_packed="", crash_packed=""):
        """The event script as the README gives it, with this node's paths and programs; binkd
        is seen through BINKD_SEEING_OUTBOUND."""
        spy = self.path("binkd-seeing-outbound")
        with open(spy, "w") as f:
            f.write(BINKD_SEEING_OUTBOUND)
        os.chmod(spy, 0o755)
        env = dict(os.environ, ADDRESS=address, FTN_DIR=self.dir,
                   LOCK_FILE=self.path("ftn.lock"), LOCK_WAIT=str(lock_wait),
                   LOG_FILE=self.path("novra.log"), BINKD_CFG=self.path("binkd.cfg"),
                   NOVRA=program, CRASHMAIL="crashmail", BINKD=spy,
                   OUTBOUND=self.path("outbound"), SEEN=self.path("outbound-seen"),
                   HOLD_PACKED=hold_packed, CRASH_PACKED=crash_packed)
        env.pop("CRASHMAIL_PREFS", None)
        return subprocess.run(["sh", EVENT], cwd="/", env=env, capture_output=True, timeout=120)

    def seen_by_mailer(self):
        """What the outbound held each time the event started binkd."""
        if not os.path.exists(self.path("outbound-seen")):
            return []
        with open(self.path("outbound-seen")) as f:
            return [set(call.split()) for call in f.read().splitlines()]

    def log(self):
        with open(self.path("novra.log"), "rb") as f:
            return f.read()

    def log_runs(self):
        """The NOVRA runs of the --log file, in order: each as its BEGIN line's text, its other
        lines as (level, text) and its exit status. Every line must be in binkd's form, each run
        after a blank line, of one process, between its BEGIN and its END line."""
        log = self.log()
        if not log.startswith(b"\n"):
            fail(f"the log does not begin with a run's blank line: {log[:80]!r}")
        runs = []
        for block in log[1:].split(b"\n\n"):
            lines = block.rstrip(b"\n").split(b"\n")
            parsed = [LOG_LINE.fullmatch(line) for line in lines]
            if not all(parsed):
                fail(f"a line of the log is not in binkd's form: {block!r}")
            if len({m.group(2) for m in parsed}) != 1:
                fail(f"a run's lines are of more than one process: {block!r}")
            first, last = parsed[0], parsed[-1]
            ended = re.fullmatch(rb"END, exit status (\d+)", last.group(3))
            if first.group(1) != b"+" or not first.group(3).startswith(b"BEGIN, novra ") or \
                    last.group(1) != b"+" or not ended:
                fail(f"a run of the log is not between its BEGIN and END lines: {block!r}")
            runs.append((first.group(3), [(m.group(1), m.group(3)) for m in parsed[1:-1]],
                         int(ended.group(1))))
        return runs

    def outbound(self):
        found = set()
        for folder, _, files in os.walk(self.path("outbound")):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.path("outbound")))
        return {name for name in found if not name.endswith((".bsy", ".csy", ".try"))}

    def subjects(self):
        """The subjects of the messages in the netmail folder, by file name (1.msg, the
        high-water mark, left out)."""
        found = {}
        for name in os.listdir(self.path("netmail")):
            with open(self.path("netmail", name), "rb") as f:
                data = f.read()
            if name != "1.msg" and len(data) >= 190:
                found[name] = (data[72:144].split(b"\0")[0].decode("latin-1"), data[190:])
        return found


def novra(program, node, args):
    done = subprocess.run([program, "--no-pause", "--exit-status", "--netmail", "netmail", *args], cwd=node.dir,
                          capture_output=True, timeout=60)
    if done.returncode != 0:
        fail(f"novra {' '.join(args)} at {node.name} exited {done.returncode}:\n"
             f"{done.stdout.decode('latin-1')}{done.stderr.decode('latin-1')}")
    return done.stdout


def only_attribute_changed(before, after, changed):
    for name, old in before.items():
        new = after[name]
        if len(new) != len(old):
            fail(f"{name} changed its length")
        differs = [i for i in range(len(old)) if old[i] != new[i]]
        if name in changed:
            if any(i not in (ATTR_OFFSET, ATTR_OFFSET + 1) for i in differs) or not differs:
                fail(f"{name} differs at {differs[:8]}, not just in its attribute word")
        elif differs:
            fail(f"{name}, which NOVRA was not to change, differs at {differs[:8]}")


def pipeline(program, root):
    a = Node(root, "A", 1, 2)
    b = Node(root, "B", 2, 1)
    a.configure(b)
    b.configure(a)
    texts = {"2.msg": ("Poll tonight", "First message to B."),
             "3.msg": ("Nodelist", "Second message to B."),
             "4.msg": ("Control", "To 2:250/3, which no one calls.")}
    for name, (subject, text) in texts.items():
        with open(a.path("netmail", name), "wb") as f:
            f.write(message(3 if subject == "Control" else 2, subject, text))

    # 0. The lock held elsewhere: the event gives up with NOVRA's status, touching nothing.
    before = snapshot(a.path("netmail"))
    with open(a.path("ftn.lock"), "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        done = a.event(program, "250/2", lock_wait=1)
    if done.returncode != 75 or b"novra failed with status 75" not in done.stderr:
        fail(f"A's event under a held lock exited {done.returncode}, not 75:\n"
             f"{done.stdout.decode('latin-1')}{done.stderr.decode('latin-1')}")
    only_attribute_changed(before, snapshot(a.path("netmail")), set())
    if a.outbound() or a.seen_by_mailer():
        fail(f"A's event went on after the lock was not had: outbound {sorted(a.outbound())}, "
             f"mailer runs {a.seen_by_mailer()}")
    runs = a.log_runs()
    if len(runs) != 1 or runs[0][2] != 75 or not any(
            level == b"!" and text.startswith(b"could not lock") for level, text in runs[0][1]):
        fail(f"the log does not tell the lock not had and status 75: {a.log()!r}")
    print("ok: with the lock held elsewhere A's event failed with 75 and did nothing")

    # 1. Crash to B, by A's event.
    b.serve()
    try:
        done = a.event(program, "250/2")
    finally:
        b.stop()
    if done.returncode != 0 or any(line.startswith(b"novra") for line in done.stderr.splitlines()):
        fail(f"A's event exited {done.returncode}:\n"
             f"{done.stdout.decode('latin-1')}{done.stderr.decode('latin-1')}")
    log = a.log()
    for line in (b"CRASHing #2 to 250/2.0", b"CRASHing #3 to 250/2.0"):
        if line not in log:
            fail(f"novra did not report {line!r} in the log: {log!r}")
    # CrashMail set Sent on all three when it packed them: only their attribute words differ,
    # and Crash stands in those to B alone.
    after = snapshot(a.path("netmail"))
    only_attribute_changed(before, after, set(texts))
    for name in texts:
        attr = struct.unpack_from("<H", after[name], ATTR_OFFSET)[0]
        if attr & SENT == 0 or bool(attr & CRASH) != (name != "4.msg"):
            fail(f"{name} has the attribute word {attr:#06x} after A's event")
    if a.seen_by_mailer() != [{"00fa0002.cut", "00fa0003.out"}]:
        fail(f"the mailer found {a.seen_by_mailer()}, not crash for B and normal for 250/3")
    if a.outbound() != {"00fa0003.out"}:
        fail(f"after A's event its outbound holds {sorted(a.outbound())}")
    b.crashmail("TOSS")
    arrived = {subject: text for subject, text in b.subjects().values()}
    for subject, text in (texts["2.msg"], texts["3.msg"]):
        if subject not in arrived or text.encode("ascii") not in arrived[subject]:
            fail(f"{subject!r} did not arrive at B with its text: {sorted(arrived)}")
    if "Control" in arrived:
        fail("the control message reached B")
    print("ok: A's event crashed the mail for B, packed it as crash and delivered it; "
          "B tossed it; the control stayed")

    # 2. Hold for B.
    with open(a.path("netmail", "5.msg"), "wb") as f:
        f.write(message(2, "Pick me up", "Held until B calls."))
    before = snapshot(a.path("netmail"))
    out = novra(program, a, ["250/2", "/H"])
    if b" HOLDing #5 for 250/2.0" not in out or b"#2 " in out or b"#3 " in out:
        fail(f"novra /H did not hold only the new message: {out!r}")
    only_attribute_changed(before, snapshot(a.path("netmail")), {"5.msg"})
    a.crashmail("SCAN")
    if a.outbound() != {"00fa0002.hut", "00fa0003.out"}:
        fail(f"CrashMail packed {sorted(a.outbound())}, not hold for B")
    b.serve()
    try:
        a.mailer_run()
    finally:
        b.stop()
    if "00fa0002.hut" not in a.outbound():
        fail("A's own mailer run sent the held mail")
    if any(name.endswith(".pkt") for name in os.listdir(b.path("inbound"))):
        fail("B received a packet from A's mailer run")
    a.serve()
    try:
        b.poll(a)
    finally:
        a.stop()
    if a.outbound() != {"00fa0003.out"}:
        fail(f"after B's poll A's outbound holds {sorted(a.outbound())}")
    b.crashmail("TOSS")
    arrived = {subject: text for subject, text in b.subjects().values()}
    if "Pick me up" not in arrived or b"Held until B calls." not in arrived["Pick me up"]:
        fail(f"the held message did not arrive at B: {sorted(arrived)}")
    print("ok: hold mail stayed on A's mailer run and went out when B polled")

    # 2b. Mail for B both packed and not yet packed: the event's one run for HOLD_PACKED holds
    # the message and then the packet, so CrashMail packs the message as hold too and A's mailer
    # run does not call B; B's poll fetches both.
    write_message(a, "6.msg", 2, "Packed normal", "Packed before the event.")
    a.crashmail("SCAN")
    write_message(a, "7.msg", 2, "Not yet packed", "Packed by the event's SCAN.")
    b.serve()
    try:
        event_ok(a, program, address="250/4", hold_packed="250/2")
    finally:
        b.stop()
    log = a.log()
    for line in (b" HOLDing #7 for 250/2.0", b" HOLDing 2:250/2.0 (normal to hold): 1 packet"):
        if line not in log:
            fail(f"the event's NOVRA did not report {line!r}: {log!r}")
    if log.index(b" HOLDing #7 for 250/2.0") > log.index(b" HOLDing 2:250/2.0"):
        fail(f"the event's NOVRA changed the packed mail before the messages: {log!r}")
    # The run for HOLD_PACKED, the event's last: its lines of both stores reach its log, each
    # at its level (the ends of the lines, their sizes and the elapsed time, left out).
    args, lines, status = a.log_runs()[-1]
    wanted = [(b"+", b"HOLDing #7 for 250/2.0"),
              (b"+", b"HOLDing 2:250/2.0 (normal to hold): 1 packet"),
              (b"-", b"Messages modified - 1"), (b"-", b"Nodes modified    - 1"),
              (b"-", b"Elapsed Time")]
    got = [(level, text[:len(want)]) for (level, text), (_, want) in zip(lines, wanted)]
    if not args.endswith(b"250/2 /H") or status != 0 or len(lines) != len(wanted) or \
            got != wanted:
        fail(f"the combined run's lines did not all reach the log: {a.log()!r}")
    seen = {name for name in a.seen_by_mailer()[-1] if not name.endswith(".try")}
    if seen != {"00fa0002.hut", "00fa0003.out"}:
        fail(f"the mailer found {sorted(seen)}, not only hold mail for B")
    if any(name.endswith(".pkt") for name in os.listdir(b.path("inbound"))):
        fail("A's event called B with hold mail")
    a.serve()
    try:
        b.poll(a)
    finally:
        a.stop()
    b.crashmail("TOSS")
    arrived = {subject for subject, _ in b.subjects().values()}
    if not {"Packed normal", "Not yet packed"} <= arrived:
        fail(f"B's poll did not fetch both: {sorted(arrived)}")
    print("ok: the event held B's messages and packed mail in one run; B's poll fetched both")


def write_message(node, name, to_node, subject, text, attr=LOCAL):
    with open(node.path("netmail", name), "wb") as f:
        f.write(message(to_node, subject, text, attr))


def received(node):
    """The subjects B's netmail folder holds after a toss, each as often as it came."""
    node.crashmail("TOSS")
    return sorted(subject for subject, _ in node.subjects().values())


def event_ok(node, program, address="250/3", **kwargs):
    done = node.event(program, address, **kwargs)
    if done.returncode != 0 or done.stderr:
        fail(f"{node.name}'s event exited {done.returncode}:\n"
             f"{done.stdout.decode('latin-1')}{done.stderr.decode('latin-1')}")


def packed_pipeline(program, root):
    a = Node(root, "A", 1, 2)
    b = Node(root, "B", 2, 1)
    a.configure(b)
    b.configure(a)
    cfg = a.path("binkd.cfg")

    # 3. Hold what is packed for B.
    write_message(a, "2.msg", 2, "Packed one", "First packed for B.")
    write_message(a, "3.msg", 2, "Packed two", "Second packed for B.")
    a.crashmail("SCAN")
    if a.outbound() != {"00fa0002.out"}:
        fail(f"CrashMail packed {sorted(a.outbound())}, not normal mail for B")
    b.serve()
    try:
        event_ok(a, program, hold_packed="250/2")
    finally:
        b.stop()
    if b" HOLDing 2:250/2.0 (normal to hold): 1 packet" not in a.log():
        fail(f"the event's NOVRA did not hold B's packet: {a.log()!r}")
    if a.seen_by_mailer() != [{"00fa0002.hut"}] or a.outbound() != {"00fa0002.hut"}:
        fail(f"the mailer found {a.seen_by_mailer()}, the outbound holds {sorted(a.outbound())}")
    if os.listdir(b.path("inbound")):
        fail("A's event called B with hold mail")
    held = open(a.path("outbound", "00fa0002.hut"), "rb").read()
    write_message(a, "4.msg", 2, "After the hold", "Normal again.")
    a.crashmail("SCAN")
    if a.outbound() != {"00fa0002.hut", "00fa0002.out"} or \
            open(a.path("outbound", "00fa0002.hut"), "rb").read() != held:
        fail(f"CrashMail's SCAN after the hold packed {sorted(a.outbound())}")
    a.serve()
    try:
        b.poll(a)
    finally:
        a.stop()
    if received(b) != ["After the hold", "Packed one", "Packed two"]:
        fail(f"B's poll fetched {received(b)}")
    if a.outbound():
        fail(f"after B's poll A's outbound holds {sorted(a.outbound())}")
    print("ok: the event held the packed mail, did not call B, B's poll fetched it")

    # 4. Crash what is packed for B now.
    write_message(a, "5.msg", 2, "Packed three", "Crashed once packed.")
    a.crashmail("SCAN")
    b.serve()
    try:
        event_ok(a, program, hold_packed="", crash_packed="250/2")
    finally:
        b.stop()
    if a.seen_by_mailer()[-1] != {"00fa0002.cut"} or a.outbound():
        fail(f"the mailer found {a.seen_by_mailer()}, the outbound holds {sorted(a.outbound())}")
    if received(b) != ["After the hold", "Packed one", "Packed three", "Packed two"]:
        fail(f"B holds {received(b)} after the crash")
    print("ok: the event crashed the packed mail and binkd delivered it at once")

    # 5. A normal and a crash packet: one crash packet, every message once.
    write_message(a, "6.msg", 2, "Normal side", "In the .out.")
    write_message(a, "7.msg", 2, "Crash side", "In the .cut.", attr=LOCAL | CRASH)
    a.crashmail("SCAN")
    if a.outbound() != {"00fa0002.out", "00fa0002.cut"}:
        fail(f"CrashMail packed {sorted(a.outbound())}, not a .out and a .cut")
    out = novra_outbound(program, a, cfg, ["250/2", "/C"])
    if b"CRASHing 2:250/2.0 (normal to crash): 1 packet" not in out:
        fail(f"novra /C on the outbound said {out!r}")
    if a.outbound() != {"00fa0002.cut"}:
        fail(f"after /C the outbound holds {sorted(a.outbound())}")
    write_message(a, "8.msg", 2, "Crash later", "Appended by CrashMail.", attr=LOCAL | CRASH)
    a.crashmail("SCAN")
    if a.outbound() != {"00fa0002.cut"}:
        fail(f"CrashMail's SCAN after /C packed {sorted(a.outbound())}")
    b.serve()
    try:
        a.mailer_run()
    finally:
        b.stop()
    if received(b) != ["After the hold", "Crash later", "Crash side", "Normal side", "Packed one",
                       "Packed three", "Packed two"]:
        fail(f"B holds {received(b)} after the merge")
    print("ok: a .out and a .cut became one .cut; B received every message once")

    # 6. binkd calling B: NOVRA leaves B's files alone.
    write_message(a, "9.msg", 2, "While calling", "Waits for the call.")
    a.crashmail("SCAN")
    silent = socket.socket()
    silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # B's own port, just closed
    silent.bind(("127.0.0.1", b.port))
    silent.listen(1)
    caller = subprocess.Popen(["binkd", "-p", cfg], cwd=a.dir, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.time() + 20
        while not os.path.exists(a.path("outbound", "00fa0002.csy")):
            if time.time() > deadline or caller.poll() is not None:
                fail("binkd -p made no .csy for B")
            time.sleep(0.02)
        before = open(a.path("outbound", "00fa0002.out"), "rb").read()
        done = subprocess.run([program, "--no-pause", "--exit-status", "--binkd-config", cfg,
                               "250/2", "/C"], cwd=a.dir, capture_output=True, timeout=60)
        if done.returncode != 1 or \
                b"Skipping 2:250/2.0: 00fa0002.csy says another program works with the node" \
                not in done.stdout:
            fail(f"novra beside binkd's call exited {done.returncode}: {done.stdout!r}")
        if open(a.path("outbound", "00fa0002.out"), "rb").read() != before or \
                os.path.exists(a.path("outbound", "00fa0002.cut")):
            fail("novra changed B's files while binkd called B")
    finally:
        os.killpg(caller.pid, signal.SIGTERM)
        caller.wait(timeout=10)
        silent.close()
    print("ok: while binkd called B, NOVRA left B's packet alone and said so")

    # 7. B unreachable: binkd records the failed call in B's .try and, at its `try 1`, holds B
    # with a .hld; the listing shows both as binkd wrote them.
    a.mailer_run()
    if not os.path.exists(a.path("outbound", "00fa0002.try")) or "00fa0002.hld" not in a.outbound():
        fail(f"binkd's failed call left {sorted(os.listdir(a.path('outbound')))}")
    held_until = open(a.path("outbound", "00fa0002.hld"), "rb").read().decode("ascii")
    plain = novra_outbound(program, a, cfg, ["--list", "--plain", "250/2"]).decode("latin-1")
    lines = plain.split("\n")
    if lines[0] != "#address\tflavours\tpackets\tpacket-bytes\tfiles\tfile-bytes\t" \
            "oldest-seconds\tflags" or len(lines) != 3 or lines[2] != "" or \
            not re.fullmatch(r"2:250/2\.0\tnormal\t1\t\d+\t0\t0\t\d+\thold-until=" + held_until +
                             r",tries=0/0,last=Connection refused", lines[1]):
        fail(f"novra --list --plain after the failed call said {plain!r}")
    people = novra_outbound(program, a, cfg, ["--list", "250/2"])
    if not re.search(rb" hold until \d{4}-\d\d-\d\d \d\d:\d\d UTC,"
                     rb"tries 0 ok 0 failed: Connection refused\r\n$", people):
        fail(f"novra --list after the failed call said {people!r}")
    print("ok: after a failed call the listing shows binkd's tries, its error and the hold")


def novra_outbound(program, node, cfg, args):
    done = subprocess.run([program, "--no-pause", "--exit-status", "--binkd-config", cfg, *args],
                          cwd=node.dir, capture_output=True, timeout=60)
    if done.returncode != 0:
        fail(f"novra --binkd-config {' '.join(args)} at {node.name} exited {done.returncode}:\n"
             f"{done.stdout.decode('latin-1')}{done.stderr.decode('latin-1')}")
    return done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--novra", required=True)
    parser.add_argument("--keep", action="store_true")
    opts = parser.parse_args()
    if skipped_without(["binkd", "crashmail"]):
        return SKIP

    def both(root):
        pipeline(os.path.abspath(opts.novra), os.path.join(root, "netmail"))
        packed_pipeline(os.path.abspath(opts.novra), os.path.join(root, "packed"))

    return run_in_temp_folder("novra-pipeline-", opts.keep, both)

if __name__ == "__main__":
    sys.exit(main())
