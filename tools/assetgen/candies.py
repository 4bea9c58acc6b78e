"""Candies, special candies, collectable objects, the colour pop-ups and the goal icons.

Every candy is 72 x 72 (a cell is 84 x 84; the creation effects are placed at (36, 36), the
candy's centre). Each colour has its own silhouette so the five read apart without colour:
green = rounded square, yellow = drop, purple = star, blue = hexagon, red = round.
"""
import math
import random

import cairo

from common import (PLUM, WHITE, darken, glossy_fill, highlight, hexrgb, lighten, render,
                    rounded_polygon, rounded_rect, soft_glow, star, star_points, paint_image,
                    outlined_text)

CANDY = 72
COLOURS = {
    1: hexrgb("#35c84a"),  # green
    2: hexrgb("#ffcc12"),  # yellow
    3: hexrgb("#a43be0"),  # purple
    4: hexrgb("#2a86f2"),  # blue
    5: hexrgb("#ee2c3c"),  # red
}
NAMES = {1: "green", 2: "yellow", 3: "purple", 4: "blue", 5: "red"}


def shape_path(ctx, kind, cx, cy, s):
    """The silhouette of colour `kind`, about 2s across, centred on (cx, cy)."""
    if kind == 1:
        rounded_rect(ctx, cx - s * 0.9, cy - s * 0.9, s * 1.8, s * 1.8, s * 0.42)
    elif kind == 2:
        # A drop: round at the bottom, pointed at the top.
        ctx.move_to(cx, cy - s * 1.02)
        ctx.curve_to(cx + s * 0.35, cy - s * 0.55, cx + s * 0.92, cy - s * 0.05,
                     cx + s * 0.86, cy + s * 0.38)
        ctx.curve_to(cx + s * 0.78, cy + s * 0.86, cx + s * 0.38, cy + s * 1.0, cx, cy + s * 1.0)
        ctx.curve_to(cx - s * 0.38, cy + s * 1.0, cx - s * 0.78, cy + s * 0.86,
                     cx - s * 0.86, cy + s * 0.38)
        ctx.curve_to(cx - s * 0.92, cy - s * 0.05, cx - s * 0.35, cy - s * 0.55, cx, cy - s * 1.02)
        ctx.close_path()
    elif kind == 3:
        rounded_polygon(ctx, star_points(cx, cy + s * 0.08, s * 1.06, s * 0.55), s * 0.16)
    elif kind == 4:
        pts = [(cx, cy - s * 1.04), (cx + s * 0.92, cy - s * 0.52), (cx + s * 0.92, cy + s * 0.52),
               (cx, cy + s * 1.04), (cx - s * 0.92, cy + s * 0.52), (cx - s * 0.92, cy - s * 0.52)]
        rounded_polygon(ctx, pts, s * 0.2)
    else:
        ctx.arc(cx, cy, s * 0.92, 0, 2 * math.pi)
        ctx.close_path()


def _gloss_spot(ctx, kind, cx, cy, s):
    if kind == 3:
        highlight(ctx, cx - s * 0.2, cy - s * 0.22, s * 0.32, s * 0.16)
    elif kind == 2:
        highlight(ctx, cx - s * 0.3, cy + s * 0.05, s * 0.28, s * 0.16, angle=-1.0)
    else:
        highlight(ctx, cx - s * 0.3, cy - s * 0.38, s * 0.42, s * 0.2)
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.arc(cx + s * 0.42, cy + s * 0.35 if kind != 2 else cy + s * 0.5, s * 0.07, 0, 2 * math.pi)
    ctx.fill()


