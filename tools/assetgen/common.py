"""Drawing helpers shared by every picture module: cairo surfaces, conversion to PIL images,
shapes, glossy fills and outlined text.

Everything here is deterministic: no clocks, no global random state (modules that scatter
things use random.Random with a fixed seed), and PNG/JPEG bytes are written by PIL without
timestamps.
"""
import io
import math

import cairo
import numpy as np
from PIL import Image

FONT = "DejaVu Sans"
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# The body text (notices, panels, cards, the map's world names): a rounded, open face whose letter
# holes stay open when small. Debian's fonts-quicksand (scripts/install-deps.sh installs it).
BODY_FONT = "Quicksand"
BODY_FONT_FILE = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"

# The house palette: deep plum outlines, warm gold, candy pink.
PLUM = (0.29, 0.11, 0.37)
DARK = (0.18, 0.06, 0.24)
GOLD = (1.0, 0.78, 0.18)
GOLD_DARK = (0.80, 0.47, 0.05)
PINK = (1.0, 0.42, 0.68)
WHITE = (1.0, 1.0, 1.0)
CREAM = (1.0, 0.97, 0.88)


def hexrgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def lighten(c, t):
    return mix(c, (1, 1, 1), t)


def darken(c, t):
    return mix(c, (0, 0, 0), t)


def canvas(w, h):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w), int(h))
    ctx = cairo.Context(surf)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    return surf, ctx


def to_image(surf):
    """Cairo ARGB32 (premultiplied, BGRA in memory) -> PIL RGBA (straight alpha)."""
    surf.flush()
    w, h, stride = surf.get_width(), surf.get_height(), surf.get_stride()
    buf = np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(h, stride)[:, : w * 4]
    bgra = buf.reshape(h, w, 4).astype(np.uint32)
    a = bgra[:, :, 3]
    out = np.zeros((h, w, 4), dtype=np.uint8)
    nz = a > 0
    for dst, src in ((0, 2), (1, 1), (2, 0)):
        ch = np.zeros((h, w), dtype=np.uint32)
        ch[nz] = (bgra[:, :, src][nz] * 255 + a[nz] // 2) // a[nz]
        out[:, :, dst] = np.minimum(ch, 255).astype(np.uint8)
    out[:, :, 3] = a.astype(np.uint8)
    return Image.fromarray(out, "RGBA")


def png_bytes(img):
    bio = io.BytesIO()
    img.save(bio, format="PNG", compress_level=6)
    return bio.getvalue()


def jpg_bytes(img, quality=92):
    bio = io.BytesIO()
    img.convert("RGB").save(bio, format="JPEG", quality=quality, subsampling=0)
    return bio.getvalue()


def render(w, h, draw, *args):
    """Runs draw(ctx, w, h, *args) on a fresh transparent canvas and returns a PIL image."""
    surf, ctx = canvas(w, h)
    draw(ctx, w, h, *args)
    return to_image(surf)


# --- paths ------------------------------------------------------------------------------------

def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def polygon(ctx, pts):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def rounded_polygon(ctx, pts, r):
    """A closed polygon whose corners are rounded with radius r."""
    n = len(pts)
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        v1 = (p0[0] - p1[0], p0[1] - p1[1])
        v2 = (p2[0] - p1[0], p2[1] - p1[1])
        l1, l2 = math.hypot(*v1), math.hypot(*v2)
        rr = min(r, l1 / 2, l2 / 2)
        a = (p1[0] + v1[0] / l1 * rr, p1[1] + v1[1] / l1 * rr)
        b = (p1[0] + v2[0] / l2 * rr, p1[1] + v2[1] / l2 * rr)
        if i == 0:
            ctx.move_to(*a)
        else:
            ctx.line_to(*a)
        ctx.curve_to(p1[0], p1[1], p1[0], p1[1], *b)
    ctx.close_path()


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(ctx, cx, cy, r_out, r_in=None, n=5, rot=-math.pi / 2, round_r=0.0):
    pts = star_points(cx, cy, r_out, r_in if r_in else r_out * 0.5, n, rot)
    if round_r > 0:
        rounded_polygon(ctx, pts, round_r)
    else:
        polygon(ctx, pts)


# --- fills ------------------------------------------------------------------------------------

def glossy_fill(ctx, cx, cy, r, base, light=0.55, dark=0.35):
    """Fills the current path with a radial gradient lit from the upper left."""
    g = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r * 1.15)
    g.add_color_stop_rgb(0.0, *lighten(base, light))
    g.add_color_stop_rgb(0.45, *base)
    g.add_color_stop_rgb(1.0, *darken(base, dark))
    ctx.set_source(g)
    ctx.fill_preserve()


