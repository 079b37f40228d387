"""A small FidoNet node run by Debian's CrashMail II tosser, for NOVRA's end-to-end test.

CrashMail facts this module relies on (CrashMail II 1.7 as packaged by Debian):
- `crashwrite DIR d ...` writes one netmail packet (*.pkt) into d; FILEATTACH sets the
  file-attach bit and takes the attached file's path from SUBJECT. Its MSGID serial comes from
  the clock, so packets written in the same second share it: the node keeps DUPEMODE IGNORE.
- `crashmail TOSSFILE f NOSECURITY` tosses one packet and deletes it. Netmail to other nodes is
  imported into the NETMAIL area only with NOROUTE; without it CrashMail routes it instead.
- A *.MSG area is written with lower-case names and starts at 2.msg; 1.msg is the high-water
  mark (MSG_HIGHWATER) that SCAN writes. Tossed messages carry Sent, so SCAN would never export
  them: SCAN exports only messages with Local set and Sent clear, and sets Sent on them.
- SCAN needs routing (no NOROUTE): `ROUTE "*:*/*.*" "*:*/*.*"` sends every netmail direct to
  its destination, into a Binkley-style outbound (zone 2, the default zone, has no suffix):
  NNNNnnnn.?ut for a node (net and node in hex), NNNNnnnn.pnt/0000pppp.?ut for a point, with
  flavour letter c (Crash), h (Hold), o (normal, ".out"); attached files go into a flow file
  NNNNnnnn.?lo (c, h, f for normal).
- Hold wins when Crash and Hold are both set. Crash to a point goes to its boss node instead
  ("Cannot send Crash to a point"). A file attach without Crash or Hold goes out Direct
  (.dut/.dlo) unless NODIRECTATTACH is set, which this node sets.
- The point of a stored message is taken from its TOPT kludge line only, which crashwrite writes
  for a point address.
"""

import os
import shutil
import struct
import subprocess
import tempfile

ZONE = 2
NET = 250
NODE = 1
AKA = f"{ZONE}:{NET}/{NODE}.0"

# FTS-0001 stored message header: 190 bytes, attribute word at offset 186, little-endian.
HEADER_SIZE = 190
ATTR_OFFSET = 186
CRASH = 0x0002
SENT = 0x0008
FILE_ATTACHED = 0x0010
LOCAL = 0x0100
HOLD = 0x0200


# The exit code CTest reads as "skipped" (SKIP_RETURN_CODE in CMakeLists.txt).
SKIP = 77


def fail(text):
    raise AssertionError(text)


