#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Generates the seven built-in pictures of textures/images/ from drawn designs and
# two CC0/public-domain photographs; reruns reproduce every stream byte for byte.
#
# Run from anywhere:  /usr/bin/python3 tools/pictures/make_pictures.py [--preview DIR]
# Needs (Debian): python3-numpy python3-pil python3-skimage libjpeg-turbo-progs
# fonts-dejavu-core fonts-dejavu-extra. --preview also writes PNGs of every
# picture and of the overlays blended over test scenes, for looking at.
import argparse
import math
import os
import re
import sys

import numpy as np
import skimage
from PIL import Image, ImageDraw, ImageFilter, ImageFont
from skimage import exposure

sys.dont_write_bytecode = True  # keep tools/pictures free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jpegstream  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT_DIR = os.path.join(ROOT, "textures", "images")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
PHOTO_DIR = os.path.join(os.path.dirname(skimage.__file__), "data")

# Supersampling factor of drawn designs (drawn large, then reduced).
SS = 4


def font(name, px):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), int(round(px)))


def reduce(img, size):
    """Scales a design to the texture size (w, h) with a Lanczos filter."""
    return img.resize(size, Image.LANCZOS)


def tracked_width(fnt, text, tracking):
    return sum(fnt.getlength(c) for c in text) + tracking * (len(text) - 1)


def draw_tracked(draw, center, text, fnt, fill, tracking=0.0, anchor_y="m"):
    """Draws text centred on center=(x, y) with extra spacing between letters.

    anchor_y "m" centres the capitals vertically, "s" puts the baseline at y.
    """
    x = center[0] - tracked_width(fnt, text, tracking) / 2
    asc = fnt.getbbox("H")[1]
    base = fnt.getbbox("H")[3]
    y = center[1] - (asc + base) / 2 if anchor_y == "m" else center[1] - base
    for c in text:
        draw.text((x, y), c, font=fnt, fill=fill)
        x += fnt.getlength(c) + tracking


def catmull_rom(points, steps=12, closed=True):
    """Smooth closed curve through the points (centripetal-free uniform form)."""
    pts = [np.array(p, dtype=float) for p in points]
    n = len(pts)
    out = []
    for i in range(n if closed else n - 1):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        for k in range(steps):
            t = k / steps
            t2, t3 = t * t, t * t * t
            q = 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2
                       + (-p0 + 3 * p1 - 3 * p2 + p3) * t3)
            out.append((float(q[0]), float(q[1])))
    return out


def rng(seed):
    return np.random.RandomState(seed)


def to_u8(a):
    return np.clip(np.rint(a), 0, 255).astype(np.uint8)


# ---------------------------------------------------------------- photographs


def load_photo(name):
    return np.asarray(Image.open(os.path.join(PHOTO_DIR, name)).convert("RGB"), dtype=np.float64) / 255.0


def luma(rgb):
    return rgb[..., 0] * 0.299 + rgb[..., 1] * 0.587 + rgb[..., 2] * 0.114


def make_photo():
    """High-contrast black-and-white print of the CC0 "camera" photograph.

    A 4:3 crop (the texture fills the screen in the streaks), squeezed to
    256 x 256.
    """
    g = luma(load_photo("camera.png"))[8:392, 0:512]
    g = exposure.equalize_adapthist(g, kernel_size=64, clip_limit=0.02)
    # Hard S-curve: deep blacks and paper whites, little mid-grey.
    g = np.clip((g - 0.5) * 2.2 + 0.5, 0, 1)
    g = 0.5 - 0.5 * np.cos(np.pi * g)
    # Paper white held below full so the sky does not wash out the added
    # streaks; corners burnt in.
    yy, xx = np.mgrid[0:g.shape[0], 0:g.shape[1]]
    r = np.hypot((xx - 256) / 256, (yy - 192) / 192)
    g = g * 0.86 * (1.0 - 0.5 * np.clip(r - 0.6, 0, 1) ** 1.3)
    img = Image.fromarray(to_u8(g * 255), "L").resize((256, 256), Image.LANCZOS)
    img = img.filter(ImageFilter.UnsharpMask(radius=1.2, percent=60, threshold=2))
    return img.convert("RGB")


def sepia(g):
    """Maps grey 0..1 to a warm sepia ramp."""
    dark = np.array([0.10, 0.06, 0.035])
    mid = np.array([0.58, 0.42, 0.27])
    light = np.array([0.97, 0.91, 0.78])
    g = g[..., None]
    lo = dark + (mid - dark) * np.clip(g * 2, 0, 1)
    return np.where(g < 0.5, lo, mid + (light - mid) * np.clip(g * 2 - 1, 0, 1))


