#!/usr/bin/python3
"""Quorvel artwork generator.

Makes every picture and text file in this folder:
  title.png         305x172 RGB   title picture of the main window ("Quorvel" over fire)
  logo.png          118x46  RGB   Orsiveth Computer Systems logo
  quorvel-16.png    16x16   RGBA  program icon, 16 colours
  quorvel-32.png    32x32   RGBA  program icon, 16 colours
  quorvel-48.png    48x48   RGBA  program icon, full colour (launchers, docks)
  quorvel-64.png    64x64   RGBA  program icon, full colour
  quorvel-128.png   128x128 RGBA  program icon, full colour (software centres)
  quorvel-256.png   256x256 RGBA  program icon, full colour
  quorvel.svg                     program icon, the same curves as a scalable picture
  quorvel-24.png    24x24   RGBA  program icon, full colour (Windows' small icons at 150%)
  quorvel.ico       Windows icon: the 16, 24, 32 and 48 pixel icons above as 32-bit bitmaps
                    with alpha, and the 256 pixel one as the PNG it is (Windows reads PNG
                    images at 256 pixels)
  texture.png       754x490 RGB   red stone background of the configuration window
  about.png         87x115  RGB   portrait for the about window
  about-tooltip.txt               tooltip of the portrait (a first name)
  notices.txt                     copyright line and web address of the about window

Run from the top of the repository (or anywhere):
    /usr/bin/python3 art/make_art.py

Needs Debian's python3 with these packages:
    apt-get install -y python3-pil python3-numpy fonts-dejavu-core fonts-dejavu-extra

Output is deterministic: all randomness comes from fixed seeds, so running
the script twice gives byte-identical files.
"""

import os
import struct

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
DEJAVU = "/usr/share/fonts/truetype/dejavu"

TOOLTIP_NAME = "Halvard"
COPYRIGHT = "(C) 1997 Orsiveth Systems"
WEB_ADDRESS = "www.orsiveth.example"


# ---------------------------------------------------------------------------
# small image helpers (float arrays in 0..1)
# ---------------------------------------------------------------------------

def out_path(name):
    return os.path.join(HERE, name)


def save_png(img, name):
    # No metadata chunks are written, so the bytes depend on the pixels only.
    img.save(out_path(name), format="PNG", optimize=True)


def gauss_kernel(sigma):
    r = max(1, int(sigma * 3 + 0.5))
    x = np.arange(-r, r + 1, dtype=np.float64)
    k = np.exp(-0.5 * (x / sigma) ** 2)
    return k / k.sum()


def blur(a, sigma):
    """Separable gaussian blur of a 2-D or 3-D (H, W, C) float array, edges clamped."""
    if sigma <= 0:
        return a.copy()
    k = gauss_kernel(sigma)
    r = len(k) // 2
    out = a.astype(np.float64)
    for axis in (0, 1):
        pad = [(0, 0)] * out.ndim
        pad[axis] = (r, r)
        p = np.pad(out, pad, mode="edge")
        acc = np.zeros_like(out)
        n = out.shape[axis]
        for i, w in enumerate(k):
            sl = [slice(None)] * out.ndim
            sl[axis] = slice(i, i + n)
            acc += w * p[tuple(sl)]
        out = acc
    return out


def shift(a, dy, dx, fill=0.0):
    """Shift a 2-D array by whole pixels, filling the uncovered part."""
    out = np.full_like(a, fill)
    h, w = a.shape[:2]
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = a[ys, xs]
    return out


def dilate(mask, radius):
    """Grey-level dilation with a round structuring element."""
    out = mask.copy()
    r = int(np.ceil(radius))
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy <= radius * radius + 0.25:
                out = np.maximum(out, shift(mask, dy, dx))
    return out


def to_image(rgb):
    return Image.fromarray(np.clip(rgb * 255.0 + 0.5, 0, 255).astype(np.uint8), "RGB")


def to_image_rgba(rgba):
    return Image.fromarray(np.clip(rgba * 255.0 + 0.5, 0, 255).astype(np.uint8), "RGBA")


def downsample(a, f):
    """Box-filter downsample by an integer factor (area average)."""
    h, w = a.shape[0] // f, a.shape[1] // f
    a = a[: h * f, : w * f]
    return a.reshape(h, f, w, f, *a.shape[2:]).mean(axis=(1, 3))


def text_mask(text, font_file, size, canvas, pos, ss=4, anchor="la", stroke=0):
    """Coverage mask (0..1) of text drawn supersampled ss times, at canvas size."""
    w, h = canvas
    img = Image.new("L", (w * ss, h * ss), 0)
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype(font_file, size * ss)
    d.text((pos[0] * ss, pos[1] * ss), text, font=font, fill=255, anchor=anchor,
           stroke_width=stroke * ss, stroke_fill=255)
    return downsample(np.asarray(img, dtype=np.float64) / 255.0, ss)


def lerp_palette(stops, t):
    """Map t (array, 0..1) through colour stops [(pos, (r, g, b)), ...] (0..255 colours)."""
    pos = np.array([s[0] for s in stops])
    cols = np.array([s[1] for s in stops], dtype=np.float64) / 255.0
    t = np.clip(t, 0.0, 1.0)
    return np.stack([np.interp(t, pos, cols[:, c]) for c in range(3)], axis=-1)


def value_noise(rng, h, w, cell):
    """Smooth value noise: random lattice upsampled with a smoothstep interpolation."""
    gh, gw = h // cell + 2, w // cell + 2
    g = rng.random((gh, gw))
    y = np.arange(h) / cell
    x = np.arange(w) / cell
    y0 = y.astype(int)
    x0 = x.astype(int)
    fy = y - y0
    fx = x - x0
    fy = fy * fy * (3 - 2 * fy)
    fx = fx * fx * (3 - 2 * fx)
    a = g[y0][:, x0]
    b = g[y0][:, x0 + 1]
    c = g[y0 + 1][:, x0]
    d = g[y0 + 1][:, x0 + 1]
    top = a + (b - a) * fx[None, :]
    bot = c + (d - c) * fx[None, :]
    return top + (bot - top) * fy[:, None]


def fractal_noise(rng, h, w, base_cell, octaves, gain=0.5):
    total = np.zeros((h, w))
    amp, norm, cell = 1.0, 0.0, base_cell
    for _ in range(octaves):
        total += amp * value_noise(rng, h, w, max(1, int(cell)))
        norm += amp
        amp *= gain
        cell /= 2.0
    return total / norm


# ---------------------------------------------------------------------------
# fire
# ---------------------------------------------------------------------------

