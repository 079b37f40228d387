#!/usr/bin/env python3
"""A node in two networks on loopback: NOVRA sets the flavour of what waits in the second
network's outbound through binkd's configuration, and binkd calls by it.

Node A is 2:250/1@fidonet and 21:3/110@fsxnet; its binkd.cfg has two domains, each with an
outbound folder of its own (outbound/ for fidonet, fsxnet/ for fsxnet), and an address line
naming both. C (21:3/111@fsxnet) runs binkd as a server on a port chosen at run time. A's
fidonet outbound holds hold mail for 2:250/2 and for 2:3/111, the fidonet node with C's net and
node: no reason for binkd to call them, and nothing NOVRA is to touch.
1. A's fsxnet outbound holds a normal and a hold packet for C. `novra --binkd-config ...
   3/111@fsx /H` (an alias of fsxnet) merges the normal one into the hold one, its report
   line naming the network (" HOLDing 21:3/111.0@fsxnet (normal to hold)"); A's `binkd -p`
   then does not call C.
2. `novra --list` shows both networks, each address in its 5D form.
3. `novra ... 3/111@fsxnet /C` makes it crash mail (and not 2:3/111's, in fidonet); A's
   `binkd -p` calls C at once, and C's inbound holds one packet with every message of both,
   each exactly once.
Through all of it A's fidonet outbound stays as it was, name for name and byte for byte.

binkd runs under a hard timeout; only the processes this test started are ended. Usage:
domains_e2e.py --novra PATH [--keep]. Exit code 77 (skipped) without binkd.
"""

import argparse
import os
import struct
import subprocess
import sys

import binkd_daemon
from binkd_daemon import free_port
from crashmail_node import SKIP, fail, run_in_temp_folder, skipped_without

PASSWORD = "secret"


def packet(orig, dest, texts):
    """An FTS-0001 type 2 packet from orig to dest ((zone, net, node) each) with one message
    per text."""
    header = bytearray(58)
    struct.pack_into("<HHHHHHHHHHHH", header, 0, orig[2], dest[2], 2026, 11, 24, 12, 0, 0, 0, 2,
                     orig[1], dest[1])
    struct.pack_into("<HH", header, 34, orig[0], dest[0])
    data = bytes(header)
    for text in texts:
        data += struct.pack("<HHHHHHH", 2, orig[2], dest[2], orig[1], dest[1], 0x0100, 0)
        data += b"24 Dec 26  12:00:00\0Sysop C\0Sysop A\0Subject\0" + text.encode("ascii") + b"\0"
    return data + b"\0\0"


def message_texts(data):
    """The texts of a packet's messages, in order."""
    texts, at = [], 58
    while data[at:at + 2] == b"\x02\x00":
        at += 14
        for _ in range(4):
            at = data.index(b"\0", at) + 1
        end = data.index(b"\0", at)
        texts.append(data[at:end].decode("ascii"))
        at = end + 1
    if data[at:] != b"\0\0":
        fail(f"a packet that does not end after its messages: {data[at:]!r}")
    return texts


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def tree(folder):
    """Every file below the folder by its path in it, with its bytes."""
    found = {}
    for where, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(where, name), "rb") as f:
                found[os.path.relpath(os.path.join(where, name), folder)] = f.read()
    return found


def common(name, folder, port):
    return (f'sysname "Node {name}"\nlocation "Loopback"\nsysop "Sysop {name}"\n'
            f"nodeinfo 115200,TCP,BINKP\niport {port}\nlog {folder}/binkd.log\nloglevel 4\n"
            f"conlog 0\npid-file {folder}/binkd.pid\ninbound {folder}/inbound\n"
            f"inbound-nonsecure {folder}/inbound\ntemp-inbound {folder}/tmp\ncall-delay 1\n"
            f"rescan-delay 1\ntry 1\n")