def make_poster():
    """Sepia print of the public-domain astronaut portrait with the show's name.

    Designed at 4:3 (the texture fills the screen) and squeezed to 512 x 512.
    """
    W, H = 640, 480
    src = load_photo("astronaut.png")[0:384, 0:512]
    g = luma(src)
    g = exposure.equalize_adapthist(g, kernel_size=96, clip_limit=0.012)
    g = np.clip((g - 0.5) * 1.25 + 0.52, 0, 1)
    photo = Image.fromarray(to_u8(g * 255), "L").resize((W, H), Image.LANCZOS)
    g = np.asarray(photo, dtype=np.float64) / 255.0
    # Vignette and fine grain (fixed seed).
    yy, xx = np.mgrid[0:H, 0:W]
    r = np.hypot((xx - W / 2) / (W / 2), (yy - H / 2) / (H / 2))
    g = g * (1.0 - 0.45 * np.clip(r - 0.55, 0, 1) ** 1.5)
    g = np.clip(g + rng(1843).normal(0.0, 0.025, g.shape), 0, 1)
    rgb = Image.fromarray(to_u8(sepia(g) * 255), "RGB").resize((W * SS, H * SS), Image.LANCZOS)

    # Lettering band at the bottom, darkened so the letters stand out.
    shade = Image.new("L", rgb.size, 0)
    sd = ImageDraw.Draw(shade)
    for i in range(160 * SS):
        y = H * SS - i
        sd.line([(0, y), (W * SS, y)], fill=int(200 * (1 - i / (160 * SS)) ** 1.2))
    dark = Image.new("RGB", rgb.size, (22, 13, 7))
    rgb = Image.composite(dark, rgb, shade)

    d = ImageDraw.Draw(rgb)
    cream = (244, 230, 200)
    title = font("DejaVuSerif-Bold.ttf", 66 * SS)
    draw_tracked(d, (W * SS / 2, 412 * SS), "SIGNAL RED", title, cream, tracking=8 * SS)
    small = font("DejaVuSerifCondensed-Bold.ttf", 15 * SS)
    draw_tracked(d, (W * SS / 2, 458 * SS), "A  REAL-TIME  MOTION  PICTURE", small, (214, 190, 150), tracking=4 * SS)
    # Rules either side of the subtitle and a thin frame.
    for x0, x1 in ((60, 150), (490, 580)):
        d.line([(x0 * SS, 458 * SS), (x1 * SS, 458 * SS)], fill=(214, 190, 150), width=2 * SS // 2)
    d.rectangle([10 * SS, 10 * SS, (W - 10) * SS, (H - 10) * SS], outline=(232, 214, 178), width=2 * SS)
    d.rectangle([15 * SS, 15 * SS, (W - 15) * SS, (H - 15) * SS], outline=(200, 176, 136), width=SS)
    return reduce(rgb, (512, 512))


# ---------------------------------------------------------------- drawn shapes

# Head-and-shoulders profile facing right, in a unit box (x right, y down);
# control points of a closed Catmull-Rom curve.
PROFILE = [
    (0.02, 1.00), (0.04, 0.90), (0.12, 0.83), (0.24, 0.78), (0.325, 0.72),
    (0.335, 0.615), (0.27, 0.53), (0.235, 0.42), (0.24, 0.30), (0.29, 0.19),
    (0.38, 0.115), (0.50, 0.085), (0.61, 0.105), (0.69, 0.165), (0.735, 0.25),
    (0.75, 0.315), (0.745, 0.355), (0.765, 0.395), (0.80, 0.445), (0.812, 0.468),
    (0.79, 0.485), (0.765, 0.495), (0.772, 0.525), (0.762, 0.548), (0.774, 0.57),
    (0.762, 0.598), (0.762, 0.635), (0.745, 0.665), (0.70, 0.685), (0.645, 0.692),
    (0.615, 0.74), (0.625, 0.80), (0.70, 0.855), (0.78, 0.91), (0.84, 1.00),
]


def profile_polygon(x0, y0, w, h):
    return [(x0 + x * w, y0 + y * h) for x, y in catmull_rom(PROFILE, steps=16)]


def make_silhouette():
    """Grey-level mask: a light head in profile on a ground of large grey blocks.

    The whole picture is multiplied by it, so the head is nearly white (the
    scene shows through) and the blocks dim the rest without blacking it out.
    Designed at 4:3 and squeezed to 512 x 512.
    """
    W, H = 640, 480
    r = rng(20181)
    img = Image.new("L", (W * SS, H * SS), 0)
    d = ImageDraw.Draw(img)
    cols, rows = 8, 6
    bw, bh = W / cols, H / rows
    greys = r.randint(0, 5, size=(rows, cols))
    palette = [88, 104, 120, 136, 152]
    for j in range(rows):
        for i in range(cols):
            x0, y0 = i * bw, j * bh
            d.rectangle([x0 * SS, y0 * SS, (x0 + bw) * SS - 1, (y0 + bh) * SS - 1], fill=palette[greys[j, i]])
    # Seams between the blocks.
    for i in range(1, cols):
        d.rectangle([(i * bw - 1.5) * SS, 0, (i * bw + 1.5) * SS, H * SS], fill=58)
    for j in range(1, rows):
        d.rectangle([0, (j * bh - 1.5) * SS, W * SS, (j * bh + 1.5) * SS], fill=58)
    # A pale halo, then the head itself.
    head = profile_polygon(150 * SS, 20 * SS, 420 * SS, 460 * SS)
    halo = Image.new("L", img.size, 0)
    ImageDraw.Draw(halo).polygon(head, fill=255)
    halo = halo.filter(ImageFilter.GaussianBlur(7 * SS))
    img = Image.composite(Image.new("L", img.size, 180), img, halo.point(lambda v: min(150, v * 1.6)))
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).polygon(head, fill=255)
    yy = np.linspace(0, 1, H * SS)[:, None] * np.ones((1, W * SS))
    body = Image.fromarray(to_u8(255 - 30 * yy ** 2), "L")
    img = Image.composite(body, img, mask)
    return reduce(img, (512, 512)).convert("RGB")


