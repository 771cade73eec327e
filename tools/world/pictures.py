"""Pictures of our own making for the world reference set, and the picture lines that point to them.

    python3 tools/world/pictures.py DIR    draws the pictures into DIR/pictures (to look at them)

tools/make-world-reference calls attach(): it draws every picture into OUT/pictures, lists them in the dump and
adds a picture line ("1" + number sets P1 of the result, and so on) to the identifier codes of a few makes. The
pictures are drawn from the shapes below with a tiny rasteriser and written as palette PNG files through zlib, so
the same script on the same zlib gives the same bytes. Python 3 standard library only.
"""

import os
import struct
import sys
import zlib

# Identifier codes (class 1-3 or the two-character prefix) that get the pictures: AvtoVAZ, Volkswagen cars, Toyota
# (its prefix and its car and SUV identifiers) and Honda cars built in Ohio.
MAKES = ("XTA", "WVW", "JT", "JTD", "JTE", "JTK", "JTN", "1HG")

WIDTH, HEIGHT = 640, 400
PALETTE = [
    (255, 255, 255),  # 0 paper
    (40, 40, 40),  # 1 ink
    (200, 30, 30),  # 2 mark
    (170, 170, 170),  # 3 shade
    (225, 232, 240),  # 4 glass and metal
    (120, 120, 120),  # 5 tyre
]
PAPER, INK, MARK, SHADE, GLASS, TYRE = range(6)

# A 5 x 7 font for the labels: each glyph is seven rows of five pixels, "#" set.
FONT_ROWS = {
    "A": ".###.#...##...#######...##...##...#", "B": "####.#...#####.#...##...##...#####.",
    "C": ".###.#...##....#....#....#...#.###.", "D": "####.#...##...##...##...##...#####.",
    "E": "######....####.#....#....#....#####", "F": "######....####.#....#....#....#....",
    "G": ".###.#...##....#.####...##...#.####", "H": "#...##...#######...##...##...##...#",
    "I": ".###...#....#....#....#....#...###.", "J": "..###...#....#....#.#..#.#..#..##..",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##...##...##...##...#", "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.", "P": "####.#...##...#####.#....#....#....",
    "Q": ".###.#...##...##...##.#.##..#..##.#", "R": "####.#...##...#####.#.#..#..#.#...#",
    "S": ".####.....#.....###.....#....#####.", "T": "#####..#....#....#....#....#....#..",
    "U": "#...##...##...##...##...##...#.###.", "V": "#...##...##...##...##...#.#.#...#..",
    "W": "#...##...##...##.#.##.#.##.#..#.#..", "X": "#...##...#.#.#...#...#.#.#...##...#",
    "Y": "#...##...#.#.#...#....#....#....#..", "Z": "#####....#...#...#...#...#....#####",
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####", "3": "#####...#...#.....#.....##...#.###.",
    "4": "...#...##..#.#.#..#######...#....#.", "5": "######....####.....#....##...#.###.",
    "6": "..##..#...#....####.#...##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "9": ".###.#...##...#.####....#...#..##..",
    " ": "." * 35, ".": "." * 30 + "..#..", "-": "." * 15 + "#####" + "." * 15,
    ":": "." * 5 + "..#.." + "." * 10 + "..#.." + "." * 10, "/": "....#....#...#...#...#...#....#....",
    "'": "..#....#....#.." + "." * 20, ",": "." * 25 + "..#...#...", "(": "...#...#...#....#....#.....#.....#.", ")": ".#.....#.....#....#....#...#...#...",
}


