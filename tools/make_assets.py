#!/usr/bin/env python3
"""Draws every picture and makes every sound that the asset list names:

- a PNG for each sprite and texture of scenes/assets.json, at the width and height it states;
- a WAV (mono, 16-bit, 22050 Hz) for each clip, of exactly the length it states: the runtime
  times sounds by the list's length, so a file of another length would drift from it.

Each goes to the entry's "file" under assets/. The pictures and sounds are our own, drawn and
synthesised here in code with fixed seeds; the output is committed and the game never runs this.

    python3 tools/make_assets.py           # write every file (needs Pillow: Debian's python3-pil)
    python3 tools/make_assets.py --check   # write nothing; exit 1 naming every entry whose file
                                           # is missing, of the wrong size or length, and every
                                           # file that no entry names

--check reads the PNG and WAV headers with plain Python, so it needs nothing installed and does
not care which Pillow drew the files. --manifest FILE and --assets DIR point either mode at
another list and folder."""

import argparse
import math
import os
import random
import struct
import sys
import wave

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MANIFEST = os.path.join(REPO, "scenes", "assets.json")
ASSETS = os.path.join(REPO, "assets")
TOOL = "tools/make_assets.py"
RATE = 22050
# The folders this tool owns: a file in them that no entry names is left over from an old list.
OWNED = ("sprites", "sounds")
PICTURE_KINDS = ("sprite", "texture")


def read_manifest(path):
    import json
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    if not isinstance(doc, dict) or not isinstance(doc.get("assets"), list):
        raise ValueError("needs an object with an \"assets\" array")
    return [e for e in doc["assets"] if isinstance(e, dict) and e.get("kind") in PICTURE_KINDS + ("clip",)]


def clip_frames(entry):
    return round(float(entry.get("length", 0)) * RATE)


def picture_size(entry):
    return round(float(entry.get("width", 0))), round(float(entry.get("height", 0)))


# ---- the check -----------------------------------------------------------------------------------

def png_size(path):
    """Width and height from a PNG's IHDR chunk, or None when the file is no PNG."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def wav_frames(path):
    """(frames, rate) of a PCM WAV, or None when the file is no WAV this can read."""
    try:
        with wave.open(path, "rb") as w:
            return w.getnframes(), w.getframerate()
    except (wave.Error, EOFError):
        return None


def problems(entries, root):
    """A line for each entry whose file is not what this tool makes, and each stray file."""
    out = []
    named = set()
    for e in entries:
        name, kind = e.get("name"), e["kind"]
        rel = e.get("file")
        if not isinstance(rel, str) or not rel:
            out.append(f"{kind} \"{name}\": has no \"file\" in the asset list")
            continue
        named.add(os.path.normpath(rel))
        path = os.path.join(root, rel)
        if not os.path.isfile(path):
            out.append(f"{kind} \"{name}\": {rel} is missing")
            continue
        if kind == "clip":
            got = wav_frames(path)
            if got is None:
                out.append(f"clip \"{name}\": {rel} is no PCM WAV")
            elif got[0] != round(float(e.get("length", 0)) * got[1]):
                out.append(f"clip \"{name}\": {rel} lasts {got[0] / got[1]:.4f} s, the list says "
                           f"{float(e.get('length', 0)):.4f} s")
        else:
            got = png_size(path)
            want = picture_size(e)
            if got is None:
                out.append(f"{kind} \"{name}\": {rel} is no PNG")
            elif tuple(got) != want:
                out.append(f"{kind} \"{name}\": {rel} is {got[0]}x{got[1]}, the list says {want[0]}x{want[1]}")
    for folder in OWNED:
        top = os.path.join(root, folder)
        for base, _, files in os.walk(top):
            for f in sorted(files):
                rel = os.path.normpath(os.path.relpath(os.path.join(base, f), root))
                if rel not in named:
                    out.append(f"{rel}: no entry of the asset list names it")
    return out


# ---- pictures ------------------------------------------------------------------------------------
#
# Drawn at four times the size and scaled down, which smooths every edge. Colours are RGBA 0-255.
# Faces and icons that the scene data tints are drawn near white: an Image's colour multiplies
# the picture, so white takes any tint and grey shading stays visible under it.

SS = 4


class Canvas:
    """A picture being drawn, in the picture's own pixels (scaled to the big image inside). Every
    shape is laid over what is there (alpha blended); `cut` punches a clear hole."""

    def __init__(self, w, h):
        from PIL import Image
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    def s(self, *v):
        return [round(x * SS) for x in v]

    def pts(self, points):
        return [(x * SS, y * SS) for x, y in points]

    def layer(self, paint):
        from PIL import Image, ImageDraw
        top = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        paint(ImageDraw.Draw(top))
        self.img.alpha_composite(top)

    def rect(self, x0, y0, x1, y1, fill, r=0, outline=None, width=0):
        self.layer(lambda d: d.rounded_rectangle(self.s(x0, y0, x1, y1), radius=r * SS, fill=fill,
                                                 outline=outline, width=round(width * SS)))

    def cut(self, x0, y0, x1, y1, r=0):
        from PIL import ImageDraw
        ImageDraw.Draw(self.img).rounded_rectangle(self.s(x0, y0, x1, y1), radius=r * SS, fill=(0, 0, 0, 0))

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=0):
        self.layer(lambda d: d.ellipse(self.s(x0, y0, x1, y1), fill=fill, outline=outline,
                                       width=round(width * SS)))

    def poly(self, points, fill, outline=None):
        self.layer(lambda d: d.polygon(self.pts(points), fill=fill, outline=outline))

    def line(self, points, fill, width):
        self.layer(lambda d: d.line(self.pts(points), fill=fill, width=round(width * SS), joint="curve"))

    def arc(self, box, start, end, fill, width):
        self.layer(lambda d: d.arc(self.s(*box), start, end, fill=fill, width=round(width * SS)))

    def text(self, xy, value, size, fill, anchor="mm"):
        from PIL import ImageFont
        font = ImageFont.truetype(font_file(), size * SS)
        self.layer(lambda d: d.text(self.s(*xy), value, font=font, fill=fill, anchor=anchor))

    def gradient(self, box, top, bottom, r=0):
        """A rounded box filled with a vertical gradient from `top` to `bottom`."""
        from PIL import Image, ImageDraw
        x0, y0, x1, y1 = self.s(*box)
        band = Image.new("RGBA", (x1 - x0, y1 - y0))
        bd = ImageDraw.Draw(band)
        for y in range(y1 - y0):
            t = y / max(1, y1 - y0 - 1)
            bd.line([(0, y), (x1 - x0, y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
        mask = Image.new("L", band.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, band.size[0] - 1, band.size[1] - 1], radius=r * SS, fill=255)
        clear = Image.new("RGBA", band.size, (0, 0, 0, 0))
        top_layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        top_layer.paste(Image.composite(band, clear, mask), (x0, y0))
        self.img.alpha_composite(top_layer)

    def done(self):
        from PIL import Image
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def font_file():
    for path in (os.path.join(REPO, "assets", "fonts", "DejaVuSans-Bold.ttf"),
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"):
        if os.path.isfile(path):
            return path
    raise SystemExit("make_assets: no DejaVu Sans Bold to letter the pictures with "
                     "(Debian's fonts-dejavu-core has it)")


INK = (52, 56, 64, 255)          # the dark grey of icons on a face
FACE_TOP = (252, 252, 252, 255)
FACE_BOTTOM = (206, 210, 218, 255)
BORDER = (96, 102, 114, 255)
GOLD = (242, 190, 44, 255)
GOLD_DARK = (176, 120, 18, 255)


def face(c, r=None, inset=1.5):
    """A button face: rounded, lit from above, with a darker border and a shine along the top."""
    w, h = c.w, c.h
    r = min(w, h) * 0.28 if r is None else r
    c.rect(inset, inset + 1.5, w - inset, h - inset + 0.5, (0, 0, 0, 60), r)         # soft drop
    c.gradient((inset, inset, w - inset, h - inset - 1), FACE_TOP, FACE_BOTTOM, r)
    c.rect(inset, inset, w - inset, h - inset - 1, None, r, BORDER, max(2, h * 0.035))
    c.rect(inset + h * 0.12, inset + h * 0.09, w - inset - h * 0.12, inset + h * 0.2,
           (255, 255, 255, 150), h * 0.06)


def paint_button(c):
    face(c)


def chevron(c, cx, cy, size, pointing):
    k = -1 if pointing == "left" else 1
    c.line([(cx - k * size * 0.35, cy - size * 0.5), (cx + k * size * 0.35, cy),
            (cx - k * size * 0.35, cy + size * 0.5)], INK, size * 0.22)


def paint_button_back(c):
    face(c)
    chevron(c, c.h * 0.55, c.h / 2 - 1, c.h * 0.38, "left")


def paint_button_next(c):
    face(c)
    chevron(c, c.w - c.h * 0.55, c.h / 2 - 1, c.h * 0.38, "right")


def paint_button_buy(c):
    """The face of a purchase: a coin where the back button has its arrow."""
    face(c)
    r = c.h * 0.24
    cx, cy = c.h * 0.55, c.h / 2 - 1
    c.ellipse(cx - r, cy - r, cx + r, cy + r, GOLD_DARK)
    c.ellipse(cx - r * 0.9, cy - r * 0.95, cx + r * 0.9, cy + r * 0.8, GOLD)
    star(c, cx, cy - r * 0.05, r * 0.5, (255, 226, 120, 255), GOLD_DARK)


def paint_panel(c):
    """A dimming sheet behind a panel's controls: even in the middle, deeper towards the edges."""
    from PIL import Image
    px = Image.new("RGBA", (c.w, c.h))
    for y in range(c.h):
        for x in range(c.w):
            dx, dy = (x + 0.5) / c.w * 2 - 1, (y + 0.5) / c.h * 2 - 1
            edge = min(1.0, math.hypot(dx * 0.85, dy) / 1.25) ** 2.2
            px.putpixel((x, y), (255, 255, 255, round(255 * (0.78 + 0.22 * edge))))
    return px