FIRE_STOPS = [
    (0.00, (0, 0, 0)),
    (0.10, (28, 4, 2)),
    (0.22, (96, 10, 4)),
    (0.36, (170, 26, 6)),
    (0.50, (224, 70, 10)),
    (0.64, (248, 128, 22)),
    (0.78, (255, 190, 48)),
    (0.90, (255, 232, 130)),
    (1.00, (255, 255, 236)),
]


def stretched_noise(rng, h, w, cell_y, cell_x, octaves=4, gain=0.55):
    """Fractal noise whose features are cell_y tall and cell_x wide (bicubic lattice)."""
    total = np.zeros((h, w))
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        gh, gw = int(h / cell_y) + 3, int(w / cell_x) + 3
        g = rng.random((gh, gw)).astype(np.float32)
        big = Image.fromarray(g, "F").resize((int(gw * cell_x), int(gh * cell_y)), Image.BICUBIC)
        total += amp * np.asarray(big, dtype=np.float64)[:h, :w]
        norm += amp
        amp *= gain
        cell_y /= 2.0
        cell_x /= 2.0
    return total / norm


def sample_bilinear(a, yy, xx):
    h, w = a.shape
    yy = np.clip(yy, 0, h - 1.001)
    xx = np.clip(xx, 0, w - 1.001)
    y0 = yy.astype(int)
    x0 = xx.astype(int)
    fy = yy - y0
    fx = xx - x0
    top = a[y0, x0] * (1 - fx) + a[y0, x0 + 1] * fx
    bot = a[y0 + 1, x0] * (1 - fx) + a[y0 + 1, x0 + 1] * fx
    return top * (1 - fy) + bot * fy


def cellular_fire(rng, w, h, cool, frames=80):
    """The classic demo fire: every cell takes the heat of a random neighbour
    below it and sometimes loses a step; the base row is kept white hot."""
    f = np.zeros((h, w))
    cols = np.arange(w)
    for _ in range(frames):
        f[h - 1] = 1.0
        for y in range(h - 1, 0, -1):
            r = rng.integers(0, 3, size=w)
            dst = np.clip(cols + r - 1, 0, w - 1)
            step = (rng.random(w) < 0.5) * cool
            f[y - 1, dst] = np.maximum(f[y] - step, 0.0)
    return f