# ---------------------------------------------------------------- instrument panel


class Panel:
    """Two planes drawn together in 640 x 480 design pixels: lum, the panel's
    brightness (green and blue of the picture), and see, how much of the scene
    shows through (red of the picture)."""

    def __init__(self, w, h, ss):
        self.ss = ss
        self.lum = Image.new("L", (w * ss, h * ss), 0)
        self.see = Image.new("L", (w * ss, h * ss), 0)
        self.dl = ImageDraw.Draw(self.lum)
        self.da = ImageDraw.Draw(self.see)

    def s(self, *v):
        return [x * self.ss for x in v]

    def rect(self, x0, y0, x1, y1, lum, outline=None, width=1):
        self.dl.rectangle(self.s(x0, y0, x1, y1), fill=lum, outline=outline,
                          width=int(width * self.ss))

    def line(self, pts, lum, width=1.0):
        self.dl.line([tuple(self.s(*p)) for p in pts], fill=lum, width=max(1, int(round(width * self.ss))))

    def circle(self, cx, cy, r, lum=None, outline=None, width=1.0):
        self.dl.ellipse(self.s(cx - r, cy - r, cx + r, cy + r), fill=lum, outline=outline,
                        width=max(1, int(round(width * self.ss))))

    def text(self, xy, txt, fnt_name, px, lum, tracking=0.0, anchor_y="m"):
        draw_tracked(self.dl, tuple(self.s(*xy)), txt, font(fnt_name, px * self.ss), lum,
                     tracking * self.ss, anchor_y)

    def bevel_box(self, x0, y0, x1, y1, face, light, dark, width=2):
        """Raised plate: light top and left edges, dark bottom and right ones."""
        self.rect(x0, y0, x1, y1, face)
        w = width
        self.dl.polygon([tuple(self.s(*p)) for p in ((x0, y0), (x1, y0), (x1 - w, y0 + w), (x0 + w, y0 + w),
                                                      (x0 + w, y1 - w), (x0, y1))], fill=light)
        self.dl.polygon([tuple(self.s(*p)) for p in ((x1, y1), (x0, y1), (x0 + w, y1 - w), (x1 - w, y1 - w),
                                                      (x1 - w, y0 + w), (x1, y0))], fill=dark)

    def rivet(self, cx, cy, r=3.2):
        self.circle(cx + 0.8, cy + 0.9, r, 22)
        self.circle(cx, cy, r, 150)
        self.circle(cx - 0.6, cy - 0.7, r * 0.55, 215)
        self.line([(cx - r * 0.7, cy + r * 0.7), (cx + r * 0.7, cy - r * 0.7)], 70, 0.9)

    def gauge(self, cx, cy, r, label, value, marks):
        """Round dial: 270-degree scale from lower left to lower right."""
        self.circle(cx + 1.5, cy + 2, r + 4, 24)
        self.circle(cx, cy, r + 4, 132)
        self.circle(cx, cy, r + 1.5, 44)
        self.circle(cx, cy, r, 30)
        a0, a1 = math.radians(225), math.radians(-45)
        for k in range(31):
            a = a0 + (a1 - a0) * k / 30
            major = k % 5 == 0
            r1 = r - (10 if major else 6)
            self.line([(cx + math.cos(a) * (r - 3), cy - math.sin(a) * (r - 3)),
                       (cx + math.cos(a) * r1, cy - math.sin(a) * r1)], 215 if major else 150,
                      1.6 if major else 1.0)
        for k, m in enumerate(marks):
            a = a0 + (a1 - a0) * k / (len(marks) - 1)
            self.text((cx + math.cos(a) * (r - 18), cy - math.sin(a) * (r - 18)), m,
                      "DejaVuSansCondensed-Bold.ttf", 9, 190)
        # Scale arc (PIL angles run clockwise from 3 o'clock) with a bright
        # band over the top fifth of the range.
        box = self.s(cx - r + 3, cy - r + 3, cx + r - 3, cy + r - 3)
        self.dl.arc(box, start=135, end=45, fill=120, width=int(1.2 * self.ss))
        self.dl.arc(box, start=-99, end=45, fill=230, width=int(3 * self.ss))
        self.text((cx, cy + r + 13), label, "DejaVuSansCondensed-Bold.ttf", 10, 170, tracking=1.2)
        a = a0 + (a1 - a0) * value
        tip = (cx + math.cos(a) * (r - 6), cy - math.sin(a) * (r - 6))
        tail = (cx - math.cos(a) * 9, cy + math.sin(a) * 9)
        self.line([(tail[0] + 1.2, tail[1] + 1.6), (tip[0] + 1.2, tip[1] + 1.6)], 14, 2.4)
        self.line([tail, tip], 250, 2.0)
        self.circle(cx, cy, 5, 160)
        self.circle(cx - 1, cy - 1, 2.2, 235)

    def knob(self, cx, cy, r, label, angle_deg):
        for k in range(11):
            a = math.radians(225 - 27 * k)
            self.line([(cx + math.cos(a) * (r + 4), cy - math.sin(a) * (r + 4)),
                       (cx + math.cos(a) * (r + 9), cy - math.sin(a) * (r + 9))], 200, 1.2)
        self.circle(cx + 2, cy + 3, r, 20)
        for k in range(r * 2, 0, -1):
            rr = k / 2
            self.circle(cx - (r - rr) * 0.25, cy - (r - rr) * 0.3, rr, int(70 + 110 * (1 - rr / r) ** 0.7))
        for k in range(36):
            a = math.radians(k * 10)
            self.line([(cx + math.cos(a) * (r - 2.5), cy - math.sin(a) * (r - 2.5)),
                       (cx + math.cos(a) * r, cy - math.sin(a) * r)], 40, 1.0)
        a = math.radians(angle_deg)
        self.line([(cx + math.cos(a) * r * 0.25, cy - math.sin(a) * r * 0.25),
                   (cx + math.cos(a) * (r - 4), cy - math.sin(a) * (r - 4))], 245, 2.4)
        self.text((cx, cy + r + 17), label, "DejaVuSansCondensed-Bold.ttf", 10, 170, tracking=1.2)

    def bar_meter(self, x, y, w, h, segments, lit):
        self.rect(x - 2, y - 2, x + w + 2, y + h + 2, 26)
        sh = h / segments
        for k in range(segments):
            y1 = y + h - k * sh
            on = k < lit
            top = k >= segments - 3
            lum = (240 if top else 205) if on else (58 if top else 46)
            self.rect(x, y1 - sh + 1.2, x + w, y1 - 0.6, lum)


