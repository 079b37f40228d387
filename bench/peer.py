#!/usr/bin/env python3
"""The same job as "NOVRA <net>/<node> /C", written the way an operator would script it.

Plain Python 3, standard library only: a loop over the folder, struct on the header, one write of
the 190 header bytes for each unsent, unreceived message to the node without a point, and one
report line per changed message.

    peer.py <folder> <net>/<node>
"""

import os
import struct
import sys

CRASH, RECD, SENT, HOLD = 0x0002, 0x0004, 0x0008, 0x0200


def main():
    folder, address = sys.argv[1], sys.argv[2]
    net, node = (int(part) for part in address.split("/"))
    changed = 0
    with os.scandir(folder) as entries:
        for entry in entries:
            name = entry.name
            stem, dot, ext = name.rpartition(".")
            if not dot or ext.upper() != "MSG" or not entry.is_file():
                continue
            digits = len(stem) - len(stem.lstrip("0123456789"))
            if digits == 0 or int(stem[:digits]) == 0:
                continue
            with open(entry.path, "r+b") as f:
                data = f.read(1024)
                if len(data) < 190:
                    continue
                dest_node, = struct.unpack_from("<h", data, 166)
                dest_net, = struct.unpack_from("<h", data, 174)
                attr, = struct.unpack_from("<H", data, 186)
                if (dest_net, dest_node) != (net, node) or attr & (SENT | RECD):
                    continue
                if b"\x01TOPT" in data:
                    continue
                attr = (attr | CRASH) & ~HOLD
                f.seek(0)
                f.write(data[:186] + struct.pack("<H", attr) + data[188:190])
                changed += 1
                print(f"CRASHing #{stem} to {net}/{node}.0")
    print(f"Messages modified - {changed}")


if __name__ == "__main__":
    main()