def skipped_without(tools, package=None):
    """True, once "SKIP: ..." is printed, when a tool is not installed; the line names the
    missing tools and the Debian package that brings them (PACKAGE, or each tool's own)."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if not missing:
        return False
    where = (f"Debian's {package} package (apt-get install {package})" if package else
             f"Debian's package of the same name (apt-get install {' '.join(missing)})")
    print(f"SKIP: {' and '.join(missing)} not found; install {where} to run this test")
    return True


def run_in_temp_folder(prefix, keep, body):
    """body(root) in a new temporary folder: 0 when it passes; "FAIL: ..." and 1, with the folder
    kept, when it fails or a program it runs does not end in time."""
    root = tempfile.mkdtemp(prefix=prefix)
    try:
        body(root)
    except (AssertionError, subprocess.TimeoutExpired) as error:
        print(f"FAIL: {error}\n(files kept in {root})")
        return 1
    if keep:
        print(f"files kept in {root}")
    else:
        shutil.rmtree(root)
    return 0


def snapshot(folder):
    """Every file of the folder by name, with its bytes."""
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def read_attr(path):
    with open(path, "rb") as f:
        header = f.read(HEADER_SIZE)
    return struct.unpack_from("<H", header, ATTR_OFFSET)[0]


def write_attr(path, attr):
    """Rewrites only the attribute word, as a mail editor does when it saves a message."""
    with open(path, "r+b") as f:
        f.seek(ATTR_OFFSET)
        f.write(struct.pack("<H", attr))


def _prefs(netmail_dir, outbound, work_dir, lines):
    return "\n".join([
        'SYSOP "Test Sysop"',
        f'LOGFILE "{work_dir}/crashmail.log"',
        "LOGLEVEL 3",
        f'DUPEFILE "{work_dir}/dupes" 200',
        "DUPEMODE IGNORE",
        f"DEFAULTZONE {ZONE}",
        f'INBOUND "{work_dir}/inbound"',
        f'OUTBOUND "{outbound}"',
        f'TEMPDIR "{work_dir}/tmp"',
        f'CREATEPKTDIR "{work_dir}/tmp"',
        f'PACKETDIR "{outbound}"',
        f'STATSFILE "{work_dir}/crashmail.stats"',
        "MSG_HIGHWATER",
        f"AKA {AKA}",
        'DOMAIN "FidoNet"',
        *lines,  # after the AKA: a ROUTE line may only name a configured AKA
        f'NETMAIL "NETMAIL" {AKA} MSG "{netmail_dir}"',
        f'AREA "BAD" {AKA} MSG "{work_dir}/bad"',
        "",
    ])


def _run(args, what):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise AssertionError(f"{what} failed with exit code {done.returncode}:\n"
                             + done.stdout.decode("latin-1"))
    return done.stdout.decode("latin-1")


def _make_dirs(work_dir, *names):
    for name in names:
        os.makedirs(os.path.join(work_dir, name), exist_ok=True)


class Tosser:
    """Writes netmail with crashwrite and tosses it into a *.MSG area, one packet at a time."""

    def __init__(self, work_dir, netmail_dir):
        self.work_dir = work_dir
        self.netmail_dir = netmail_dir
        self.packet_dir = os.path.join(work_dir, "packets")
        _make_dirs(work_dir, "packets", "inbound", "tmp", "bad", "outbound")
        os.makedirs(netmail_dir, exist_ok=True)
        self.prefs = os.path.join(work_dir, "toss.prefs")
        with open(self.prefs, "w") as f:
            f.write(_prefs(netmail_dir, os.path.join(work_dir, "outbound"), work_dir, ["NOROUTE"]))
        self.text = os.path.join(work_dir, "text.txt")
        with open(self.text, "w") as f:
            f.write("Netmail written by crashwrite for NOVRA's end-to-end test.\n")

    def write_and_toss(self, to_addr, subject, file_attach=False):
        """Returns the name of the *.msg file the tossed message landed in."""
        before = set(os.listdir(self.netmail_dir))
        args = ["crashwrite", "DIR", self.packet_dir, "FROMNAME", "Test Sysop",
                "FROMADDR", AKA, "TONAME", "Sysop", "TOADDR", to_addr,
                "SUBJECT", subject, "TEXT", self.text]
        if file_attach:
            args.append("FILEATTACH")
        _run(args, "crashwrite")
        packets = [p for p in os.listdir(self.packet_dir) if p.endswith(".pkt")]
        if len(packets) != 1:
            raise AssertionError(f"crashwrite left {packets} in {self.packet_dir}")
        _run(["crashmail", "SETTINGS", self.prefs, "TOSSFILE",
              os.path.join(self.packet_dir, packets[0]), "NOSECURITY"], "crashmail TOSSFILE")
        added = sorted(set(os.listdir(self.netmail_dir)) - before)
        if len(added) != 1:
            raise AssertionError(f"tossing to {to_addr} added {added} to the netmail area")
        return added[0]


def scan(netmail_dir, work_dir):
    """Runs `crashmail SCAN` on a copy of netmail_dir; returns {subject: [outbound files]}."""
    copy = os.path.join(work_dir, "netmail")
    shutil.copytree(netmail_dir, copy)
    outbound = os.path.join(work_dir, "outbound")
    _make_dirs(work_dir, "outbound", "inbound", "tmp", "bad")
    prefs = os.path.join(work_dir, "scan.prefs")
    with open(prefs, "w") as f:
        f.write(_prefs(copy, outbound, work_dir,
                       ["NODIRECTATTACH", f'ROUTE "*:*/*.*" "*:*/*.*" {AKA}']))
    _run(["crashmail", "SETTINGS", prefs, "SCAN"], "crashmail SCAN")
    return read_outbound(outbound)


def read_outbound(outbound):
    """Maps each exported message's subject (and each attached file's name) to the outbound
    files, relative to the outbound folder, that carry it."""
    found = {}
    for folder, _, files in os.walk(outbound):
        for name in files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, outbound)
            ext = name[-4:]
            if len(ext) == 4 and ext[0] == "." and ext[2:] == "ut":
                keys = packet_subjects(path)
            elif len(ext) == 4 and ext[0] == "." and ext[2:] == "lo":
                keys = flow_file_names(path)
            else:
                continue
            for key in keys:
                found.setdefault(key, []).append(rel)
    return {key: sorted(files) for key, files in found.items()}


def packet_subjects(path):
    """Subjects of the messages in a type 2 packet (FTS-0001): a 58-byte packet header, then
    packed messages of type 2 with 14 bytes of numbers, a 20-byte date and four NUL-ended
    texts (to, from, subject, body); a type word of 0 ends the packet."""
    with open(path, "rb") as f:
        data = f.read()
    pos, subjects = 58, []
    while pos + 2 <= len(data) and struct.unpack_from("<H", data, pos)[0] == 2:
        pos += 14 + 20
        texts = []
        for _ in range(4):
            end = data.index(b"\0", pos)
            texts.append(data[pos:end])
            pos = end + 1
        subjects.append(texts[2].decode("latin-1"))
    return subjects


def flow_file_names(path):
    """Base names of the files a flow file lists (one path a line, maybe prefixed ^ # ~)."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    return [os.path.basename(line.lstrip("^#~").strip()) for line in lines if line.strip()]