def paint_bar(c):
    """A slider's or progress bar's track: a sunken pill."""
    r = c.h / 2
    c.gradient((0.5, 0.5, c.w - 0.5, c.h - 0.5), (176, 182, 192, 255), (236, 238, 242, 255), r)
    c.rect(0.5, 0.5, c.w - 0.5, c.h - 0.5, None, r, BORDER, 2)


def ring(c, colour, width, glow=0):
    r = min(c.w, c.h) * 0.22
    for k in range(glow, 0, -1):
        a = round(colour[3] * 0.35 * (1 - k / (glow + 1)))
        c.rect(width + k, width + k, c.w - width - k, c.h - width - k, None, r, colour[:3] + (a,), 2.2)
    c.rect(glow + width, glow + width, c.w - glow - width, c.h - glow - width, None, r, colour, width)


def paint_highlight(c):
    ring(c, (255, 214, 64, 255), 5, glow=6)


def paint_glow(c):
    """The halo around the newest mission: soft, bright at the frame, clear in the middle."""
    ring(c, (255, 236, 150, 230), 4, glow=16)


def paint_pause(c):
    w, h = c.w, c.h
    c.ellipse(3, 4.5, w - 3, h - 1.5, (0, 0, 0, 60))
    c.ellipse(3, 3, w - 3, h - 3, FACE_TOP)
    c.gradient((3, 3, w - 3, h - 3), FACE_TOP, FACE_BOTTOM, (w - 6) / 2)
    c.ellipse(3, 3, w - 3, h - 3, None, BORDER, 3.5)
    bw, bh = w * 0.12, h * 0.4
    for x in (w / 2 - bw * 1.35, w / 2 + bw * 0.35):
        c.rect(x, h / 2 - bh / 2, x + bw, h / 2 + bh / 2, INK, bw * 0.3)


def speaker(c, cx, cy, s):
    c.rect(cx - s * 0.55, cy - s * 0.2, cx - s * 0.25, cy + s * 0.2, INK, s * 0.05)
    c.poly([(cx - s * 0.3, cy - s * 0.2), (cx + s * 0.05, cy - s * 0.5), (cx + s * 0.05, cy + s * 0.5),
            (cx - s * 0.3, cy + s * 0.2)], INK)


def paint_sound_on(c):
    face(c)
    s = c.h * 0.62
    cx, cy = c.w * 0.42, c.h / 2 - 1
    speaker(c, cx, cy, s)
    for k, r in enumerate((0.28, 0.5)):
        rr = s * r
        c.arc((cx + s * 0.05 - rr, cy - rr, cx + s * 0.05 + rr, cy + rr), -50, 50, INK, s * 0.09)


def paint_sound_off(c):
    face(c)
    s = c.h * 0.62
    cx, cy = c.w * 0.4, c.h / 2 - 1
    speaker(c, cx, cy, s)
    red = (206, 40, 36, 255)
    x0, y0 = cx + s * 0.22, cy - s * 0.22
    c.line([(x0, y0), (x0 + s * 0.44, y0 + s * 0.44)], red, s * 0.11)
    c.line([(x0, y0 + s * 0.44), (x0 + s * 0.44, y0)], red, s * 0.11)


def paint_music(c):
    face(c)
    h = c.h
    cx = c.w / 2
    # Two quavers joined by a beam.
    for x in (cx - h * 0.22, cx + h * 0.22):
        c.ellipse(x - h * 0.15, h * 0.58, x + h * 0.07, h * 0.74, INK)
        c.rect(x + 0.01, h * 0.24, x + h * 0.07, h * 0.67, INK)
    c.poly([(cx - h * 0.21, h * 0.22), (cx + h * 0.29, h * 0.16), (cx + h * 0.29, h * 0.28),
            (cx - h * 0.21, h * 0.34)], INK)


def paint_coin(c):
    w, h = c.w, c.h
    c.ellipse(2, 2, w - 2, h - 2, GOLD_DARK)
    c.ellipse(4, 3, w - 4, h - 5, GOLD)
    c.ellipse(w * 0.2, h * 0.18, w * 0.8, h * 0.76, None, GOLD_DARK, 2)
    star(c, w / 2, h * 0.47, w * 0.2, (255, 226, 120, 255), GOLD_DARK)
    c.arc((8, 6, w - 8, h - 8), 200, 250, (255, 246, 200, 255), 2.5)


def star(c, cx, cy, r, fill, outline=None):
    points = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        rr = r if k % 2 == 0 else r * 0.45
        points.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.poly(points, fill, outline)


def paint_star(c):
    w, h = c.w, c.h
    star(c, w / 2, h / 2 + 2.5, w * 0.46, GOLD_DARK)
    star(c, w / 2, h / 2 + 1, w * 0.44, GOLD)
    star(c, w / 2, h / 2 - 1, w * 0.22, (255, 232, 140, 255))


def paint_lock(c):
    w, h = c.w, c.h
    steel = (150, 156, 166, 255)
    c.arc((w * 0.26, h * 0.08, w * 0.74, h * 0.62), 180, 360, (70, 74, 82, 255), w * 0.13)
    c.rect(w * 0.28, h * 0.33, w * 0.34, h * 0.46, (70, 74, 82, 255))
    c.rect(w * 0.66, h * 0.33, w * 0.72, h * 0.46, (70, 74, 82, 255))
    c.arc((w * 0.28, h * 0.1, w * 0.72, h * 0.6), 190, 350, steel, w * 0.05)
    c.rect(w * 0.16, h * 0.42, w * 0.84, h * 0.94, GOLD_DARK, w * 0.1)
    c.gradient((w * 0.18, h * 0.43, w * 0.82, h * 0.9), (255, 214, 90, 255), (214, 150, 30, 255), w * 0.09)
    c.ellipse(w * 0.43, h * 0.55, w * 0.57, h * 0.69, INK)
    c.poly([(w * 0.47, h * 0.64), (w * 0.53, h * 0.64), (w * 0.55, h * 0.82), (w * 0.45, h * 0.82)], INK)


