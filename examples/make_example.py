#!/usr/bin/env python3
"""Writes the example netmail folder: a few stored messages (FTS-0001) of a small node."""
import os
import struct
import sys

LOCAL, SENT, CRASH, FILE_ATTACHED, HOLD = 0x0100, 0x0008, 0x0002, 0x0010, 0x0200


def message(to_net, to_node, attr, subject, text, point=None):
    header = bytearray(190)
    def put(offset, size, value):
        data = value.encode("ascii")[: size - 1]
        header[offset:offset + len(data)] = data
    put(0, 36, "Sysop")
    put(36, 36, "Operator")
    put(72, 72, subject)
    put(144, 20, "23 Dec 26  12:00:00")
    struct.pack_into("<HHHHH", header, 166, to_node, 1, 0, 250, to_net)
    struct.pack_into("<H", header, 186, attr)
    body = b""
    if point is not None:
        body += b"\x01TOPT %d\r" % point
    body += text.encode("ascii").replace(b"\n", b"\r") + b"\0"
    return bytes(header) + body


def main(folder):
    os.makedirs(folder, exist_ok=True)
    msgs = {
        "17.msg": message(250, 10, LOCAL, "Poll tonight", "Hello, see you at the poll.\n"),
        "18.msg": message(250, 10, LOCAL | HOLD, "Held mail", "This one waits for pickup.\n"),
        "19.msg": message(250, 10, LOCAL, "To your point", "For the point.\n", point=5),
        "20.msg": message(250, 11, LOCAL | CRASH, "Other node", "Crash mail to 250/11.\n"),
        "21.msg": message(250, 10, LOCAL | SENT, "Already sent", "Sent last night.\n"),
        "22.msg": message(251, 3, LOCAL | FILE_ATTACHED, "NODELIST.Z52", "\n"),
    }
    for name, data in msgs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "netmail"))