def vgradient(ctx, y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for t, c in stops:
        if len(c) == 4:
            g.add_color_stop_rgba(t, *c)
        else:
            g.add_color_stop_rgb(t, *c)
    return g


def soft_glow(ctx, cx, cy, r, color, alpha=1.0):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    g.add_color_stop_rgba(0.0, *color, alpha)
    g.add_color_stop_rgba(0.4, *color, alpha * 0.55)
    g.add_color_stop_rgba(1.0, *color, 0.0)
    ctx.set_source(g)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()


def highlight(ctx, cx, cy, rx, ry, alpha=0.75, angle=-0.5):
    """The white gloss spot of a shiny candy."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.scale(rx, ry)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0, 1, 1, 1, alpha)
    g.add_color_stop_rgba(0.6, 1, 1, 1, alpha * 0.5)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def drop_shadow(ctx, path_fn, dx=0, dy=3, alpha=0.3):
    ctx.save()
    ctx.translate(dx, dy)
    path_fn(ctx)
    ctx.set_source_rgba(0, 0, 0, alpha)
    ctx.fill()
    ctx.restore()


# --- text -------------------------------------------------------------------------------------

def set_font(ctx, size, bold=True, face=FONT):
    ctx.select_font_face(face, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    fo = cairo.FontOptions()
    fo.set_antialias(cairo.ANTIALIAS_GRAY)
    fo.set_hint_style(cairo.HINT_STYLE_NONE)
    fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(fo)


def text_width(ctx, s, size, bold=True, face=FONT):
    set_font(ctx, size, bold, face)
    return ctx.text_extents(s).x_advance


def fit_size(ctx, s, size, max_w, bold=True, face=FONT):
    w = text_width(ctx, s, size, bold, face)
    return size if w <= max_w else size * max_w / w


def outlined_text(ctx, s, cx, cy, size, fill=WHITE, outline=PLUM, outline_w=None,
                  fill2=None, shadow=True, bold=True, max_w=None):
    """Centred text with a thick outline, an optional vertical gradient (fill -> fill2) and a
    soft drop shadow. cy is the visual centre of the capitals."""
    if max_w:
        size = fit_size(ctx, s, size, max_w, bold)
    set_font(ctx, size, bold)
    ext = ctx.text_extents(s)
    cap = size * 0.72
    x = cx - ext.x_advance / 2
    y = cy + cap / 2
    ow = outline_w if outline_w is not None else size * 0.16
    if shadow:
        ctx.save()
        ctx.move_to(x, y + size * 0.07)
        ctx.text_path(s)
        ctx.set_line_width(ow * 2)
        ctx.set_source_rgba(0, 0, 0, 0.28)
        ctx.stroke_preserve()
        ctx.fill()
        ctx.restore()
    ctx.move_to(x, y)
    ctx.text_path(s)
    if ow > 0:
        ctx.set_line_width(ow * 2)
        ctx.set_source_rgb(*outline)
        ctx.stroke_preserve()
    if fill2:
        ctx.set_source(vgradient(ctx, y - cap, y, [(0, fill), (1, fill2)]))
    else:
        ctx.set_source_rgb(*fill)
    ctx.fill()
    # A thin gloss line across the upper half of the letters.
    ctx.save()
    ctx.move_to(x, y)
    ctx.text_path(s)
    ctx.clip()
    ctx.rectangle(x - 2, y - cap - 2, ext.x_advance + 4, cap * 0.42)
    ctx.set_source_rgba(1, 1, 1, 0.28)
    ctx.fill()
    ctx.restore()
    ctx.new_path()


def plain_text(ctx, s, cx, cy, size, color, bold=True, max_w=None):
    """Body text, centred, in the body face."""
    if max_w:
        size = fit_size(ctx, s, size, max_w, bold, BODY_FONT)
    set_font(ctx, size, bold, BODY_FONT)
    ext = ctx.text_extents(s)
    ctx.move_to(cx - ext.x_advance / 2, cy + size * 0.36)
    ctx.set_source_rgb(*color)
    ctx.show_text(s)
    ctx.new_path()


def image_to_surface(img):
    """PIL RGBA -> cairo surface (premultiplied), for compositing generated pictures."""
    arr = np.asarray(img.convert("RGBA"), dtype=np.uint32)
    a = arr[:, :, 3]
    h, w = a.shape
    bgra = np.zeros((h, w, 4), dtype=np.uint8)
    for dst, src in ((0, 2), (1, 1), (2, 0)):
        bgra[:, :, dst] = ((arr[:, :, src] * a + 127) // 255).astype(np.uint8)
    bgra[:, :, 3] = a.astype(np.uint8)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = surf.get_stride()
    data = np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(h, stride)
    data[:, : w * 4] = bgra.reshape(h, w * 4)
    surf.mark_dirty()
    return surf


def paint_image(ctx, img, cx, cy, scale=1.0, alpha=1.0):
    surf = image_to_surface(img)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(scale, scale)
    ctx.set_source_surface(surf, -img.width / 2, -img.height / 2)
    ctx.paint_with_alpha(alpha)
    ctx.restore()


def lollipop(ctx, x, y, r, c1, c2):
    ctx.rectangle(x - r * 0.09, y, r * 0.18, r * 2.6)
    ctx.set_source_rgb(*CREAM)
    ctx.fill_preserve()
    ctx.set_source_rgba(*PLUM, 0.6)
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.set_source_rgb(*c1)
    ctx.fill_preserve()
    ctx.set_source_rgba(*PLUM, 0.7)
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.save()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.clip()
    ctx.set_source_rgb(*c2)
    ctx.set_line_width(r * 0.22)
    for i in range(40):
        a = i * 0.35
        rr = r * i / 40
        if i == 0:
            ctx.move_to(x, y)
        ctx.line_to(x + rr * math.cos(a), y + rr * math.sin(a))
    ctx.stroke()
    ctx.restore()
    highlight(ctx, x - r * 0.35, y - r * 0.4, r * 0.35, r * 0.16, alpha=0.6)