def draw_candy_body(ctx, kind, cx, cy, s, stripes=None):
    """One glossy candy; stripes = "h" or "v" paints the line-clearing bands."""
    base = COLOURS[kind]
    # Shadow under the candy.
    ctx.save()
    ctx.translate(0, s * 0.07)
    shape_path(ctx, kind, cx, cy, s)
    ctx.set_source_rgba(0, 0, 0, 0.28)
    ctx.fill()
    ctx.restore()
    shape_path(ctx, kind, cx, cy, s)
    glossy_fill(ctx, cx, cy, s, base)
    ctx.set_line_width(max(1.6, s * 0.07))
    ctx.set_source_rgb(*darken(base, 0.45))
    ctx.stroke()
    if stripes:
        ctx.save()
        shape_path(ctx, kind, cx, cy, s * 0.97)
        ctx.clip()
        # Narrow bands in a pale tint of the candy's own colour: the colour stays dominant
        # (on the thin star most of the body would otherwise be band).
        band = s * 0.17
        for i in range(-5, 6):
            off = i * band * 2.6
            if stripes == "h":
                ctx.rectangle(cx - s * 1.2, cy + off - band * 0.5, s * 2.4, band)
            else:
                ctx.rectangle(cx + off - band * 0.5, cy - s * 1.2, band, s * 2.4)
        ctx.set_source_rgba(*lighten(base, 0.62), 0.9)
        ctx.fill()
        ctx.restore()
        # Re-draw the rim so the bands sit inside it.
        shape_path(ctx, kind, cx, cy, s)
        ctx.set_line_width(max(1.6, s * 0.07))
        ctx.set_source_rgb(*darken(base, 0.45))
        ctx.stroke()
    # Inner rim light.
    ctx.save()
    shape_path(ctx, kind, cx, cy, s * 0.86)
    ctx.set_line_width(max(1.0, s * 0.05))
    ctx.set_source_rgba(1, 1, 1, 0.22)
    ctx.stroke()
    ctx.restore()
    _gloss_spot(ctx, kind, cx, cy, s)


def simple(ctx, w, h, kind):
    draw_candy_body(ctx, kind, w / 2, h / 2, 30.5)


def striped(ctx, w, h, kind, direction):
    draw_candy_body(ctx, kind, w / 2, h / 2, 30.5, stripes=direction)
    # Small arrows at the ends of the stripe direction say which way it clears.
    ctx.set_source_rgba(1, 1, 1, 0.95)
    for sgn in (-1, 1):
        if direction == "h":
            x, y = w / 2 + sgn * 33, h / 2
            ctx.move_to(x, y)
            ctx.line_to(x - sgn * 6, y - 5)
            ctx.line_to(x - sgn * 6, y + 5)
        else:
            x, y = w / 2, h / 2 + sgn * 33
            ctx.move_to(x, y)
            ctx.line_to(x - 5, y - sgn * 6)
            ctx.line_to(x + 5, y - sgn * 6)
        ctx.close_path()
        ctx.fill_preserve()
        ctx.set_source_rgba(*PLUM, 0.9)
        ctx.set_line_width(1.2)
        ctx.stroke()
        ctx.set_source_rgba(1, 1, 1, 0.95)


def wrapped(ctx, w, h, kind):
    """The area bomb: the candy in a crinkled wrapper twisted at both sides."""
    base = COLOURS[kind]
    wrap = lighten(base, 0.35)
    cx, cy = w / 2, h / 2
    for sgn in (-1, 1):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.scale(sgn, 1)
        ctx.move_to(14, -6)
        ctx.line_to(34, -17)
        ctx.curve_to(31, -6, 31, 6, 34, 17)
        ctx.line_to(14, 6)
        ctx.close_path()
        g = cairo.LinearGradient(14, -17, 34, 17)
        g.add_color_stop_rgb(0, *lighten(wrap, 0.4))
        g.add_color_stop_rgb(1, *darken(wrap, 0.15))
        ctx.set_source(g)
        ctx.fill_preserve()
        ctx.set_source_rgb(*darken(base, 0.45))
        ctx.set_line_width(1.6)
        ctx.stroke()
        for y in (-8, 0, 8):
            ctx.move_to(19, y * 0.45)
            ctx.line_to(31, y * 1.3)
        ctx.set_source_rgba(*darken(base, 0.3), 0.7)
        ctx.set_line_width(1.0)
        ctx.stroke()
        ctx.restore()
    # The wrapped body: a rounded square of the colour with a diagonal wrapper sheen.
    rounded_rect(ctx, cx - 21, cy - 21, 42, 42, 11)
    glossy_fill(ctx, cx, cy, 22, base)
    ctx.set_source_rgb(*darken(base, 0.45))
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.save()
    rounded_rect(ctx, cx - 21, cy - 21, 42, 42, 11)
    ctx.clip()
    ctx.set_source_rgba(1, 1, 1, 0.35)
    for off in (-14, 6):
        ctx.move_to(cx - 30 + off, cy + 30)
        ctx.line_to(cx + 30 + off, cy - 30)
        ctx.line_to(cx + 37 + off, cy - 30)
        ctx.line_to(cx - 23 + off, cy + 30)
        ctx.close_path()
        ctx.fill()
    ctx.restore()
    # The colour's own silhouette pressed into the middle keeps it readable without colour.
    shape_path(ctx, kind, cx, cy, 11)
    ctx.set_source_rgba(*lighten(base, 0.6), 0.95)
    ctx.fill_preserve()
    ctx.set_source_rgb(*darken(base, 0.4))
    ctx.set_line_width(1.4)
    ctx.stroke()
    highlight(ctx, cx - 9, cy - 11, 9, 4.5, alpha=0.8)


