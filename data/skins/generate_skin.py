#!/usr/bin/python3
"""Draws the control panel's default skin: every picture of the main window,
its SkinSetting.ini and the window region MainForm_Frame.rgn.

    generate_skin.py <output folder>

The output folder is the skin root of the program folder (AudioConfig.cfg
[Skin] SkinFolderName). The base skin lies in it directly, without a
resolution folder. Pictures are PNG with alpha, drawn four times larger and
scaled down so that edges are smooth.

The label positions of this layout are the form's own (the main window's
controls file); Language.ini gives texts and colours only.
"""
import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor

# Colours (RGB).
BG_TOP = (27, 30, 38)
BG_BOTTOM = (17, 19, 24)
PANEL = (24, 27, 35)
PANEL_HI = (31, 35, 45)
RAISED = (38, 43, 55)
RAISED_HI = (50, 56, 71)
BORDER = (52, 58, 74)
GROOVE = (12, 13, 17)
TEXT = (200, 206, 218)
MUTED = (120, 128, 145)
ACCENT = (255, 144, 0)
ACCENT_HI = (255, 184, 77)
ACCENT_LO = (196, 92, 0)
GREEN = (52, 211, 153)
RED = (248, 96, 96)
WHITE = (255, 255, 255)

W, H = 800, 520          # window
CONTENT = (208, 100, 580, 408)  # page card: left, top, width, height
# The page card's decoration (shown on the pages without a background picture
# of their own): a band between the LED page's shapes and its buttons, clear
# of every control of those pages (checked when the skin is written).
DECORATION = (232, 416, 764, 446)  # left, top, right, bottom
DECORATED_SECTIONS = ("ENC", "VoiceMagic", "LED")
FONT_PATHS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]


def font(size, bold=True):
    for path in FONT_PATHS if bold else FONT_PATHS[1:]:
        if os.path.exists(path):
            return ImageFont.truetype(path, size * SS)
    return ImageFont.load_default()