class Canvas:
    def __init__(self, width=WIDTH, height=HEIGHT):
        self.width, self.height = width, height
        self.pixels = bytearray(width * height)

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = colour

    def framed(self, x0, y0, x1, y1, fill, colour=INK, width=4):
        """A rectangle filled with `fill` inside a frame drawn round its corners."""
        self.rect(x0, y0, x1, y1, fill)
        self.polyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, width, closed=True)

    def pen(self, x, y, colour, width):
        r = width // 2
        for dy in range(-r, width - r):
            for dx in range(-r, width - r):
                self.dot(x + dx, y + dy, colour)

    def line(self, x0, y0, x1, y1, colour, width=3):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.pen(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps, colour, width)

    def polyline(self, points, colour, width=3, closed=False):
        ends = points + [points[0]] if closed else points
        for (x0, y0), (x1, y1) in zip(ends, ends[1:]):
            self.line(x0, y0, x1, y1, colour, width)

    def polygon(self, points, colour):
        """Even-odd fill through the pixel centres."""
        ys = [p[1] for p in points]
        for y in range(max(0, min(ys)), min(self.height, max(ys) + 1)):
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= y < y1) or (y1 <= y < y0):
                    crossings.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.dot(x, y, colour)

    def circle(self, cx, cy, r, colour, fill=None, width=3):
        for y in range(cy - r - width, cy + r + width + 1):
            for x in range(cx - r - width, cx + r + width + 1):
                d2 = (x - cx) ** 2 + (y - cy) ** 2
                if fill is not None and d2 <= r * r:
                    self.dot(x, y, fill)
                if (r - width / 2) ** 2 <= d2 <= (r + width / 2) ** 2:
                    self.dot(x, y, colour)

    def text(self, x, y, words, colour=INK, scale=2):
        for ch in words.upper():
            rows = FONT_ROWS.get(ch, FONT_ROWS[" "])
            for i, bit in enumerate(rows):
                if bit == "#":
                    self.rect(x + (i % 5) * scale, y + (i // 5) * scale, x + (i % 5 + 1) * scale,
                              y + (i // 5 + 1) * scale, colour)
            x += 6 * scale

    def text_width(self, words, scale=2):
        return len(words) * 6 * scale - scale

    def arrow(self, x0, y0, x1, y1, colour=MARK):
        self.line(x0, y0, x1, y1, colour, 4)
        # The head: two short strokes back from the tip, at about 30 degrees either side.
        dx, dy = x1 - x0, y1 - y0
        length = max((dx * dx + dy * dy) ** 0.5, 1)
        ux, uy = dx / length, dy / length
        for sx, sy in ((ux * 0.87 - uy * 0.5, uy * 0.87 + ux * 0.5), (ux * 0.87 + uy * 0.5, uy * 0.87 - ux * 0.5)):
            self.line(x1, y1, int(round(x1 - 18 * sx)), int(round(y1 - 18 * sy)), colour, 4)

    def png(self):
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        raw = b"".join(b"\x00" + bytes(self.pixels[y * self.width:(y + 1) * self.width]) for y in range(self.height))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 3, 0, 0, 0)
        palette = b"".join(bytes(c) for c in PALETTE)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def title(canvas, words):
    canvas.text((canvas.width - canvas.text_width(words, 3)) // 2, 16, words, INK, 3)


def car_side(canvas):
    """A saloon seen from the driver's side, front to the left."""
    body = [(60, 270), (66, 228), (120, 212), (205, 200), (265, 140), (420, 136), (495, 196), (575, 212),
            (590, 250), (584, 276), (530, 276), (520, 250), (495, 236), (465, 240), (450, 276), (205, 276),
            (195, 250), (170, 236), (140, 238), (125, 276)]
    canvas.polygon(body, GLASS)
    canvas.polyline(body, INK, 4, closed=True)
    canvas.polygon([(222, 200), (274, 150), (340, 148), (340, 200)], PAPER)
    canvas.polyline([(222, 200), (274, 150), (340, 148), (340, 200)], INK, 3, closed=True)
    canvas.polygon([(352, 200), (352, 148), (414, 148), (470, 198)], PAPER)
    canvas.polyline([(352, 200), (352, 148), (414, 148), (470, 198)], INK, 3, closed=True)
    canvas.line(346, 204, 346, 270, INK, 2)
    canvas.line(230, 222, 250, 222, INK, 3)
    canvas.line(360, 222, 380, 222, INK, 3)
    for cx in (158, 482):
        canvas.circle(cx, 276, 34, INK, TYRE, 4)
        canvas.circle(cx, 276, 14, INK, SHADE, 3)
    canvas.line(30, 312, 610, 312, SHADE, 2)


def car_outline_with_vin():
    canvas = Canvas()
    title(canvas, "WHERE THE VIN IS")
    car_side(canvas)
    # Seen through the windscreen at its base on the driver's side, and stamped on the body by the right seat.
    canvas.circle(226, 203, 12, MARK, None, 4)
    canvas.arrow(150, 110, 214, 192)
    canvas.text(40, 86, "VIN PLATE BEHIND THE WINDSCREEN", MARK, 2)
    canvas.circle(330, 262, 12, MARK, None, 4)
    canvas.arrow(300, 350, 326, 276)
    canvas.text(140, 356, "STAMPED ON THE FLOOR BY THE SEAT", MARK, 2)
    return canvas.png()


def plate_layout():
    canvas = Canvas()
    title(canvas, "MAKER'S PLATE")
    canvas.framed(80, 70, 560, 350, GLASS)
    for x, y in ((96, 86), (536, 86), (96, 326), (536, 326)):
        canvas.circle(x + 4, y + 4, 6, INK, SHADE, 2)
    rows = [
        ("MAKER", "MANUFACTURER NAME"),
        ("APPROVAL", "E1 0000000"),
        ("VIN", "XTA21099043456789"),
        ("GROSS WEIGHT", "1440 KG"),
        ("TRAIN WEIGHT", "2340 KG"),
        ("AXLE 1", "770 KG"),
        ("AXLE 2", "760 KG"),
        ("ENGINE", "21126 1.6"),
    ]
    y = 110
    for label, value in rows:
        canvas.text(110, y, label, INK, 2)
        canvas.text(300, y, value, MARK if label == "VIN" else INK, 2)
        canvas.line(108, y + 22, 532, y + 22, SHADE, 1)
        y += 28
    return canvas.png()


def engine_number_position():
    canvas = Canvas()
    title(canvas, "ENGINE NUMBER")
    # An inline four seen from the front of the car: block, head, cover and sump.
    canvas.framed(170, 150, 470, 300, SHADE)
    canvas.framed(180, 110, 460, 150, GLASS)
    canvas.polygon([(200, 110), (220, 80), (420, 80), (440, 110)], GLASS)
    canvas.polyline([(200, 110), (220, 80), (420, 80), (440, 110)], INK, 4)
    canvas.polygon([(190, 300), (450, 300), (430, 340), (210, 340)], GLASS)
    canvas.polyline([(190, 300), (450, 300), (430, 340), (210, 340)], INK, 4)
    for x in (215, 280, 345, 410):
        canvas.circle(x + 12, 220, 20, INK, GLASS, 3)
    # The pad for the number sits on the block at the gearbox end, just below the head.
    canvas.framed(380, 262, 462, 290, PAPER, MARK)
    canvas.text(386, 270, "21126", INK, 2)
    canvas.arrow(560, 210, 468, 268)
    canvas.text(500, 180, "NUMBER", MARK, 2)
    canvas.text(40, 362, "BLOCK, GEARBOX END, BELOW THE HEAD", INK, 2)
    return canvas.png()


def engine_page():
    """The engine page as rich text (ANSI, ASCII only so that every code page reads it alike)."""
    lines = [
        r"{\rtf1\ansi\ansicpg1252\deff0",
        r"{\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fswiss\fcharset0 Arial;}}",
        r"{\colortbl;\red0\green0\blue0;\red200\green30\blue30;}",
        r"\viewkind4\uc1\pard\qc\f1\fs32\b Engine number\b0\par",
        r"\pard\f0\fs24\par",
        r"The engine number is stamped on a machined pad of the cylinder block. On most front-engined cars the pad is"
        r" at the gearbox end of the block, just below the cylinder head; on transverse engines it faces the front"
        r" of the car.\par",
        r"\par",
        r"\b How to read it\b0\par",
        r"\pard\fi-360\li360 1.\tab Clean the pad with a cloth; do not grind or file it.\par",
        r"2.\tab Read the engine model first (for example \cf2 21126\cf1 ), then the serial number.\par",
        r"3.\tab Compare both with the registration document and the maker's plate.\par",
        r"\pard\par",
        r"\b Signs of tampering\b0\par",
        r"\pard\fi-360\li360 -\tab characters of unequal depth, height or spacing;\par",
        r"-\tab traces of welding, filler or paint on the pad;\par",
        r"-\tab a pad lower than the surface around it.\par",
        r"\pard\par",
        r"}",
    ]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


# (table, number, extension, drawer); the tables are the dump's names of the picture tables.
PICTURES = [
    ("Pic1", 1, "png", car_outline_with_vin),
    ("Pic3", 1, "png", plate_layout),
    ("Pic4", 1, "png", engine_number_position),
    ("Pic9", 1, "rtf", engine_page),
]


def draw(out_dir):
    """Writes every picture into out_dir/pictures and returns the dump's listing of them."""
    folder = os.path.join(out_dir, "pictures")
    os.makedirs(folder, exist_ok=True)
    listing = []
    for table, number, extension, drawer in PICTURES:
        name = "pictures/%s-%d.%s" % (table, number, extension)
        path = os.path.join(out_dir, name)
        with open(path + ".tmp", "wb") as f:
            f.write(drawer())
        os.replace(path + ".tmp", path)
        listing.append({"table": table, "number": number, "file": name})
    return listing


def attach(reference, out_dir, identifier_masks):
    """Draws the pictures beside the dump, lists them, and lets the identifier codes of MAKES point to them."""
    reference["pictures"] = draw(out_dir)
    lines = ["%s%d" % (table[3:], number) for table, number, _, _ in PICTURES]
    for code in reference["codes"]:
        identifier = code["class"] in identifier_masks and code["main"] in MAKES
        # A detailed make's model codes name the identifier too, and the walk stops at them before it reaches the
        # identifier's own code: they carry the same picture lines.
        detailed = code["class"] & 7 == 7 and code["main"].startswith(MAKES)
        if identifier or detailed:
            code["memo"] = "\n".join(([code["memo"]] if code["memo"] else []) + lines)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: pictures.py DIR")
    for entry in draw(sys.argv[1]):
        print(os.path.join(sys.argv[1], entry["file"]))