def paint_crosshair(c):
    """White with a dark rim, so it reads on sky and wall alike; the weapon tints it red on a
    target."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    gap, arm = w * 0.12, w * 0.42
    for colour, width in (((0, 0, 0, 150), 6.5), ((255, 255, 255, 255), 3.2)):
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c.line([(cx + dx * gap, cy + dy * gap), (cx + dx * arm, cy + dy * arm)], colour, width)
    c.ellipse(cx - 3, cy - 3, cx + 3, cy + 3, (0, 0, 0, 150))
    c.ellipse(cx - 1.6, cy - 1.6, cx + 1.6, cy + 1.6, (255, 255, 255, 255))


def paint_headshot(c):
    w, h = c.w, c.h
    c.gradient((2, 6, w - 2, h - 6), (214, 40, 32, 240), (130, 14, 10, 240), h * 0.2)
    c.rect(2, 6, w - 2, h - 6, None, h * 0.2, (255, 220, 120, 255), 3)
    # A head in a sight.
    cx, cy, r = h * 0.5, h / 2, h * 0.28
    c.ellipse(cx - r * 0.55, cy - r * 0.75, cx + r * 0.55, cy + r * 0.45, (255, 255, 255, 255))
    c.rect(cx - r * 0.3, cy + r * 0.3, cx + r * 0.3, cy + r * 0.8, (255, 255, 255, 255), r * 0.1)
    c.ellipse(cx - r, cy - r, cx + r, cy + r, None, (255, 220, 120, 255), 3)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.line([(cx + dx * r * 0.7, cy + dy * r * 0.7), (cx + dx * r * 1.25, cy + dy * r * 1.25)],
               (255, 220, 120, 255), 3)
    c.text((w * 0.6, h / 2), "HEADSHOT", round(h * 0.27), (255, 255, 255, 255))


def paint_pain(c):
    """Clear in the middle, opaque at the rim: tinted red and faded, it reddens the screen's edge
    the way a hit does."""
    from PIL import Image
    px = Image.new("RGBA", (c.w, c.h))
    for y in range(c.h):
        for x in range(c.w):
            dx, dy = (x + 0.5) / c.w * 2 - 1, (y + 0.5) / c.h * 2 - 1
            d = math.hypot(dx * 0.9, dy)
            a = min(1.0, max(0.0, (d - 0.35) / 0.85)) ** 1.6
            px.putpixel((x, y), (255, 255, 255, round(255 * (0.18 + 0.82 * a))))
    return px


def bullet(c, x, y, length, width):
    c.rect(x, y + length * 0.3, x + width, y + length, (196, 140, 40, 255), width * 0.12)
    c.poly([(x, y + length * 0.32), (x + width / 2, y), (x + width, y + length * 0.32)], (200, 110, 60, 255))
    c.ellipse(x, y + length * 0.12, x + width, y + length * 0.46, (200, 110, 60, 255))
    c.rect(x - width * 0.1, y + length * 0.9, x + width * 1.1, y + length, (150, 100, 28, 255))


def paint_autofire(c):
    face(c)
    h = c.h
    for k in range(3):
        bullet(c, h * 0.38 + k * h * 0.24, h * 0.2, h * 0.58, h * 0.16)
    c.text((c.w * 0.66, h / 2 - 1), "AUTO", round(h * 0.3), INK)


# ---- gun silhouettes: side views, muzzle to the right, in a 100 x 40 grid ------------------------

GUN_DARK = (40, 43, 50, 255)
GUN_MID = (78, 83, 94, 255)
GUN_SHINE = (132, 138, 150, 255)
WOOD = (128, 78, 40, 255)
WOOD_DARK = (88, 52, 26, 255)


class Gun:
    def __init__(self, c):
        self.c = c
        self.k = min(c.w / 100, c.h / 40)
        self.ox = (c.w - 100 * self.k) / 2
        self.oy = (c.h - 40 * self.k) / 2

    def p(self, points):
        return [(self.ox + x * self.k, self.oy + y * self.k) for x, y in points]

    def poly(self, points, fill=GUN_DARK):
        self.c.poly(self.p(points), fill)

    def box(self, x0, y0, x1, y1, fill=GUN_DARK, r=0.0):
        (a, b), (cc, d) = self.p([(x0, y0), (x1, y1)])
        self.c.rect(a, b, cc, d, fill, r * self.k)

    def cut(self, x0, y0, x1, y1, r=0.0):
        (a, b), (cc, d) = self.p([(x0, y0), (x1, y1)])
        self.c.cut(a, b, cc, d, r * self.k)

    def shine(self, x0, x1, y):
        self.c.line(self.p([(x0, y), (x1, y)]), GUN_SHINE, 0.8 * self.k)


def paint_gun_Pistol(c):
    g = Gun(c)
    g.box(26, 9, 74, 17, GUN_MID, 1)             # slide
    g.box(72, 10.5, 76, 15.5)                     # muzzle
    g.box(27, 16, 68, 20, GUN_DARK, 0.5)          # frame
    g.poly([(30, 18), (44, 18), (42, 34), (29, 36), (26, 35)], GUN_DARK)   # grip
    g.poly([(41, 20), (54, 20), (53, 25), (47, 26), (41, 24)], GUN_MID)    # trigger guard
    g.cut(44, 20, 50, 23)
    g.box(28, 7.5, 31, 9.5)
    g.box(69, 7.5, 71, 9.5)
    g.shine(30, 70, 10.5)


def paint_gun_Uzi(c):
    g = Gun(c)
    g.box(22, 10, 70, 20, GUN_MID, 1.5)           # receiver
    g.box(68, 13, 84, 17)                          # barrel
    g.box(40, 19, 49, 38, GUN_DARK, 1)             # grip with the magazine through it
    g.box(41, 35, 48, 39, GUN_MID)
    g.poly([(50, 20), (60, 20), (60, 25), (52, 26)], GUN_DARK)
    g.c.line(g.p([(22, 12), (6, 12), (4, 18), (22, 18)]), GUN_DARK, 2.2 * g.k)   # folding stock
    g.box(28, 7, 56, 10, GUN_DARK, 1)
    g.shine(25, 66, 12)


def paint_gun_Shotgun(c):
    g = Gun(c)
    g.poly([(2, 16), (28, 12), (30, 20), (14, 26), (2, 27)], WOOD)          # stock
    g.poly([(2, 16), (6, 15.5), (6, 27), (2, 27)], WOOD_DARK)
    g.box(28, 11, 50, 19, GUN_MID, 1)             # receiver
    g.poly([(30, 19), (40, 19), (38, 27), (32, 28)], WOOD)                  # grip
    g.box(50, 11, 98, 14.5)                        # barrel
    g.box(50, 15, 92, 18)                          # tube magazine
    g.box(58, 14, 76, 20, WOOD, 1.5)               # pump
    for x in (61, 65, 69, 73):
        g.box(x, 14.5, x + 1, 19.5, WOOD_DARK)
    g.box(96, 9.5, 97.5, 11)
    g.shine(30, 96, 12)


def paint_gun_Rifle(c):
    g = Gun(c)
    g.poly([(3, 14), (24, 13), (24, 21), (3, 25)], GUN_DARK)                # stock
    g.box(22, 12, 52, 20, GUN_MID, 1)             # receiver
    g.poly([(28, 8), (44, 8), (44, 12), (28, 12)], GUN_DARK)                # carry handle
    g.box(50, 11.5, 76, 19, GUN_DARK, 1.5)         # handguard
    for x in range(53, 75, 4):
        g.box(x, 13, x + 2, 17.5, GUN_MID)
    g.box(76, 14, 96, 16.5)                        # barrel
    g.box(71, 8, 73, 12)                           # front sight
    g.poly([(38, 20), (46, 20), (48, 34), (42, 35)], GUN_DARK)              # curved magazine
    g.poly([(28, 20), (34, 20), (32, 30), (26, 30)], GUN_DARK)              # pistol grip
    g.shine(24, 50, 13.5)


def paint_gun_Sniper(c):
    g = Gun(c)
    g.poly([(2, 15), (30, 15), (34, 21), (22, 22), (20, 26), (2, 27)], WOOD)  # thumbhole stock
    g.cut(12, 19.5, 18, 22, 1)
    g.box(30, 14, 54, 20, GUN_MID, 1)              # action
    g.box(54, 15.5, 99, 17.5)                       # long barrel
    g.box(34, 6, 56, 10.5, GUN_DARK, 2)            # scope
    g.box(31, 5, 36, 11.5, GUN_DARK, 1.5)
    g.box(54, 5, 59, 11.5, GUN_DARK, 1.5)
    g.box(40, 10, 42, 14)
    g.box(48, 10, 50, 14)
    g.c.line(g.p([(38, 20), (40, 23)]), GUN_MID, 1.6 * g.k)   # bolt handle
    g.c.line(g.p([(76, 18), (72, 30)]), GUN_DARK, 1.5 * g.k)  # bipod
    g.c.line(g.p([(76, 18), (81, 30)]), GUN_DARK, 1.5 * g.k)
    g.shine(36, 55, 7.2)


def paint_gun_Minigun(c):
    g = Gun(c)
    g.box(8, 12, 38, 28, GUN_MID, 3)               # motor housing
    g.box(10, 14, 36, 16, GUN_SHINE, 1)
    g.box(36, 13, 44, 27, GUN_DARK, 1.5)           # barrel clamp
    for k, y in enumerate((14, 17.5, 21, 24.5)):
        g.box(44, y, 96, y + 2, GUN_DARK if k % 2 == 0 else GUN_MID)
    g.box(70, 12.5, 73, 28)                        # middle clamp
    g.box(92, 12.5, 96, 28)                        # muzzle clamp
    g.c.line(g.p([(14, 12), (16, 5), (30, 5), (32, 12)]), GUN_DARK, 2.2 * g.k)   # carry handle
    g.poly([(16, 28), (26, 28), (22, 37), (14, 37)], (150, 110, 40, 255))        # ammo belt
    g.shine(12, 34, 26)


# ---- environment thumbnails ----------------------------------------------------------------------

ENV_LOOKS = {  # sky top, sky bottom, ground, buildings (a list), seed
    "SandCity": ((238, 150, 70), (252, 222, 160), (214, 178, 120), [(196, 150, 96), (176, 128, 80), (214, 170, 112)], 11),
    "Industrail": ((104, 114, 128), (184, 190, 196), (86, 88, 92), [(70, 74, 82), (96, 98, 104), (120, 112, 100)], 22),
    "Mid_West": ((70, 140, 220), (196, 224, 246), (196, 160, 104), [(150, 96, 56), (176, 118, 70), (124, 82, 50)], 33),
    "ShipReck": ((40, 90, 150), (150, 196, 226), (40, 96, 140), [(84, 64, 56), (110, 84, 70)], 44),
    "Brazil": ((60, 150, 230), (180, 226, 250), (70, 150, 70), [(236, 96, 80), (250, 200, 60), (80, 170, 210), (240, 240, 230)], 55),
}


def paint_env(c, name):
    sky_top, sky_bottom, ground, blocks, seed = ENV_LOOKS[name]
    rng = random.Random(seed)
    w, h = c.w, c.h
    c.gradient((1.5, 1.5, w - 1.5, h - 1.5), sky_top + (255,), sky_bottom + (255,), 10)
    horizon = h * 0.7
    if name == "Brazil":
        c.ellipse(-w * 0.2, horizon - h * 0.35, w * 0.55, horizon + h * 0.4, (50, 120, 60, 255))
        c.ellipse(w * 0.35, horizon - h * 0.45, w * 1.2, horizon + h * 0.4, (40, 110, 56, 255))
    if name == "SandCity":
        c.ellipse(w * 0.7, h * 0.12, w * 0.84, h * 0.12 + w * 0.14, (255, 244, 200, 255))
    c.rect(0, horizon, w, h, ground + (255,))
    if name == "ShipReck":
        # A wrecked hull lying in the shallows.
        c.poly([(w * 0.18, horizon + 4), (w * 0.72, horizon - h * 0.3), (w * 0.86, horizon - h * 0.26),
                (w * 0.8, horizon + 6)], (92, 66, 54, 255))
        c.poly([(w * 0.5, horizon - h * 0.18), (w * 0.54, horizon - h * 0.5), (w * 0.57, horizon - h * 0.22)],
               (60, 46, 40, 255))
        for k in range(5):
            x = w * (0.05 + 0.19 * k)
            c.arc((x, horizon + 8, x + w * 0.12, horizon + 18), 200, 340, (200, 230, 246, 255), 1.5)
    x = -4.0
    while x < w:
        bw = rng.uniform(0.08, 0.16) * w
        if name == "ShipReck" and w * 0.15 < x < w * 0.85:
            x += bw
            continue
        bh = rng.uniform(0.18, 0.5 if name != "Mid_West" else 0.26) * h
        colour = rng.choice(blocks) + (255,)
        c.rect(x, horizon - bh, x + bw, horizon + 1, colour)
        for wy in range(int(horizon - bh + 5), int(horizon - 4), 8):
            for wx in range(int(x + 4), int(x + bw - 5), 8):
                c.rect(wx, wy, wx + 3, wy + 4, (40, 40, 48, 200))
        if name == "Industrail" and rng.random() < 0.4:
            cx = x + bw * 0.6
            c.rect(cx, horizon - bh - h * 0.22, cx + 5, horizon - bh, (80, 80, 86, 255))
            for k in range(3):
                c.ellipse(cx - 6 + k * 7, horizon - bh - h * 0.34 - k * 6, cx + 10 + k * 9,
                          horizon - bh - h * 0.22 - k * 6, (210, 210, 214, 150))
        x += bw + rng.uniform(0, 0.04) * w
    c.gradient((0, h * 0.55, w, h), (0, 0, 0, 0), (0, 0, 0, 150), 10)  # labels read on it
    c.rect(1.5, 1.5, w - 1.5, h - 1.5, None, 10, (250, 250, 250, 255), 4)


def texture_picture(c, name):
    """A tileable surface for a material, by what its name says it is."""
    rng = random.Random(sum(map(ord, name)))
    w, h = c.w, c.h
    low = name.lower()
    base = next((v for k, v in (("brick", (170, 84, 62)), ("sand", (222, 196, 146)), ("wood", (150, 100, 60)),
                                ("grass", (92, 150, 70)), ("metal", (150, 156, 164)), ("water", (60, 120, 170)),
                                ("road", (70, 72, 76)), ("asphalt", (70, 72, 76))) if k in low), (190, 190, 190))
    c.rect(0, 0, w, h, base + (255,))
    if "brick" in low:
        rows = 8
        for r in range(rows):
            y = r * h / rows
            c.rect(0, y, w, y + 1.5, (210, 200, 190, 255))
            off = (r % 2) * w / 8
            for k in range(5):
                x = off + k * w / 4
                c.rect(x, y, x + 1.5, y + h / rows, (210, 200, 190, 255))
    for _ in range(w * h // 24):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        v = rng.randint(-22, 22)
        c.rect(x, y, x + 1, y + 1, tuple(max(0, min(255, b + v)) for b in base) + (255,))


# ---- house ads: posters of the developer's other games -------------------------------------------

def poster(c, sky_top, sky_bottom, ground, title, accent, scene):
    w, h = c.w, c.h
    c.gradient((0, 0, w, h), sky_top + (255,), sky_bottom + (255,), 8)
    c.rect(0, h * 0.68, w, h, ground + (255,))
    scene(c, w, h)
    c.gradient((0, h * 0.62, w, h), (0, 0, 0, 0), (0, 0, 0, 170))
    c.text((w / 2, h * 0.84), title, round(h * 0.11), (255, 255, 255, 255))
    c.rect(w * 0.72, h * 0.06, w * 0.95, h * 0.2, accent + (255,), r=h * 0.05)
    c.text((w * 0.835, h * 0.13), "PLAY", round(h * 0.07), (30, 30, 36, 255))
    c.rect(1, 1, w - 1, h - 1, None, r=8, outline=(255, 255, 255, 200), width=2)


def paint_promo_0(c):
    def harbour(c, w, h):
        for k in range(4):
            x = w * (0.08 + 0.22 * k)
            c.rect(x, h * 0.42, x + w * 0.16, h * 0.68, ((180, 70, 50), (60, 110, 170), (220, 170, 40), (70, 140, 90))[k] + (255,))
        c.poly([(w * 0.1, h * 0.7), (w * 0.9, h * 0.7), (w * 0.82, h * 0.8), (w * 0.18, h * 0.8)], (50, 56, 70, 255))
    poster(c, (90, 150, 210), (200, 225, 240), (40, 90, 140), "HARBOUR RUN", (250, 200, 60), harbour)


def paint_promo_1(c):
    def convoy(c, w, h):
        c.ellipse(w * 0.08, h * 0.08, w * 0.2, h * 0.08 + w * 0.12, (255, 240, 190, 255))
        for k in range(3):
            x = w * (0.12 + 0.28 * k)
            c.rect(x, h * 0.5, x + w * 0.22, h * 0.66, (120, 100, 70, 255), r=4)
            c.rect(x + w * 0.15, h * 0.44, x + w * 0.22, h * 0.55, (90, 80, 60, 255), r=3)
            for wx in (x + w * 0.04, x + w * 0.17):
                c.ellipse(wx - 7, h * 0.62, wx + 7, h * 0.62 + 14, (30, 30, 30, 255))
    poster(c, (230, 160, 90), (250, 220, 160), (200, 160, 100), "DESERT CONVOY", (120, 220, 120), convoy)


def paint_promo_2(c):
    def patrol(c, w, h):
        for k in range(6):
            x = w * (0.02 + 0.17 * k)
            top = h * (0.3 + 0.05 * (k % 3))
            c.rect(x, top, x + w * 0.14, h * 0.68, (30, 34, 52, 255))
            for wy in range(int(top + 6), int(h * 0.64), 12):
                c.rect(x + 6, wy, x + 12, wy + 5, (250, 220, 120, 220))
        c.ellipse(w * 0.06, h * 0.06, w * 0.14, h * 0.06 + w * 0.08, (230, 232, 250, 255))
    poster(c, (10, 14, 40), (50, 50, 90), (24, 26, 36), "NIGHT PATROL", (90, 200, 255), patrol)


def paint_promo_fixed(c):
    def sniper(c, w, h):
        c.ellipse(w * 0.3, h * 0.12, w * 0.7, h * 0.12 + w * 0.4, (20, 20, 20, 200), outline=(240, 240, 240, 255), width=3)
        c.line([(w * 0.5, h * 0.14), (w * 0.5, h * 0.12 + w * 0.4)], (240, 60, 60, 255), 2)
        c.line([(w * 0.3, h * 0.12 + w * 0.2), (w * 0.7, h * 0.12 + w * 0.2)], (240, 60, 60, 255), 2)
    poster(c, (70, 80, 110), (160, 170, 190), (60, 64, 72), "CITY SNIPER", (250, 120, 60), sniper)


# ---- the HUD's answers to a shot and a hit ---------------------------------------------------------

def marker_cross(c, colour, rim, gap, arm, width):
    """Four short strokes on the diagonals around the crosshair, dark-rimmed so that they read on
    any wall or sky."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    for col, wd in ((rim, width + 3), (colour, width)):
        for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
            c.line([(cx + dx * gap, cy + dy * gap), (cx + dx * arm, cy + dy * arm)], col, wd)