class Setup:
    def __init__(self, root):
        self.a = os.path.join(root, "A")
        self.c = os.path.join(root, "C")
        for folder in (self.a, self.c):
            for sub in ("inbound", "tmp"):
                os.makedirs(os.path.join(folder, sub))
        self.port_a, self.port_c = free_port(), free_port()
        # A's networks: the second's domain line and addresses in an included file.
        write(os.path.join(self.a, "binkd.cfg"), (
            f"domain fidonet {self.a}/outbound 2\n"
            f"include {self.a}/networks.cfg\n"
            "address 2:250/1@fidonet 21:3/110@fsxnet\n"
            + common("A", self.a, self.port_a) +
            f"node 21:3/111@fsxnet 127.0.0.1:{self.port_c} {PASSWORD}\n").encode("ascii"))
        write(os.path.join(self.a, "networks.cfg"),
              f"domain fsxnet {self.a}/fsxnet 21\ndomain fsx alias-for fsxnet\n".encode("ascii"))
        write(os.path.join(self.c, "binkd.cfg"), (
            f"domain fsxnet {self.c}/outbound 21\n"
            "address 21:3/111@fsxnet\n"
            + common("C", self.c, self.port_c) +
            f"node 21:3/110@fsxnet 127.0.0.1:{self.port_a} {PASSWORD}\n").encode("ascii"))
        os.makedirs(os.path.join(self.c, "outbound"))
        self.daemon = None

    def serve_c(self):
        """binkd at C as a server only, in its own process group, ended by stop_c()."""
        self.daemon = binkd_daemon.serve(os.path.join(self.c, "binkd.cfg"), self.c, self.port_c,
                                         "C")

    def stop_c(self):
        binkd_daemon.stop(self.daemon)
        self.daemon = None

    def mailer_run(self):
        """binkd at A as a mailer's event runs it: client only, it calls every node it has mail
        to send to (hold mail is no reason to call) and ends when its queue is empty."""
        done = subprocess.run(["binkd", "-p", os.path.join(self.a, "binkd.cfg")], cwd=self.a,
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            fail(f"binkd -p at A exited {done.returncode}: {done.stderr!r}")

    def novra(self, program, args):
        done = subprocess.run([program, "--no-pause", "--exit-status", "--binkd-config",
                               os.path.join(self.a, "binkd.cfg"), *args], cwd=self.a,
                              capture_output=True, timeout=60)
        if done.returncode not in (0, 1) or done.stderr:
            fail(f"novra {' '.join(args)} exited {done.returncode}:\n"
                 f"{done.stdout.decode('latin-1')}{done.stderr.decode('latin-1')}")
        return done.stdout

    def received(self):
        """The packets in C's inbound, by name."""
        return {name: data for name, data in tree(os.path.join(self.c, "inbound")).items()
                if name.lower().endswith(".pkt")}


def domains(program, root):
    s = Setup(root)
    a_fido = (2, 250, 1)
    a_fsx = (21, 3, 110)
    c = (21, 3, 111)
    fido = os.path.join(s.a, "outbound")
    fsx = os.path.join(s.a, "fsxnet")
    write(os.path.join(fido, "00fa0002.hut"), packet(a_fido, (2, 250, 2), ["Fido hold for B"]))
    write(os.path.join(fido, "0003006f.hut"), packet(a_fido, (2, 3, 111), ["Fido 3/111 hold"]))
    fido_before = tree(fido)
    normal = packet(a_fsx, c, ["Normal one", "Normal two"])
    write(os.path.join(fsx, "0003006f.out"), normal)
    write(os.path.join(fsx, "0003006f.hut"), packet(a_fsx, c, ["Held one"]))

    # 1. Hold: merged into the hold packet; binkd -p does not call C.
    out = s.novra(program, ["3/111@fsx", "/H"])
    line = (b" HOLDing 21:3/111.0@fsxnet (normal to hold): 1 packet, %d bytes, 0 listed files"
            % len(normal))
    if line not in out:
        fail(f"novra /H on fsxnet said {out!r}")
    if sorted(tree(fsx)) != ["0003006f.hut"]:
        fail(f"after /H A's fsxnet outbound holds {sorted(tree(fsx))}")
    s.serve_c()
    try:
        s.mailer_run()
    finally:
        s.stop_c()
    if s.received():
        fail(f"binkd -p called C for hold mail: C received {sorted(s.received())}")
    if sorted(tree(fsx)) != ["0003006f.hut"]:
        fail(f"after binkd -p A's fsxnet outbound holds {sorted(tree(fsx))}")
    if tree(fido) != fido_before:
        fail(f"A's fidonet outbound changed: {sorted(tree(fido))}")
    print("ok: /H on the second network's node; binkd -p did not call it")

    # 2. The listing of both networks, each address in 5D.
    listing = s.novra(program, ["--list", "--plain"]).decode("latin-1").split("\n")
    addresses = [row.split("\t")[0] for row in listing[1:] if row]
    if addresses != ["2:3/111.0@fidonet", "2:250/2.0@fidonet", "21:3/111.0@fsxnet"]:
        fail(f"novra --list --plain showed {listing!r}")
    print("ok: the listing shows both networks' addresses in 5D")

    # 3. Crash: binkd -p calls C at once; every message arrives once.
    out = s.novra(program, ["3/111@fsxnet", "/C"])
    if b"CRASHing 21:3/111.0@fsxnet (hold to crash): 1 packet" not in out:
        fail(f"novra /C on fsxnet said {out!r}")
    s.serve_c()
    try:
        s.mailer_run()
    finally:
        s.stop_c()
    got = s.received()
    if len(got) != 1:
        fail(f"C received {sorted(got)}, not one packet")
    texts = message_texts(next(iter(got.values())))
    if sorted(texts) != ["Held one", "Normal one", "Normal two"]:
        fail(f"C received the messages {texts}")
    left = [name for name in tree(fsx) if not name.endswith((".try", ".bsy", ".csy"))]
    if left:
        fail(f"after the call A's fsxnet outbound holds {sorted(left)}")
    if tree(fido) != fido_before:
        fail(f"A's fidonet outbound changed: {sorted(tree(fido))}")
    print("ok: /C on the second network's node; binkd -p called it and it got every message once")

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--novra", required=True)
    parser.add_argument("--keep", action="store_true")
    opts = parser.parse_args()
    if skipped_without(["binkd"]):
        return SKIP
    return run_in_temp_folder("novra-domains-", opts.keep,
                              lambda root: domains(os.path.abspath(opts.novra), root))

if __name__ == "__main__":
    sys.exit(main())
