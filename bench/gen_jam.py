#!/usr/bin/env python3
"""Writes a JAM message base of N netmail messages (NAME.jhr, .jdx, .jdt, .jlr) for the benchmarks.

The mix is a busy node's netmail area kept in JAM: most messages go to other nodes, a share goes
to the target node (250/10 unless told otherwise; 10 % by default, every message with --all),
some of those to its points (a ".POINT" in DADDRESS), some are already SENT or READ, a few carry
FILEATTACH, CRASH or HOLD, and a few numbers are holes (an index record of all ones) or DELETED
messages. The base is the same for the same N and seed, byte for byte.

The layout is JAM's: a 1,024-byte base header, then each message's 76-byte header and its
subfields (sender, receiver, subject, OADDRESS, DADDRESS, MSGID), the texts in .jdt, one 8-byte
index record per number from BaseMsgNum on.

Prints one JSON line: the counts the benchmark checks a run against (the messages that
"NOVRA --jam BASE <target> /C" must change, and how many records the index has).
"""

import argparse
import json
import os
import random
import struct
import sys
import zlib

LOCAL, PRIVATE, READ, SENT = 0x1, 0x4, 0x8, 0x10
HOLD, CRASH, FILEATTACH = 0x80, 0x100, 0x2000
TYPENET, DELETED = 0x2000000, 0x80000000
BASE_MSG_NUM = 1
NO_MESSAGE = 0xFFFFFFFF

NAMES = ["Sysop", "Jon Doe", "Ann Smith", "Hubert Ray", "Areafix", "Mara Kell", "Piet Vos"]
SUBJECTS = ["Re: poll schedule", "nodelist update", "test", "%HELP", "file request",
            "Re: outage tonight", "new point setup"]
OTHER_NETS = [100, 104, 200, 201, 230, 240, 250, 251, 252, 260, 270, 280, 290, 301, 310]
WORDS = ("the node will poll at night please check the link and send the files again when "
         "the new nodelist is out we can switch the route for this net").split()


def subfield(lo, data):
    return struct.pack("<HHI", lo, 0, len(data)) + data


def jam_crc(text):
    """JAM's CRC-32: the common one without its final inversion."""
    return zlib.crc32(text) ^ 0xFFFFFFFF


def message(rng, number, target, share, text_offset, created):
    """The header with its subfields, the text, and whether a /C run for the target changes it."""
    to_target = rng.random() < share
    point = 0
    if to_target:
        net, node = target
        if share < 1 and rng.random() < 0.2:
            point = rng.randint(1, 40)
    else:
        net, node = rng.choice(OTHER_NETS), rng.randint(1, 999)
        if (net, node) == target:
            node += 1
    attr = LOCAL | PRIVATE | TYPENET
    roll = rng.random()
    if share < 1:
        if roll < 0.10:
            attr |= SENT
        elif roll < 0.13:
            attr |= READ
        elif roll < 0.16:
            attr |= FILEATTACH
        elif roll < 0.19:
            attr |= HOLD
        elif roll < 0.21:
            attr |= CRASH
    # A /C run changes (and reports) every unsent, unread one to the node itself, CRASH or not.
    changes = to_target and point == 0 and not attr & (SENT | READ)
    dest = f"2:{net}/{node}" + (f".{point}" if point else "")
    to = rng.choice(NAMES).encode()
    subs = (subfield(2, rng.choice(NAMES).encode()) + subfield(3, to)
            + subfield(6, rng.choice(SUBJECTS).encode()) + subfield(0, b"2:250/1")
            + subfield(1, dest.encode()) + subfield(4, f"2:250/1 {number:08x}".encode()))
    text = (" ".join(rng.choice(WORDS) for _ in range(rng.randint(8, 60))) + "\r").encode()
    header = struct.pack("<4sHHIIIIIIIIIIIIIIIII", b"JAM\0", 1, 0, len(subs), 0, NO_MESSAGE,
                         NO_MESSAGE, 0, 0, 0, created, 0, created, number, attr, 0,
                         text_offset, len(text), NO_MESSAGE, 0)
    return header + subs, text, jam_crc(to.lower()), changes


def generate(folder, name, count, seed, target, share):
    rng = random.Random(seed)
    created = 1700000000
    jhr = bytearray(1024)
    index = bytearray()
    jdt = bytearray()
    changed = active = 0
    for i in range(count):
        number = BASE_MSG_NUM + i
        if rng.random() < 0.01 and share < 1:  # a hole: a number whose message was purged
            index += struct.pack("<II", NO_MESSAGE, NO_MESSAGE)
            continue
        header, text, crc, changes = message(rng, number, target, share, len(jdt), created)
        if rng.random() < 0.01 and share < 1:  # a deleted message keeps its header
            header = header[:52] + struct.pack("<I", struct.unpack_from("<I", header, 52)[0]
                                               | DELETED) + header[56:]
            changes = False
        else:
            active += 1
        index += struct.pack("<II", crc, len(jhr))
        jhr += header
        jdt += text
        changed += changes
    struct.pack_into("<4sIIIII", jhr, 0, b"JAM\0", created, 1, active, NO_MESSAGE, BASE_MSG_NUM)
    os.makedirs(folder, exist_ok=True)
    for ext, data in ((".jhr", jhr), (".jdx", index), (".jdt", jdt), (".jlr", b"")):
        with open(os.path.join(folder, name + ext), "wb") as f:
            f.write(data)
    return {"messages": count, "records": len(index) // 8, "changed": changed,
            "jhr_bytes": len(jhr), "jdx_bytes": len(index)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("count", type=int)
    parser.add_argument("--name", default="netmail", help="the base's name (netmail.jhr ...)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--target", default="250/10", help="NET/NODE the run is for")
    parser.add_argument("--share", type=float, default=0.10,
                        help="the share of messages to the target node")
    parser.add_argument("--all", action="store_true",
                        help="every message an unsent one to the target node: all change")
    args = parser.parse_args()
    net, node = (int(x) for x in args.target.split("/"))
    share = 1.0 if args.all else args.share
    print(json.dumps(generate(args.folder, args.name, args.count, args.seed, (net, node), share)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