def paint_hit_mark(c):
    marker_cross(c, (255, 255, 255, 255), (0, 0, 0, 140), c.w * 0.16, c.w * 0.36, 3)


def paint_head_mark(c):
    """Bigger, in the head-shot gold, with a ring: a hit that counts for more."""
    marker_cross(c, (255, 214, 60, 255), (60, 30, 0, 160), c.w * 0.18, c.w * 0.44, 4)
    c.ellipse(c.w * 0.3, c.h * 0.3, c.w * 0.7, c.h * 0.7, None, (255, 214, 60, 230), 2.5)


def paint_kill_mark(c):
    """Red, heavy and closed in a ring: the enemy is down."""
    marker_cross(c, (236, 40, 30, 255), (40, 0, 0, 170), c.w * 0.12, c.w * 0.46, 5)
    c.ellipse(c.w * 0.2, c.h * 0.2, c.w * 0.8, c.h * 0.8, None, (236, 40, 30, 230), 3.5)


def paint_hit_dir(c):
    """A red glow with a hot core: where on the ring around the crosshair a shot came from."""
    from PIL import Image
    px = Image.new("RGBA", (c.w, c.h))
    for y in range(c.h):
        for x in range(c.w):
            d = math.hypot((x + 0.5) / c.w * 2 - 1, (y + 0.5) / c.h * 2 - 1)
            a = max(0.0, 1 - d) ** 1.5
            core = max(0.0, 1 - d * 2.2)
            px.putpixel((x, y), (255, round(60 + 150 * core), round(40 + 120 * core), round(255 * min(1.0, a * 1.4))))
    return px