def make_panel():
    """Cyan instrument panel around a red circular screen.

    Red = how much of the scene shows through (alpha), green = the panel's
    brightness (luminance); blue repeats green so the picture itself reads
    as cyan. Designed at 640 x 480 (it covers the screen) and squeezed to
    512 x 512.
    """
    W, H = 640, 480
    p = Panel(W, H, 3)
    ss = p.ss
    r = rng(7719)

    # Brushed plate: dark cyan, slightly lighter at the top, with streaks.
    yy = np.linspace(0, 1, H * ss)[:, None]
    streak = r.normal(0.0, 1.0, (H * ss, W * ss // 12 + 1))
    streak = np.repeat(streak, 12, axis=1)[:, :W * ss]
    streak = np.asarray(Image.fromarray(to_u8(128 + 40 * streak)).filter(ImageFilter.BoxBlur(8)),
                        dtype=np.float64) - 128
    base = 78 - 18 * yy + 0.18 * streak
    p.lum.paste(Image.fromarray(to_u8(np.broadcast_to(base, (H * ss, W * ss)))))

    # Engineering grid.
    for x in range(0, W + 1, 16):
        p.line([(x, 0), (x, H)], 88 if x % 80 == 0 else 72, 1.0 if x % 80 == 0 else 0.6)
    for y in range(0, H + 1, 16):
        p.line([(0, y), (W, y)], 88 if y % 80 == 0 else 72, 1.0 if y % 80 == 0 else 0.6)

    # Side columns and the bottom strip, raised plates with rivets.
    for x0, x1 in ((6, 114), (526, 634)):
        p.bevel_box(x0, 6, x1, 428, 60, 118, 26, 2.5)
        for ry in (16, 418):
            p.rivet(x0 + 10, ry)
            p.rivet(x1 - 10, ry)
    p.bevel_box(6, 434, 634, 474, 56, 118, 24, 2.5)
    for rx in (16, 624):
        p.rivet(rx, 454)

    # Left column: two dials and a knob.
    p.gauge(60, 70, 42, "GAIN", 0.72, ["0", "5", "10"])
    p.gauge(60, 196, 42, "FREQ", 0.31, ["0", "50", "99"])
    p.text((60, 284), "SYNC", "DejaVuSansCondensed-Bold.ttf", 10, 170, tracking=1.2)
    for k, on in enumerate((True, False, True)):
        cx = 34 + 26 * k
        p.circle(cx, 304, 7, 28)
        p.circle(cx, 304, 5, 235 if on else 60)
    p.knob(60, 370, 22, "FOCUS", 140)

    # Right column: a dial, level meters and a knob.
    p.gauge(580, 70, 42, "VOLT", 0.55, ["0", "1", "2"])
    for k, lit in enumerate((11, 8, 13, 6)):
        p.bar_meter(546 + 19 * k, 172, 11, 128, 14, lit)
    for k, ch in enumerate("ABCD"):
        p.text((551.5 + 19 * k, 312), ch, "DejaVuSansCondensed-Bold.ttf", 10, 170)
    p.text((580, 156), "LEVEL", "DejaVuSansCondensed-Bold.ttf", 10, 170, tracking=1.2)
    p.knob(580, 370, 22, "SWEEP", 60)

    # Bottom strip: name plate and small print.
    p.rect(200, 440, 440, 468, 30)
    p.rect(201.5, 441.5, 438.5, 466.5, None, outline=120, width=1.2)
    p.text((320, 454.5), "SIGNAL RED", "DejaVuSans-Bold.ttf", 17, 238, tracking=5)
    p.text((106, 454), "MODEL SR-1   CH 1", "DejaVuSansCondensed-Bold.ttf", 11, 180, tracking=1.5)
    p.text((534, 454), "SER. 0341   220 V", "DejaVuSansCondensed-Bold.ttf", 11, 180, tracking=1.5)

    # Corner screws and labels of the centre plate.
    for sx, sy in ((132, 20), (508, 20), (132, 416), (508, 416)):
        p.rivet(sx, sy, 3.6)
    p.text((150, 40), "TRACE", "DejaVuSansCondensed-Bold.ttf", 10, 160, tracking=1.2)
    p.text((490, 40), "X-Y", "DejaVuSansCondensed-Bold.ttf", 10, 160, tracking=1.2)
    p.text((150, 400), "CAL", "DejaVuSansCondensed-Bold.ttf", 10, 160, tracking=1.2)
    p.text((490, 400), "50 Hz", "DejaVuSansCondensed-Bold.ttf", 10, 160, tracking=1.2)

    # The round screen and its bezel.
    cx, cy, rw = 320, 220, 168
    p.circle(cx + 3, cy + 4, 208, 18)
    p.circle(cx, cy, 206, 104)
    p.circle(cx, cy, 203, 34)
    for k in range(120):
        a = math.radians(k * 3)
        major = k % 10 == 0
        mid = k % 5 == 0
        r0 = 188
        r1 = 202 if major else (198 if mid else 194)
        p.line([(cx + math.cos(a) * r0, cy - math.sin(a) * r0), (cx + math.cos(a) * r1, cy - math.sin(a) * r1)],
               235 if major else (190 if mid else 140), 1.8 if major else 1.0)
    # Metal lip: bright at the upper left, dark at the lower right.
    lip = Image.new("L", p.lum.size, 0)
    ld = ImageDraw.Draw(lip)
    ld.ellipse(p.s(cx - 186, cy - 186, cx + 186, cy + 186), fill=255)
    ld.ellipse(p.s(cx - rw, cy - rw, cx + rw, cy + rw), fill=0)
    gy, gx = np.mgrid[0:H * ss, 0:W * ss]
    shade = 140 + 95 * (-(gx / ss - cx) - (gy / ss - cy)) / (2 ** 0.5 * 186)
    p.lum.paste(Image.fromarray(to_u8(shade)), (0, 0), lip)
    p.dl.ellipse(p.s(cx - 186, cy - 186, cx + 186, cy + 186), outline=30, width=int(1.5 * ss))
    for k in range(8):
        a = math.radians(22.5 + 45 * k)
        p.rivet(cx + math.cos(a) * 177, cy - math.sin(a) * 177, 3.6)

    # Window: the scene shows through, darkened a little towards the rim, with
    # a faint graticule and glare added on top of it.
    rad = np.hypot(gx / ss - cx, gy / ss - cy) / rw
    see = 255 * (1.0 - 0.42 * np.clip((rad - 0.78) / 0.22, 0, 1) ** 2)
    inside = Image.new("L", p.lum.size, 0)
    ImageDraw.Draw(inside).ellipse(p.s(cx - rw, cy - rw, cx + rw, cy + rw), fill=255)
    p.see.paste(Image.fromarray(to_u8(see)), (0, 0), inside)
    glare = np.clip(1 - np.hypot((gx / ss - (cx - 60)) / 120, (gy / ss - (cy - 85)) / 55), 0, 1) ** 2 * 30
    window_lum = Image.fromarray(to_u8(glare))
    p.lum.paste(window_lum, (0, 0), inside)
    g = Image.new("L", p.lum.size, 0)
    gd = ImageDraw.Draw(g)
    for k in range(-4, 5):
        gd.line(p.s(cx + k * 40, cy - rw, cx + k * 40, cy + rw), fill=34, width=int(0.8 * ss))
        gd.line(p.s(cx - rw, cy + k * 40, cx + rw, cy + k * 40), fill=34, width=int(0.8 * ss))
    for k in range(-40, 41):
        t = 4 if k % 5 == 0 else 2
        gd.line(p.s(cx + k * 4, cy - t, cx + k * 4, cy + t), fill=70, width=int(0.8 * ss))
        gd.line(p.s(cx - t, cy + k * 4, cx + t, cy + k * 4), fill=70, width=int(0.8 * ss))
    gd.line(p.s(cx - rw, cy, cx + rw, cy), fill=64, width=int(1.0 * ss))
    gd.line(p.s(cx, cy - rw, cx, cy + rw), fill=64, width=int(1.0 * ss))
    for rr in (60, 120):
        gd.ellipse(p.s(cx - rr, cy - rr, cx + rr, cy + rr), outline=40, width=int(0.8 * ss))
    gd.ellipse(p.s(cx - rw, cy - rw, cx + rw, cy + rw), outline=0, width=int(6 * ss))
    g.paste(0, (0, 0), Image.eval(inside, lambda v: 255 - v))
    lum = np.maximum(np.asarray(p.lum, dtype=np.float64),
                     np.asarray(g, dtype=np.float64) * np.asarray(inside, dtype=np.float64) / 255)
    p.lum = Image.fromarray(to_u8(lum))

    red = reduce(p.see, (512, 512))
    green = reduce(p.lum, (512, 512))
    return Image.merge("RGB", (red, green, green))


# ---------------------------------------------------------------- previews


def blend_preview(pictures, out_dir):
    """Writes PNGs of each picture and of the blended overlays over test scenes.

    Follows the show's blending: the panel as luminance (green) plus the scene
    times alpha (red); the silhouette as the scene times its grey (nearest
    sampling); logo, title and emblem added onto their screen corners.
    """
    os.makedirs(out_dir, exist_ok=True)
    for name, img in pictures.items():
        img.save(os.path.join(out_dir, name + ".png"))
    W, H = 640, 480
    cat = np.asarray(Image.open(os.path.join(PHOTO_DIR, "chelsea.png")).convert("RGB").resize((W, H)),
                     dtype=np.float64)
    yy, xx = np.mgrid[0:H, 0:W]
    # A dark red ground with a grey lit shape, like the cut scenes.
    cut = np.zeros((H, W, 3))
    cut[..., 0] = 24
    body = ((xx - 330) / 190) ** 2 + ((yy - 250) / 90) ** 2 < 1
    cut[body] = (150 * (0.6 + 0.4 * (yy[body] < 230)))[:, None]
    grey = np.full((H, W, 3), 128.0)
    scenes = {"cat": cat, "cut": cut, "grey": grey}

    def tex(name, size, resample=Image.BILINEAR):
        return np.asarray(pictures[name].resize(size, resample), dtype=np.float64)

    panel = tex("panel", (W, H))
    sil = tex("silhouette", (W, H), Image.NEAREST)
    for sname, scene in scenes.items():
        out = scene * panel[..., 0:1] / 255 + panel[..., 1:2]
        Image.fromarray(to_u8(out)).save(os.path.join(out_dir, "over_%s_panel.png" % sname))
        out = scene * sil[..., 1:2] / 255
        e = tex("emblem", (128, 120))
        out[0:120, 0:128] += e
        Image.fromarray(to_u8(out)).save(os.path.join(out_dir, "over_%s_silhouette_emblem.png" % sname))
        out = scene.copy()
        out[0:120, 0:160] += tex("logo", (160, 120))
        out[360:480, 480:640] += tex("title", (160, 120))
        Image.fromarray(to_u8(out)).save(os.path.join(out_dir, "over_%s_captions.png" % sname))


# ---------------------------------------------------------------- captions and emblem


def glow(img, radius, amount):
    """Adds a soft halo of the light parts (captions are added onto the scene)."""
    halo = img.filter(ImageFilter.GaussianBlur(radius))
    a = np.asarray(img, dtype=np.float64) + amount * np.asarray(halo, dtype=np.float64)
    return Image.fromarray(to_u8(a), img.mode)


def make_logo():
    """Group mark: "SR" monogram in a ring over the group name, light on black.

    Shown stretched to 160 x 120 screen pixels, so it is drawn at that shape.
    """
    k = 8
    W, H = 160, 120
    img = Image.new("RGB", (W * k, H * k), 0)
    d = ImageDraw.Draw(img)
    cx, cy, r = 80, 49, 38
    d.ellipse([(cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k], outline=(236, 236, 236), width=3 * k)
    d.ellipse([(cx - r + 6) * k, (cy - r + 6) * k, (cx + r - 6) * k, (cy + r - 6) * k],
              outline=(150, 150, 150), width=k)
    mono = font("DejaVuSans-Bold.ttf", 34 * k)
    draw_tracked(d, (cx * k, (cy + 1) * k), "SR", mono, (250, 250, 250), tracking=-3 * k)
    # A short signal trace across the ring, broken by the letters.
    for x0, x1 in ((cx - r - 14, cx - 28), (cx + 28, cx + r + 14)):
        d.line([(x0 * k, cy * k), (x1 * k, cy * k)], fill=(210, 60, 50), width=2 * k)
    name = font("DejaVuSans-Bold.ttf", 13 * k)
    draw_tracked(d, (cx * k, 106 * k), "CATHODE", name, (225, 225, 225), tracking=3.5 * k)
    img = reduce(img, (128, 128))
    return glow(img, 2.0, 0.35)


def make_title():
    """Title caption "SIGNAL RED", light lettering on black.

    Shown at 160 x 120 screen pixels, so it is drawn at that shape.
    """
    k = 8
    W, H = 160, 120
    img = Image.new("RGB", (W * k, H * k), 0)
    d = ImageDraw.Draw(img)
    big = font("DejaVuSans-Bold.ttf", 31 * k)
    draw_tracked(d, (80 * k, 45 * k), "SIGNAL", big, (246, 246, 246), tracking=2.5 * k)
    red = font("DejaVuSans-Bold.ttf", 38 * k)
    draw_tracked(d, (80 * k, 86 * k), "RED", red, (255, 120, 104), tracking=10 * k)
    for y in (19, 111):
        d.line([(14 * k, y * k), (146 * k, y * k)], fill=(190, 190, 190), width=k)
        d.rectangle([(77 * k), (y - 2) * k, 83 * k, (y + 2) * k], fill=(236, 236, 236))
    img = reduce(img, (256, 256))
    return glow(img, 3.0, 0.4)


def make_emblem():
    """Dark head in profile sending signal arcs, on a red disc; black outside.

    Added onto the top-left corner at 128 x 120 screen pixels.
    """
    k = 8
    W, H = 128, 120
    cx, cy, r = 64, 60, 56
    yy, xx = np.mgrid[0:H * k, 0:W * k] / k
    rad = np.hypot(xx - cx + 14, yy - cy + 16) / (r * 1.6)
    disc_rgb = np.stack([235 - 120 * rad, 34 - 26 * rad, 26 - 20 * rad], axis=-1)
    img = Image.fromarray(to_u8(disc_rgb), "RGB")
    disc = Image.new("L", img.size, 0)
    ImageDraw.Draw(disc).ellipse([(cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k], fill=255)
    d = ImageDraw.Draw(img)
    d.ellipse([(cx - r + 5) * k, (cy - r + 5) * k, (cx + r - 5) * k, (cy + r - 5) * k],
              outline=(70, 6, 6), width=int(1.5 * k))
    d.polygon(profile_polygon(14 * k, 22 * k, 78 * k, 90 * k), fill=(6, 2, 2))
    # Arcs leaving the mouth (about x 74, y 70).
    mx, my = 77, 70
    for i, rr in enumerate((9, 17, 25)):
        d.arc([(mx - rr) * k, (my - rr) * k, (mx + rr) * k, (my + rr) * k], start=-38, end=38,
              fill=(6, 2, 2), width=int((3.2 - 0.3 * i) * k))
    black = Image.new("RGB", img.size, 0)
    img = Image.composite(img, black, disc)
    return reduce(img, (128, 128))


# ---------------------------------------------------------------- the set

# The pictures are the rows of the show's table, textures/images/pictures.h
# (PICTURE(name, binder, site, width, ...)); here each gets its design, its luma
# sampling and its quality. The restart interval is one MCU row, the preview 32 x 32 up
# to 256 texels and 64 x 64 above.
DESIGNS = {
    "logo": (make_logo, 2, 90),
    "title": (make_title, 2, 85),
    "panel": (make_panel, 1, 95),
    "emblem": (make_emblem, 2, 92),
    "photo": (make_photo, 2, 88),
    "poster": (make_poster, 2, 85),
    "silhouette": (make_silhouette, 2, 90),
}
TABLE = os.path.join(OUT_DIR, "pictures.h")


def table_rows():
    """(name, width) of every PICTURE row of the table, in its order."""
    rows = []
    with open(TABLE) as f:
        for line in f:
            m = re.match(r"\s*PICTURE\(\s*(\w+)\s*,\s*\w+\s*,\s*\d+\s*,\s*(\d+)\s*,", line)
            if m:
                rows.append((m.group(1), int(m.group(2))))
    return rows


def pictures():
    """name, design, size, luma sampling, restart interval, quality, preview size."""
    out = []
    for name, size in table_rows():
        if name not in DESIGNS:
            raise jpegstream.StreamError("no design for %s (a row of %s)" % (name, TABLE))
        design, sampling, quality = DESIGNS[name]
        out.append((name, design, size, sampling, size // (8 * sampling), quality,
                    32 if size <= 256 else 64))
    return out


def encode(img, size, sampling, restart, quality, preview_size):
    if img.size != (size, size):
        raise jpegstream.StreamError("design came out %r" % (img.size,))
    preview = jpegstream.run_cjpeg(img.resize((preview_size, preview_size), Image.LANCZOS), 75, 2)
    stream = jpegstream.run_cjpeg(img, quality, sampling, restart)
    return jpegstream.splice_segments(stream, preview)


def check_all():
    """Verifies the committed streams; returns a list of report lines."""
    lines = []
    for name, _, size, sampling, restart, _, _ in pictures():
        with open(os.path.join(OUT_DIR, name + ".jpg"), "rb") as f:
            stream = f.read()
        facts = jpegstream.check_stream(stream, size, size, sampling, restart)
        lines.append("%-14s %3dx%-3d luma %dx%d  DRI %2d  %7d bytes  preview %s" % (
            name + ".jpg", size, size, sampling, sampling, restart, facts["length"], facts["preview"]))
    return lines


def main():
    ap = argparse.ArgumentParser(description="Make and check the built-in pictures.")
    ap.add_argument("--preview", metavar="DIR", help="also write PNGs and blended previews to DIR")
    ap.add_argument("--check-only", action="store_true", help="only verify the committed streams")
    args = ap.parse_args()
    if not args.check_only:
        os.makedirs(OUT_DIR, exist_ok=True)
        made = {}
        for name, design, size, sampling, restart, quality, psize in pictures():
            img = design()
            made[name] = img
            with open(os.path.join(OUT_DIR, name + ".jpg"), "wb") as f:
                f.write(encode(img, size, sampling, restart, quality, psize))
        if args.preview:
            blend_preview(made, args.preview)
    try:
        for line in check_all():
            print(line)
    except jpegstream.StreamError as e:
        print("check failed:", e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