def colour_bomb(ctx, w, h):
    cx, cy, r = w / 2, h / 2, 31
    ctx.arc(cx, cy + 2, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    glossy_fill(ctx, cx, cy, r, (0.36, 0.2, 0.12), light=0.35, dark=0.6)
    ctx.set_source_rgb(0.16, 0.07, 0.03)
    ctx.set_line_width(2.2)
    ctx.stroke()
    rng = random.Random(12)
    sprinkles = [COLOURS[k] for k in (1, 2, 3, 4, 5)] + [WHITE]
    for i in range(34):
        for _ in range(20):
            a = rng.uniform(0, 2 * math.pi)
            d = math.sqrt(rng.uniform(0, 1)) * (r - 6)
            x, y = cx + d * math.cos(a), cy + d * math.sin(a)
            break
        ang = rng.uniform(0, math.pi)
        col = sprinkles[i % len(sprinkles)]
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(ang)
        rounded_rect(ctx, -4, -1.4, 8, 2.8, 1.4)
        ctx.set_source_rgb(*col)
        ctx.fill()
        ctx.restore()
    highlight(ctx, cx - 10, cy - 13, 13, 6, alpha=0.55)


# --- collectable objects ----------------------------------------------------------------------

def acorn(ctx, w, h):
    cx, cy = w / 2, h / 2 + 3
    # Nut.
    ctx.move_to(cx - 20, cy - 6)
    ctx.curve_to(cx - 22, cy + 16, cx - 8, cy + 28, cx, cy + 31)
    ctx.curve_to(cx + 8, cy + 28, cx + 22, cy + 16, cx + 20, cy - 6)
    ctx.close_path()
    glossy_fill(ctx, cx, cy + 8, 24, (0.78, 0.47, 0.2), light=0.4)
    ctx.set_source_rgb(0.35, 0.18, 0.05)
    ctx.set_line_width(2.2)
    ctx.stroke()
    highlight(ctx, cx - 8, cy + 6, 5, 9, alpha=0.5, angle=0.2)
    # Cap with a criss-cross pattern.
    ctx.move_to(cx - 26, cy - 4)
    ctx.curve_to(cx - 26, cy - 24, cx + 26, cy - 24, cx + 26, cy - 4)
    ctx.curve_to(cx + 14, cy + 1, cx - 14, cy + 1, cx - 26, cy - 4)
    ctx.close_path()
    glossy_fill(ctx, cx, cy - 12, 26, (0.5, 0.31, 0.14), light=0.3)
    ctx.save()
    ctx.clip_preserve()
    ctx.set_source_rgba(0.3, 0.16, 0.05, 0.7)
    ctx.set_line_width(1.3)
    for i in range(-6, 7):
        ctx.move_to(cx + i * 6 - 20, cy - 26)
        ctx.line_to(cx + i * 6 + 10, cy + 4)
        ctx.move_to(cx + i * 6 + 20, cy - 26)
        ctx.line_to(cx + i * 6 - 10, cy + 4)
    ctx.stroke()
    ctx.restore()
    ctx.set_source_rgb(0.3, 0.15, 0.04)
    ctx.set_line_width(2.2)
    ctx.stroke()
    # Stalk.
    ctx.move_to(cx, cy - 19)
    ctx.curve_to(cx + 1, cy - 26, cx + 5, cy - 29, cx + 9, cy - 30)
    ctx.set_source_rgb(0.3, 0.15, 0.04)
    ctx.set_line_width(4)
    ctx.stroke()


def cherry_pie(ctx, w, h):
    cx, cy = w / 2, h / 2 + 4
    # Dish.
    ctx.save()
    ctx.translate(cx, cy + 10)
    ctx.scale(1, 0.45)
    ctx.arc(0, 0, 33, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgb(0.62, 0.72, 0.86)
    ctx.fill_preserve()
    ctx.set_source_rgb(0.25, 0.3, 0.45)
    ctx.set_line_width(1.8)
    ctx.stroke()
    # Pie body.
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(1, 0.62)
    ctx.arc(0, 0, 28, 0, 2 * math.pi)
    ctx.restore()
    glossy_fill(ctx, cx, cy, 28, (0.92, 0.62, 0.28), light=0.4)
    ctx.set_source_rgb(0.48, 0.26, 0.06)
    ctx.set_line_width(2)
    ctx.stroke()
    # Cherry filling seen through the lattice.
    ctx.save()
    ctx.translate(cx, cy - 2)
    ctx.scale(1, 0.55)
    ctx.arc(0, 0, 22, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgb(0.78, 0.06, 0.16)
    ctx.fill()
    ctx.save()
    ctx.translate(cx, cy - 2)
    ctx.scale(1, 0.55)
    ctx.arc(0, 0, 22, 0, 2 * math.pi)
    ctx.restore()
    ctx.save()
    ctx.clip()
    ctx.set_source_rgb(0.98, 0.78, 0.42)
    ctx.set_line_width(4)
    for i in range(-3, 4):
        ctx.move_to(cx + i * 8 - 8, cy - 20)
        ctx.line_to(cx + i * 8 + 8, cy + 14)
        ctx.move_to(cx + i * 8 + 8, cy - 20)
        ctx.line_to(cx + i * 8 - 8, cy + 14)
    ctx.stroke()
    ctx.restore()
    # A cherry on top.
    ctx.arc(cx + 4, cy - 18, 7, 0, 2 * math.pi)
    glossy_fill(ctx, cx + 4, cy - 18, 7, (0.85, 0.05, 0.15))
    ctx.set_source_rgb(0.4, 0.0, 0.05)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.move_to(cx + 5, cy - 24)
    ctx.curve_to(cx + 6, cy - 30, cx + 10, cy - 33, cx + 14, cy - 33)
    ctx.set_source_rgb(0.2, 0.45, 0.1)
    ctx.set_line_width(2.2)
    ctx.stroke()


def gem_box(ctx, w, h):
    cx, cy = w / 2, h / 2 + 5
    # Chest body.
    rounded_rect(ctx, cx - 28, cy - 8, 56, 32, 4)
    glossy_fill(ctx, cx, cy + 8, 30, (0.62, 0.36, 0.16), light=0.3)
    ctx.set_source_rgb(0.3, 0.15, 0.04)
    ctx.set_line_width(2)
    ctx.stroke()
    # Lid.
    ctx.move_to(cx - 28, cy - 8)
    ctx.curve_to(cx - 28, cy - 28, cx + 28, cy - 28, cx + 28, cy - 8)
    ctx.close_path()
    glossy_fill(ctx, cx, cy - 16, 28, (0.7, 0.42, 0.2), light=0.35)
    ctx.set_source_rgb(0.3, 0.15, 0.04)
    ctx.stroke()
    # Gold bands and lock.
    for x in (cx - 18, cx + 18):
        ctx.rectangle(x - 3, cy - 24, 6, 48)
    ctx.set_source_rgb(1.0, 0.8, 0.25)
    ctx.fill()
    rounded_rect(ctx, cx - 7, cy - 12, 14, 14, 3)
    ctx.set_source_rgb(1.0, 0.84, 0.3)
    ctx.fill_preserve()
    ctx.set_source_rgb(0.55, 0.35, 0.02)
    ctx.set_line_width(1.5)
    ctx.stroke()
    # The gem on the lock.
    pts = [(cx, cy - 11), (cx + 5, cy - 6), (cx, cy), (cx - 5, cy - 6)]
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.close_path()
    ctx.set_source_rgb(0.2, 0.85, 0.95)
    ctx.fill()
    highlight(ctx, cx - 10, cy - 19, 10, 3.5, alpha=0.5, angle=-0.1)


OBJECTS = {6: acorn, 7: cherry_pie, 8: gem_box}


def collect_marker(ctx, w, h):
    """The marker a candy carries when it must be cleared for the marker goal: a gold token."""
    cx, cy = w / 2, h / 2
    ctx.arc(cx, cy + 1.5, 17, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    ctx.arc(cx, cy, 17, 0, 2 * math.pi)
    glossy_fill(ctx, cx, cy, 17, (1.0, 0.74, 0.1), light=0.5, dark=0.3)
    ctx.set_source_rgb(0.55, 0.3, 0.0)
    ctx.set_line_width(2)
    ctx.stroke()
    star(ctx, cx, cy + 0.5, 11, 5, round_r=1.2)
    ctx.set_source_rgb(1.0, 0.95, 0.7)
    ctx.fill_preserve()
    ctx.set_source_rgb(0.65, 0.38, 0.0)
    ctx.set_line_width(1.3)
    ctx.stroke()


def colour_popup(ctx, w, h, kind):
    """The pop-up shown where a candy of this colour is cleared: a splash in its colour."""
    base = COLOURS[kind]
    cx, cy = w / 2, h / 2
    soft_glow(ctx, cx, cy, w / 2, lighten(base, 0.3), 0.55)
    star(ctx, cx, cy, w * 0.4, w * 0.24, n=8, rot=0.2, round_r=3)
    ctx.set_source_rgba(*lighten(base, 0.2), 0.85)
    ctx.fill()
    shape_path(ctx, kind, cx, cy, w * 0.2)
    ctx.set_source_rgba(*lighten(base, 0.8), 0.95)
    ctx.fill()


# --- goal icons -------------------------------------------------------------------------------

def _paint(ctx, img, x, y, s):
    paint_image(ctx, img, x, y, s)


def goal_icon(ctx, w, h, k, pics):
    """The goal icon of kind k (1..22), composed from the board pictures in `pics`."""
    c = (w / 2, h / 2)
    if 1 <= k <= 5:
        _paint(ctx, pics["simple%d" % k], *c, 1.0)
    elif 6 <= k <= 8:
        _paint(ctx, pics["special_%d" % k], *c, 1.0)
    elif k == 9:
        _paint(ctx, pics["row5"], *c, 1.0)
    elif k == 10:
        _paint(ctx, pics["column5"], *c, 1.0)
    elif k == 11:
        _paint(ctx, pics["tandl_3"], *c, 1.0)
    elif k == 12:
        _paint(ctx, pics["12"], *c, 1.0)
    elif k == 13:
        _paint(ctx, pics["simple1"], *c, 1.0)
        _paint(ctx, pics["collect"], c[0] + 5, c[1], 0.8)
    elif k == 14:
        _paint(ctx, pics["stone_3"], *c, 0.86)
    elif k == 15:
        _paint(ctx, pics["simple4"], *c, 0.8)
        _paint(ctx, pics["ice-1"], *c, 0.86)
    elif k == 16:
        # A candy standing on the jelly, like on the board; the jelly's plum edge keeps it
        # apart from the pink goal panel.
        _paint(ctx, pics["floor_goal"], *c, 0.86)
        _paint(ctx, pics["simple2"], *c, 0.62)
    else:
        pairs = {17: ("row4", "column2"), 18: ("tandl_3", "row5"), 19: ("12", "column4"),
                 20: ("tandl_1", "tandl_5"), 21: ("tandl_2", "12"), 22: ("12", "12")}
        a, b = pairs[k]
        _paint(ctx, pics[a], c[0] - 13, c[1] + 7, 0.62)
        _paint(ctx, pics[b], c[0] + 13, c[1] - 7, 0.62)
        # A spark where they meet says "swap these two together".
        star(ctx, c[0], c[1], 11, 4.5, n=4, rot=0.0)
        ctx.set_source_rgba(1, 1, 0.85, 0.95)
        ctx.fill_preserve()
        ctx.set_source_rgba(*PLUM, 0.8)
        ctx.set_line_width(1.2)
        ctx.stroke()


def make(board_pics):
    """All frames of this module: {frame name without .png: PIL image}."""
    out = {}
    for k in range(1, 6):
        out["simple%d" % k] = render(CANDY, CANDY, simple, k)
        out["row%d" % k] = render(CANDY, CANDY, striped, k, "h")
        out["column%d" % k] = render(CANDY, CANDY, striped, k, "v")
        out["tandl_%d" % k] = render(CANDY, CANDY, wrapped, k)
        out[NAMES[k]] = render(110, 110, colour_popup, k)
    out["12"] = render(CANDY, CANDY, colour_bomb)
    for k, fn in OBJECTS.items():
        out["special_%d" % k] = render(CANDY, CANDY, fn)
    out["collect"] = render(44, 44, collect_marker)
    pics = dict(out)
    pics.update(board_pics)
    for k in range(1, 23):
        out["target_%d" % k] = render(CANDY, CANDY, goal_icon, k, pics)
    return out