def paint_edges(c):
    """Clear in the middle, near black at the rim with a little blood in it: the screen closing in
    as health runs low."""
    from PIL import Image
    px = Image.new("RGBA", (c.w, c.h))
    for y in range(c.h):
        for x in range(c.w):
            dx, dy = (x + 0.5) / c.w * 2 - 1, (y + 0.5) / c.h * 2 - 1
            d = math.hypot(dx * 0.85, dy)
            a = min(1.0, max(0.0, (d - 0.45) / 0.75)) ** 1.3
            px.putpixel((x, y), (40, 0, 0, round(235 * a)))
    return px


# ---- the vehicle kit's controls -------------------------------------------------------------------

def paint_car_left(c):
    face(c)
    chevron(c, c.w / 2 - c.h * 0.04, c.h / 2 - 1, c.h * 0.42, "left")


def paint_car_right(c):
    face(c)
    chevron(c, c.w / 2 + c.h * 0.04, c.h / 2 - 1, c.h * 0.42, "right")


def paint_car_wheel(c):
    """A steering wheel seen from the driver's seat: a thick rim, three spokes and a hub."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 3
    rim = max(6, r * 0.16)
    c.ellipse(cx - r, cy - r + 2, cx + r, cy + r + 2, None, (0, 0, 0, 70), rim)  # soft shadow
    for a in (90, 210, 330):  # the spokes: up to the rim at the top and the two lower sides
        t = math.radians(a)
        c.line([(cx, cy), (cx + math.cos(t) * (r - rim / 2), cy + math.sin(t) * (r - rim / 2))], INK, rim * 0.7)
    c.ellipse(cx - r, cy - r, cx + r, cy + r, None, (60, 64, 72, 255), rim)
    c.ellipse(cx - r + rim * 0.3, cy - r + rim * 0.3, cx + r - rim * 0.3, cy + r - rim * 0.3, None,
              (110, 116, 128, 255), max(2, rim * 0.25))
    hub = r * 0.24
    c.ellipse(cx - hub, cy - hub, cx + hub, cy + hub, FACE_BOTTOM, BORDER, 3)


def paint_car_tilt(c):
    """A phone held sideways and tipped, with the arrows of its tilt either side."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    pw, ph = w * 0.34, h * 0.46
    t = math.radians(-14)
    corners = [(-pw / 2, -ph / 2), (pw / 2, -ph / 2), (pw / 2, ph / 2), (-pw / 2, ph / 2)]
    turned = [(cx + x * math.cos(t) - y * math.sin(t), cy + x * math.sin(t) + y * math.cos(t)) for x, y in corners]
    c.poly(turned, (240, 242, 246, 235), INK)
    for k in (-1, 1):
        x = cx + k * w * 0.34
        c.line([(x - k * w * 0.06, cy - h * 0.16), (x, cy), (x - k * w * 0.06, cy + h * 0.16)],
               (240, 242, 246, 235), h * 0.06)


# ---- the garage: body paints, number plates, rims, sirens ----------------------------------------

GARAGE_PAINTS = [  # base, accent, pattern
    ((200, 40, 36), (250, 250, 250), "stripes"),
    ((30, 34, 40), (250, 120, 20), "flames"),
    ((88, 104, 60), (54, 64, 40), "camo"),
    ((240, 240, 240), (20, 20, 24), "checker"),
]


def garage_paint(c, k):
    """A body paint: its base colour and its pattern, tileable across the body."""
    base, accent, pattern = GARAGE_PAINTS[k]
    w, h = c.w, c.h
    c.rect(0, 0, w, h, base + (255,))
    if pattern == "stripes":
        for x in (w * 0.36, w * 0.56):
            c.rect(x, 0, x + w * 0.08, h, accent + (255,))
    elif pattern == "flames":
        for i in range(5):
            x = i * w / 5
            c.poly([(x, h), (x + w / 10, h * 0.25), (x + w / 5, h)], accent + (255,))
            c.poly([(x + w / 20, h), (x + w / 10, h * 0.55), (x + w * 0.15, h)], (250, 220, 60, 255))
    elif pattern == "camo":
        rng = random.Random(k)
        for _ in range(14):
            x, y, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(w * 0.06, w * 0.16)
            c.ellipse(x - r, y - r * 0.7, x + r, y + r * 0.7, accent + (255,))
    else:
        n = 8
        for i in range(n):
            for j in range(n):
                if (i + j) % 2:
                    c.rect(i * w / n, j * h / n, (i + 1) * w / n, (j + 1) * h / n, accent + (255,))


def paint_car_paint_0(c):
    garage_paint(c, 0)


def paint_car_paint_1(c):
    garage_paint(c, 1)


def paint_car_paint_2(c):
    garage_paint(c, 2)


def paint_car_paint_3(c):
    garage_paint(c, 3)


def paint_paint_swatch_0(c):
    garage_paint(c, 0)
    c.rect(1.5, 1.5, c.w - 1.5, c.h - 1.5, None, 10, BORDER, 3)


def paint_paint_swatch_1(c):
    garage_paint(c, 1)
    c.rect(1.5, 1.5, c.w - 1.5, c.h - 1.5, None, 10, BORDER, 3)


def paint_paint_swatch_2(c):
    garage_paint(c, 2)
    c.rect(1.5, 1.5, c.w - 1.5, c.h - 1.5, None, 10, BORDER, 3)


def paint_paint_swatch_3(c):
    garage_paint(c, 3)
    c.rect(1.5, 1.5, c.w - 1.5, c.h - 1.5, None, 10, BORDER, 3)


def number_plate(c, ground, band):
    """A plate's background: its ground, a band at the left for the country, a dark rim."""
    w, h = c.w, c.h
    c.rect(1, 1, w - 1, h - 1, ground + (255,), h * 0.12, INK, 3)
    c.rect(4, 4, w * 0.12, h - 4, band + (255,), h * 0.08)


def paint_plate_white(c):
    number_plate(c, (246, 246, 240), (30, 60, 170))


def paint_plate_yellow(c):
    number_plate(c, (250, 206, 40), (30, 60, 170))


def paint_plate_blue(c):
    number_plate(c, (60, 110, 200), (240, 240, 240))