def fire_heat(rng, w, h, height=0.55, spread=0.45, lick=1.6):
    """Heat field (0..1, shape (h, w)) of a wall of flames rising from the bottom.

    Tall licking tongues come from a domain-warped, vertically stretched noise;
    a coarse cellular fire is mixed in for the flickering detail of the classic
    fire effect.
    """
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    v = (h - 1 - y) / h                         # 0 at the bottom, 1 at the top
    warp = stretched_noise(rng, h, w, 40, 14)
    detail = stretched_noise(rng, h, w, 30, 10)
    columns = stretched_noise(rng, h, w, 4 * h, 30, octaves=2)
    licks = sample_bilinear(detail, y + (warp - 0.5) * 30, x + (warp - 0.5) * 40)
    tongue = height - spread * 0.5 + spread * columns
    heat = 1.0 - v / tongue + (licks - 0.5) * lick * (0.3 + 2.0 * v)
    cell = cellular_fire(rng, w // 2 + 1, h // 2 + 1, 0.045)
    cell = np.asarray(Image.fromarray(cell.astype(np.float32), "F").resize((w, h), Image.BICUBIC))
    heat = 0.8 * heat + 0.35 * heat.clip(0, 1) * (cell - 0.5) + 0.1 * cell
    return np.clip(heat, 0.0, 1.0)


def fire_colours(heat):
    return lerp_palette(FIRE_STOPS, heat)


def add_embers(rng, img, count, where=None):
    """Scatter a few glowing sparks over the upper part of a picture (screen blend)."""
    H, W = img.shape[:2]
    emb = np.zeros((H, W))
    for _ in range(count):
        ex = rng.integers(0, W)
        ey = int(H * (0.06 + 0.5 * rng.random() ** 0.7))
        emb[ey, ex] = (0.25 + 0.75 * rng.random()) * (ey / H + 0.3)
    emb = np.clip(blur(emb, 0.6) * 3.0, 0, 1)
    if where is not None:
        emb = emb * where
    return 1.0 - (1.0 - img) * (1.0 - emb[..., None] * np.array([1.0, 0.62, 0.2]))


# ---------------------------------------------------------------------------
# metal lettering
# ---------------------------------------------------------------------------

STEEL_STOPS = [
    (0.00, (250, 252, 255)),
    (0.18, (214, 222, 236)),
    (0.42, (138, 148, 168)),
    (0.53, (46, 48, 64)),
    (0.56, (96, 44, 18)),
    (0.72, (206, 106, 32)),
    (0.88, (255, 192, 92)),
    (1.00, (255, 236, 176)),
]


def metal_text_layer(mask, top, bottom, outline=2.5, shadow=(4, 3), bevel=1.6,
                     stops=STEEL_STOPS):
    """Compose metal letters from a coverage mask.

    Returns (rgb, alpha_letters, alpha_outline, alpha_shadow) arrays; the
    caller stacks shadow, outline and letters over its background.
    """
    h, w = mask.shape
    yy = np.mgrid[0:h, 0:w][0].astype(np.float64)
    t = (yy - top) / float(bottom - top)
    base = lerp_palette(stops, t)
    # bevel: light from the upper left on a rounded height made from the mask
    height = blur(mask, bevel)
    gy, gx = np.gradient(height)
    nx, ny = -gx * 6.0, -gy * 6.0
    nz = np.ones_like(nx)
    norm = np.sqrt(nx * nx + ny * ny + nz * nz)
    lx, ly, lz = -0.55, -0.65, 0.52
    lnorm = np.sqrt(lx * lx + ly * ly + lz * lz)
    lambert = (nx * lx + ny * ly + nz * lz) / norm / lnorm
    flat = lz / lnorm
    shade = 1.0 + 1.1 * (lambert - flat)
    shine = np.clip(lambert, 0, 1) ** 24
    rgb = base * shade[..., None] + 0.55 * shine[..., None]
    rgb = np.clip(rgb, 0, 1)
    a_out = np.clip(dilate(mask, outline), 0, 1)
    a_sh = blur(shift(dilate(mask, outline), shadow[1], shadow[0]), 2.0)
    return rgb, mask, a_out, a_sh


def over(dst, src, alpha):
    return dst * (1.0 - alpha[..., None]) + src * alpha[..., None]


# ---------------------------------------------------------------------------
# 1. title picture
# ---------------------------------------------------------------------------

def make_title():
    W, H = 305, 172
    rng = np.random.default_rng(1997)
    heat = fire_heat(rng, W, H, height=0.56, spread=0.4)
    vv = np.linspace(1.0, 0.0, H)[:, None]
    heat = heat * np.clip((0.97 - vv) / 0.25, 0, 1)          # keep the very top dark
    fire = fire_colours(heat)
    # night sky: dark violet at the top warming into the fire's glow
    v = np.linspace(0.0, 1.0, H)[:, None, None] * np.ones((1, W, 1))
    sky = lerp_palette([(0.0, (6, 4, 14)), (0.45, (22, 6, 10)), (0.8, (70, 14, 4)),
                        (1.0, (120, 30, 6))], v[..., 0])
    img = np.maximum(sky, fire)
    glow = blur(fire, 7.0)
    img = 1.0 - (1.0 - img) * (1.0 - 0.55 * glow)        # screen blend
    # a few embers drifting above the flames
    img = add_embers(rng, img, 26)

    # lettering, drawn three times larger and filtered down
    ss = 3
    font = os.path.join(DEJAVU, "DejaVuSansCondensed-Bold.ttf")
    probe = ImageFont.truetype(font, 100)
    size = int(100 * 280.0 / probe.getlength("Quorvel"))
    probe = ImageFont.truetype(font, size * ss)
    l, t, r, b = probe.getbbox("Quorvel", anchor="ls")
    tw = (r - l) / ss
    bx = (W - tw) / 2.0 - l / ss
    base_y = 104
    mask = text_mask("Quorvel", font, size * ss, (W * ss, H * ss), (bx * ss, base_y * ss), ss=1,
                     anchor="ls")
    top = (base_y + t / ss) * ss
    bottom = base_y * ss
    rgb, a_txt, a_out, a_sh = metal_text_layer(mask, top, bottom, outline=3.0 * ss,
                                               shadow=(4 * ss, 4 * ss), bevel=1.5 * ss)
    rgb = downsample(rgb * a_txt[..., None], ss)
    a_txt = downsample(a_txt, ss)
    a_out = downsample(a_out, ss)
    a_sh = downsample(a_sh, ss)
    rgb = rgb / np.maximum(a_txt, 1e-6)[..., None]
    halo = np.clip(blur(a_out, 5.0) * 1.3, 0, 1)
    img = over(img, np.zeros_like(img), 0.45 * halo)
    img = over(img, np.zeros_like(img), 0.8 * a_sh)
    img = over(img, np.array([0.06, 0.02, 0.01]) * np.ones_like(img), a_out)
    img = over(img, rgb, a_txt)
    save_png(to_image(img), "title.png")


# ---------------------------------------------------------------------------
# 2. maker's logo
# ---------------------------------------------------------------------------

def make_logo():
    W, H = 118, 46
    ss = 4
    # plate: a deep blue badge with a one-pixel bevel, so it sits well on any grey
    v = np.linspace(0, 1, H)[:, None] * np.ones((1, W))
    plate = lerp_palette([(0.0, (40, 56, 96)), (0.5, (22, 32, 62)), (1.0, (12, 18, 38))], v)
    img = plate.copy()
    img[0, :] = img[:, 0] = np.array([96, 116, 160]) / 255.0
    img[-1, :] = img[:, -1] = np.array([4, 6, 14]) / 255.0
    img[1, 1:-1] = img[1:-1, 1] = np.array([58, 76, 118]) / 255.0

    # emblem: a striped sun disc crossed by an orbit, drawn 4x and filtered down
    cx, cy, r = 19.0, 23.0, 13.5
    E = Image.new("L", (W * ss, H * ss), 0)
    d = ImageDraw.Draw(E)
    d.ellipse([(cx - r) * ss, (cy - r) * ss, (cx + r) * ss, (cy + r) * ss], fill=255)
    disc = np.asarray(E, dtype=np.float64) / 255.0
    # horizontal cuts, thicker towards the bottom, on whole pixel rows
    cuts = np.zeros((H * ss, W * ss))
    for row, thick in ((24, 1), (28, 1), (31, 2), (34, 2)):
        cuts[row * ss:(row + thick) * ss, :] = 1.0
    disc = disc * (1.0 - cuts)
    yy = np.mgrid[0:H * ss, 0:W * ss][0] / ss
    sun = lerp_palette([(0.0, (255, 236, 120)), (0.35, (255, 176, 40)), (0.7, (232, 72, 16)),
                        (1.0, (170, 20, 10))], (yy - (cy - r)) / (2 * r))
    # orbit: a tilted ellipse ring passing in front of the disc at the lower left
    O = Image.new("L", (W * ss, H * ss), 0)
    od = ImageDraw.Draw(O)
    ow, oh = 16.5, 5.8
    od.ellipse([(cx - ow) * ss, (cy - oh) * ss, (cx + ow) * ss, (cy + oh) * ss],
               outline=255, width=int(1.6 * ss))
    O = O.rotate(-24, resample=Image.BICUBIC, center=(cx * ss, cy * ss))
    orbit = np.asarray(O, dtype=np.float64) / 255.0
    # the orbit goes behind the disc on its upper right half
    behind = (np.mgrid[0:H * ss, 0:W * ss][0] / ss < cy - 0.0)
    orbit_front = orbit * (~behind)
    orbit_back = orbit * behind * (1.0 - np.asarray(E, dtype=np.float64) / 255.0)
    orbit_all = np.clip(orbit_front + orbit_back, 0, 1)
    # dark rim between the orbit and the disc keeps them apart when small
    rim = np.clip(blur(orbit_front, 1.2 * ss) * 3.0, 0, 1) * disc
    big = np.zeros((H * ss, W * ss, 3))
    a = np.zeros((H * ss, W * ss))
    big = over(big, sun, disc)
    a = np.maximum(a, disc)
    silver = lerp_palette([(0.0, (255, 255, 255)), (0.5, (196, 206, 226)), (1.0, (140, 152, 182))],
                          (yy - (cy - oh - 6)) / (2 * oh + 12))
    big = over(big, np.zeros_like(big), rim * 0.6)
    big = over(big, silver, orbit_all)
    a = np.maximum(a, orbit_all)
    em = downsample(big * a[..., None], ss)
    ea = downsample(a, ss)
    em = em / np.maximum(ea, 1e-6)[..., None]
    # soft shadow of the emblem on the plate
    img = over(img, np.zeros_like(img), 0.5 * shift(blur(ea, 0.8), 1, 1))
    img = over(img, em, ea)

    out = to_image(img)
    d = ImageDraw.Draw(out)
    bold = ImageFont.truetype(os.path.join(DEJAVU, "DejaVuSansCondensed-Bold.ttf"), 15)
    small = ImageFont.truetype(os.path.join(DEJAVU, "DejaVuSansCondensed.ttf"), 9)
    tx = 37
    d.text((tx + 1, 22), "ORSIVETH", font=bold, fill=(4, 6, 16), anchor="ls")
    d.text((tx, 21), "ORSIVETH", font=bold, fill=(246, 248, 255), anchor="ls")
    # thin orange rule under the name
    d.line([(tx, 25), (tx + 76, 25)], fill=(240, 130, 30))
    d.text((tx + 1, 36), "Computer Systems", font=small, fill=(4, 6, 16), anchor="ls")
    d.text((tx, 35), "Computer Systems", font=small, fill=(200, 212, 236), anchor="ls")
    save_png(out, "logo.png")


# ---------------------------------------------------------------------------
# 3. program icon
# ---------------------------------------------------------------------------

# The classic 16-colour Windows palette; the small icons use it and nothing else.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# letters used in the pixel drawings below; "." is transparent
PIXEL_KEYS = {"K": 0, "M": 1, "O": 3, "S": 7, "G": 8, "R": 9, "Y": 11, "W": 15}

# A flame with a black "Q" burning in it, drawn pixel by pixel for each size.
ICON32 = [
    ".....................K..........",
    "....................KMK.........",
    "...................KRRK.........",
    "..........K.......KRRRRK........",
    ".........KMK......KRRRRK........",
    ".........KRRK....KRRRRRRK.......",
    "........KRRRK....KRRRYRRK.......",
    "........KRRRRK..KRRRYYRRRK......",
    ".......KRRRRRK..KRRRYYYRRRK.....",
    "......KMRRRRRRKKRRRYYYYRRRK.....",
    "......KMRRRRRRRKRRRYYYYYRRRK....",
    ".....KMRRRRYRRRRRRYYYYYYRRRK....",
    "....KMRRRRYYKKKKKKKKYYYYYRRRK...",
    "....KMRRYYKKKKKKKKKKKKYYYYRRK...",
    "...KMRRYYYKKKKYYYYKKKKYYYYRRRK..",
    "...KMRRYYKKKKYYWWYYKKKKYYYYRRK..",
    "..KMRRYYYKKKYWWWWWWYKKKYYYYRRRK.",
    "..KMRRYYKKKKYWWWWWWYKKKKYYYRRRK.",
    "..KMRRYYKKKKYWWWWWWYKKKKYYYRRRK.",
    ".KMRRRYYKKKKYWWWWWWYKKKKYYYRRRK.",
    ".KMRRRYYKKKKYWWWWWWYKKKKYYYRRRK.",
    ".KMRRRYYKKKKYWWWWWWYKKKKYYYRRRK.",
    ".KMRRRYYYKKKYWWWWWKYKKKYYYYRRRK.",
    ".KMRRRYYYKKKKYYWWKKKKKKYYYYRRRK.",
    ".KMRRRYYYYKKKKYYYYKKKKYYYYYRRRK.",
    ".KMRRRYYYYKKKKKKKKKKKKKYYYYRRRK.",
    "..KMRRRYYYYYKKKKKKKKKKKKYYRRRK..",
    "..KMRRRRYYYYYYYYYYYKKKKKKRRRRK..",
    "...KMRRRRYYYYYYYYYYYYKKKKKRRK...",
    "....KMMRRRRRYYYYYYYYRRRKKKRK....",
    ".....KKMMRRRRRRRRRRRRRRMMKK.....",
    ".......KKKKKKKKKKKKKKKKKK.......",
]

ICON16 = [
    "..........K.....",
    "...K.....KMK....",
    "..KMK...KRRK....",
    "..KRRK..KRYRK...",
    ".KRRRRKKRYYRK...",
    ".KMRYYYYYYYYRK..",
    "KMRYYYKKKKYYYRK.",
    "KMRYYKKKKKKYYRRK",
    "KMRYKKYYYYKKYRRK",
    "KMRYKKYWWYKKYRRK",
    "KMRYKKYWWYKKYRRK",
    "KMRYKKYYYKKKYRRK",
    "KMRYYKKKKKKYYRRK",
    ".KMRYYKKKKKKYRK.",
    "..KMRRRRRRRKKRK.",
    "...KKKKKKKKKKKK.",
]


def icon_indices(rows):
    """Palette index per pixel, and an opacity mask, from a pixel drawing."""
    n = len(rows)
    idx = np.zeros((n, n), dtype=np.uint8)
    opaque = np.zeros((n, n), dtype=bool)
    for y, row in enumerate(rows):
        assert len(row) == n, (n, y, row)
        for x, ch in enumerate(row):
            if ch != ".":
                idx[y, x] = PIXEL_KEYS[ch]
                opaque[y, x] = True
    return idx, opaque


def icon_png(rows, name):
    idx, opaque = icon_indices(rows)
    rgb = np.array(PALETTE16, dtype=np.uint8)[idx]
    alpha = np.where(opaque, 255, 0).astype(np.uint8)
    rgb[~opaque] = 0
    save_png(Image.fromarray(np.dstack([rgb, alpha]), "RGBA"), name)


def ico_entry_rgba(png):
    """A 32-bit BMP with alpha as stored inside an ICO: header, BGRA bitmap, AND mask."""
    rgba = np.asarray(Image.open(out_path(png)).convert("RGBA"))
    n = rgba.shape[0]
    and_stride = ((n + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in range(n - 1, -1, -1):                      # bottom-up rows
        for x in range(n):
            r, g, b, a = (int(v) for v in rgba[y, x])
            xor += bytes((b, g, r, a))
        mrow = bytearray(and_stride)
        for x in range(n):
            if rgba[y, x, 3] == 0:
                mrow[x // 8] |= 0x80 >> (x % 8)
        mask += mrow
    # BITMAPINFOHEADER: the height counts the XOR bitmap and the AND mask
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return n, header + bytes(xor) + bytes(mask)


def write_ico(name, bitmaps, png):
    """The icon from the PNGs of the sizes in `bitmaps`, and `png`'s own bytes for the largest."""
    images = [ico_entry_rgba(file) for file in bitmaps]
    with open(out_path(png), "rb") as f:
        images.append((Image.open(out_path(png)).size[0], f.read()))
    data = struct.pack("<HHH", 0, 1, len(images))          # ICONDIR
    offset = 6 + 16 * len(images)
    for n, image in images:                                 # ICONDIRENTRY each; 256 is 0
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data += b"".join(image for _, image in images)
    with open(out_path(name), "wb") as f:
        f.write(data)


def catmull_rom(points, corners, steps=24):
    """Closed Catmull-Rom curve through points; indices in corners stay sharp."""
    out = []
    n = len(points)
    for i in range(n):
        p0, p1, p2, p3 = (np.array(points[(i + k) % n], dtype=np.float64) for k in (-1, 0, 1, 2))
        m1 = (p2 - p0) / 2 if i not in corners else (p2 - p1) * 0.25
        m2 = (p3 - p1) / 2 if (i + 1) % n not in corners else (p2 - p1) * 0.25
        for t in np.linspace(0, 1, steps, endpoint=False):
            t2, t3 = t * t, t * t * t
            pt = ((2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1
                  + (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2)
            out.append((float(pt[0]), float(pt[1])))
    return out


# The same flame and Q as the pixel drawings, as curves in 32-pixel units.
FLAME_OUTLINE = [
    (15.5, 31.6), (22.0, 31.2), (26.6, 29.6), (29.2, 27.0), (30.7, 23.5), (31.0, 19.5),
    (30.4, 15.8), (29.3, 12.8), (27.8, 10.2), (26.2, 7.6), (24.6, 5.0), (23.2, 2.6),
    (21.9, 0.3),
    (20.3, 2.6), (18.8, 5.2), (17.3, 7.8), (15.6, 9.9),
    (14.2, 7.6), (12.8, 5.4), (11.0, 3.2),
    (9.2, 5.6), (7.6, 8.0), (5.8, 10.4), (4.0, 12.8), (2.5, 15.8), (1.4, 19.2), (1.1, 22.8),
    (1.7, 26.2), (3.3, 28.8), (5.8, 30.6), (9.2, 31.4),
]
FLAME_CORNERS = {12, 16, 19}
FLAME_INNER = [
    (15.5, 29.6), (20.4, 29.3), (24.2, 27.8), (26.4, 25.0), (27.2, 21.6), (27.0, 18.0),
    (26.4, 15.0), (25.3, 12.4), (23.8, 10.0), (22.6, 8.0), (21.6, 5.8),
    (20.4, 8.6), (18.6, 10.8), (16.0, 11.6), (13.4, 11.6),
    (11.6, 10.6),
    (10.0, 12.8), (8.2, 15.2), (6.8, 18.2), (6.2, 21.8), (6.6, 25.2), (8.2, 27.8), (11.2, 29.2),
]
FLAME_INNER_CORNERS = {10, 15}


def make_icon_large(size=128):
    ss = 4
    S = size * ss
    k = S / 32.0

    def poly_mask(points, corners):
        im = Image.new("L", (S, S), 0)
        ImageDraw.Draw(im).polygon([(x * k, y * k) for x, y in catmull_rom(points, corners)],
                                   fill=255)
        return np.asarray(im, dtype=np.float64) / 255.0

    outline = poly_mask(FLAME_OUTLINE, FLAME_CORNERS)
    body = np.clip(1.0 - dilate(1.0 - outline, 0.85 * k), 0, 1)
    inner = blur(poly_mask(FLAME_INNER, FLAME_INNER_CORNERS), 0.5 * k)

    q = Image.new("L", (S, S), 0)
    d = ImageDraw.Draw(q)
    cx, cy = 16.0, 19.4
    d.ellipse([(cx - 7.8) * k, (cy - 7.7) * k, (cx + 7.8) * k, (cy + 7.7) * k], fill=255)
    d.ellipse([(cx - 3.8) * k, (cy - 5.3) * k, (cx + 3.8) * k, (cy + 5.3) * k], fill=0)
    # the tail cuts into the bowl at the lower right and flares out below it
    d.polygon([(x * k, y * k) for x, y in
               ((17.5, 22.5), (19.7, 21.5), (23.6, 26.2), (26.5, 28.4), (26.1, 30.2),
                (22.8, 30.1), (20.6, 27.6))], fill=255)
    q = np.asarray(q, dtype=np.float64) / 255.0

    yy, xx = np.mgrid[0:S, 0:S] / float(S)
    red = lerp_palette([(0.0, (150, 10, 4)), (0.45, (214, 30, 8)), (1.0, (244, 74, 12))], yy)
    red = red * (0.72 + 0.28 * np.clip((xx - 0.05) * 4.0, 0, 1))[..., None]
    yellow = lerp_palette([(0.0, (255, 150, 24)), (0.5, (255, 204, 40)), (1.0, (255, 236, 120))],
                          yy)
    rgb = over(red, yellow, inner)
    core = np.exp(-(((xx - 0.5) / 0.14) ** 2 + ((yy - 0.61) / 0.19) ** 2))
    rgb = 1.0 - (1.0 - rgb) * (1.0 - np.clip(core * 1.25, 0, 1)[..., None]
                               * np.array([1.0, 1.0, 0.9]))
    # the letter: black with a soft sheen along its upper left edges
    qh = blur(q, 0.22 * k)
    gy, gx = np.gradient(qh)
    sheen = np.clip(-(gx + gy) * 0.9 * k, 0, 1) * q
    qcol = lerp_palette([(0.0, (52, 40, 40)), (0.6, (14, 8, 8)), (1.0, (4, 2, 2))],
                        (yy - 11.6 / 32) / (16.0 / 32))
    qcol = qcol + sheen[..., None] * np.array([0.5, 0.4, 0.34])
    rgb = over(rgb, qcol, q)
    rgb = over(np.zeros_like(rgb) + np.array([0.04, 0.0, 0.0]), rgb, body)
    r = downsample(rgb * outline[..., None], ss)
    a = downsample(outline, ss)
    r = r / np.maximum(a, 1e-6)[..., None]
    save_png(to_image_rgba(np.dstack([r, a])), "quorvel-%d.png" % size)


def svg_path(points, corners):
    """The closed curve catmull_rom() samples, as SVG path data of cubic Beziers."""
    n = len(points)
    p = [np.array(pt, dtype=np.float64) for pt in points]
    f = lambda v: "%.3f,%.3f" % (v[0], v[1])
    data = ["M" + f(p[0])]
    for i in range(n):
        p0, p1, p2, p3 = (p[(i + k) % n] for k in (-1, 0, 1, 2))
        m1 = (p2 - p0) / 2 if i not in corners else (p2 - p1) * 0.25
        m2 = (p3 - p1) / 2 if (i + 1) % n not in corners else (p2 - p1) * 0.25
        data.append("C" + " ".join(f(v) for v in (p1 + m1 / 3, p2 - m2 / 3, p2)))
    return " ".join(data) + " Z"


def make_icon_svg():
    """The large icon's drawing in 32-unit coordinates: the same flame, glow and Q, with its
    shading given as gradients."""
    flame = svg_path(FLAME_OUTLINE, FLAME_CORNERS)
    inner = svg_path(FLAME_INNER, FLAME_INNER_CORNERS)
    cx, cy = 16.0, 19.4
    # the Q: an outer ellipse less an inner one (even-odd), and the tail
    q = ("M%.1f,%.1f a7.8,7.7 0 1,0 15.6,0 a7.8,7.7 0 1,0 -15.6,0 Z "
         "M%.1f,%.1f a3.8,5.3 0 1,0 7.6,0 a3.8,5.3 0 1,0 -7.6,0 Z"
         % (cx - 7.8, cy, cx - 3.8, cy))
    tail = "M" + " L".join("%.1f,%.1f" % pt for pt in
                           ((17.5, 22.5), (19.7, 21.5), (23.6, 26.2), (26.5, 28.4), (26.1, 30.2),
                            (22.8, 30.1), (20.6, 27.6))) + " Z"
    # the white-hot core: exp(-(d/sigma)^2) * 1.25 sampled out to two sigmas
    glow = "".join('<stop offset="%.2f" stop-color="#ffffe6" stop-opacity="%.3f"/>'
                   % (t, min(1.0, 1.25 * np.exp(-(2 * t) ** 2))) for t in np.linspace(0, 1, 9))
    svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 32 32">
<title>Quorvel</title>
<defs>
<clipPath id="flame"><path d="{flame}"/></clipPath>
<linearGradient id="red" x1="0" y1="0" x2="0" y2="32" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#960a04"/><stop offset="0.45" stop-color="#d61e08"/><stop offset="1" stop-color="#f44a0c"/>
</linearGradient>
<linearGradient id="shade" x1="1.6" y1="0" x2="9.6" y2="0" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#000" stop-opacity="0.28"/><stop offset="1" stop-color="#000" stop-opacity="0"/>
</linearGradient>
<linearGradient id="yellow" x1="0" y1="0" x2="0" y2="32" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#ff9618"/><stop offset="0.5" stop-color="#ffcc28"/><stop offset="1" stop-color="#ffec78"/>
</linearGradient>
<radialGradient id="core" cx="16" cy="19.52" r="8.96" gradientUnits="userSpaceOnUse"
 gradientTransform="translate(16 19.52) scale(1 1.357) translate(-16 -19.52)">{glow}</radialGradient>
<linearGradient id="letter" x1="0" y1="11.6" x2="0" y2="27.6" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#342828"/><stop offset="0.6" stop-color="#0e0808"/><stop offset="1" stop-color="#040202"/>
</linearGradient>
<filter id="soft" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="0.5"/></filter>
</defs>
<g clip-path="url(#flame)">
<rect width="32" height="32" fill="url(#red)"/>
<rect width="32" height="32" fill="url(#shade)"/>
<path d="{inner}" fill="url(#yellow)" filter="url(#soft)"/>
<rect width="32" height="32" fill="url(#core)"/>
<path d="{q}" fill="url(#letter)" fill-rule="evenodd"/>
<path d="{tail}" fill="url(#letter)"/>
<path d="{flame}" fill="none" stroke="#0a0000" stroke-width="1.7"/>
</g>
</svg>
"""
    with open(out_path("quorvel.svg"), "w", encoding="ascii", newline="\n") as f:
        f.write(svg)


def make_icons():
    icon_png(ICON32, "quorvel-32.png")
    icon_png(ICON16, "quorvel-16.png")
    for size in (24, 48, 64, 128, 256):
        make_icon_large(size)
    write_ico("quorvel.ico", ["quorvel-16.png", "quorvel-24.png", "quorvel-32.png",
                              "quorvel-48.png"], "quorvel-256.png")
    make_icon_svg()


# ---------------------------------------------------------------------------
# 4. configuration window background
# ---------------------------------------------------------------------------

def worley(rng, h, w, cell):
    """Distances to the nearest and second nearest of jittered points, one per cell."""
    gh, gw = h // cell + 3, w // cell + 3
    px = (np.arange(gw)[None, :] - 1 + rng.random((gh, gw))) * cell
    py = (np.arange(gh)[:, None] - 1 + rng.random((gh, gw))) * cell
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    cy = (yy // cell).astype(int) + 1
    cx = (xx // cell).astype(int) + 1
    d1 = np.full((h, w), 1e9)
    d2 = np.full((h, w), 1e9)
    for oy in (-1, 0, 1):
        for ox in (-1, 0, 1):
            gy = cy + oy
            gx = cx + ox
            d = np.hypot(xx - px[gy, gx], yy - py[gy, gx])
            closer = d < d1
            d2 = np.where(closer, d1, np.minimum(d2, d))
            d1 = np.where(closer, d, d1)
    return d1, d2


def make_texture():
    W, H = 754, 490
    rng = np.random.default_rng(1996)
    # height of the rock: broad lumps, medium grain and fine grit
    lumps = fractal_noise(rng, H, W, 96, 4)
    grain = fractal_noise(rng, H, W, 16, 3)
    grit = blur(rng.random((H, W)), 0.7)
    grit = (grit - grit.mean()) / grit.std()
    # slabs split by thin, wandering cracks (cell edges of a Worley pattern);
    # a noise mask lets some cracks fade out so the pattern is not a mosaic
    d1, d2 = worley(rng, H, W, 110)
    wob = fractal_noise(rng, H, W, 30, 3)
    edge = (d2 - d1) + (wob - 0.5) * 16.0
    fade = np.clip((fractal_noise(rng, H, W, 140, 2) - 0.35) * 3.0, 0, 1)
    crack = np.exp(-(edge / 1.8) ** 2) * fade
    e1, e2 = worley(rng, H, W, 45)
    fine = np.exp(-(((e2 - e1) + (wob - 0.5) * 8.0) / 1.2) ** 2)
    fine *= np.clip((fractal_noise(rng, H, W, 60, 2) - 0.5) * 4.0, 0, 1)
    height = (0.60 * lumps + 0.35 * grain + 0.035 * grit
              - 0.30 * crack - 0.12 * fine)
    # pits, as in lava rock
    pits = np.zeros((H, W))
    for _ in range(900):
        x, y = rng.integers(0, W), rng.integers(0, H)
        pits[y, x] = 0.3 + rng.random()
    pits = blur(pits, 0.9)
    height -= 1.2 * pits

    # light from the upper left
    gy, gx = np.gradient(blur(height, 0.8))
    nx, ny = -gx * 14.0, -gy * 14.0
    nz = np.ones_like(nx)
    norm = np.sqrt(nx * nx + ny * ny + nz * nz)
    lx, ly, lz = -0.5, -0.6, 0.62
    ln = np.sqrt(lx * lx + ly * ly + lz * lz)
    light = (nx * lx + ny * ly + nz * lz) / norm / ln
    light = light / (lz / ln)                     # 1.0 on flat ground

    tone = 0.93 + 0.28 * (lumps - 0.5) + 0.12 * (grain - 0.5)
    shade = tone * (0.60 + 0.40 * light) - 0.22 * crack - 0.08 * fine
    shade = shade + 0.025 * grit
    # base colour #800000, with a touch of brown in the high parts
    base = np.array([128, 0, 0]) / 255.0
    warm = np.array([142, 26, 10]) / 255.0
    mix = np.clip((lumps - 0.45) * 2.5, 0, 1)[..., None]
    col = base * (1 - mix) + warm * mix
    rgb = col * shade[..., None]
    # keep the darkest and brightest spots in check so grey text reads anywhere
    lum = rgb[..., 0]
    rgb = rgb * (np.clip(lum, 0.24, 0.62) / np.maximum(lum, 1e-6))[..., None]
    save_png(to_image(rgb), "texture.png")


# ---------------------------------------------------------------------------
# 5. about window portrait
# ---------------------------------------------------------------------------

def make_about():
    W, H = 87, 115
    ss = 4
    SW, SH = W * ss, H * ss
    rng = np.random.default_rng(1971)

    # background: the title's flames and night sky, seen behind the figure
    heat = fire_heat(rng, W * 2, H * 2, height=0.46, spread=0.35)
    heat = np.asarray(Image.fromarray(heat.astype(np.float32), "F").resize((SW, SH), Image.BICUBIC))
    heat = np.clip(heat, 0, 1)
    fire = fire_colours(heat)
    v = (np.arange(SH)[:, None] / float(SH)) * np.ones((1, SW))
    sky = lerp_palette([(0.0, (6, 4, 14)), (0.5, (24, 6, 10)), (0.85, (80, 16, 4)),
                        (1.0, (120, 30, 6))], v)
    bg = np.maximum(sky, fire)
    bg = 1.0 - (1.0 - bg) * (1.0 - 0.5 * blur(fire, 6.0 * ss))

    yy, xx = np.mgrid[0:SH, 0:SW].astype(np.float64) / ss      # picture pixels

    def ellipsoid(cx, cy, rx, ry, rz, z0=0.0):
        t = 1.0 - ((xx - cx) / rx) ** 2 - ((yy - cy) / ry) ** 2
        return np.where(t > 0, z0 + rz * np.sqrt(np.clip(t, 0, 1)), -1e9)

    # the figure, as a height field; material per pixel
    z = np.full((SH, SW), -1e9)
    mat = np.zeros((SH, SW), dtype=np.int32)           # 0 sky, 1 skin, 2 hair, 3 shirt, 4 lens

    def add(zz, m, soft=0.0):
        nonlocal z, mat
        take = zz > z
        if soft > 0:
            # smooth union, so joined shapes do not crease
            both = (zz > -1e8) & (z > -1e8)
            hi = np.maximum(zz, z)
            lo = np.minimum(zz, z)
            blend = hi + soft * np.log1p(np.exp(np.clip((lo - hi) / soft, -60, 0)))
            z = np.where(both, blend, np.where(take, zz, z))
        else:
            z = np.where(take, zz, z)
        mat = np.where(take, m, mat)

    # shoulders: sloping down from the neck to the edges, rounded over the top
    dx = np.abs(xx - 43.5)
    line = 78.0 + 19.0 * np.clip(dx / 44.0, 0, 1) ** 1.5
    below = yy - line
    body = 22.0 * np.sqrt(np.clip(1 - (dx / 60.0) ** 2, 0, 1)) \
        - 9.0 * (1.0 - np.clip(below / 9.0, 0, 1)) ** 2
    # an open jacket over a dark shirt: the jacket stands a little proud
    opening = dx < 7.0 + np.clip(yy - 80.0, 0, None) * 0.32
    body = body + np.where(opening, 0.0, 1.6)
    add(np.where(below > 0, body, -1e9), 3)
    mat = np.where((mat == 3) & opening, 6, mat)
    neck = np.where((dx < 10.5) & (yy > 58) & (yy < 92),
                    14.0 * np.sqrt(np.clip(1 - (dx / 11.0) ** 2, 0, 1)) + 8.0, -1e9)
    add(neck, 1)
    add(ellipsoid(24.6, 47.0, 3.8, 6.5, 4.0, 8.0), 1)                   # ears
    add(ellipsoid(62.4, 47.0, 3.8, 6.5, 4.0, 8.0), 1)
    # head: a slightly square egg, wider at the cheekbones than at the chin
    hy = (yy - 44.0) / 23.0
    hrx = 18.5 * (1.0 - 0.10 * np.clip(hy, 0, 1) ** 2)
    t = 1.0 - np.abs((xx - 43.5) / hrx) ** 2.4 - np.abs(hy) ** 2.2
    add(np.where(t > 0, 8.0 + 19.0 * np.clip(t, 0, 1) ** 0.5, -1e9), 1, soft=2.0)
    head_mask = (t > 0).astype(np.float64)
    face = (mat == 1) & (yy < 66)
    nose = 3.2 * np.exp(-(((xx - 43.5) / 2.3) ** 2 + ((yy - 50.0) / 5.5) ** 2)) \
        + 1.6 * np.exp(-(((xx - 43.5) / 3.2) ** 2 + ((yy - 54.5) / 2.0) ** 2))
    z = np.where(face, z + nose, z)
    # hair: a cap over the top of the head, ragged along the top and the fringe
    ang = np.arctan2(yy - 42.0, xx - 43.5)
    ragged = 1.0 + 0.05 * np.sin(ang * 9.0 + 0.6) + 0.035 * np.sin(ang * 17.0 + 2.0)
    hair = ellipsoid(43.5, 41.0, 20.0 * ragged, 24.5 * ragged, 19.5, 9.0)
    fringe = 32.0 + 1.5 * np.sin((xx - 30) * 0.62) + 0.10 * (xx - 43.5) \
        + np.where(np.abs(xx - 43.5) > 16, 10.0, 0.0)
    hair = np.where(yy < fringe, hair, -1e9)
    add(hair, 2)
    # collar of the shirt: a round neckline
    collar = (mat == 1) & (yy > 75) & (((xx - 43.5) / 12.0) ** 2 + ((yy - 73.0) / 9.0) ** 2 > 1.0)
    mat = np.where(collar, 6, mat)

    # sunglasses: two lenses with a bridge, lying on the face
    lens = np.zeros((SH, SW), dtype=bool)
    for cx in (35.5, 51.5):
        lens |= (np.abs(xx - cx) / 7.0) ** 3 + (np.abs(yy - 43.5) / 4.4) ** 3 < 1.0
    frame = np.zeros((SH, SW), dtype=bool)
    for cx in (35.5, 51.5):
        frame |= (np.abs(xx - cx) / 8.0) ** 3 + (np.abs(yy - 43.3) / 5.3) ** 3 < 1.0
    frame |= (np.abs(xx - 43.5) < 2.0) & (np.abs(yy - 41.6) < 1.0)
    frame |= ((xx < 29) | (xx > 58)) & (np.abs(yy - 41.4) < 0.9) & (mat == 1)    # arms
    brows = np.zeros((SH, SW), dtype=bool)
    for cx, tilt in ((35.5, 0.10), (51.5, -0.10)):
        brows |= (np.abs(yy - (36.6 + tilt * (xx - cx))) < 0.9) & (np.abs(xx - cx) < 6.0)
    on_face = (mat == 1)
    mat = np.where(frame & on_face, 5, mat)
    mat = np.where(lens & on_face, 4, mat)
    mat = np.where(brows & (mat == 1), 2, mat)

    # normals from the height field
    zf = np.where(z > -1e8, z, 0.0)
    zs = blur(zf, 0.6 * ss)
    gy, gx = np.gradient(zs * ss)
    nx, ny, nz = -gx, -gy, np.ones_like(gx)
    nn = np.sqrt(nx * nx + ny * ny + nz * nz)
    nx, ny, nz = nx / nn, ny / nn, nz / nn

    def lit(lx, ly, lz):
        ln = np.sqrt(lx * lx + ly * ly + lz * lz)
        return np.clip((nx * lx + ny * ly + nz * lz) / ln, 0, 1)

    key = lit(0.45, 0.55, 0.70)             # the fire, low and in front, to the right
    fill = lit(-0.5, -0.6, 0.6)             # faint night sky from the upper left
    rim = np.clip(1.0 - nz, 0, 1) ** 2.2 * (0.45 + 0.55 * np.clip(yy / H + 0.3, 0, 1))

    albedo = np.zeros((SH, SW, 3))
    albedo[mat == 1] = np.array([214, 160, 128]) / 255.0
    albedo[mat == 2] = np.array([52, 34, 24]) / 255.0
    albedo[mat == 3] = np.array([96, 58, 40]) / 255.0           # leather
    albedo[mat == 6] = np.array([34, 32, 40]) / 255.0           # shirt
    albedo[mat == 5] = np.array([18, 16, 18]) / 255.0
    # hair strands
    strands = fractal_noise(rng, SH, SW, 6 * ss, 2)
    hm = (mat == 2)[..., None]
    albedo = np.where(hm, albedo * (0.7 + 0.6 * strands[..., None]), albedo)
    fire_col = np.array([1.0, 0.62, 0.26])
    sky_col = np.array([0.20, 0.16, 0.28])
    light = (key[..., None] * fire_col * 1.25 + fill[..., None] * sky_col
             + np.array([0.06, 0.03, 0.03]))
    rgb = albedo * light + rim[..., None] * np.array([1.0, 0.66, 0.28]) * 0.9
    # skin sheen from the fire
    shine = lit(0.1, 0.55, 0.83) ** 18
    rgb += ((mat == 1) * shine * 0.35 + (mat == 3) * shine * 0.5)[..., None] * fire_col

    # lenses mirror the flames: dark at the top, fire towards the bottom
    ly0 = 39.1
    tt = np.clip((yy - ly0) / 8.8, 0, 1)
    mirror = lerp_palette([(0.0, (10, 8, 18)), (0.45, (60, 14, 8)), (0.7, (220, 90, 16)),
                           (1.0, (255, 210, 90))], tt)
    glint = np.exp(-(((xx - 32.5) / 1.3) ** 2 + ((yy - 41.2) / 0.9) ** 2)) \
        + np.exp(-(((xx - 48.5) / 1.3) ** 2 + ((yy - 41.2) / 0.9) ** 2))
    mirror = mirror + glint[..., None] * 0.9
    rgb = np.where((mat == 4)[..., None], mirror, rgb)
    # mouth: a short, slightly crooked smile
    mouth = (np.abs(yy - (59.2 + 0.022 * (xx - 44.5) ** 2 - 0.10 * (xx - 43.5))) < 0.6) \
        & (np.abs(xx - 44.5) < 5.0) & (mat == 1)
    rgb = np.where(mouth[..., None], rgb * 0.35, rgb)

    # the jaw shades the neck below it
    under = np.clip(shift(blur(head_mask, 1.5 * ss), 3 * ss, 0) - head_mask, 0, 1)
    neck_skin = ((mat == 1) & (head_mask < 0.5)).astype(np.float64)
    rgb = rgb * (1.0 - 0.55 * (under * neck_skin))[..., None]
    figure = (z > -1e8).astype(np.float64)
    # the fire behind glows around the figure's outline
    halo = np.clip(blur(figure, 5.0 * ss) * 1.4, 0, 1) * (1.0 - figure)
    bg = 1.0 - (1.0 - bg) * (1.0 - 0.22 * halo[..., None] * np.array([1.0, 0.55, 0.2]))
    img = over(bg, rgb, figure)
    img = np.clip(downsample(img, ss), 0, 1)
    img = add_embers(rng, img, 14, where=1.0 - downsample(figure, ss))
    save_png(to_image(img), "about.png")


# ---------------------------------------------------------------------------
# 6. texts of the about window
# ---------------------------------------------------------------------------

def write_texts():
    with open(out_path("about-tooltip.txt"), "w", encoding="ascii", newline="\n") as f:
        f.write(TOOLTIP_NAME + "\n")
    with open(out_path("notices.txt"), "w", encoding="ascii", newline="\n") as f:
        f.write(COPYRIGHT + "\n" + WEB_ADDRESS + "\n")


def main():
    make_title()
    make_logo()
    make_icons()
    make_texture()
    make_about()
    write_texts()


if __name__ == "__main__":
    main()
