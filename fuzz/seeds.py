#!/usr/bin/env python3
"""Writes the seeds at the length limits: for each fuzz target, one or a few inputs of (or
near) the -max_len of its .flags that run into the bounds of its reader (row and entry counts,
nesting depths, line and comment lengths). libFuzzer starts mutating at the length of its
longest seed: from these it explores inputs up to the limit at once (scripts/fuzz.sh gives them
to the second half of its runs only, after the first has grown inputs gradually).

    fuzz/seeds.py [TARGET...]

writes fuzz/corpus/<target>/limit-*; the output is the same on every run.
"""

import os
import struct
import sys

ROOT = os.path.dirname(os.path.abspath(__file__))


def limit(target):
    with open(os.path.join(ROOT, target + ".flags")) as flags:
        for line in flags:
            if line.startswith("-max_len="):
                return int(line.split("=", 1)[1])
    return 4096


def fit(data, size, pad=b" "):
    """`data` padded with `pad` to exactly `size` bytes."""
    assert len(data) <= size, (len(data), size)
    pad = pad * ((size - len(data)) // len(pad) + 1)
    return data + pad[: size - len(data)]


def name36(n):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    out = ""
    while True:
        out = digits[n % 36] + out
        n //= 36
        if n == 0:
            return "v" + out


# Definitions --------------------------------------------------------------------------------

LAYOUT = (
    "$TotalBlockSize 0x400\n$DynamicBlockSize 0x200\n$NumDynamicTableCells 10\n"
    "$NumDynamicTableEntries 20\n$DynamicBlockStart 0x200\n$DynamicBlockLayout 1\n"
    "$DynamicInterpolation 1\n$StaticBlockSize 0x200\n$StaticBlockStart 0\n$NVMType 1\n"
)

APPLICATION_ID = (
    "[ApplicationID]\nLogicalName Limits\nTransmissionType Limits\nProdName Limit Product\n"
    "Description Declarations past the row limit, formulas past the list limits.\n"
)


def declarations(count, kinds=("I8 1:AUTO", "I16 1:0x10 Def:7", "F32 1:AUTO Def:1.5")):
    """`count` declarations of distinct names: of `kinds` in turn, every 97th a string (two
    rows), some tables among them."""
    lines = []
    for n in range(count):
        kind = kinds[n % len(kinds)] if n % 97 else "STR 1:AUTO Def:text"
        if n % 211 == 5:
            kind = "T8 10:3 NVM:10:0x1C0:1 Def:1,2,3,4,5,6,7,8,9,10"
        lines.append("%s %s\n" % (name36(n), kind))
    return "".join(lines)


def formula_lists(count):
    """Store and load formula lists of `count` entries each."""
    store = "".join("@%s = I:%s:*2\n" % (name36(n), name36(n)) for n in range(count))
    load = "".join("@%s = X/%d\n" % (name36(n), n + 1) for n in range(count))
    return "StoreFormulae:\n" + store + "LoadFormulae:\n" + load


def definition_seeds(size):
    # More declarations than rows (4096), some two-row strings among them, the formula lists
    # past their 40 entries; then blocks for the section reader.
    head = APPLICATION_ID + "[Declarations]\n" + LAYOUT
    body = declarations(4200, kinds=("I8 1:0", "I8 1:0", "I16 1:AUTO"))
    tail = formula_lists(48)
    items = "".join(
        "DataItem NumericValue {\nLogicalName %s\nDisplayName Item %d\nMax 100\n}\n"
        % (name36(n), n)
        for n in range(20)
    )
    many = (head + body + tail + "[DataItems]\n" + items).encode()
    # Exactly the rows the table holds, the last two a string's: every 97th declaration is a
    # string of two rows.
    single = next(n for n in range(4096) if n + (n + 96) // 97 == 4094)
    exact = (head + declarations(single, kinds=("I8 1:AUTO",)) + "last STR 1:AUTO Def:x\n"
             + formula_lists(41)).encode()
    return {
        "limit-rows.def": fit(many, size, b"\n// padding to the length limit"),
        "limit-lastrow.def": fit(exact, size, b"\n// padding"),
    }


def datacheck_seeds(size):
    # main.def of more declarations than rows, a signature file and generic.init.
    main = (APPLICATION_ID + "[Declarations]\n" + LAYOUT + declarations(4110, ("I8 1:0",))
            + formula_lists(44))
    sig = "".join("@%d:0x%02X:0xFF = main.def\n" % (n % 300, n % 256) for n in range(200))
    generic = APPLICATION_ID + "[Declarations]\n" + LAYOUT + "Gain F32 1:0x40 Def:1.5\n"
    data = (main + "\n--\n" + sig + "\n--\n" + generic).encode()
    return {"limit-rows": fit(data, size, b"\n// padding")}


# Formulas ---------------------------------------------------------------------------------


def formula_seeds(size):
    depth = 256  # factors nested as deep as is evaluated
    nested = "(" * (depth - 1) + "x" + ")" * (depth - 1)
    calls = "sin(" * 60 + "cos(x" + ")" * 61

    def sums(budget):
        body = ""
        n = 0
        while True:
            group = "+".join([nested, "ABS(-SQRT(x^2))", calls, "%d.25*x" % n, "((x))",
                              "(1)*x*(x)"]) + "-"
            if len(body) + len(group) > budget:
                return body
            body += group
            n += 1

    # Each text ends in a number after the last operator, zeros as long as the padding needs.
    accepted = fit(sums(size - 1).encode(), size, b"0")
    # One level more than the limit, at the end of a long text.
    refused_tail = ("+" + "(" * (depth + 1) + "x" + ")" * (depth + 1)).encode()
    budget = 16384 - len(refused_tail)
    refused = fit(sums(budget - 1).encode(), budget, b"0") + refused_tail
    return {"limit-deep": accepted, "limit-refused": refused}


# Old calibration import ---------------------------------------------------------------------

OLD_BODY = [
    '"4L80E"', '"Heavy duty"', '"4L80E 3/4 ton pickup, towing"', '"XCU 2.40"', '"03/14/2009"',
    "1", "0", "0", "4.10", "31.0", "26.50", "0",
]


def oldimport_seeds(size):
    # A comment of lines past the 1024 characters kept of each and of more than the 16384
    # characters kept in all, then a complete import.
    rest = OLD_BODY + [str(10 + (n % 90)) for n in range(240)] + ["1"] * 12
    tail = "\n".join(rest[1:]) + "\n"
    first = '"' + "Long comment line " * 70 + "\n"
    room = size - len(first) - len(OLD_BODY[0]) - 2 - len(tail) - 3
    lines = []
    n = 0
    while room > 0:
        line = ("line %d of the comment, " % n) * 60
        line = line[: min(1500, room - 1)]
        if n % 7 == 3:
            line = ""
        elif n % 5 == 1:
            line += "\r"
        lines.append(line)
        room -= len(line) + 1
        n += 1
    comment = first + "\n".join(lines) + '\n"\n'
    data = (comment + OLD_BODY[0] + "\n" + tail).encode()
    return {"limit-comment.txt": fit(data, size, b"\n")}


def oldtypemap_seeds(size):
    # Lines past the 399 characters read at once, whose later pieces look like entries.
    lines = [
        "4L60E=" + "x" * 390 + "4L80E=piece.def",
        "4l80-e = " + "long" * 120 + ".def",
        "4L85E=\t" + " " * 500 + "blank.def",
        "=" * 420 + "4L60E=after.def",
        "4L80E=C:\\defs\\" + "d" * 380 + "\\4L80E.def\r",
        "4L85E=" + "e" * 393 + "\n4L60E=split.def",
    ]
    n = 0
    body = "\n".join(lines) + "\n"
    while True:
        line = "T%04d=%s.def\n" % (n, "n" * (n % 450))
        if len(body) + len(line) > size:
            break
        body += line
        n += 1
    return {"limit-pieces": fit(body.encode(), size, b"\n")}


def transreadback_seeds(size):
    # An image of the longest length (255 bytes), signature lines past the 399 characters read
    # at once, offsets past the image, and a matching line naming more choices than are listed.
    image = bytes((n * 7) & 0xFF for n in range(255))
    lines = []
    for n in range(6):
        items = " ".join("@%d:0x%02X:0xFF" % (k, image[k] ^ (1 if k == n * 40 else 0))
                         for k in range(n * 40, n * 40 + 32) if k < 255)
        lines.append(items + " = miss%d.def\n" % n)
    lines.append("@255:0:0xFF @300:1 = outside.def\n")
    lines.append("@0:0 @1:7:0xFF " + "x" * 400 + " = tail.def\n")
    match = " ".join("@%d:0x%02X:0xF0" % (k, image[k]) for k in range(0, 255, 5))
    lines.append(match + " = *\n")
    for n in range(12):
        lines.append("*%s%d.def*Choice %d %s\n" % ("c" * (190 + n * 3), n, n, "t" * (n * 15)))
    text = "".join(lines)
    n = 0
    while True:
        line = "*more%d.def*After the list %s\n" % (n, "m" * (n % 300))
        if len(text) + len(line) > size - 256:
            break
        text += line
        n += 1
    return {"limit-signatures": fit(bytes([255]) + image + text.encode(), size, b"\n")}


def productdir_seeds(size):
    # Sixteen entries: definitions whose [ApplicationID] lines pass the 299 characters read at
    # once and whose values pass the lengths kept, links, a directory and a FIFO.
    entries = []
    per = size // 16
    for n in range(12):
        lines = ["[ApplicationID]  // " + "c" * (n * 10)]
        lines.append("LogicalName " + "L%d" % n + "l" * (40 + n * 3))
        lines.append("Description " + "d" * (280 + n * 5))
        lines.append("TransmissionType " + "T%d " % n + "t" * (50 + n * 2))
        if n % 3 == 0:
            lines.insert(1, "x" * 298 + "TransmissionType piece")
        body = "\n".join(lines) + "\n"
        entry = ("type%02d.def\n" % n) + body
        entries.append(fit(entry.encode(), per - 4, b"Padding line\n"))
    entries.append(b"linked.def>type00.def\n")
    entries.append(b"sub.def/\n")
    entries.append(b"pipe.def|\n")
    data = b"\n--\n".join(entries) + b"\n--\nlast.def\n[ApplicationID]\nTransmissionType Last\n"
    return {"limit-entries": fit(data, size, b"\n")}


# RTF ----------------------------------------------------------------------------------------


def rtf_seeds(size):
    # More font, colour and list entries than are kept, then groups nested past 256.
    fonts = "{\\fonttbl" + "".join("\\f%d F;" % n for n in range(4100)) + "}"
    colours = "{\\colortbl" + ";" * 4100 + "}"
    nested = "{\\b " * 300 + "deep" + "}" * 300
    tables = ("{\\rtf1\\ansi\\deff0" + colours + fonts + "\n\\pard\\f4099\\fs99999\\cf4099 "
              + nested + "\\par\n")
    entries = fit(tables.encode(), size - 1, b"text \\par\n") + b"}"

    lists = ("{\\*\\listtable{" + "\\list" * 4100 + "\\listid7{\\listlevel\\levelnfc23}}}"
             + "{\\listoverridetable{\\listoverride\\listid7"
             + "".join("\\ls%d" % n for n in range(4100)) + "}}")
    lists_doc = ("{\\rtf1" + lists + "\\pard\\ls4099\\ilvl9 item\\par\n").encode()
    lists_doc = fit(lists_doc, size - 1, b"\\pard\\ls5 item\\par\n") + b"}"

    # A row past 64 cells, then rows past the 1000 of a table.
    wide = "\\trowd" + "".join("\\cellx%d" % (n * 10) for n in range(70)) + "\n" + \
        "".join("\\pard\\intbl c%d\\cell" % n for n in range(70)) + "\\row\n"
    row = "\\trowd\\cellx1\\pard\\intbl a\\cell\\row\n"
    table = "{\\rtf1 " + wide + row * 1100
    table = fit(table.encode(), size - 1, b"\\pard after\\par\n") + b"}"
    return {"limit-entries.rtf": entries, "limit-lists.rtf": lists_doc, "limit-rows.rtf": table}


# Settings -----------------------------------------------------------------------------------


def settings_seeds(size):
    # Many sections and keys, some sections repeated in another letter case, the program's keys
    # last so that every lookup passes the whole file, then writes.
    writes = ("\n--\nRecent File List|File4|/home/tech/" + "p" * 200 + ".gdc\n"
              "section 0007|key 3|  spaced  \nNew|Key|v\nCommunication Settings|COMPortNumber|"
              "/dev/ttyUSB1\n")
    program = ("[Communication Settings]\nCOMPortNumber=/dev/ttyUSB0\r\n[HardwareProfile]\n"
               "DeviceType=4\nFirmwareVersion=5\n[Recent File List]\nFile1=/home/a.gdc\n")
    body = ""
    n = 0
    room = size - len(writes) - len(program)
    while True:
        section = "[Section %04d]\n" % n if n % 9 or n == 0 else "[SECTION %04d]\n" % (n - 9)
        keys = "".join("Key %d = value %d %s\n" % (k, k, "w" * (n % 40)) for k in range(6))
        extra = "; comment %d\n" % n if n % 4 == 0 else "=orphan\n" if n % 4 == 1 else ""
        chunk = section + keys + extra
        if len(body) + len(chunk) > room:
            break
        body += chunk
        n += 1
    data = fit((body + program).encode(), size - len(writes), b"\n") + writes.encode()
    return {"limit-sections": data}


# Calibrations -------------------------------------------------------------------------------


def gdc_string(data):
    """A narrow string of the calibration file: a one-byte length below 255, else 0xFF and a
    16-bit length."""
    if len(data) < 0xFF:
        return bytes([len(data)]) + data
    assert len(data) < 0xFFFE
    return b"\xff" + struct.pack("<H", len(data)) + data


class GdcReader:
    """Walks the parts of a calibration file of narrow strings, as far as its rows."""

    def __init__(self, data):
        self.data = data
        self.pos = len(b"GDC03\n")

    def skip(self, n):
        self.pos += n

    def string(self):
        n = self.data[self.pos]
        self.pos += 1
        if n == 0xFF:
            n = struct.unpack_from("<H", self.data, self.pos)[0]
            self.pos += 2
        text = self.data[self.pos:self.pos + n]
        self.pos += n
        return text


def calibration_seeds(size):
    # A calibration of the most rows a file may hold (4096) and of more formulas than are kept
    # (40 of each list), its fixed parts from a small calibration of the corpus.
    with open(os.path.join(ROOT, "corpus", "calibration", "tiny.gdc"), "rb") as tiny:
        source = tiny.read()
    r = GdcReader(source)
    for _ in range(15):  # identity strings
        r.string()
    r.skip(142 + 100 * 10 * 2)  # identification record, tables
    r.string()  # option values
    r.string()  # reserved text
    r.skip(508 + 188 + 100 * 20 * 8)  # display records, conversion tables
    layout = r.pos
    r.skip(84)
    r.string()  # definition text
    r.skip(1024)  # reserved block
    rows_at = r.pos
    (count,) = struct.unpack_from("<i", source, layout + 40)
    template = []
    for _ in range(count):
        value, address, kind, cells = struct.unpack_from("<IHBB", source, r.pos)
        r.skip(8)
        template.append((value, address, kind, cells, r.string()))

    rows_total, formulas = 4096, 44
    formula_bytes = b"".join(gdc_string(b"I@Rate=I:Rate:+%d" % n) for n in range(formulas))
    formula_bytes += b"".join(gdc_string(b"F@Gain=I:Rate:/%d" % (n + 1)) for n in range(formulas))
    rows = []
    for n in range(rows_total):
        value, address, kind, cells, name = template[n % len(template)]
        if n >= len(template):
            name = b"n%x" % n if n % 4 == 0 else b""
            value = (value + n * 0x01010101) & 0xFFFFFFFF
        rows.append((value, address, kind, cells, name))

    def encoded(rows):
        return b"".join(struct.pack("<IHBB", *row[:4]) + gdc_string(row[4]) for row in rows)

    head = bytearray(source[:rows_at])
    struct.pack_into("<iii", head, layout + 40, rows_total, formulas, formulas)
    # The last row's text takes what is left of the limit.
    room = size - len(head) - len(encoded(rows)) - len(formula_bytes)
    value, address, kind, cells, name = rows[-1]
    text = b"padding text of the last row " * (room // 29 + 1)
    text = text[:room - 2 if room - 2 >= 0xFF else room]
    rows[-1] = (value, address, kind, cells, text)
    return {"limit-rows.gdc": bytes(head) + encoded(rows) + formula_bytes}


# Data logs ----------------------------------------------------------------------------------

PREAMBLE = 4224  # the header and the reserved block
RECORD = 128


def log_seeds(size):
    # The preamble of a recorded drive and as many records as the limit holds (300): gears up
    # and down, the converter clutch, faults, the timestamp across its 32-bit wrap. Bytes 20 to
    # 22 of the header choose the consumer's options; each seed takes other ones.
    with open(os.path.join(ROOT, "corpus", "log", "drive"), "rb") as drive:
        source = drive.read()
    preamble = bytearray(source[:PREAMBLE])
    recorded = [source[i:i + RECORD] for i in range(PREAMBLE, len(source) - RECORD + 1, RECORD)]
    count = (size - PREAMBLE) // RECORD
    seeds = {}
    for name, options in (("limit-records", (0x00, 0, 0x00)), ("limit-filtered", (0x3F, 40, 0x81)),
                          ("limit-scrolled", (0x9E, 10, 0x0C))):
        head = bytearray(preamble)
        head[20:23] = bytes(options)
        records = bytearray()
        for n in range(count):
            record = bytearray(recorded[n % len(recorded)])
            stamp = (0xFFFFF000 + n * 40) & 0xFFFFFFFF
            record[0:4] = stamp.to_bytes(4, "little")
            record[0x06:0x08] = (600 + (n * 37) % 6000).to_bytes(2, "little")
            record[0x23] = (n // 25) % 6 if (n // 150) % 2 == 0 else 5 - (n // 25) % 6
            record[0x1C] = n % 8
            if n % 50 == 49:
                record[0x40:0x48] = b"\xff" * 8
            records += record
        seeds[name] = bytes(fit(bytes(head) + bytes(records), size, b"\0"))
    return seeds


# Monitor ------------------------------------------------------------------------------------

FRAME = 64


def monitor_seeds(size):
    # The stream reader's frames, as many as a reading takes (64): types 30 and 45 in turn, a
    # repeated sample, a frame that lost bytes and one of other types.
    frames = bytearray([9 << 2, 3])
    n = 0
    while len(frames) + FRAME <= size:
        frame = bytearray((n * 13 + k) & 0x7F for k in range(FRAME))
        frame[0:4] = (1000 + n * 20).to_bytes(4, "little")
        if n == 7:
            frame[0:4] = (1000 + (n - 2) * 20).to_bytes(4, "little")  # the sample before again
        frame[-1] = (30, 45, 30, 60, 30, 75)[n % 6]
        if n == 20:
            frame = frame[:40] + frame[-1:]  # lost bytes
        frames += frame
        n += 1
    return {"limit-frames": fit(bytes(frames), size, b"\x1e")}


TARGETS = {
    "calibration": calibration_seeds,
    "definition": definition_seeds,
    "datacheck": datacheck_seeds,
    "formula": formula_seeds,
    "oldimport": oldimport_seeds,
    "oldtypemap": oldtypemap_seeds,
    "transreadback": transreadback_seeds,
    "productdir": productdir_seeds,
    "rtf": rtf_seeds,
    "settings": settings_seeds,
    "log": log_seeds,
    "monitor": monitor_seeds,
}


def main(names):
    for name in names or sorted(TARGETS):
        if name not in TARGETS:
            sys.exit("no seeds for target '%s'" % name)
        size = limit(name)
        directory = os.path.join(ROOT, "corpus", name)
        for file, data in TARGETS[name](size).items():
            assert len(data) <= size, (name, file, len(data), size)
            with open(os.path.join(directory, file), "wb") as out:
                out.write(data)
            print("%-14s %-22s %7d of %d bytes" % (name, file, len(data), size))


if __name__ == "__main__":
    main(sys.argv[1:])