def rim(c, spokes, width, ring_inner, holes=False):
    """A wheel seen from its side: the tyre, the rim's ring, its spokes and the hub."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    c.ellipse(cx - r, cy - r, cx + r, cy + r, (24, 24, 26, 255))
    rr = r * 0.78
    c.ellipse(cx - rr, cy - rr, cx + rr, cy + rr, (196, 200, 208, 255), (120, 124, 132, 255), 3)
    ri = rr * ring_inner
    c.ellipse(cx - ri, cy - ri, cx + ri, cy + ri, (46, 48, 54, 255))
    for k in range(spokes):
        t = 2 * math.pi * k / spokes
        c.line([(cx, cy), (cx + math.cos(t) * ri, cy + math.sin(t) * ri)], (196, 200, 208, 255), width)
        if holes:
            hx, hy = cx + math.cos(t + math.pi / spokes) * ri * 0.6, cy + math.sin(t + math.pi / spokes) * ri * 0.6
            c.ellipse(hx - ri * 0.12, hy - ri * 0.12, hx + ri * 0.12, hy + ri * 0.12, (196, 200, 208, 255))
    hub = r * 0.16
    c.ellipse(cx - hub, cy - hub, cx + hub, cy + hub, (150, 154, 162, 255), INK, 2)


def paint_rim_0(c):
    rim(c, 5, c.w * 0.09, 0.86)


def paint_rim_1(c):
    rim(c, 6, c.w * 0.05, 0.88, holes=True)


def paint_rim_2(c):
    rim(c, 10, c.w * 0.03, 0.9)


def paint_rim_3(c):
    rim(c, 3, c.w * 0.14, 0.8)


def paint_rim_4(c):
    rim(c, 16, c.w * 0.02, 0.92, holes=True)


def switch(c, lit):
    """A settings switch: a pill-shaped track with its knob at the end it stands at, lit green
    and saying ON at the right, grey and saying OFF at the left."""
    w, h = c.w, c.h
    r = (h - 8) / 2
    track = (40, 168, 72, 255) if lit else (104, 108, 120, 255)
    c.rect(3, 4.5, w - 3, h - 2.5, (0, 0, 0, 70), r)
    c.rect(3, 3, w - 3, h - 4, track, r, BORDER, max(2, h * 0.04))
    kr = h * 0.33
    kx = w - 3 - r if lit else 3 + r
    c.ellipse(kx - kr, h / 2 - 1 - kr, kx + kr, h / 2 - 1 + kr, FACE_TOP, BORDER, 2)
    tx = (3 + kx - kr) / 2 if lit else (kx + kr + w - 3) / 2
    c.text((tx, h / 2 - 1), "ON" if lit else "OFF", round(h * 0.34),
           (255, 255, 255, 255) if lit else (226, 228, 234, 255))


def paint_switch_on(c):
    switch(c, True)


def paint_switch_off(c):
    switch(c, False)


PAINTERS = {name[len("paint_"):]: f for name, f in globals().items()
            if name.startswith("paint_") and name != "paint_env"}


def draw(entry):
    name, kind = entry["name"], entry["kind"]
    w, h = picture_size(entry)
    c = Canvas(w, h)
    if name in PAINTERS:
        small = PAINTERS[name](c)
    elif name.startswith("env_") and name[4:] in ENV_LOOKS:
        small = paint_env(c, name[4:])
    elif kind == "texture":
        small = texture_picture(c, name)
    else:
        raise SystemExit(f"make_assets: no picture is drawn for sprite \"{name}\"; "
                         f"add a paint_{name} function to {TOOL}")
    return small if small is not None else c.done()


# ---- sounds --------------------------------------------------------------------------------------
#
# Each sound is a list of floats in about [-1, 1], exactly as many samples as the clip lasts, and
# is normalised to a common peak before it is written. Noise comes from a generator seeded with
# the clip's name, so every run writes the same samples.

def env_exp(n, attack, tau, start=0):
    """An envelope: silence before `start`, a linear attack, then an exponential decay."""
    out = [0.0] * n
    a, s = max(1, int(attack * RATE)), int(start * RATE)
    for i in range(s, n):
        t = i - s
        out[i] = t / a if t < a else math.exp(-(t - a) / (tau * RATE))
    return out


def noise(rng, n):
    return [rng.uniform(-1, 1) for _ in range(n)]


def lowpass(x, hz):
    k = 1 - math.exp(-2 * math.pi * hz / RATE)
    y, out = 0.0, []
    for v in x:
        y += k * (v - y)
        out.append(y)
    return out


def highpass(x, hz):
    low = lowpass(x, hz)
    return [a - b for a, b in zip(x, low)]


def bandpass(x, hz, q):
    """A resonant band-pass (biquad, constant peak gain)."""
    w0 = 2 * math.pi * hz / RATE
    alpha = math.sin(w0) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w0), 1 - alpha
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = (b0 * v + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def sweep(n, f0, f1, tau):
    """A sine whose pitch falls from f0 towards f1 with time constant tau."""
    phase, out = 0.0, []
    for i in range(n):
        f = f1 + (f0 - f1) * math.exp(-i / (tau * RATE))
        phase += 2 * math.pi * f / RATE
        out.append(math.sin(phase))
    return out


def mix(*parts):
    n = len(parts[0][1])
    return [sum(g * p[i] for g, p in parts) for i in range(n)]


def times(a, b):
    return [x * y for x, y in zip(a, b)]


def echo(x, delays, gain):
    """A few early reflections: the shot rings in the street for a moment."""
    out = list(x)
    for k, d in enumerate(delays):
        s = int(d * RATE)
        g = gain ** (k + 1)
        for i in range(s, len(x)):
            out[i] += g * x[i - s]
    return out


def footstep(rng, n, at, weight, scuff, tone):
    heel = times(lowpass(noise(rng, n), 260 * tone), env_exp(n, 0.002, 0.018 * weight, at))
    thud = times(sweep(n, 120 * tone, 60 * tone, 0.02), env_exp(n, 0.001, 0.03 * weight, at))
    grit = times(bandpass(noise(rng, n), 2600 * tone, 0.8), env_exp(n, 0.004, 0.03, at + 0.012))
    return mix((1.0, heel), (0.7 * weight, thud), (scuff, grit))


def grunt(rng, n, pitch, vowel, length, breath):
    """A short voiced 'uh' of pain: a glottal buzz with a falling pitch through two formants."""
    phase, buzz = 0.0, []
    for i in range(n):
        t = i / RATE
        f = pitch * (1.15 - 0.35 * min(1.0, t / length)) * (1 + 0.02 * math.sin(2 * math.pi * 6 * t))
        phase = (phase + f / RATE) % 1.0
        buzz.append(1 - 2 * phase)
    buzz = lowpass(lowpass(buzz, 2400), 2400)  # a throat, not a sawtooth
    f1, f2 = vowel
    voiced = mix((1.0, bandpass(buzz, f1, 5)), (0.6, bandpass(buzz, f2, 7)), (0.15, lowpass(buzz, 500)))
    env = [0.0] * n
    for i in range(n):
        t = i / RATE
        env[i] = min(1.0, t / 0.025) * (math.exp(-max(0.0, t - 0.05) / (length * 0.45)))
    air = times(bandpass(noise(rng, n), 1800, 0.7), env)
    return mix((1.0, times(voiced, env)), (breath, air))


def sound_shot(rng, n):
    crack = times(highpass(noise(rng, n), 2500), env_exp(n, 0.0005, 0.006))
    blast = times(lowpass(noise(rng, n), 1800), env_exp(n, 0.001, 0.035))
    boom = times(sweep(n, 150, 45, 0.03), env_exp(n, 0.001, 0.06))
    return echo(mix((0.8, crack), (1.0, blast), (0.9, boom)), (0.045, 0.083), 0.3)


def sound_walk(rng, n):
    return footstep(rng, n, 0.01, 1.0, 0.25, 1.0)


def sound_run(rng, n):
    return footstep(rng, n, 0.005, 1.3, 0.4, 1.2)


def sound_crouch(rng, n):
    step = footstep(rng, n, 0.02, 0.6, 0.12, 0.8)
    rustle = times(bandpass(noise(rng, n), 1200, 0.6), env_exp(n, 0.06, 0.08, 0.03))
    return mix((0.6, step), (0.15, rustle))


def sound_climb(rng, n):
    """A hand on a metal rung: a clank of inharmonic partials over a soft thud."""
    ring_ = [0.0] * n
    for f, g, tau in ((620, 1.0, 0.09), (1137, 0.6, 0.06), (1873, 0.35, 0.04), (2930, 0.2, 0.025)):
        ring_ = [a + g * b for a, b in zip(ring_, times(sweep(n, f, f, 1), env_exp(n, 0.001, tau, 0.01)))]
    thud = footstep(rng, n, 0.01, 0.7, 0.1, 0.9)
    return mix((0.5, ring_), (0.8, thud))


def sound_jump(rng, n):
    push = footstep(rng, n, 0.0, 0.9, 0.5, 1.1)
    hup = grunt(rng, n, 170, (650, 1150), 0.12, 0.3)
    return mix((0.8, push), (0.5, [v * (1 if i > 0.03 * RATE else 0) for i, v in enumerate(hup)]))


def sound_land(rng, n):
    boom = times(sweep(n, 110, 40, 0.04), env_exp(n, 0.001, 0.07))
    body = times(lowpass(noise(rng, n), 400), env_exp(n, 0.001, 0.05))
    grit = times(bandpass(noise(rng, n), 2200, 0.8), env_exp(n, 0.002, 0.04, 0.005))
    return mix((1.0, boom), (0.9, body), (0.3, grit))


def sound_hurt1(rng, n):
    return grunt(rng, n, 150, (600, 1100), 0.3, 0.08)


def sound_hurt2(rng, n):
    return grunt(rng, n, 128, (520, 950), 0.34, 0.12)


def sound_hurt3(rng, n):
    return grunt(rng, n, 175, (700, 1250), 0.38, 0.06)


def sound_tick(rng, n):
    tone = times(sweep(n, 2400, 2200, 0.01), env_exp(n, 0.0005, 0.008))
    wood = times(sweep(n, 1250, 1250, 1), env_exp(n, 0.0005, 0.015))
    return mix((0.7, tone), (0.5, wood))


def sound_click(rng, n):
    snap = times(highpass(noise(rng, n), 3000), env_exp(n, 0.0003, 0.003))
    body = times(sweep(n, 1700, 1400, 0.01), env_exp(n, 0.0005, 0.012))
    release = times(sweep(n, 2300, 2300, 1), env_exp(n, 0.0005, 0.008, 0.06))
    return mix((0.6, snap), (0.8, body), (0.35, release))


def blast(rng, n, rumble_hz, crack):
    """An explosion: a sharp crack, a roar of low noise and a long rumble dying away."""
    snap = times(highpass(noise(rng, n), 2000), env_exp(n, 0.0005, crack))
    roar = times(lowpass(noise(rng, n), 900), env_exp(n, 0.004, 0.25))
    rumble = times(lowpass(noise(rng, n), rumble_hz), env_exp(n, 0.01, 0.6))
    return mix((0.5, snap), (0.9, roar), (1.0, rumble))


def sound_explode1(rng, n):
    return blast(rng, n, 160, 0.01)


def sound_explode2(rng, n):
    return blast(rng, n, 120, 0.02)


def sound_explode3(rng, n):
    return blast(rng, n, 200, 0.006)


# ---- how a shooter sounds: each gun's shot, the crosshair's marks, loops under play ---------------

def gunshot(rng, n, crack_hz, crack_tau, blast_hz, blast_tau, boom, boom_tau, tail, reflections):
    """A shot: a supersonic crack, the muzzle's blast, a low boom, and the street giving it back."""
    crack = times(highpass(noise(rng, n), crack_hz), env_exp(n, 0.0004, crack_tau))
    blast_ = times(lowpass(noise(rng, n), blast_hz), env_exp(n, 0.001, blast_tau))
    thump = times(sweep(n, boom[0], boom[1], boom_tau), env_exp(n, 0.001, boom_tau * 2))
    return echo(mix((0.8, crack), (1.0, blast_), (0.9, thump)), reflections, tail)