class Pic:
    """A picture drawn at SS times its size."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def s(self, v):
        return int(round(v * SS))

    def box(self, x0, y0, x1, y1):
        return [self.s(x0), self.s(y0), self.s(x1) - 1, self.s(y1) - 1]

    def rrect(self, x0, y0, x1, y1, r, fill=None, outline=None, width=1):
        self.d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=self.s(r), fill=fill,
                                 outline=outline, width=self.s(width) if outline else 0)

    def gradient_rrect(self, x0, y0, x1, y1, r, top, bottom, outline=None, width=1):
        gw, gh = self.s(x1) - self.s(x0), self.s(y1) - self.s(y0)
        if gw <= 0 or gh <= 0:
            return
        grad = Image.new("RGBA", (gw, gh))
        gd = ImageDraw.Draw(grad)
        for y in range(gh):
            t = y / max(1, gh - 1)
            c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
            gd.line([(0, y), (gw, y)], fill=c)
        mask = Image.new("L", (gw, gh), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, gw - 1, gh - 1], radius=self.s(r), fill=255)
        self.img.paste(grad, (self.s(x0), self.s(y0)), mask)
        if outline:
            self.rrect(x0, y0, x1, y1, r, outline=outline, width=width)

    def circle(self, cx, cy, r, fill=None, outline=None, width=1):
        self.d.ellipse(self.box(cx - r, cy - r, cx + r, cy + r), fill=fill, outline=outline,
                       width=self.s(width) if outline else 0)

    def line(self, pts, fill, width=1):
        self.d.line([(self.s(x), self.s(y)) for x, y in pts], fill=fill, width=self.s(width),
                    joint="curve")
        for x, y in (pts[0], pts[-1]):  # round caps
            r = width / 2
            self.d.ellipse(self.box(x - r, y - r, x + r, y + r), fill=fill)

    def poly(self, pts, fill):
        self.d.polygon([(self.s(x), self.s(y)) for x, y in pts], fill=fill)

    def arc(self, cx, cy, r, start, end, fill, width=2):
        self.d.arc(self.box(cx - r, cy - r, cx + r, cy + r), start, end, fill=fill, width=self.s(width))

    def text(self, x, y, t, size, fill, anchor="la", bold=True):
        self.d.text((self.s(x), self.s(y)), t, font=font(size, bold), fill=fill, anchor=anchor)

    def glow(self, x0, y0, x1, y1, r, colour, radius=6, alpha=110):
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        ImageDraw.Draw(layer).rounded_rectangle(self.box(x0, y0, x1, y1), radius=self.s(r),
                                                fill=colour + (alpha,))
        layer = layer.filter(ImageFilter.GaussianBlur(self.s(radius)))
        self.img.alpha_composite(layer)

    def save(self, path):
        self.img.resize((self.w, self.h), Image.LANCZOS).save(path)


# ---------------------------------------------------------------- icons
def icon(p, kind, cx, cy, size, colour):
    s = size / 2
    if kind == "close":
        p.line([(cx - s * .6, cy - s * .6), (cx + s * .6, cy + s * .6)], colour, 2)
        p.line([(cx - s * .6, cy + s * .6), (cx + s * .6, cy - s * .6)], colour, 2)
    elif kind == "minimize":
        p.line([(cx - s * .65, cy + s * .3), (cx + s * .65, cy + s * .3)], colour, 2)
    elif kind == "save":
        p.line([(cx, cy - s * .8), (cx, cy + s * .25)], colour, 2)
        p.line([(cx - s * .45, cy - s * .2), (cx, cy + s * .25), (cx + s * .45, cy - s * .2)], colour, 2)
        p.line([(cx - s * .8, cy + s * .3), (cx - s * .8, cy + s * .8), (cx + s * .8, cy + s * .8),
                (cx + s * .8, cy + s * .3)], colour, 2)
    elif kind == "load":
        p.line([(cx - s * .8, cy - s * .5), (cx - s * .8, cy + s * .75), (cx + s * .8, cy + s * .75),
                (cx + s * .8, cy - s * .3), (cx - s * .05, cy - s * .3), (cx - s * .25, cy - s * .5),
                (cx - s * .8, cy - s * .5)], colour, 2)
    elif kind == "about":
        p.circle(cx, cy, s * .85, outline=colour, width=2)
        p.line([(cx, cy - s * .05), (cx, cy + s * .45)], colour, 2)
        p.circle(cx, cy - s * .4, 1.3, fill=colour)
    elif kind == "reset":
        p.arc(cx, cy, s * .7, 40, 330, colour, 2)
        a = math.radians(40)
        ex, ey = cx + s * .7 * math.cos(a), cy + s * .7 * math.sin(a)
        p.poly([(ex + 3.5, ey - 2), (ex - 3, ey - 3.5), (ex + 0.5, ey + 3.5)], colour)
    elif kind in ("cw", "ccw"):
        start, end = (200, 470) if kind == "cw" else (70, 340)
        p.arc(cx, cy, s * .65, start % 360 if kind == "ccw" else 200, end % 360 if kind == "ccw" else 110, colour, 2)
        ang = math.radians(110 if kind == "cw" else 70)
        ex, ey = cx + s * .65 * math.cos(ang), cy + s * .65 * math.sin(ang)
        d = -1 if kind == "cw" else 1
        p.poly([(ex + d * 4.5, ey + 0.5), (ex - d * 1.5, ey - 4), (ex - d * 1.5, ey + 4)], colour)
    elif kind in ("enlarge", "narrow"):
        for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
            if kind == "enlarge":
                a, b = (cx + dx * s * .2, cy + dy * s * .2), (cx + dx * s * .75, cy + dy * s * .75)
            else:
                a, b = (cx + dx * s * .75, cy + dy * s * .75), (cx + dx * s * .25, cy + dy * s * .25)
            p.line([a, b], colour, 2)
            p.line([(b[0] - dx * s * .35, b[1]), b, (b[0], b[1] - dy * s * .35)], colour, 2)
    elif kind == "mic":
        p.rrect(cx - s * .3, cy - s * .85, cx + s * .3, cy + s * .25, s * .3, fill=colour)
        p.arc(cx, cy - s * .05, s * .55, 0, 180, colour, 2)
        p.line([(cx, cy + s * .5), (cx, cy + s * .85)], colour, 2)
    elif kind == "speaker":
        p.poly([(cx - s * .8, cy - s * .3), (cx - s * .35, cy - s * .3), (cx + s * .15, cy - s * .75),
                (cx + s * .15, cy + s * .75), (cx - s * .35, cy + s * .3), (cx - s * .8, cy + s * .3)], colour)
        p.arc(cx + s * .1, cy, s * .45, -50, 50, colour, 2)
        p.arc(cx + s * .1, cy, s * .8, -50, 50, colour, 2)
    elif kind == "speaker_low":
        p.poly([(cx - s * .8, cy - s * .3), (cx - s * .35, cy - s * .3), (cx + s * .15, cy - s * .75),
                (cx + s * .15, cy + s * .75), (cx - s * .35, cy + s * .3), (cx - s * .8, cy + s * .3)], colour)
    elif kind == "bulb":
        p.circle(cx, cy - s * .2, s * .55, outline=colour, width=2)
        p.line([(cx - s * .25, cy + s * .55), (cx + s * .25, cy + s * .55)], colour, 2)
        p.line([(cx - s * .18, cy + s * .8), (cx + s * .18, cy + s * .8)], colour, 2)
    elif kind == "power":
        p.arc(cx, cy, s * .7, -60, 240, colour, 2)
        p.line([(cx, cy - s * .85), (cx, cy - s * .1)], colour, 2)
    elif kind == "check":
        p.line([(cx - s * .5, cy), (cx - s * .12, cy + s * .4), (cx + s * .55, cy - s * .45)], colour, 2)


def wave(p, x0, x1, cy, amp, colour, width=2, cycles=2.0, phase=0.0):
    pts = []
    n = 60
    for i in range(n + 1):
        t = i / n
        x = x0 + (x1 - x0) * t
        y = cy - amp * math.sin(phase + t * cycles * 2 * math.pi) * math.sin(t * math.pi)
        pts.append((x, y))
    p.line(pts, colour, width)


# ------------------------------------------------------------ the skin
class Skin:
    def __init__(self, out):
        self.out = out
        self.sections = {}
        self.order = []
        self.saved = {}  # file name -> size: a picture shared by several keys is written once
        self.placed = []  # (section, key, left, top, right, bottom, page) of every picture
        os.makedirs(out, exist_ok=True)

    def key(self, section, key, value):
        if section not in self.sections:
            self.sections[section] = []
            self.order.append(section)
        self.sections[section].append((key, value))

    def picture(self, section, key, name, pic, x, y, page=None):
        if name not in self.saved:
            pic.save(os.path.join(self.out, name))
            self.saved[name] = (pic.w, pic.h)
        elif self.saved[name] != (pic.w, pic.h):
            raise ValueError("%s drawn at two sizes" % name)
        self.placed.append((section, key, x, y, x + pic.w, y + pic.h, page))
        value = "%s,%d,%d,%d,%d" % (name, x, y, pic.w, pic.h)
        if page is not None:
            value += ",%d" % page
        self.key(section, key, value)

    def check_decoration_clear(self):
        """The page card's decoration lies under no picture of the pages that show it."""
        x0, y0, x1, y1 = DECORATION
        shapes = []
        for section in DECORATED_SECTIONS:
            for key, value in self.sections.get(section, []):
                if key.endswith("Shape"):
                    left, top, w, h, page = (int(v) for v in value.split(",")[:5])
                    shapes.append((section, key, left, top, left + w, top + h, page))
        for section, key, left, top, right, bottom, page in self.placed + shapes:
            if section in DECORATED_SECTIONS and page != 0 and left < x1 and x0 < right and top < y1 and y0 < bottom:
                raise ValueError("the page decoration lies under [%s] %s" % (section, key))

    def write_ini(self):
        lines = ["; Default skin of the control panel: picture, Left, Top, Width, Height[, Page]."]
        for section in self.order:
            lines.append("")
            lines.append("[%s]" % section)
            for k, v in self.sections[section]:
                lines.append("%s=%s" % (k, v))
        with open(os.path.join(self.out, "SkinSetting.ini"), "w", encoding="ascii", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")


def button(w, h, pressed=False, selected=False, icon_kind=None, icon_x=None, r=8):
    p = Pic(w, h)
    if selected:
        # dark face, amber rim and glow: the selected text colour stays readable on it
        p.glow(2, 2, w - 2, h - 2, r, ACCENT, radius=3, alpha=80)
        p.gradient_rrect(1, 1, w - 1, h - 1, r, (74, 54, 30), (46, 37, 29), outline=ACCENT, width=1.2)
        p.rrect(w * 0.3, h - 3.5, w * 0.7, h - 1.5, 1, fill=ACCENT)
        ic = ACCENT_HI
    elif pressed:
        p.gradient_rrect(1, 1, w - 1, h - 1, r, (30, 33, 42), (40, 45, 57), outline=ACCENT, width=1)
        ic = ACCENT
    else:
        p.gradient_rrect(1, 1, w - 1, h - 1, r, RAISED_HI, RAISED, outline=BORDER, width=1)
        ic = TEXT
    if icon_kind:
        icon(p, icon_kind, icon_x if icon_x is not None else w / 2, h / 2, min(h - 14, 18), ic)
    return p


def toggle(on):
    p = Pic(40, 22)
    if on:
        p.glow(2, 2, 38, 20, 10, ACCENT, radius=3, alpha=100)
        p.gradient_rrect(1, 1, 39, 21, 10, ACCENT_HI, ACCENT)
        p.circle(29, 11, 7.5, fill=WHITE)
    else:
        p.rrect(1, 1, 39, 21, 10, fill=GROOVE, outline=BORDER, width=1)
        p.circle(11, 11, 7.5, fill=(130, 138, 155))
    return p


def knob(w, h, active=False):
    p = Pic(w, h)
    p.glow(3, 3, w - 3, h - 3, 5, (0, 0, 0), radius=2, alpha=160)
    p.gradient_rrect(2, 2, w - 2, h - 2, 6, (236, 238, 243), (176, 182, 196),
                     outline=ACCENT if active else (90, 96, 112), width=1)
    if w >= h:
        p.line([(w / 2 - 6, h / 2), (w / 2 + 6, h / 2)], ACCENT, 2)
    else:
        p.line([(w / 2, h / 2 - 5), (w / 2, h / 2 + 5)], ACCENT, 2)
    return p


def groove(w, h, fill_colour=None):
    p = Pic(w, h)
    r = min(w, h) / 2
    p.rrect(0, 0, w, h, r, fill=GROOVE, outline=(40, 44, 56), width=1)
    if fill_colour:
        inset = 2
        p.rrect(inset, inset, w - inset, h - inset, r - inset, fill=fill_colour)
    return p


def rows_of(p, top, bottom):
    """The rows top ... bottom - 1 of a picture, as a picture of their own."""
    q = Pic(p.w, bottom - top)
    q.img = p.img.crop((0, p.s(top), p.img.size[0], p.s(bottom)))
    q.d = ImageDraw.Draw(q.img)
    return q


def radio(on):
    p = Pic(22, 22)
    p.circle(11, 11, 9.5, fill=GROOVE, outline=ACCENT if on else BORDER, width=1.5)
    if on:
        p.glow(5, 5, 17, 17, 6, ACCENT, radius=2, alpha=120)
        p.circle(11, 11, 5, fill=ACCENT)
    return p


def divider(w, h):
    p = Pic(w, h)
    if w >= h:
        for x in range(w):
            t = 1 - abs(x / max(1, w - 1) * 2 - 1)
            p.d.rectangle(p.box(x, 0, x + 1, h), fill=BORDER + (int(40 + 180 * t),))
    else:
        for y in range(h):
            t = 1 - abs(y / max(1, h - 1) * 2 - 1)
            p.d.rectangle(p.box(0, y, w, y + 1), fill=BORDER + (int(40 + 180 * t),))
    return p


def tab(selected):
    p = Pic(68, 34)
    if selected:
        p.glow(4, 4, 64, 30, 8, ACCENT, radius=3, alpha=70)
        p.gradient_rrect(0, 0, 68, 34, 8, (70, 52, 30), (44, 36, 28), outline=ACCENT, width=1)
        p.rrect(14, 29, 54, 32, 1.5, fill=ACCENT)
    else:
        p.rrect(0, 0, 68, 34, 8, fill=(29, 32, 41), outline=(42, 47, 60), width=1)
    return p


def card(w, h, title_band=False):
    p = Pic(w, h)
    p.gradient_rrect(0, 0, w, h, 12, PANEL_HI, PANEL, outline=BORDER, width=1)
    return p


def main_background():
    p = Pic(W, H)
    p.gradient_rrect(0, 0, W, H, 16, BG_TOP, BG_BOTTOM, outline=(60, 66, 84), width=1)
    # title bar separator
    p.d.rectangle(p.box(16, 52, W - 16, 53), fill=(44, 49, 62, 255))
    # tab strip: a dark slot for each of the eight pages
    for i in range(8):
        x = 208 + 73 * i
        p.rrect(x, 60, x + 68, 94, 8, fill=(29, 32, 41), outline=(42, 47, 60), width=1)
    # page card; the pages without a background picture of their own (noise
    # cancellation, voice) show it with a faint wave decoration
    cx, cy, cw, ch = CONTENT
    p.gradient_rrect(cx, cy, cx + cw, cy + ch, 12, PANEL_HI, PANEL, outline=BORDER, width=1)
    faint = (60, 66, 84)
    x0, y0, x1, y1 = DECORATION
    for i in range(3):
        wave(p, x0 + 4, x1 - 4, (y0 + y1) / 2, (y1 - y0) / 2 - 1 - i * 4, faint, 1.5, 5 + i, i * 0.9)
    # the left picture's place, for the pages without one
    p.gradient_rrect(16, 60, 196, 240, 12, (30, 33, 42), (24, 26, 33), outline=(44, 49, 62), width=1)
    p.gradient_rrect(76, 120, 136, 180, 14, (70, 52, 30), (46, 37, 29))
    for i, hgt in enumerate((16, 32, 22)):
        x = 89 + i * 13
        p.rrect(x, 168 - hgt, x + 8, 168, 3, fill=ACCENT if i == 1 else (150, 110, 60))
    return p


def logo():
    p = Pic(180, 36)
    # mark: three rising bars in a rounded square
    p.gradient_rrect(2, 3, 32, 33, 8, ACCENT_HI, ACCENT_LO)
    for i, hgt in enumerate((8, 16, 11)):
        x = 9 + i * 7
        p.rrect(x, 26 - hgt, x + 4, 26, 2, fill=(30, 20, 8))
    p.text(42, 18, "CALDER", 17, WHITE, anchor="lm")
    p.text(43, 31, "7.1 USB AUDIO", 7, MUTED, anchor="lm")
    return p


def left_picture(kind):
    p = Pic(180, 180)
    p.gradient_rrect(0, 0, 180, 180, 12, (36, 32, 30), (24, 26, 33), outline=BORDER, width=1)
    cx, cy = 90, 92
    if kind == "eq":
        for i in range(9):
            hgt = 18 + 50 * abs(math.sin(i * 0.9 + 0.6))
            x = 24 + i * 15
            p.rrect(x, cy + 40 - hgt, x + 9, cy + 40, 3, fill=ACCENT if i % 3 == 1 else (96, 104, 124))
        wave(p, 18, 162, cy - 46, 10, ACCENT_HI, 2, 1.5)
    elif kind == "effect":
        p.rrect(30, 50, 150, 140, 10, outline=(96, 104, 124), width=2)
        for r in (14, 28, 42):
            p.arc(90, 96, r, 200, 340, ACCENT if r == 28 else (150, 156, 170), 2)
        p.circle(90, 104, 6, fill=ACCENT)
    elif kind == "mic":
        icon(p, "mic", cx, cy - 4, 90, TEXT)
        for i, r in enumerate((52, 66)):
            p.arc(cx, cy - 8, r, 215, 325, ACCENT if i == 0 else (96, 104, 124), 2)
    elif kind == "virtual":
        p.circle(cx, cy, 62, outline=(70, 76, 94), width=1.5)
        p.circle(cx, cy, 38, outline=(70, 76, 94), width=1)
        for i in range(7):
            a = math.radians(90 + i * 360 / 7)
            p.circle(cx + 62 * math.cos(a), cy - 62 * math.sin(a), 7, fill=ACCENT if i == 0 else (150, 156, 170))
        p.circle(cx, cy, 10, fill=TEXT)
    return p


def speaker_icon(name, sub=False):
    p = Pic(40, 40)
    p.glow(4, 4, 36, 36, 18, ACCENT, radius=4, alpha=70)
    p.circle(20, 20, 17, fill=(44, 49, 62), outline=ACCENT, width=1.5)
    if sub:
        p.circle(20, 20, 9, outline=ACCENT_HI, width=2)
        p.circle(20, 20, 3, fill=ACCENT_HI)
    else:
        p.text(20, 21, name, 10 if len(name) < 2 else 9, WHITE, anchor="mm")
    return p


def speaker_field():
    size = 330
    p = Pic(size, size)
    c = size / 2
    p.circle(c, c, c - 2, fill=(20, 22, 29), outline=BORDER, width=1)
    for r in (c - 22, 120, 80, 40):
        p.circle(c, c, r, outline=(46, 51, 66), width=1)
    for i in range(12):
        a = math.radians(i * 30)
        p.line([(c + 30 * math.cos(a), c + 30 * math.sin(a)), (c + (c - 22) * math.cos(a), c + (c - 22) * math.sin(a))],
               (38, 42, 54), 1)
    # listener
    p.glow(c - 22, c - 22, c + 22, c + 22, 22, ACCENT, radius=8, alpha=60)
    p.circle(c, c, 15, fill=(60, 66, 84), outline=TEXT, width=1.5)
    p.poly([(c, c - 24), (c - 5, c - 15), (c + 5, c - 15)], ACCENT)  # facing front
    p.circle(c - 15, c, 3.5, fill=TEXT)
    p.circle(c + 15, c, 3.5, fill=TEXT)
    return p


def effect_scene(kind):
    w, h = 540, 290
    p = Pic(w, h)
    p.gradient_rrect(0, 0, w, h, 12, (30, 33, 43), (20, 22, 29), outline=BORDER, width=1)
    floor = h - 60
    if kind == "none":
        for i in range(5):
            wave(p, 60, w - 60, h / 2 - 40 + i * 20, 18 - i * 3, ACCENT if i == 2 else (84, 92, 112), 2, 3, i)
    elif kind == "theater":
        p.rrect(120, 40, 420, 170, 6, fill=(46, 52, 70), outline=(90, 98, 120), width=2)
        p.gradient_rrect(132, 52, 408, 158, 4, (255, 170, 70), (150, 70, 20))
        for row in range(3):
            for i in range(9):
                x = 80 + i * 46 + row * 8
                p.rrect(x, floor - 8 + row * 22, x + 34, floor + 8 + row * 22, 6, fill=(70, 40, 40) if row else (90, 50, 48))
    elif kind == "bathroom":
        for x in range(40, w - 40, 36):
            for y in range(30, floor, 36):
                p.rrect(x, y, x + 32, y + 32, 3, fill=(40, 58, 70), outline=(60, 84, 100), width=1)
        p.rrect(140, floor - 40, 400, floor + 30, 30, fill=(220, 226, 236), outline=(255, 255, 255), width=2)
        for i in range(5):
            p.circle(200 + i * 36, floor - 56 - (i % 2) * 12, 7 + i % 3 * 2, outline=(150, 200, 230), width=1.5)
    elif kind == "living":
        p.rrect(60, 40, 200, 140, 6, fill=(50, 60, 80), outline=(90, 98, 120), width=2)  # window
        p.line([(130, 40), (130, 140)], (90, 98, 120), 2)
        p.line([(60, 90), (200, 90)], (90, 98, 120), 2)
        p.rrect(230, floor - 70, 480, floor - 10, 16, fill=(150, 80, 50))  # sofa
        p.rrect(220, floor - 40, 490, floor + 10, 14, fill=(180, 100, 62))
        p.circle(400, 80, 30, fill=(255, 200, 100))  # lamp
        p.line([(400, 110), (400, floor - 70)], (150, 156, 170), 2)
    elif kind == "stone":
        for i in range(5):
            x = 40 + i * 100
            p.rrect(x, 40, x + 60, floor, 4, fill=(70, 72, 80), outline=(100, 104, 116), width=1)
            p.arc(x + 80, 100, 50, 180, 360, (100, 104, 116), 3)
        p.d.rectangle(p.box(20, floor, w - 20, floor + 4), fill=(100, 104, 116, 255))
    p.d.rectangle(p.box(20, floor + 40, w - 20, floor + 41), fill=(50, 56, 72, 255))
    return p


def d3_mode(kind):
    p = Pic(58, 40)
    p.rrect(1, 1, 57, 39, 8, fill=RAISED, outline=BORDER, width=1)
    if kind == "indep":
        p.rrect(14, 10, 20, 30, 3, fill=TEXT)
        p.rrect(38, 10, 44, 30, 3, fill=TEXT)
    elif kind == "dep":
        p.rrect(12, 14, 28, 26, 6, outline=ACCENT, width=2)
        p.rrect(30, 14, 46, 26, 6, outline=ACCENT, width=2)
    else:
        p.line([(14, 12), (44, 28)], ACCENT, 2)
        p.line([(14, 28), (44, 12)], ACCENT, 2)
        p.poly([(44, 28), (37, 28), (42, 22)], ACCENT)
        p.poly([(44, 12), (37, 12), (42, 18)], ACCENT)
    return p


def graduation(w, h, top, bottom, marks=5, left_ticks=True):
    """Tick marks beside a slider travel from y top to y bottom."""
    p = Pic(w, h)
    for i in range(marks):
        y = top + (bottom - top) * i / (marks - 1)
        major = i in (0, marks // 2, marks - 1)
        ln = 8 if major else 5
        p.d.rectangle(p.box(0 if left_ticks else w - ln, y, ln if left_ticks else w, y + 1),
                      fill=(MUTED if major else (72, 78, 94)) + (255,))
    return p


def region_file(path, w, h, r):
    """A rounded-rectangle window region as one RGNDATA block."""
    rects = []
    for y in range(h):
        # inset of this row at the corners
        dy = 0
        if y < r:
            dy = r - y - 0.5
        elif y >= h - r:
            dy = y - (h - r) + 0.5
        inset = 0
        if dy > 0:
            inset = int(math.ceil(r - math.sqrt(max(0.0, r * r - dy * dy)) - 0.35))
        span = (inset, w - inset)
        if rects and rects[-1][4] == span and rects[-1][3] == y:
            rects[-1][3] = y + 1
        else:
            rects.append([span[0], y, span[1], y + 1, span])
    data = struct.pack("<IIII4i", 32, 1, len(rects), 16 * len(rects), 0, 0, w, h)
    for x0, y0, x1, y1, _ in rects:
        data += struct.pack("<4i", x0, y0, x1, y1)
    with open(path, "wb") as f:
        f.write(data)


# Built-in LED palette: display and device colours (0x00BBGGRR).
PALETTE = [
    (0xFF006A, 0xE600A0), (0xFF0098, 0xD200E6), (0xFF00FB, 0xA000FF), (0xC600FF, 0x6400FF),
    (0x7900FF, 0x5000FF), (0x0000FF, 0x0000FF), (0x0056FF, 0x0014FF), (0x0087FF, 0x0032FF),
    (0x00F3FF, 0x005AFF), (0x00FFDF, 0x006EE4), (0x00FFAA, 0x00BEFF), (0x00FF50, 0x00C8C8),
    (0x00FF00, 0x00FF64), (0x5FFF00, 0x1EFF64), (0x70FF00, 0x32FF45), (0xFDFF00, 0x78FF45),
    (0xFFA900, 0xFFE645), (0xFF6400, 0xFFB445), (0xFF0000, 0xFF3200), (0x000000, 0x000000),
    (0xFF0098, 0xD200E6), (0xC600FF, 0x6400FF), (0x0000FF, 0x0000FF), (0x0087FF, 0x0032FF),
    (0x00FFDF, 0x006EE4), (0x00FF50, 0x00C8C8), (0x5FFF00, 0x1EFF64), (0xFDFF00, 0x78FF45),
    (0xFF6400, 0xFFB445), (0x000000, 0x000000), (0xFF006A, 0xE600A0), (0xFF00FB, 0xA000FF),
    (0x7900FF, 0x5000FF), (0x0056FF, 0x0014FF), (0x00F3FF, 0x005AFF), (0x00FFAA, 0x00BEFF),
    (0x00FF00, 0x00FF64), (0x70FF00, 0x32FF45), (0xFFA900, 0xFFE645), (0xFF0000, 0xFF3200),
    (0xFF00FB, 0xA000FF), (0x0000FF, 0x0000FF), (0x00F3FF, 0x005AFF), (0x00FF50, 0x00C8C8),
    (0x70FF00, 0x32FF45), (0xFF6400, 0xFFB445), (0xFF0000, 0xFF3200), (0xE5F5FE, 0x3264FF),
]


def rgb(tcolor):
    return (tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF)


def generate(out):
    sk = Skin(out)
    pic = sk.picture

    def switch(section, up_key, down_key, x, y):
        pic(section, up_key, "ToggleOff.png", toggle(False), x, y)
        pic(section, down_key, "ToggleOn.png", toggle(True), x, y)

    def reset(section, up_key, down_key, x, y):
        pic(section, up_key, "ResetUp.png", button(96, 30), x, y)
        pic(section, down_key, "ResetDown.png", button(96, 30, pressed=True), x, y)

    # ---------------------------------------------------------- [Main]
    pic("Main", "MainFormImage", "MainForm.png", main_background(), 0, 0)
    pic("Main", "CloseImageUp", "CloseUp.png", button(32, 28, icon_kind="close"), 752, 12)
    p = button(32, 28, icon_kind="close")
    p.gradient_rrect(1, 1, 31, 27, 8, (230, 80, 80), (180, 50, 50))
    icon(p, "close", 16, 14, 14, WHITE)
    pic("Main", "CloseImageDown", "CloseDown.png", p, 752, 12)
    pic("Main", "MinimizeImageUp", "MinimizeUp.png", button(32, 28, icon_kind="minimize"), 716, 12)
    pic("Main", "MinimizeImageDown", "MinimizeDown.png", button(32, 28, pressed=True, icon_kind="minimize"), 716, 12)
    status = Pic(180, 108)
    status.gradient_rrect(0, 0, 180, 108, 12, PANEL_HI, PANEL, outline=BORDER, width=1)
    status.d.rectangle(status.box(12, 52, 168, 53), fill=BORDER + (255,))
    pic("Main", "DeviceActiveImage", "DeviceStatus.png", status, 16, 376)
    for n, kind, y in ((1, "save", 252), (2, "load", 292), (3, "about", 332)):
        pic("Main", "Menu%dImageUp" % n, "Menu%dUp.png" % n, button(180, 34, icon_kind=kind, icon_x=30), 16, y)
        pic("Main", "Menu%dImageDown" % n, "Menu%dDown.png" % n, button(180, 34, pressed=True, icon_kind=kind, icon_x=30), 16, y)
    pic("Main", "LogoImage", "Logo.png", logo(), 20, 10)
    for state, on in (("Up", False), ("Down", True)):
        p = Pic(44, 28)
        p.rrect(1, 1, 43, 27, 8, fill=RAISED if not on else (60, 44, 22), outline=ACCENT if on else BORDER, width=1)
        if on:
            p.glow(14, 6, 30, 22, 8, ACCENT, radius=4, alpha=140)
        icon(p, "bulb", 22, 14, 18, ACCENT_HI if on else MUTED)
        pic("Main", "LedImage" + state, "Led%s.png" % state, p, 668, 12)
    for state, sel in (("Up", False), ("Down", True)):
        p = Pic(92, 28)
        p.rrect(1, 1, 91, 27, 8, fill=RAISED if not sel else (60, 44, 22), outline=ACCENT if sel else BORDER, width=1)
        p.circle(14, 14, 4, fill=ACCENT if sel else (90, 96, 112))
        pic("Main", "PageLEDGPIO%sImage" % state, "LEDGPIO%s.png" % state, p, 570, 12)
    for n, kind in ((1, "eq"), (2, "effect"), (3, "mic"), (4, "virtual")):
        pic("Main", "MainLeftImage%d" % n, "Left%d.png" % n, left_picture(kind), 16, 60)
    for key, name, lit, colour in (("DeviceActiveUpImage", "InUp", True, GREEN), ("DeviceActiveDownImage", "InDown", False, GREEN),
                                   ("DeviceUnActiveUpImage", "OutUp", False, RED), ("DeviceUnActiveDownImage", "OutDown", True, RED)):
        p = Pic(16, 16)
        if lit:
            p.glow(3, 3, 13, 13, 5, colour, radius=2, alpha=160)
            p.circle(8, 8, 5, fill=colour)
        else:
            p.circle(8, 8, 5, fill=(58, 63, 78), outline=(80, 86, 104), width=1)
        pic("Main", key, "Device%s.png" % name, p, 28, 390 if key.startswith("DeviceActive") else 412)
    # read twice by the loader: the same values again
    sk.key("Main", "DeviceUnActiveUpImage", sk.sections["Main"][-2][1])
    sk.key("Main", "DeviceUnActiveDownImage", sk.sections["Main"][-2][1].replace("OutUp", "OutDown"))

    # ---------------------------------------------------------- [EQ]
    # The plain page card, shared by the pages without decoration of their own.
    back = card(580, 408)
    pic("EQ", "Back_EQImage", "BackPage.png", back, 208, 100)
    switch("EQ", "EQEQENImageUp", "EQEQENImageDown", 228, 114)
    switch("EQ", "EQ3DENImageUp", "EQ3DENImageDown", 380, 114)
    reset("EQ", "EQResetImageUp", "EQResetImageDown", 672, 110)
    for i in range(4):
        pic("EQ", "EQS%dImageUp" % (i + 1), "PresetUp.png", button(84, 28), 228 + 90 * i, 152)
        pic("EQ", "EQS%dImageDown" % (i + 1), "PresetDown.png", button(84, 28, selected=True), 228 + 90 * i, 152)
    pic("EQ", "EQButtonLineImage1", "LineH540.png", divider(540, 1), 228, 144)
    pic("EQ", "EQButtonLineImage2", "LineH540.png", divider(540, 1), 228, 192)
    pic("EQ", "EQButtonLineImage3", "LineV24.png", divider(1, 24), 366, 113)
    pic("EQ", "EQButtonLineImage4", "LineV24.png", divider(1, 24), 518, 113)
    pic("EQ", "EQButtonLineImage5", "LineV24.png", divider(1, 24), 656, 113)
    # Travel of the knobs: Top 250 to 370 (EQSlider), knob 30 x 24: centres 262 to 382.
    g = Pic(540, 170)
    for i, db in enumerate(("+12", "+6", "0", "-6", "-12")):
        y = 12 + 30 * i  # 262 - 250 ... in picture coordinates, the image sits at y 250
        g.d.rectangle(g.box(36, y, 536, y + 1), fill=((70, 76, 94) if db != "0" else (110, 118, 138)) + (255,))
        g.text(30, y, db, 8, MUTED, anchor="rm", bold=False)
    pic("EQ", "EQGraduationImage", "EQGraduation.png", g, 228, 250)
    # A track is its bar, the whole groove, and the lower bar over the bar's
    # lower half: the window cuts the lower bar off at the knob's foot (the
    # part that follows the knob), so it must not be the only picture of the
    # groove below the middle. Drawn as the same opaque rows of the one groove
    # (the rounded foot, partly clear, left to the bar), it covers the bar
    # without a seam.
    track = groove(10, 132)
    bands = ["60", "300", "1200", "3600", "12000"]
    for i, b in enumerate(bands):
        c = 282 + 108 * i
        pic("EQ", "EQ%sHzBarImage" % b, "EQBar.png", track, c - 5, 256)
    for i, b in enumerate(bands):
        c = 282 + 108 * i
        pic("EQ", "EQ%sHzSliderImage" % b, "Knob.png", knob(30, 24), c - 15, 310)
    for i, b in enumerate(bands):
        c = 282 + 108 * i
        pic("EQ", "EQ%sHzBarDownImage" % b, "EQBarDown.png", rows_of(track, 66, 127), c - 5, 322, page=1)
    sk.key("EQ", "EQSlider", "250,120")

    # ---------------------------------------------------------- [3D]
    b3 = card(580, 408)
    stage = Pic(540, 120)
    for i in range(4):
        wave(stage, 20, 250, 60, 30 - i * 6, (84 + i * 30, 92 + i * 20, 112), 2, 2.5, i * 0.7)
        wave(stage, 290, 520, 60, 30 - i * 6, (84 + i * 30, 92 + i * 20, 112), 2, 2.5, -i * 0.7)
    stage.circle(270, 60, 18, fill=(60, 66, 84), outline=ACCENT, width=1.5)
    b3.img.alpha_composite(stage.img, (20 * SS, 270 * SS))
    # No tab record of its own shows the 3D tab selected, so the page's back
    # picture reaches up into the tab strip and carries it (clear elsewhere,
    # where the other tabs show through).
    b3t = Pic(580, 448)
    b3t.img.alpha_composite(tab(True).img, (73 * SS, 0))
    b3t.img.alpha_composite(b3.img, (0, 40 * SS))
    pic("3D", "Back_3DImage", "Back3D.png", b3t, 208, 60)
    switch("3D", "D33DENImageUp", "D33DENImageDown", 228, 312)
    switch("3D", "D3FBMImageUp", "D3FBMImageDown", 380, 312)
    reset("3D", "D3ResetImageUp", "D3ResetImageDown", 672, 308)
    plate = Pic(188, 28)
    plate.rrect(0, 0, 188, 28, 8, fill=RAISED, outline=BORDER, width=1)
    pic("3D", "D3LChannelImage", "ChannelPlate.png", plate, 248, 262)
    pic("3D", "D3RChannelImage", "ChannelPlate.png", plate, 518, 262)
    link = Pic(58, 30)
    link.rrect(1, 1, 57, 29, 8, fill=PANEL_HI, outline=BORDER, width=1)
    link.line([(12, 15), (46, 15)], (90, 96, 112), 2)
    link.circle(12, 15, 4, fill=ACCENT)
    link.circle(46, 15, 4, fill=ACCENT)
    pic("3D", "D3ConnectionImage", "D3Link.png", link, 448, 206)
    pic("3D", "D3AlphaIndepImage", "D3Indep.png", d3_mode("indep"), 448, 112)
    pic("3D", "D3AlphaDepImage", "D3Dep.png", d3_mode("dep"), 448, 112)
    pic("3D", "D3AlphaInvImage", "D3Inv.png", d3_mode("inv"), 448, 112)
    pic("3D", "D3BetaIndepImage", "D3Indep.png", d3_mode("indep"), 448, 160)
    pic("3D", "D3BetaDepImage", "D3Dep.png", d3_mode("dep"), 448, 160)
    pic("3D", "D3BetaInvImage", "D3Inv.png", d3_mode("inv"), 448, 160)
    # The coupling pictures are also read from the skin's "3D" folder, where a
    # press on the alpha or beta picture loads them.
    os.makedirs(os.path.join(out, "3D"), exist_ok=True)
    for kind, name in (("indep", "D3Indep.png"), ("dep", "D3Dep.png"), ("inv", "D3Inv.png")):
        d3_mode(kind).save(os.path.join(out, "3D", name))
    pic("3D", "D3ButtonLineImage1", "LineH540.png", divider(540, 1), 228, 300)
    pic("3D", "D3ButtonLineImage2", "LineH540.png", divider(540, 1), 228, 352)
    # Travel of the 3D knobs: Top 105 to 225, knob 30 x 24: centres 117 to 237.
    names = ["LAlpha", "LBeta", "RAlpha", "RBeta"]
    centres = [300, 390, 570, 660]
    for n, c in zip(names, centres):
        pic("3D", "D3%sGraduationImage" % n, "D3Graduation.png", graduation(10, 124, 2, 122, 9), c + 12, 115)
    for n, c in zip(names, centres):
        pic("3D", "D3%sBarImage" % n, "D3Bar.png", groove(10, 132), c - 5, 111)
    for n, c in zip(names, centres):
        pic("3D", "D3%sSliderImage" % n, "Knob.png", knob(30, 24), c - 15, 165)

    # ---------------------------------------------------------- [Effect]
    pic("Effect", "Back_EffectImage", "BackPage.png", back, 208, 100)
    effects = [("Non", 0), ("Theater", 1), ("Bathroom", 2), ("Livingroom", 3), ("StoneGallery", 4)]
    for name, pos in effects:
        x = 228 + 108 * pos
        pic("Effect", "EffectButton%sImageUp" % name, "EffectUp.png", button(100, 36), x, 120)
        pic("Effect", "EffectButton%sImageDown" % name, "EffectDown.png", button(100, 36, selected=True), x, 120)
    for i in range(4):
        pic("Effect", "EffectButtonLineImage%d" % (i + 1), "LineV24.png", divider(1, 24), 331 + 108 * i, 126)
    for name, scene in (("Non", "none"), ("Theater", "theater"), ("Bathroom", "bathroom"),
                        ("Livingroom", "living"), ("StoneGallery", "stone")):
        pic("Effect", "EffectPic%sImage" % name, "Room%s.png" % name, effect_scene(scene), 228, 180)
    sk.key("Effect", "EffectPanel", "")
    for name in ("Non", "Theater", "StoneGallery", "Livingroom", "Bathroom"):
        sk.key("Effect", "Effect%sUpImage" % name, "")
        sk.key("Effect", "Effect%sDownImage" % name, "")

    # ---------------------------------------------------------- [Mic]
    bm = card(580, 408)
    # level meter track behind the meter bar (bar at 580,262, 160 x 12)
    bm.rrect(580 - 208 - 3, 262 - 100 - 3, 740 - 208 + 3, 274 - 100 + 3, 7, fill=GROOVE, outline=(40, 44, 56), width=1)
    pic("Mic", "Back_MicImage", "BackMic.png", bm, 208, 100)
    for key, x in (("MicBoost", 228), ("MicMute", 380), ("MicMonitor", 532)):
        switch("Mic", key + "ImageUp", key + "ImageDown", x, 114)
    pic("Mic", "MicButtonLineImage", "LineH540.png", divider(540, 1), 228, 150)
    mp = Pic(150, 200)
    mp.glow(30, 20, 120, 180, 40, ACCENT, radius=18, alpha=40)
    icon(mp, "mic", 75, 96, 150, TEXT)
    pic("Mic", "MicPicImage", "MicPicture.png", mp, 244, 178)
    meter = Pic(160, 12)
    for x in range(160):
        t = x / 159
        if t < 0.6:
            c = (int(52 + (250 - 52) * t / 0.6), int(211 + (204 - 211) * t / 0.6), int(153 - 120 * t / 0.6))
        else:
            c = (int(250 - 2 * (t - 0.6) / 0.4 * 1), int(204 - 120 * (t - 0.6) / 0.4), int(33 + 60 * (t - 0.6) / 0.4))
        meter.d.rectangle(meter.box(x, 0, x + 1, 12), fill=c + (255,))
    mm = Pic(160, 12)
    mask = Image.new("L", mm.img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, mm.img.size[0] - 1, mm.img.size[1] - 1], radius=6 * SS, fill=255)
    mm.img.paste(meter.img, (0, 0), mask)
    pic("Mic", "MicProgressImage", "MicMeter.png", mm, 580, 262)
    gp = Pic(104, 22)
    gp.rrect(0, 0, 104, 22, 8, fill=RAISED, outline=BORDER, width=1)
    pic("Mic", "MicGainImage", "MicGain.png", gp, 418, 160)
    # Mic slider travel: Top 208 to 328 (MicSlider), knob 30 x 24: centres 220 to 340.
    pic("Mic", "MicGraduationImage", "MicGraduation.png", graduation(10, 124, 2, 122, 11), 482, 218)
    mic_track = groove(10, 132)  # bar and lower bar as the equalizer's
    pic("Mic", "MicBarImage", "MicBar.png", mic_track, 465, 214)
    pic("Mic", "MicSliderImage", "Knob.png", knob(30, 24), 455, 268)
    vb = Pic(60, 24)
    vb.rrect(0, 0, 60, 24, 8, fill=GROOVE, outline=BORDER, width=1)
    pic("Mic", "MicValueImage", "ValueBox.png", vb, 440, 378)
    for key, kind, x, y in (("MicBarMaxImage", "speaker", 460, 188), ("MicBarMinImage", "speaker_low", 460, 350),
                            ("MicProgressMaxImage", "speaker", 746, 258), ("MicProgressMinImage", "speaker_low", 556, 258)):
        p = Pic(20, 20)
        icon(p, kind, 10, 10, 16, MUTED)
        pic("Mic", key, "%s.png" % ("LevelHigh" if kind == "speaker" else "LevelLow"), p, x, y)
    pic("Mic", "MicBarDownImage", "MicBarDown.png", rows_of(mic_track, 66, 127), 465, 280, page=3)
    sk.key("Mic", "MicPanel", "")
    sk.key("Mic", "MicSlider", "208,120")
    sk.key("Mic", "MicProgressLength", "160")

    # ---------------------------------------------------------- [Virtual7ch1]
    pic("Virtual7ch1", "Back_Virtual7p1Image", "BackPage.png", back, 208, 100)
    switch("Virtual7ch1", "VirtualEnableImageUp", "VirtualEnableImageDown", 588, 150)
    switch("Virtual7ch1", "VirtualDisableImageUp", "VirtualDisableImageDown", 588, 150)
    for key, kind, y in (("Clockwise", "cw", 198), ("Counterclockwise", "ccw", 244),
                         ("Enlarge", "enlarge", 336), ("Narrow", "narrow", 290)):
        pic("Virtual7ch1", "Virtual%sUpImage" % key, "%sUp.png" % key, button(44, 36, icon_kind=kind), 588, y)
        pic("Virtual7ch1", "Virtual%sDownImage" % key, "%sDown.png" % key, button(44, 36, selected=True, icon_kind=kind), 588, y)
    pic("Virtual7ch1", "VirtualResetUpImage", "VirtualResetUp.png", button(168, 30), 588, 404)
    pic("Virtual7ch1", "VirtualResetDownImage", "VirtualResetDown.png", button(168, 30, pressed=True), 588, 404)
    pic("Virtual7ch1", "VirtualPicImage", "SpeakerField.png", speaker_field(), 232, 132)
    # Speakers: Left = centre X + cos(angle) x radius, Top = centre Y - sin(angle) x radius,
    # centre 377,277, radius 120 (VirtualCenter); the field's middle is at 397,297.
    cxs, cys, rad = 377, 277, 120
    spk = {"C": (90, rad), "L": (120, rad), "LS": (180, rad), "LB": (240, rad), "RB": (300, rad),
           "RS": (0, rad), "R": (60, rad), "SUB": (90, 60)}
    for name in ("C", "L", "LS", "LB", "RB", "RS", "R", "SUB"):
        a, r = spk[name]
        x = int(cxs + math.cos(math.radians(a)) * r)
        y = int(cys - math.sin(math.radians(a)) * r)
        pic("Virtual7ch1", "Virtual%sImage" % name, "Speaker%s.png" % name, speaker_icon(name, name == "SUB"), x, y)
    pic("Virtual7ch1", "VirtualButtonLineImage1", "LineH168.png", divider(168, 1), 588, 188)
    pic("Virtual7ch1", "VirtualButtonLineImage2", "LineH168.png", divider(168, 1), 588, 388)
    pic("Virtual7ch1", "VirtualButtonLineImage3", "LineV330.png", divider(1, 330), 572, 132)
    sk.key("Virtual7ch1", "VirtualPanel", "")
    sk.key("Virtual7ch1", "VirtualCenter", "%d,%d,%d" % (cxs, cys, rad))

    # ---------------------------------------------------------- [About]
    # The mark alone, in the column left of the window's texts (they begin at 88).
    ab = Pic(56, 56)
    ab.img.alpha_composite(logo().img.crop((0, 0, 36 * SS, 36 * SS)).resize((56 * SS, 56 * SS)), (0, 0))
    pic("About", "LogoImage", "AboutLogo.png", ab, 16, 16)

    # ---------------------------------------------------------- [Main] page tabs
    tabs = {"EQ": 0, "Effect": 2, "Mic": 3, "Virtual7p1": 4, "ENC": 5, "VMEffect": 6, "LED": 7}
    tab_up, tab_down = tab(False), tab(True)
    for name in ("EQ", "Effect", "Mic", "Virtual7p1"):
        pic("Main", "Page%sUpImage" % name, "TabUp.png", tab_up, 208 + 73 * tabs[name], 60)
    for name in ("EQ", "Effect", "Mic", "Virtual7p1"):
        pic("Main", "Page%sDownImage" % name, "TabDown.png", tab_down, 208 + 73 * tabs[name], 60)
    for name in ("LED", "ENC", "VMEffect"):
        pic("Main", "Page%sUpImage" % name, "TabUp.png", tab_up, 208 + 73 * tabs[name], 60)
        pic("Main", "Page%sDownImage" % name, "TabDown.png", tab_down, 208 + 73 * tabs[name], 60)
    sk.key("Main", "BevelLine", "0")
    sk.key("Main", "BevelLine2", "0")
    sk.key("Main", "BevelLine3", "0")

    # ---------------------------------------------------------- [LED]
    for k, v in (("LEDRingSpeed", "81"), ("LEDPageMode", "1"), ("LEDRingColorCount", "11"),
                 ("LEDShapeColorCount", "48"), ("LEDBlinkSpeed", "163"), ("LEDBreatheSpeed", "183"),
                 ("LEDMultiBreatheSpeed", "58"), ("LEDRainbowSpeed", "64"), ("LEDImageColorCount", "48"),
                 ("LEDFastRightSide", "1")):
        sk.key("LED", k, v)
    # LED colour page: choices in rows from y 144, speed bars from x 480 (220 long).
    hbar = groove(220, 8)
    pic("LED", "LEDBarImage", "LEDBar.png", hbar, 480, 222)
    pic("LED", "LEDSliderDownImage", "KnobSmall.png", knob(16, 22), 560, 215)
    pic("LED", "LEDSliderUpImage", "KnobSmall.png", knob(16, 22), 560, 215)
    rows = {"LEDOff": 144, "Single": 180, "Breathe": 216, "Rainbow": 252, "Pulsating": 288}
    for name in ("Breathe", "Rainbow", "Pulsating"):
        pic("LED", "Color%sBarImage" % name, "LEDBar.png", hbar, 480, rows[name] + 7)
    for name in ("Breathe", "Rainbow", "Pulsating"):
        pic("LED", "Color%sSliderUpImage" % name, "KnobSmall.png", knob(16, 22), 580, rows[name])
        pic("LED", "Color%sSliderDownImage" % name, "KnobSmallOn.png", knob(16, 22, True), 580, rows[name])
    for name in ("Breathe", "Rainbow", "Pulsating", "LEDOff", "Single"):
        pic("LED", "Color%sCheckUpImage" % name, "RadioOff.png", radio(False), 232, rows[name])
        pic("LED", "Color%sCheckDownImage" % name, "RadioOn.png", radio(True), 232, rows[name])
    # LED effect page: seven effect choices, targets, speed, save and set-default
    sk.key("LED", "LEDButtonImage", "RadioOff.png,232,120,22,22")
    radio(False).save(os.path.join(out, "RadioOff.png"))
    for i, name in enumerate(("LEDOff", "LEDSingle", "LEDBlink", "LEDBreathe", "LEDMultiBreathe")):
        y = 120 + 32 * i
        pic("LED", "%sCheckUpImage" % name, "RadioOff.png", radio(False), 232, y)
        pic("LED", "%sCheckDownImage" % name, "RadioOn.png", radio(True), 232, y)
    pic("LED", "LEDRainbowCheckDownImage", "RadioOn.png", radio(True), 232, 280)
    pic("LED", "LEDRainbowCheckUpImage", "RadioOff.png", radio(False), 232, 280)
    pic("LED", "LEDRingCheckUpImage", "RadioOff.png", radio(False), 232, 312)
    pic("LED", "LEDRingCheckDownImage", "RadioOn.png", radio(True), 232, 312)
    pic("LED", "LEDCurrentEffectCheckUpImage", "RadioOff.png", radio(False), 484, 120)
    pic("LED", "LEDCurrentEffectCheckDownImage", "RadioOn.png", radio(True), 484, 120)
    pic("LED", "LEDStartEffectCheckUpImage", "RadioOff.png", radio(False), 484, 152)
    pic("LED", "LEDStartEffectCheckDownImage", "RadioOn.png", radio(True), 484, 152)
    for i in range(7):
        sk.key("LED", "Color%02dShape" % (i + 1), "%d,326,30,30,1" % (340 + 40 * i))
    for i in range(11):
        sk.key("LED", "LED%02dShape" % (i + 1), "%d,380,26,26,1" % (262 + 40 * i))
    reset("LED", "LEDEffectSaveUpImage", "LEDEffectSaveDownImage", 560, 452)
    pic("LED", "LEDEffectSetDefaultUpImage", "LEDDefaultUp.png", button(104, 30), 664, 452)
    pic("LED", "LEDEffectSetDefaultDownImage", "LEDDefaultDown.png", button(104, 30, pressed=True), 664, 452)
    sk.key("LED", "LEDSAEffectSaveUpImage", "")
    sk.key("LED", "LEDSAEffectSaveDownImage", "")
    sk.key("LED", "ColorSingleShape", "420,176,28,28,1")
    sk.key("LED", "ColorBreatheShape", "420,212,28,28,1")

    # LED palette of the colour picker: 48 entries, 8 x 6, in a 300 x 250 dialog.
    for nn in range(1, 49):
        col, row = (nn - 1) % 8, (nn - 1) // 8
        x, y = 20 + 34 * col, 18 + 30 * row
        display, device = PALETTE[nn - 1]
        sk.key("LED", "LED%02dColorShape" % nn, "%d,%d,26,26,1,$%06X" % (x, y, display))
    for nn in range(1, 49):
        col, row = (nn - 1) % 8, (nn - 1) // 8
        x, y = 20 + 34 * col, 18 + 30 * row
        display, _ = PALETTE[nn - 1]
        p = Pic(26, 26)
        p.circle(13, 13, 11, fill=rgb(display), outline=(90, 96, 112), width=1)
        pic("LED", "LED%02dColorImage" % nn, "Palette%02d.png" % nn, p, x, y, page=0)
    for nn in range(1, 49):
        col, row = (nn - 1) % 8, (nn - 1) // 8
        x, y = 20 + 34 * col, 18 + 30 * row
        display, _ = PALETTE[nn - 1]
        p = Pic(26, 26)
        p.circle(13, 13, 12, outline=WHITE, width=2)
        p.circle(13, 13, 8.5, fill=rgb(display))
        pic("LED", "LED%02dColorOnImage" % nn, "Palette%02dOn.png" % nn, p, x, y, page=0)
    pb = Pic(300, 250)
    pb.gradient_rrect(0, 0, 300, 250, 12, PANEL_HI, PANEL, outline=BORDER, width=1)
    pic("LED", "LEDColorImage", "PickerBack.png", pb, 0, 0, page=0)
    pic("LED", "LEDOKImageUp", "PickerOKUp.png", button(84, 28, selected=True), 60, 208)
    pic("LED", "LEDOKImageDown", "PickerOKDown.png", button(84, 28, pressed=True), 60, 208)
    pic("LED", "LEDCancelImageUp", "PickerCancelUp.png", button(84, 28), 160, 208)
    pic("LED", "LEDCancelImageDown", "PickerCancelDown.png", button(84, 28, pressed=True), 160, 208)
    for nn in range(1, 49):
        sk.key("LED", "LED%02dMapColor" % nn, "$%06X" % PALETTE[nn - 1][1])

    # ---------------------------------------------------------- [ENC]
    switch("ENC", "ENCFunctionUpImage", "ENCFunctionDownImage", 232, 120)
    # ENC travel: Top 160 to 340 (ENCSlider), knob 30 x 24 on a 216-pixel bar.
    pic("ENC", "ENCBarImage", "ENCBar.png", groove(10, 216), 465, 156)
    pic("ENC", "ENCSliderImage", "Knob.png", knob(30, 24), 455, 250)
    pic("ENC", "ENCValueImage", "ValueBox.png", vb, 440, 386)
    sk.key("ENC", "ENCSlider", "160,180")

    # ---------------------------------------------------------- [VoiceMagic]
    def voice_card(i, selected):
        p = Pic(100, 110)
        if selected:
            p.glow(4, 4, 96, 106, 12, ACCENT, radius=4, alpha=70)
            p.gradient_rrect(1, 1, 99, 109, 12, (70, 52, 30), (40, 34, 28), outline=ACCENT, width=1.5)
        else:
            p.gradient_rrect(1, 1, 99, 109, 12, RAISED_HI, RAISED, outline=BORDER, width=1)
        colour = ACCENT_HI if selected else TEXT
        if i == 0:
            p.line([(26, 46), (74, 46)], colour, 2)
        else:
            wave(p, 20, 80, 44, 6 + i * 4, colour, 2, 1 + i * 0.8)
        return p
    for i, name in enumerate(("VMEffectNone", "VMEffect1", "VMEffect2", "VMEffect3", "VMEffect4")):
        x = 228 + 108 * i
        pic("VoiceMagic", "%sUpImage" % name, "Voice%dUp.png" % i, voice_card(i, False), x, 180)
        pic("VoiceMagic", "%sDownImage" % name, "Voice%dDown.png" % i, voice_card(i, True), x, 180)
    switch("VoiceMagic", "VMFunctionUpImage", "VMFunctionDownImage", 232, 120)

    sk.check_decoration_clear()
    sk.write_ini()
    region_file(os.path.join(out, "MainForm_Frame.rgn"), W, H, 16)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: generate_skin.py <output folder>\n")
        sys.exit(2)
    generate(sys.argv[1])
