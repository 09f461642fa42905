#!/usr/bin/env python3
"""Draws the settings-page bitmaps (Pic_*.bmp, 4-bit BMP) and the pictures of the help
pages (sources/help/*.png). Standard library only; run from any directory."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)

# 16-colour palette shared by all pictures (R, G, B)
PAL = [
    (255, 255, 255), (0, 0, 0), (128, 128, 128), (192, 192, 192),
    (200, 0, 0), (0, 150, 0), (0, 0, 200), (230, 160, 0),
    (120, 60, 20), (160, 0, 160), (0, 140, 140), (255, 230, 150),
    (210, 230, 255), (90, 90, 90), (255, 140, 140), (150, 210, 150),
]
WHITE, BLACK, GREY, LIGHT, RED, GREEN, BLUE, ORANGE, BROWN, PURPLE, TEAL, CREAM, SKY, DARK, PINK, MINT = range(16)

FONT = {  # 5x7 glyphs, one string of 5 bits per row
    'A': "01110 10001 10001 11111 10001 10001 10001", 'B': "11110 10001 10001 11110 10001 10001 11110",
    'C': "01110 10001 10000 10000 10000 10001 01110", 'D': "11110 10001 10001 10001 10001 10001 11110",
    'E': "11111 10000 10000 11110 10000 10000 11111", 'F': "11111 10000 10000 11110 10000 10000 10000",
    'G': "01110 10001 10000 10111 10001 10001 01111", 'H': "10001 10001 10001 11111 10001 10001 10001",
    'I': "01110 00100 00100 00100 00100 00100 01110", 'J': "00111 00010 00010 00010 00010 10010 01100",
    'K': "10001 10010 10100 11000 10100 10010 10001", 'L': "10000 10000 10000 10000 10000 10000 11111",
    'M': "10001 11011 10101 10101 10001 10001 10001", 'N': "10001 11001 10101 10011 10001 10001 10001",
    'O': "01110 10001 10001 10001 10001 10001 01110", 'P': "11110 10001 10001 11110 10000 10000 10000",
    'Q': "01110 10001 10001 10001 10101 10010 01101", 'R': "11110 10001 10001 11110 10100 10010 10001",
    'S': "01111 10000 10000 01110 00001 00001 11110", 'T': "11111 00100 00100 00100 00100 00100 00100",
    'U': "10001 10001 10001 10001 10001 10001 01110", 'V': "10001 10001 10001 10001 10001 01010 00100",
    'W': "10001 10001 10001 10101 10101 10101 01010", 'X': "10001 10001 01010 00100 01010 10001 10001",
    'Y': "10001 10001 01010 00100 00100 00100 00100", 'Z': "11111 00001 00010 00100 01000 10000 11111",
    '0': "01110 10001 10011 10101 11001 10001 01110", '1': "00100 01100 00100 00100 00100 00100 01110",
    '2': "01110 10001 00001 00010 00100 01000 11111", '3': "11111 00010 00100 00010 00001 10001 01110",
    '4': "00010 00110 01010 10010 11111 00010 00010", '5': "11111 10000 11110 00001 00001 10001 01110",
    '6': "00110 01000 10000 11110 10001 10001 01110", '7': "11111 00001 00010 00100 01000 01000 01000",
    '8': "01110 10001 10001 01110 10001 10001 01110", '9': "01110 10001 10001 01111 00001 00010 01100",
    ' ': "00000 00000 00000 00000 00000 00000 00000", '-': "00000 00000 00000 11111 00000 00000 00000",
    '/': "00001 00010 00010 00100 01000 01000 10000", '.': "00000 00000 00000 00000 00000 01100 01100",
    '%': "11001 11010 00010 00100 01000 01011 10011", '+': "00000 00100 00100 11111 00100 00100 00000",
    ':': "00000 01100 01100 00000 01100 01100 00000", '(': "00010 00100 01000 01000 01000 00100 00010",
    ')': "01000 00100 00010 00010 00010 00100 01000", '=': "00000 00000 11111 00000 11111 00000 00000",
    'x': "00000 00000 10001 01010 00100 01010 10001", '>': "01000 00100 00010 00001 00010 00100 01000",
    '<': "00010 00100 01000 10000 01000 00100 00010", "'": "00100 00100 01000 00000 00000 00000 00000",
}


class Canvas:
    def __init__(self, w, h, bg=WHITE):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[int(y)][int(x)] = c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        x0, x1 = sorted((int(x0), int(x1)))
        y0, y1 = sorted((int(y0), int(y1)))
        if fill is not None:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.dot(x, y, fill)
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1, dash=0):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        r = (width - 1) / 2.0
        for i in range(n):
            if dash and (i // dash) % 2:
                continue
            t = i / max(n - 1, 1)
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dy in range(-int(r), int(r) + 1):
                for dx in range(-int(r), int(r) + 1):
                    self.dot(round(x + dx), round(y + dy), c)

    def poly(self, pts, c, width=1, dash=0):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], c, width, dash)

    def fillpoly(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for (xa, ya), (xb, yb) in zip(pts, pts[1:] + pts[:1]):
                if (ya <= y < yb) or (yb <= y < ya):
                    xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1])) + 1):
                    self.dot(x, y, c)

    def disc(self, cx, cy, r, c, edge=None):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.dot(x, y, edge if edge is not None and d > r - 1.2 else c)

    def text(self, x, y, s, c, scale=1):
        for ch in s.upper() if not any(k.islower() for k in s if k == 'x') else s:
            g = FONT.get(ch, FONT.get(ch.upper(), FONT[' ']))
            for row, bits in enumerate(g.split()):
                for col, b in enumerate(bits):
                    if b == '1':
                        for sy in range(scale):
                            for sx in range(scale):
                                self.dot(x + col * scale + sx, y + row * scale + sy, c)
            x += 6 * scale

    def ctext(self, cx, y, s, c, scale=1):
        self.text(cx - (len(s) * 6 * scale - scale) // 2, y, s, c, scale)

    def save_bmp(self, path):
        rowbytes = ((self.w + 1) // 2 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for x in range(0, self.w, 2):
                hi = self.px[y][x]
                lo = self.px[y][x + 1] if x + 1 < self.w else 0
                row.append((hi << 4) | lo)
            row += b"\0" * (rowbytes - len(row))
            data += row
        pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PAL)
        off = 14 + 40 + len(pal)
        head = struct.pack("<2sIHHI", b"BM", off + len(data), 0, 0, off)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 4, 0, len(data), 2835, 2835, 16, 16)
        with open(path, "wb") as f:
            f.write(head + info + pal + data)

    def save_png(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw += bytes(PAL[self.px[y][x]])

        def chunk(t, d):
            return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


W, H = 240, 150


def transmission(name, sub, case_col, length, pan, gears):
    c = Canvas(W, H)
    c.rect(0, 0, W - 1, H - 1, GREY)
    y0, y1 = 40, 100
    bell = [(20, 25), (60, 35), (60, 105), (20, 115)]
    c.fillpoly(bell, LIGHT)
    c.poly(bell + bell[:1], DARK)
    x1 = 60 + length
    c.rect(60, y0, x1, y1, DARK, fill=case_col)
    c.rect(x1, 55, x1 + 40, 85, DARK, fill=LIGHT)
    c.rect(x1 + 40, 62, x1 + 50, 78, DARK, fill=GREY)
    c.rect(70, y1, 60 + length - 10, y1 + pan, DARK, fill=GREY)
    for i in range(gears):
        gx = 75 + i * (length - 30) // max(gears - 1, 1)
        c.line(gx, y0 + 6, gx, y1 - 6, DARK)
    c.line(25, 70, x1 + 50, 70, BLACK, 2)
    c.ctext(W // 2, 8, name, BLACK, 2)
    c.ctext(W // 2, H - 14, sub, DARK)
    return c


def drivetrain(four):
    c = Canvas(W, H)
    c.rect(0, 0, W - 1, H - 1, GREY)
    c.rect(40, 45, 200, 105, LIGHT)
    for (x, y) in ((60, 35), (60, 115), (180, 35), (180, 115)):
        c.rect(x - 12, y - 6, x + 12, y + 6, BLACK, fill=DARK)
    c.line(60, 41, 60, 109, DARK, 3)
    c.line(180, 41, 180, 109, DARK, 3)
    c.rect(70, 62, 100, 88, BLACK, fill=ORANGE)      # engine
    c.rect(100, 66, 135, 84, BLACK, fill=BLUE)       # transmission
    c.text(105, 72, "TCU", WHITE)
    c.disc(180, 75, 8, GREY, BLACK)                  # rear differential
    if four:
        c.rect(135, 64, 150, 86, BLACK, fill=PURPLE)  # transfer case
        c.line(150, 75, 172, 75, BLACK, 2)
        c.line(140, 86, 140, 95, BLACK, 2)
        c.line(140, 95, 66, 95, BLACK, 2)
        c.disc(60, 95, 7, GREY, BLACK)
        c.ctext(W // 2, 8, "FOUR-WHEEL DRIVE", BLACK)
        c.ctext(W // 2, H - 12, "TRANSFER CASE WITH LOW RANGE", PURPLE)
    else:
        c.line(135, 75, 172, 75, BLACK, 2)
        c.ctext(W // 2, 8, "TWO-WHEEL DRIVE", BLACK)
        c.ctext(W // 2, H - 12, "REAR AXLE ONLY", DARK)
    c.text(8, 71, "FRONT", DARK)
    return c


def mode_button(title, label, colour, extra):
    c = Canvas(W, H)
    c.rect(0, 0, W - 1, H - 1, GREY)
    c.ctext(W // 2, 8, title, BLACK)
    c.rect(60, 40, 180, 95, BLACK, fill=DARK)
    c.rect(66, 46, 174, 89, colour, fill=BLACK)
    c.ctext(120, 60, label, colour, 2)
    c.ctext(W // 2, 110, extra, DARK)
    return c


def cycle(title, pts, colour, note):
    c = Canvas(W, H)
    c.rect(0, 0, W - 1, H - 1, GREY)
    c.ctext(W // 2, 6, title, BLACK)
    x0, y0, x1, y1 = 30, 20, 228, 125
    for i in range(5):
        y = y1 - i * (y1 - y0) // 4
        c.line(x0, y, x1, y, LIGHT)
    c.line(x0, y0, x0, y1, BLACK)
    c.line(x0, y1, x1, y1, BLACK)
    c.text(4, 20, "KM/H", DARK)
    c.text(x1 - 22, y1 + 6, "TIME", DARK)
    sx = (x1 - x0) / 100.0
    sy = (y1 - y0) / 160.0
    c.poly([(x0 + t * sx, y1 - v * sy) for (t, v) in pts], colour, 2)
    c.text(x0 + 4, y1 + 6, note, DARK)
    return c


def shift_chart(w, h, curves, xlabel, ylabel, title, legend):
    c = Canvas(w, h)
    x0, y0, x1, y1 = 50, 30, w - 20, h - 40
    c.ctext(w // 2, 8, title, BLACK)
    for i in range(10):
        x = x0 + i * (x1 - x0) // 9
        c.line(x, y0, x, y1, LIGHT)
    for i in range(6):
        y = y1 - i * (y1 - y0) // 5
        c.line(x0, y, x1, y, LIGHT)
    c.line(x0, y1, x1, y1, BLACK)
    c.line(x0, y0, x0, y1, BLACK)
    c.text(x0 - 8, y1 + 8, "IDLE", DARK)
    c.text(x1 - 14, y1 + 8, "WOT", DARK)
    c.ctext((x0 + x1) // 2, y1 + 22, xlabel, DARK)
    c.text(4, y0 - 14, ylabel, DARK)
    vmax = max(max(v) for (v, _, _) in curves) * 1.1
    for vals, col, dash in curves:
        pts = [(x0 + i * (x1 - x0) / 9.0, y1 - v / vmax * (y1 - y0)) for i, v in enumerate(vals)]
        c.poly(pts, col, 2, 6 if dash else 0)
        for p in pts:
            c.rect(p[0] - 2, p[1] - 2, p[0] + 2, p[1] + 2, col, fill=col)
    ly = y0 + 4
    for text_, col in legend:
        c.line(x0 + 8, ly + 3, x0 + 26, ly + 3, col, 2)
        c.text(x0 + 30, ly, text_, col)
        ly += 12
    return c


def help_pictures(out):
    shift_chart(420, 260, [([10, 11, 12, 14, 17, 20, 24, 28, 32, 38], RED, False),
                           ([6, 6, 7, 8, 10, 12, 14, 17, 20, 25], PINK, True),
                           ([18, 19, 21, 24, 28, 33, 38, 44, 50, 60], GREEN, False),
                           ([12, 13, 14, 16, 19, 23, 27, 32, 37, 47], MINT, True)],
                "THROTTLE", "MPH", "SHIFT CURVES",
                [("1-2 UP", RED), ("2-1 DOWN", PINK), ("2-3 UP", GREEN), ("3-2 DOWN", MINT)]
                ).save_png(os.path.join(out, "shift_curves.png"))
    shift_chart(420, 260, [([38, 40, 43, 46, 50, 54, 58, 62, 66, 72], PURPLE, False),
                           ([34, 36, 39, 42, 46, 50, 54, 58, 62, 66], PINK, True),
                           ([30, 31, 34, 38, 43, 48, 54, 60, 66, 80], BLUE, False)],
                "THROTTLE", "MPH", "CONVERTER CLUTCH",
                [("TCC APPLY", PURPLE), ("TCC RELEASE", PINK), ("3-4 UP", BLUE)]
                ).save_png(os.path.join(out, "tcc_curves.png"))
    # speedometer signal path
    c = Canvas(420, 180)
    c.ctext(210, 8, "SPEEDOMETER SIGNAL", BLACK)
    c.disc(60, 90, 34, LIGHT, BLACK)
    for i in range(20):
        a = i * math.pi / 10
        c.line(60 + 28 * math.cos(a), 90 + 28 * math.sin(a), 60 + 36 * math.cos(a), 90 + 36 * math.sin(a), DARK, 3)
    c.text(30, 135, "TONE WHEEL", DARK)
    c.rect(150, 65, 260, 115, BLACK, fill=BLUE)
    c.ctext(205, 75, "CONTROLLER", WHITE)
    c.ctext(205, 95, "/ DIVIDER", WHITE)
    c.line(96, 90, 148, 90, BLACK, 2)
    c.line(262, 90, 318, 90, BLACK, 2)
    c.disc(360, 90, 36, CREAM, BLACK)
    c.line(360, 90, 380, 70, RED, 3)
    c.ctext(360, 135, "SPEEDOMETER", DARK)
    c.ctext(210, 155, "DIVIDER = TEETH x AXLE x TIRE TURNS / PULSES", BLACK)
    c.save_png(os.path.join(out, "speedometer.png"))
    # adaptive learning: learned pressure by load
    c = Canvas(420, 240)
    c.ctext(210, 8, "LEARNED APPLY PRESSURE BY LOAD", BLACK)
    x0, y1 = 50, 200
    vals = [52, 54, 55, 57, 60, 62, 65, 68, 70, 73, 76, 80, 84, 88, 92]
    for i, v in enumerate(vals):
        x = x0 + i * 23
        col = GREEN if i < 9 else ORANGE
        c.rect(x, y1 - v * 1.6, x + 16, y1, BLACK, fill=col)
    c.line(x0 - 4, y1, 400, y1, BLACK)
    c.text(x0, y1 + 8, "0%", DARK)
    c.text(x0 + 14 * 23 - 6, y1 + 8, "90%", DARK)
    c.ctext(210, y1 + 22, "GREEN = VALIDATED   ORANGE = STILL LEARNING", DARK)
    c.save_png(os.path.join(out, "adaptive.png"))
    # transmission families
    a = transmission("4L60E", "LIGHT DUTY", TEAL, 90, 12, 4)
    b = transmission("4L80E", "HEAVY DUTY", BLUE, 110, 18, 4)
    c = Canvas(490, 150)
    for y in range(150):
        c.px[y][:240] = a.px[y]
        c.px[y][250:490] = b.px[y]
    c.save_png(os.path.join(out, "transmissions.png"))
    # simulator tour
    c = Canvas(440, 260)
    c.rect(0, 0, 439, 259, BLACK, fill=LIGHT)
    c.rect(0, 0, 439, 18, BLACK, fill=BLUE)
    c.text(6, 6, "TORQUILL - TRANSMISSION SIMULATOR", WHITE)
    c.rect(6, 24, 116, 252, DARK, fill=WHITE)
    c.text(12, 30, "GRAPH CONTROLS", DARK)
    for i, col in enumerate((RED, GREEN, BLUE, TEAL)):
        c.rect(14, 48 + i * 20, 22, 56 + i * 20, BLACK)
        c.line(28, 56 + i * 20, 104, 56 + i * 20, col, 3)
    c.rect(122, 24, 432, 200, DARK, fill=WHITE)
    for i, col in enumerate((RED, GREEN, BLUE, TEAL)):
        c.poly([(140 + k * 30, 180 - (20 + i * 30 + k * (6 + i * 2))) for k in range(10)], col, 2)
    c.disc(250, 120, 10, WHITE, RED)
    c.rect(122, 206, 432, 252, DARK, fill=CREAM)
    for i, t in enumerate(("RPM 2140", "52 MPH", "3RD", "LOCKED")):
        c.rect(128 + i * 76, 212, 196 + i * 76, 246, DARK, fill=WHITE)
        c.ctext(162 + i * 76, 225, t, BLUE)
    c.save_png(os.path.join(out, "simulator.png"))


def main():
    transmission("4L60E", "4L60E 4L65E 4L70E", TEAL, 90, 12, 4).save_bmp(os.path.join(DATA, "Pic_4L60E.bmp"))
    transmission("4L80E", "4L80E 4L85E", BLUE, 110, 18, 4).save_bmp(os.path.join(DATA, "Pic_4L80E.bmp"))
    transmission("6-SPEED RWD", "CLUTCH TO CLUTCH", PURPLE, 105, 10, 6).save_bmp(os.path.join(DATA, "Pic_6Speed.bmp"))
    transmission("SIMULATOR", "5-SPEED DEMO", ORANGE, 95, 12, 5).save_bmp(os.path.join(DATA, "Pic_TransSim.bmp"))
    drivetrain(False).save_bmp(os.path.join(DATA, "Pic_2WD.bmp"))
    drivetrain(True).save_bmp(os.path.join(DATA, "Pic_4WD.bmp"))
    mode_button("STANDARD PACKAGE", "PERF", ORANGE, "NORMAL + PERFORMANCE").save_bmp(os.path.join(DATA, "Pic_ModeStandard.bmp"))
    mode_button("TOWING PACKAGE", "TOW/HAUL", GREEN, "NORMAL + TOW/HAUL + GRADE BRAKING").save_bmp(os.path.join(DATA, "Pic_ModeTowing.bmp"))
    mode_button("PERFORMANCE PACKAGE", "+  -", RED, "PERFORMANCE + TAP SHIFT").save_bmp(os.path.join(DATA, "Pic_ModePerformance.bmp"))
    city = [(0, 0), (5, 45), (12, 50), (18, 0), (24, 0), (30, 35), (36, 40), (40, 0), (46, 0), (52, 55),
            (60, 50), (66, 0), (72, 0), (78, 30), (84, 45), (90, 0), (100, 0)]
    cycle("CITY: STOP AND GO", city, BLUE, "MANY 1-2-3 SHIFTS").save_bmp(os.path.join(DATA, "Pic_CycleCity.bmp"))
    hwy = [(0, 0), (10, 60), (20, 95), (28, 115), (60, 118), (64, 140), (70, 118), (100, 118)]
    cycle("HIGHWAY: CRUISE AND PASS", hwy, GREEN, "TCC LOCKED, KICK-DOWNS").save_bmp(os.path.join(DATA, "Pic_CycleHighway.bmp"))
    tow = [(0, 0), (15, 50), (30, 80), (40, 75), (50, 60), (60, 70), (70, 55), (85, 65), (100, 60)]
    cycle("TOWING: LOADED HILL CLIMB", tow, BROWN, "4-3 AND 5-4 DOWNSHIFTS").save_bmp(os.path.join(DATA, "Pic_CycleTowing.bmp"))
    track = [(0, 0), (8, 70), (16, 120), (24, 150), (30, 60), (36, 120), (44, 155), (50, 70), (58, 130),
             (66, 155), (72, 50), (80, 110), (90, 150), (100, 90)]
    cycle("TRACK: FULL THROTTLE", track, RED, "UPSHIFTS AT THE LIMIT").save_bmp(os.path.join(DATA, "Pic_CycleTrack.bmp"))
    help_pictures(os.path.join(HERE, "help"))


if __name__ == "__main__":
    main()