def sound_shot_Pistol(rng, n):
    return gunshot(rng, n, 2800, 0.005, 2200, 0.03, (180, 60), 0.025, 0.3, (0.05, 0.09))


def sound_shot_Uzi(rng, n):
    return gunshot(rng, n, 3500, 0.003, 3000, 0.018, (220, 90), 0.015, 0.15, (0.03,))


def sound_shot_Shotgun(rng, n):
    return gunshot(rng, n, 1800, 0.008, 1200, 0.09, (110, 35), 0.06, 0.35, (0.07, 0.13, 0.2))


def sound_shot_Rifle(rng, n):
    return gunshot(rng, n, 3200, 0.007, 2600, 0.04, (160, 55), 0.03, 0.3, (0.055, 0.1))


def sound_shot_Sniper(rng, n):
    return gunshot(rng, n, 2500, 0.012, 1600, 0.08, (120, 40), 0.05, 0.45, (0.09, 0.18, 0.3))


def sound_shot_Minigun(rng, n):
    buzz = times(sweep(n, 900, 600, 0.02), env_exp(n, 0.0005, 0.02))
    return mix((1.0, gunshot(rng, n, 4000, 0.002, 3500, 0.012, (260, 120), 0.01, 0.1, (0.02,))), (0.3, buzz))


def sound_enemy_shot(rng, n):
    """Duller than the player's own guns: heard from down the street, not at the ear."""
    return lowpass(gunshot(rng, n, 2000, 0.006, 1400, 0.04, (150, 50), 0.03, 0.4, (0.08, 0.15)), 3000)


def ping(n, partials, start=0):
    out = [0.0] * n
    for f, g, tau in partials:
        out = [a + g * b for a, b in zip(out, times(sweep(n, f, f, 1), env_exp(n, 0.0005, tau, start)))]
    return out


def sound_marker_hit(rng, n):
    """A dry tick: the shot landed."""
    snap = times(bandpass(noise(rng, n), 3500, 2), env_exp(n, 0.0003, 0.006))
    return mix((0.7, snap), (0.6, ping(n, ((2600, 1.0, 0.012),))))


def sound_marker_head(rng, n):
    """A bright metallic ding, unlike any other sound in the game."""
    return ping(n, ((1760, 1.0, 0.08), (2640, 0.6, 0.06), (4400, 0.3, 0.03)))


def sound_marker_kill(rng, n):
    """A low knock under a two-note chime: the enemy is down."""
    knock = times(sweep(n, 200, 90, 0.02), env_exp(n, 0.001, 0.04))
    return mix((0.8, knock), (0.6, ping(n, ((880, 1.0, 0.1), (1320, 0.5, 0.08)))),
               (0.6, ping(n, ((1175, 1.0, 0.12), (1760, 0.4, 0.08)), 0.09)))


def sound_sparks(rng, n):
    """Crackles thinning out over a fizzing buzz: a broken camera shorting out."""
    out = [0.0] * n
    t = 0.0
    while t < n / RATE:
        i = int(t * RATE)
        for k in range(min(n - i, int(0.004 * RATE))):
            out[i + k] += rng.uniform(-1, 1) * math.exp(-k / (0.0008 * RATE))
        t += rng.uniform(0.005, 0.03) * (1 + 6 * t / (n / RATE))
    buzz = times(highpass([math.copysign(1, math.sin(2 * math.pi * 120 * i / RATE)) for i in range(n)], 400),
                 env_exp(n, 0.01, 0.35))
    return mix((1.0, highpass(out, 1500)), (0.15, buzz))


def slow(n, period, phase=0.0):
    """0 to 1 and back, `period` seconds a turn: a swell that loops with the clip."""
    return [0.5 - 0.5 * math.cos(2 * math.pi * (i / RATE / period + phase)) for i in range(n)]


def chirps(rng, n, count, f0, f1, length, gain):
    out = [0.0] * n
    for _ in range(count):
        at = rng.uniform(0, n / RATE - length)
        m = int(length * RATE)
        s = int(at * RATE)
        phase = 0.0
        for k in range(m):
            u = k / m
            phase += 2 * math.pi * (f0 + (f1 - f0) * u) / RATE
            out[s + k] += gain * math.sin(phase) * math.sin(math.pi * u)
    return out


def sound_ambient_SandCity(rng, n):
    """Dry desert wind rising and falling."""
    wind = bandpass(noise(rng, n), 500, 0.7)
    return mix((1.0, times(wind, [0.4 + 0.6 * v for v in slow(n, 3.0)])), (0.3, lowpass(noise(rng, n), 150)))


def sound_ambient_Industrail(rng, n):
    """A factory's hum, a hiss of steam and a clank every so often."""
    hum = [math.sin(2 * math.pi * 50 * i / RATE) + 0.5 * math.sin(2 * math.pi * 100 * i / RATE) for i in range(n)]
    hiss = times(highpass(noise(rng, n), 3000), slow(n, 2.0))
    clank = ping(n, ((420, 1.0, 0.15), (1130, 0.5, 0.08)), 1.3)
    clank2 = ping(n, ((510, 1.0, 0.12), (1370, 0.4, 0.06)), 4.1)
    return mix((0.35, hum), (0.15, hiss), (0.5, clank), (0.4, clank2))


