#!/usr/bin/env python3
"""Writes a netmail folder of N stored messages (FTS-0001 *.MSG files) for the benchmarks.

The mix is the one a busy node's netmail folder shows: most messages go to other nodes, a share
goes to the target node (250/10 unless told otherwise), some are addressed to points (a TOPT
kludge line in the text), some are already Sent or Recd, a few carry FileAttached, Crash or Hold.
The folder is the same for the same N and seed, byte for byte.

Message names are 8.3 DOS names whose part before the dot reads as a number from 1 to 32767:
1.MSG .. 32767.MSG first, then the same numbers with a suffix letter (1A.MSG, 1B.MSG, ...), so
100,000 distinct names stay in range. The letters D and E are never used: after digits they would
start an exponent in the number rule.

Prints one JSON line: the counts the benchmark checks a run against.
"""

import argparse
import json
import os
import random
import struct
import sys

HEADER_SIZE = 190
ATTR_PRIVATE = 0x0001
ATTR_CRASH = 0x0002
ATTR_RECD = 0x0004
ATTR_SENT = 0x0008
ATTR_FILE = 0x0010
ATTR_KILLSENT = 0x0080
ATTR_LOCAL = 0x0100
ATTR_HOLD = 0x0200

MAX_NUMBER = 32767
SUFFIXES = "ABCFGHJKLMNPQRSTUVWXYZ"  # no D or E (exponent), no I or O (look like digits)

NAMES = ["Sysop", "Jon Doe", "Ann Smith", "Hubert Ray", "Areafix", "Filefix", "Mara Kell",
         "Uwe Brandt", "Lisa Moor", "Piet Vos"]
SUBJECTS = ["Re: poll schedule", "nodelist update", "test", "Re: echomail links", "%HELP",
            "file request", "Re: outage tonight", "new point setup", "C:\\FILES\\NODEDIFF.A12"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
OTHER_NETS = [100, 104, 106, 200, 201, 202, 203, 230, 240, 241, 250, 251, 252, 253, 254, 255,
              260, 261, 262, 270, 275, 280, 290, 301, 310, 320, 330, 340, 350, 360]
WORDS = ("the node will poll at night please check the link and send the files again when "
         "the new nodelist is out we can switch the route for this net").split()


def message_name(index, lower):
    number = index % MAX_NUMBER + 1
    round_ = index // MAX_NUMBER
    # Rounds after the first take a suffix letter, then two (1AB.MSG) past 23 rounds.
    if round_ == 0:
        suffix = ""
    elif round_ <= len(SUFFIXES):
        suffix = SUFFIXES[round_ - 1]
    else:
        extra = round_ - len(SUFFIXES) - 1
        suffix = SUFFIXES[extra // len(SUFFIXES)] + SUFFIXES[extra % len(SUFFIXES)]
    name = f"{number}{suffix}.MSG"
    return name.lower() if lower else name


def field(text, size):
    raw = text.encode("ascii")[: size - 1]
    return raw + b"\0" * (size - len(raw))


def message_bytes(rng, index, target_net, target_node, everyone=False):
    """One stored message and what a run of 'NOVRA <target> /C' must do with it. With
    `everyone`, every message is an unsent one to the target node itself: all of them change."""
    to_target = everyone or rng.random() < 0.12
    if to_target:
        net, node = target_net, target_node
        point = rng.randint(1, 40) if rng.random() < 0.25 and not everyone else 0
    else:
        net = rng.choice(OTHER_NETS)
        node = rng.randint(1, 999)
        if net == target_net and node == target_node:
            node += 1
        point = rng.randint(1, 40) if rng.random() < 0.20 else 0

    attr = ATTR_LOCAL | (ATTR_PRIVATE if rng.random() < 0.6 else 0)
    attr |= ATTR_KILLSENT if rng.random() < 0.7 else 0
    r = 1.0 if everyone else rng.random()
    if r < 0.15:
        attr |= ATTR_SENT
    elif r < 0.17:
        attr |= ATTR_RECD
    attr |= ATTR_FILE if rng.random() < 0.05 else 0
    attr |= ATTR_CRASH if rng.random() < 0.03 else 0
    attr |= ATTR_HOLD if rng.random() < 0.03 else 0

    orig_net, orig_node = 250, 1
    date = (f"{rng.randint(1, 28):02d} {rng.choice(MONTHS)} {rng.randint(90, 99):02d}  "
            f"{rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}")
    header = b"".join([
        field(rng.choice(NAMES), 36),
        field(rng.choice(NAMES), 36),
        field(rng.choice(SUBJECTS), 72),
        field(date, 20),
        struct.pack("<hhhhhh", 0, node, orig_node, 0, orig_net, net),
        b"\0" * 8,
        struct.pack("<hHh", 0, attr, 0),
    ])
    assert len(header) == HEADER_SIZE

    kludges = [f"\x01INTL 2:{net}/{node} 2:{orig_net}/{orig_node}\r",
               f"\x01MSGID: 2:{orig_net}/{orig_node} {rng.getrandbits(32):08x}\r"]
    if point:
        kludges.append(f"\x01TOPT {point}\r")
    if rng.random() < 0.3:
        kludges.append("\x01FMPT 3\r")
    kludges.append("\x01PID: Netmgr 1.2\r")
    rng.shuffle(kludges)
    lines = []
    for _ in range(rng.randint(2, 25)):
        lines.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12))) + "\r")
    text = ("".join(kludges) + "".join(lines) + "--- \r").encode("ascii") + b"\0"

    changes = to_target and point == 0 and not attr & (ATTR_SENT | ATTR_RECD)
    return header + text, changes


def generate(folder, count, seed=1, lower=False, target=(250, 10), everyone=False):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    changed = 0
    total_bytes = 0
    for index in range(count):
        data, changes = message_bytes(rng, index, *target, everyone=everyone)
        changed += changes
        total_bytes += len(data)
        with open(os.path.join(folder, message_name(index, lower)), "wb") as f:
            f.write(data)
    return {"messages": count, "changed": changed, "bytes": total_bytes,
            "target": f"{target[0]}/{target[1]}"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--lower", action="store_true", help="lower-case names (17.msg)")
    args = parser.parse_args()
    limit = MAX_NUMBER * (1 + len(SUFFIXES) + len(SUFFIXES) ** 2)
    if args.count > limit:
        sys.exit(f"at most {limit} messages")
    print(json.dumps(generate(args.folder, args.count, args.seed, args.lower)))


if __name__ == "__main__":
    main()
