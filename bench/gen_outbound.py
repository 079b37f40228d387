#!/usr/bin/env python3
"""Writes a Binkley-style outbound of N nodes for the benchmarks and the Windows comparison.

The folder FOLDER is the outbound of zone 2, FOLDER.003 that of zone 3 (one node in fifty is
there). Each node of net 250 + i // 1000 gets a packet of one to three messages, normal, crash or
hold by turns; one in three a flow file listing two files; one in four a second packet of
another flavour (so that a change merges); one in ten points a point folder with a point's
packet. The outbound is the same for the same N and seed, byte for byte. With --oddities a few
nodes carry what a real outbound may hold: another program's .bsy, a .csy, a .hld, a packet cut
short beside one it would merge into, and the flag and hidden packet of a NOVRA killed in a
merge. With --no-merges no node has a second packet, so every change is a rename (the
benchmark's floor does no merges).

Prints one JSON line: the number of nodes (and points) the outbound has an address for.
"""

import argparse
import json
import os
import random
import struct
import sys

EXT = {"normal": ("out", "flo"), "crash": ("cut", "clo"), "hold": ("hut", "hlo")}


def packet(to_net, to_node, texts):
    header = bytearray(58)
    struct.pack_into("<HH", header, 0, 1, to_node)
    struct.pack_into("<H", header, 18, 2)
    struct.pack_into("<HH", header, 20, 250, to_net)
    body = b""
    for text in texts:
        body += struct.pack("<HHHHHHH", 2, 1, to_node, 250, to_net, 0x0100, 0)
        body += b"24 Dec 26  12:00:00\0Sysop\0Sysop A\0Subject\0" + text.encode() + b"\0"
    return bytes(header) + body + b"\0\0"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def generate(folder, count, seed=1, oddities=False, merges=True):
    rnd = random.Random(seed)
    flavours = ["normal", "crash", "hold"]
    addresses = 0
    for i in range(count):
        zone_folder = folder + ".003" if i % 50 == 49 else folder
        net, node = 250 + i // 1000, 1 + i % 1000
        base = os.path.join(zone_folder, f"{net:04x}{node:04x}")
        flavour = flavours[i % 3]
        texts = [f"n{i}m{k} " + "x" * rnd.randrange(20, 400) for k in range(rnd.randrange(1, 4))]
        write(base + "." + EXT[flavour][0], packet(net, node, texts))
        if merges and i % 4 == 1:
            other = flavours[(i + 1) % 3]
            write(base + "." + EXT[other][0], packet(net, node, [f"n{i}second"]))
        if i % 3 == 0:
            write(base + "." + EXT[flavour][1], f"^/files/n{i}.zip\n/files/n{i}.txt\n".encode())
        addresses += 1
        if i % 10 == 7:
            write(os.path.join(base + ".pnt", "00000005.hut"), packet(net, node, [f"p{i}"]))
            addresses += 1
    if oddities:
        odd = os.path.join(folder, "0fa00001")
        write(odd + ".out", packet(4000, 1, ["busy"]))
        write(odd + ".bsy", b"16800\n")
        write(os.path.join(folder, "0fa00002.out"), packet(4000, 2, ["calling"]))
        write(os.path.join(folder, "0fa00002.csy"), b"16800\n")
        write(os.path.join(folder, "0fa00003.hut"), packet(4000, 3, ["held"]))
        write(os.path.join(folder, "0fa00003.hld"), b"1798158775")
        write(os.path.join(folder, "0fa00004.out"), packet(4000, 4, ["cut short"])[:-1])
        write(os.path.join(folder, "0fa00004.cut"), packet(4000, 4, ["whole"]))
        write(os.path.join(folder, "0fa00005.cut"), packet(4000, 5, ["merged into"]))
        write(os.path.join(folder, "0fa00005.out.novra"), packet(4000, 5, ["hidden"]))
        write(os.path.join(folder, "0fa00005.bsy"),
              b"999999\nnovra merge-packet 0fa00005.out 0fa00005.cut %d\n" %
              len(packet(4000, 5, ["merged into"])))
        addresses += 5
    return {"addresses": addresses}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--oddities", action="store_true")
    parser.add_argument("--no-merges", action="store_true",
                        help="no node with two packets: every change is a rename")
    opts = parser.parse_args()
    print(json.dumps(generate(opts.folder, opts.count, opts.seed, opts.oddities,
                              not opts.no_merges)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