def sound_ambient_Mid_West(rng, n):
    """A quiet town: a breeze and birds."""
    breeze = times(lowpass(noise(rng, n), 400), [0.5 + 0.5 * v for v in slow(n, 6.0)])
    return mix((1.0, breeze), (0.25, chirps(rng, n, 7, 3200, 4200, 0.09, 1.0)))


def sound_ambient_ShipReck(rng, n):
    """Waves on the hull and gulls over the harbour."""
    surf = times(lowpass(noise(rng, n), 700), slow(n, 3.0))
    return mix((1.0, surf), (0.2, chirps(rng, n, 3, 1500, 900, 0.3, 1.0)))


def sound_ambient_Brazil(rng, n):
    """A busy quarter: traffic rumble, the murmur of voices and a far horn."""
    rumble = lowpass(noise(rng, n), 120)
    murmur = times(bandpass(noise(rng, n), 900, 1.2), [0.6 + 0.4 * v for v in slow(n, 1.5)])
    horn = times(ping(n, ((392, 1.0, 0.5), (494, 0.8, 0.5)), 2.5), [1.0] * n)
    return mix((1.0, rumble), (0.5, murmur), (0.12, horn))


def note(n, at, length, hz, gain, bright=0.3):
    """A soft synth note: a sine with a little of its octave, a short attack and a fade."""
    out = [0.0] * n
    s, m = int(at * RATE), int(length * RATE)
    for k in range(min(m, n - s)):
        t = k / RATE
        e = min(1.0, t / 0.02) * math.exp(-t / (length * 0.5))
        out[s + k] = gain * e * (math.sin(2 * math.pi * hz * t) + bright * math.sin(4 * math.pi * hz * t))
    return out


def hz(semitones):
    return 440.0 * 2 ** (semitones / 12)


def tune(n, beat, chords, bass_gain, pad_gain, arp_gain):
    """Four bars of chords, one bar each: a bass note a beat, a pad a bar, an arpeggio in eighths.
    Every note ends within the clip, so the loop wraps cleanly."""
    parts = []
    bar = beat * 4
    for b, chord in enumerate(chords):
        root = chord[0]
        for k in range(4):
            parts.append(note(n, b * bar + k * beat, beat * 0.9, hz(root - 24), bass_gain, 0.1))
        for tone in chord:
            parts.append(note(n, b * bar, bar * 0.98, hz(tone - 12), pad_gain, 0.05))
        for k in range(8):
            parts.append(note(n, b * bar + k * beat / 2, beat * 0.45, hz(chord[k % len(chord)]), arp_gain, 0.5))
    out = [0.0] * n
    for p in parts:
        out = [a + b for a, b in zip(out, p)]
    return out


def sound_music_menu(rng, n):
    """An upbeat four-chord loop for the menu (A minor, F, C, G at 120 beats a minute)."""
    return tune(n, 0.5, [(0, 3, 7), (-4, 0, 3), (3, 7, 10), (-2, 2, 5)], 0.5, 0.25, 0.2)


def sound_music_mission(rng, n):
    """A tense low pulse under play (D minor, B flat, D minor, A, slow)."""
    return tune(n, 0.5, [(-7, -4, 0), (-11, -7, -4), (-7, -4, 0), (-12, -8, -5)], 0.6, 0.3, 0.08)


def sound_car_engine(rng, n):
    """An engine's steady note, for a loop the car plays faster as it speeds up: the firing of
    four cylinders at 55 Hz under a rough, low rumble. A whole number of cycles fills the clip,
    so the loop wraps in step."""
    base = 55.0
    phase, buzz = 0.0, []
    for i in range(n):
        phase = (phase + base / RATE) % 1.0
        # A pulse each firing, brightest on one cylinder in four (uneven, as engines are).
        pulse = math.exp(-((phase * 4) % 1.0) * 6) * (1.0 if phase < 0.25 else 0.7)
        buzz.append(pulse)
    rumble = lowpass(lowpass(noise(rng, n), 180), 180)
    out = mix((1.0, lowpass(buzz, 900)), (0.5, rumble))
    centre = sum(out) / len(out) if out else 0.0  # no offset: a speaker at rest starts at rest
    return [v - centre for v in out]


# The garage's sirens: a slow wail, a quick yelp and a two-tone hi-lo, each a rich tone (odd
# harmonics) sweeping as a siren's rotor does.
def siren(n, pitch_at):
    out, phase = [], 0.0
    for i in range(n):
        phase += 2 * math.pi * pitch_at(i / RATE) / RATE
        out.append(math.sin(phase) + 0.3 * math.sin(3 * phase) + 0.12 * math.sin(5 * phase))
    return out


def sound_siren_0(rng, n):
    return siren(n, lambda t: 650 + 450 * (0.5 - 0.5 * math.cos(2 * math.pi * t / 2.0)))


def sound_siren_1(rng, n):
    return siren(n, lambda t: 700 + 600 * ((t * 4) % 1))


def sound_siren_2(rng, n):
    return siren(n, lambda t: 960 if (t * 2) % 1 < 0.5 else 720)


SOUNDS = {name[len("sound_"):]: f for name, f in globals().items() if name.startswith("sound_")}
# Peak levels against each other: the shot is the loudest thing in the game, a footstep sits
# under the voice, a crouched step is near silent.
PEAK = {"shot": 0.95, "land": 0.8, "hurt": 0.8, "jump": 0.7, "run": 0.6, "walk": 0.5, "crouch": 0.35,
        "climb": 0.55, "tick": 0.6, "click": 0.6, "car_engine": 0.4,
        # Each gun as loud as the old shot; the marks sit under it, the loops well under everything.
        **{f"shot_{g}": 0.95 for g in ("Pistol", "Uzi", "Shotgun", "Rifle", "Sniper", "Minigun")},
        "enemy_shot": 0.85, "marker_hit": 0.5, "marker_head": 0.6, "marker_kill": 0.65, "sparks": 0.5,
        **{f"ambient_{e}": 0.5 for e in ("SandCity", "Industrail", "Mid_West", "ShipReck", "Brazil")},
        "music_menu": 0.6, "music_mission": 0.6}


def synthesise(entry):
    name = entry["name"]
    if name not in SOUNDS:
        raise SystemExit(f"make_assets: no sound is made for clip \"{name}\"; "
                         f"add a sound_{name} function to {TOOL}")
    n = clip_frames(entry)
    if n == 0:
        return []
    x = SOUNDS[name](random.Random(name), n)
    # The last few milliseconds fade out, so a clip ends (and a loop wraps) without a click.
    fade = min(n, int(0.004 * RATE))
    for i in range(fade):
        x[n - 1 - i] *= i / fade
    top = max(abs(v) for v in x) or 1.0
    peak = PEAK.get(name.rstrip("0123456789"), 0.7)
    return [v * peak / top for v in x]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, round(v * 32767)))) for v in samples))


# ---- main ----------------------------------------------------------------------------------------

def write_all(entries, root):
    try:
        import PIL  # noqa: F401
    except ImportError:
        raise SystemExit("make_assets: drawing the pictures needs Pillow (Debian's python3-pil; with "
                         "another Python on the PATH, run it with /usr/bin/python3)")
    for e in entries:
        rel = e.get("file")
        if not isinstance(rel, str) or not rel:
            raise SystemExit(f"make_assets: {e['kind']} \"{e.get('name')}\" has no \"file\" in the asset list")
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if e["kind"] == "clip":
            write_wav(path, synthesise(e))
        else:
            draw(e).save(path, optimize=True)


def main(argv):
    ap = argparse.ArgumentParser(prog="make_assets.py", description="Draws the pictures and makes the "
                                 "sounds that the asset list names.")
    ap.add_argument("--check", action="store_true", help="write nothing; exit 1 when a file is missing or stale")
    ap.add_argument("--manifest", default=MANIFEST, help="the asset list (default: scenes/assets.json)")
    ap.add_argument("--assets", default=ASSETS, help="the folder the files go in (default: assets/)")
    args = ap.parse_args(argv)
    try:
        entries = read_manifest(args.manifest)
    except (OSError, ValueError) as err:
        print(f"make_assets: {args.manifest}: {err}", file=sys.stderr)
        return 2
    if args.check:
        found = problems(entries, args.assets)
        where = os.path.relpath(args.assets)
        where = os.path.abspath(args.assets) if where.startswith("..") else where
        for line in found:
            print(f"{where}: {line}", file=sys.stderr)
        if found:
            print(f"run python3 {TOOL} and commit its output", file=sys.stderr)
            return 1
        return 0
    write_all(entries, args.assets)
    left = problems(entries, args.assets)
    for line in left:
        print(f"make_assets: {line}", file=sys.stderr)
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
