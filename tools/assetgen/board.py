"""Board pictures: checker tiles, the board rim pieces, stones, ice and chain covers, floor
layers, blast and beam effects, and the small effect sprites around the board.
"""
import math
import random

import cairo

from common import (PLUM, WHITE, darken, glossy_fill, hexrgb, highlight, lighten, outlined_text,
                    render, rounded_rect, soft_glow, star)

CELL = 84
HALF = CELL // 2

TILE_A = hexrgb("#e6dcfa")
TILE_B = hexrgb("#d2c4f3")
RIM = hexrgb("#ffb3d9")
RIM_DARK = hexrgb("#7a2a6e")


def tile(ctx, w, h, base):
    # Fully opaque: the same picture cuts the board out of the background.
    ctx.rectangle(0, 0, w, h)
    g = cairo.LinearGradient(0, 0, w, h)
    g.add_color_stop_rgb(0, *lighten(base, 0.25))
    g.add_color_stop_rgb(1, *darken(base, 0.04))
    ctx.set_source(g)
    ctx.fill()
    rounded_rect(ctx, 3, 3, w - 6, h - 6, 10)
    ctx.set_source_rgba(1, 1, 1, 0.22)
    ctx.set_line_width(2)
    ctx.stroke()


# --- board rim --------------------------------------------------------------------------------

QUADS = {1: (0, 0), 2: (HALF, 0), 4: (0, HALF), 8: (HALF, HALF)}  # image coords, y down


def rim_piece(ctx, w, h, mask):
    """The rim piece that sits on a grid corner: it frames exactly the quadrants (cells) whose
    bits are set in mask (1 upper left, 2 upper right, 4 lower left, 8 lower right) and draws
    only outside them, as the board cut-out hides everything over the active cells anyway."""
    ext = 40

    def active_path():
        for bit, (x, y) in QUADS.items():
            if mask & bit:
                x0 = x - ext if x == 0 else x
                y0 = y - ext if y == 0 else y
                ctx.rectangle(x0, y0, HALF + ext, HALF + ext)

    ctx.save()
    ctx.rectangle(-ext, -ext, w + 2 * ext, h + 2 * ext)
    active_path()
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    for width, col in ((32, (0, 0, 0, 0.18)), (26, (*RIM_DARK, 1)), (21, (*RIM, 1)),
                       (12, (*lighten(RIM, 0.55), 1)), (5, (*darken(RIM, 0.25), 1))):
        active_path()
        ctx.set_line_width(width)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_source_rgba(*col)
        ctx.stroke()
    ctx.restore()


# --- stones -----------------------------------------------------------------------------------

STONE = 80
STONE_BASE = hexrgb("#a39a93")


def _crack(ctx, rng, cx, cy, length, angle, width):
    x, y = cx, cy
    ctx.move_to(x, y)
    steps = 4
    for i in range(steps):
        angle += rng.uniform(-0.5, 0.5)
        seg = length / steps
        x += seg * math.cos(angle)
        y += seg * math.sin(angle)
        ctx.line_to(x, y)
    ctx.set_line_width(width)
    ctx.set_source_rgba(0.2, 0.16, 0.14, 0.95)
    ctx.stroke()


def stone(ctx, w, h, strength, number=True):
    """A stone block; stone_1 (one hit from breaking) is the most cracked. From 2 up the hits
    still needed are engraved, unless `number` is False (the goal icon)."""
    rng = random.Random(1000 + strength)
    base = STONE_BASE if strength < 5 else darken(STONE_BASE, 0.18)
    rounded_rect(ctx, 4, 6, w - 8, h - 8, 14)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    rounded_rect(ctx, 3, 3, w - 6, h - 8, 14)
    g = cairo.LinearGradient(0, 0, w, h)
    g.add_color_stop_rgb(0, *lighten(base, 0.35))
    g.add_color_stop_rgb(0.55, *base)
    g.add_color_stop_rgb(1, *darken(base, 0.3))
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgb(*darken(base, 0.55))
    ctx.set_line_width(2.2)
    ctx.stroke()
    # Bevel face.
    rounded_rect(ctx, 12, 11, w - 24, h - 26, 9)
    ctx.set_source_rgba(1, 1, 1, 0.12)
    ctx.fill_preserve()
    ctx.set_source_rgba(0, 0, 0, 0.12)
    ctx.set_line_width(1.5)
    ctx.stroke()
    # Speckles.
    for _ in range(26):
        x, y = rng.uniform(10, w - 10), rng.uniform(10, h - 14)
        ctx.arc(x, y, rng.uniform(0.8, 2.0), 0, 2 * math.pi)
        ctx.set_source_rgba(*darken(base, 0.45), 0.35)
        ctx.fill()
    if strength >= 5:
        # Reinforced: two riveted iron bands.
        for y in (h * 0.3, h * 0.62):
            ctx.rectangle(3, y - 4, w - 6, 8)
            ctx.set_source_rgb(0.42, 0.42, 0.48)
            ctx.fill()
            for x in (12, w / 2, w - 12):
                ctx.arc(x, y, 2.4, 0, 2 * math.pi)
                ctx.set_source_rgb(0.78, 0.78, 0.84)
                ctx.fill()
    ctx.save()
    rounded_rect(ctx, 4, 4, w - 8, h - 10, 13)
    ctx.clip()
    cracks = {1: 5, 2: 3, 3: 2, 4: 1}.get(strength, 0)
    rng2 = random.Random(77)
    starts = [(w * 0.5, h * 0.45), (w * 0.3, h * 0.3), (w * 0.7, h * 0.62), (w * 0.35, h * 0.7),
              (w * 0.66, h * 0.28)]
    for i in range(cracks):
        sx, sy = starts[i]
        a = rng2.uniform(0, 2 * math.pi)
        _crack(ctx, rng2, sx, sy, 26, a, 2.4 if strength == 1 else 1.8)
        _crack(ctx, rng2, sx, sy, 18, a + math.pi + rng2.uniform(-0.4, 0.4), 1.6)
    if strength == 1:
        # Chipped edges: about to break.
        for (x, y, a) in ((6, 20, 0.0), (w - 6, h - 26, math.pi), (w * 0.6, 5, math.pi / 2)):
            ctx.save()
            ctx.translate(x, y)
            ctx.rotate(a)
            ctx.move_to(-3, -7)
            ctx.line_to(5, -1)
            ctx.line_to(1, 4)
            ctx.line_to(-3, 7)
            ctx.close_path()
            ctx.set_source_rgba(0.22, 0.18, 0.16, 0.75)
            ctx.fill()
            ctx.restore()
    ctx.restore()
    if strength >= 2 and number:
        _badge(ctx, w - BADGE_R - 3, h - BADGE_R - 5, str(strength), hexrgb("#33302e"))


# --- covers and floor layers ------------------------------------------------------------------

ICE = hexrgb("#9fe3ff")


def _frost(ctx, w, h, alpha):
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 14)
    g = cairo.LinearGradient(0, 0, w, h)
    g.add_color_stop_rgba(0, *lighten(ICE, 0.6), alpha + 0.15)
    g.add_color_stop_rgba(0.5, *ICE, alpha)
    g.add_color_stop_rgba(1, *darken(ICE, 0.1), alpha + 0.1)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.set_line_width(3)
    ctx.stroke()
    rounded_rect(ctx, 6, 6, w - 12, h - 12, 11)
    ctx.set_source_rgba(*darken(ICE, 0.25), 0.6)
    ctx.set_line_width(1.2)
    ctx.stroke()
    ctx.save()
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 14)
    ctx.clip()
    ctx.set_source_rgba(1, 1, 1, 0.45)
    for off, width in ((-20, 9), (2, 4), (24, 6)):
        ctx.move_to(off - 10, h + 10)
        ctx.line_to(off + w * 0.9, -10)
        ctx.line_to(off + w * 0.9 + width, -10)
        ctx.line_to(off - 10 + width, h + 10)
        ctx.close_path()
        ctx.fill()
    ctx.restore()
    # Frost crystals in the corners.
    for (x, y) in ((12, 12), (w - 12, h - 12)):
        ctx.set_source_rgba(1, 1, 1, 0.85)
        ctx.set_line_width(1.4)
        for i in range(3):
            a = i * math.pi / 3
            ctx.move_to(x - 6 * math.cos(a), y - 6 * math.sin(a))
            ctx.line_to(x + 6 * math.cos(a), y + 6 * math.sin(a))
        ctx.stroke()


def ice_cover(ctx, w, h):
    _frost(ctx, w, h, 0.38)


def _chain_line(ctx, x0, y0, x1, y1, links):
    ang = math.atan2(y1 - y0, x1 - x0)
    for i in range(links):
        t = (i + 0.5) / links
        x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(ang)
        if i % 2 == 0:
            rounded_rect(ctx, -9, -5.5, 18, 11, 5.5)
            inner = (-5, -2, 10, 4, 2)
        else:
            rounded_rect(ctx, -9, -2.6, 18, 5.2, 2.6)
            inner = None
        ctx.set_source_rgb(0.25, 0.25, 0.3)
        ctx.set_line_width(4.4)
        ctx.stroke_preserve()
        g = cairo.LinearGradient(0, -6, 0, 6)
        g.add_color_stop_rgb(0, 0.92, 0.92, 0.96)
        g.add_color_stop_rgb(1, 0.5, 0.52, 0.6)
        ctx.set_source(g)
        ctx.set_line_width(2.6)
        ctx.stroke()
        ctx.restore()


def chain_cover(ctx, w, h, with_lock=True):
    _chain_line(ctx, 4, 4, w - 4, h - 4, 7)
    _chain_line(ctx, w - 4, 4, 4, h - 4, 7)
    if with_lock:
        cx, cy = w / 2, h / 2 + 3
        ctx.arc(cx, cy - 9, 6.5, math.pi, 0)
        ctx.set_source_rgb(0.35, 0.35, 0.4)
        ctx.set_line_width(3)
        ctx.stroke()
        rounded_rect(ctx, cx - 10, cy - 9, 20, 16, 3)
        glossy_fill(ctx, cx, cy, 12, (0.95, 0.72, 0.15))
        ctx.set_source_rgb(0.5, 0.3, 0.0)
        ctx.set_line_width(1.5)
        ctx.stroke()
        ctx.arc(cx, cy - 2, 2.2, 0, 2 * math.pi)
        ctx.set_source_rgb(0.3, 0.18, 0.0)
        ctx.fill()


BADGE_R = 13  # 26 px: about 15 px in the default 432-wide window


def _badge(ctx, x, y, text, fill, outline=WHITE):
    """A layer count: white digits on a dark disc with a white ring, readable on any tile."""
    ctx.arc(x, y + 1.5, BADGE_R + 1, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    ctx.arc(x, y, BADGE_R, 0, 2 * math.pi)
    ctx.set_source_rgb(*fill)
    ctx.fill_preserve()
    ctx.set_source_rgb(*outline)
    ctx.set_line_width(2.5)
    ctx.stroke()
    outlined_text(ctx, text, x, y, 18, fill=WHITE, outline=darken(fill, 0.4), outline_w=1.2,
                  shadow=False)


def multi_cover(ctx, w, h, code):
    """Cover of code -code (code >= 3): a chain under frozen layers; the badge counts the hits
    still needed to free the candy."""
    hits = code - 1
    chain_cover(ctx, w, h, with_lock=False)
    # Thicker ice for more hits: a more opaque frost and one more sheet edge per hit.
    _frost(ctx, w, h, min(0.7, 0.26 + 0.09 * (hits - 1)))
    for i in range(min(hits - 1, 4)):
        inset = 9 + i * 4
        rounded_rect(ctx, inset, inset, w - 2 * inset, h - 2 * inset, max(4, 11 - i * 2))
        ctx.set_source_rgba(1, 1, 1, 0.75)
        ctx.set_line_width(2.2)
        ctx.stroke()
    _badge(ctx, w - BADGE_R - 2, BADGE_R + 2, str(hits), hexrgb("#0f3c66"))


JELLY_LIGHT = hexrgb("#ffc2e6")
JELLY_DARK = hexrgb("#b0127a")


def floor_layer(ctx, w, h, code, badge=True):
    """Floor layer of code `code`: code - 1 layers left. Deeper colour and more rings for more
    layers; a count badge in the corner (visible beside the candy) from two layers up
    (`badge=False` leaves it out, for the goal icon)."""
    layers = code - 1
    t = min(1.0, (layers - 1) / 3.0)
    base = tuple(JELLY_LIGHT[i] + (JELLY_DARK[i] - JELLY_LIGHT[i]) * t for i in range(3))
    rounded_rect(ctx, 1, 1, w - 2, h - 2, 12)
    g = cairo.RadialGradient(w * 0.4, h * 0.35, 4, w / 2, h / 2, w * 0.7)
    g.add_color_stop_rgba(0, *lighten(base, 0.35), 0.92)
    g.add_color_stop_rgba(1, *base, 0.92)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgb(*darken(base, 0.35))
    ctx.set_line_width(2)
    ctx.stroke()
    for i in range(min(layers, 3)):
        inset = 5 + i * 4
        rounded_rect(ctx, inset, inset, w - 2 * inset, h - 2 * inset, max(4, 10 - i * 2))
        ctx.set_source_rgba(1, 1, 1, 0.55)
        ctx.set_line_width(1.5)
        ctx.stroke()
    if layers >= 2 and badge:
        _badge(ctx, BADGE_R + 2, h - BADGE_R - 2, str(layers), darken(JELLY_DARK, 0.25))


# --- effects ----------------------------------------------------------------------------------

def glow_sprite(ctx, w, h):
    soft_glow(ctx, w / 2, h / 2, w / 2, (1, 1, 0.9), 0.5)


def explosion(ctx, w, h, n):
    cx, cy = w / 2, h / 2
    if n == 0:
        # A warm fireball with a ragged edge.
        star(ctx, cx, cy, w * 0.48, w * 0.34, n=14, rot=0.1, round_r=6)
        g = cairo.RadialGradient(cx, cy, 0, cx, cy, w * 0.48)
        g.add_color_stop_rgba(0, 1, 1, 0.85, 0.95)
        g.add_color_stop_rgba(0.45, 1, 0.78, 0.2, 0.85)
        g.add_color_stop_rgba(1, 1, 0.35, 0.1, 0.0)
        ctx.set_source(g)
        ctx.fill()
    elif n == 1:
        # The shock ring.
        ctx.arc(cx, cy, w * 0.4, 0, 2 * math.pi)
        ctx.set_line_width(w * 0.09)
        g = cairo.RadialGradient(cx, cy, w * 0.3, cx, cy, w * 0.48)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.0)
        g.add_color_stop_rgba(0.5, 1, 0.95, 0.7, 0.85)
        g.add_color_stop_rgba(1, 1, 0.7, 0.3, 0.0)
        ctx.set_source(g)
        ctx.stroke()
    else:
        # Flying sparks.
        rng = random.Random(2)
        for i in range(18):
            a = i * 2 * math.pi / 18 + rng.uniform(-0.1, 0.1)
            d = w * rng.uniform(0.3, 0.44)
            x, y = cx + d * math.cos(a), cy + d * math.sin(a)
            star(ctx, x, y, rng.uniform(7, 12), 3, n=4, rot=a)
            ctx.set_source_rgba(1, 0.95, rng.uniform(0.4, 0.9), 0.9)
            ctx.fill()


def ice_shards(ctx, w, h, frame, frames):
    """One frame of the ice break: shards flying apart and fading."""
    t = frame / (frames - 1)
    cx, cy = w / 2, h / 2
    rng = random.Random(5)
    soft_glow(ctx, cx, cy, 30 + 20 * t, (0.85, 0.97, 1.0), 0.6 * (1 - t))
    for i in range(10):
        a = i * 2 * math.pi / 10 + rng.uniform(-0.2, 0.2)
        d = 8 + 42 * t * rng.uniform(0.7, 1.0)
        size = rng.uniform(11, 18) * (1 - 0.35 * t)
        x, y = cx + d * math.cos(a), cy + d * math.sin(a)
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(a + t * rng.uniform(-2, 2))
        ctx.move_to(-size, 0)
        ctx.line_to(0, -size * 0.45)
        ctx.line_to(size * 0.8, size * 0.1)
        ctx.line_to(-size * 0.2, size * 0.5)
        ctx.close_path()
        ctx.set_source_rgba(*ICE, 0.95 * (1 - t * 0.8))
        ctx.fill_preserve()
        ctx.set_source_rgba(*darken(ICE, 0.45), 0.9 * (1 - t * 0.8))
        ctx.set_line_width(1.6)
        ctx.stroke()
        ctx.restore()


def beam_frame(ctx, w, h, frame):
    """The colour-bomb beam: 408 px long, its bomb end on the right (the sprite's anchor)."""
    rng = random.Random(40 + frame)
    cy = h / 2
    # Soft outer glow, a rainbow body and a jagged white core that changes every frame.
    for half, alpha in ((h * 0.48, 0.25), (h * 0.3, 0.45)):
        rounded_rect(ctx, 0, cy - half, w, 2 * half, half)
        ctx.set_source_rgba(1, 0.9, 1, alpha)
        ctx.fill()
    g = cairo.LinearGradient(0, 0, w, 0)
    for t, c in ((0, "#ff6fd8"), (0.25, "#ffd23f"), (0.5, "#5dff9e"), (0.75, "#5fb4ff"),
                 (1, "#d68bff")):
        g.add_color_stop_rgba(t, *hexrgb(c), 0.95)
    rounded_rect(ctx, 0, cy - h * 0.17, w, h * 0.34, h * 0.17)
    ctx.set_source(g)
    ctx.fill()
    ctx.move_to(0, cy)
    x = 0
    while x < w:
        x += rng.uniform(12, 22)
        ctx.line_to(min(x, w), cy + rng.uniform(-h * 0.22, h * 0.22))
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.set_line_width(3.5)
    ctx.stroke()
    for end in (h * 0.4, w - h * 0.4):
        soft_glow(ctx, end, cy, h * 0.5, (1, 1, 0.95), 1.0)


def glow_frame(ctx, w, h, frame, frames):
    t = frame / (frames - 1)
    r = w * (0.2 + 0.3 * math.sin(t * math.pi))
    soft_glow(ctx, w / 2, h / 2, r + 4, (1, 0.95, 0.8), 0.9)


def sparkle_frame(ctx, w, h, frame, frames):
    t = frame / (frames - 1)
    cx, cy = w / 2, h / 2
    soft_glow(ctx, cx, cy, w * 0.45 * (0.5 + t * 0.5), (1, 1, 0.85), 0.7 * (1 - t * 0.7))
    star(ctx, cx, cy, w * 0.4 * (1 - t * 0.5), w * 0.06, n=4, rot=t * 0.8)
    ctx.set_source_rgba(1, 1, 1, 0.95 * (1 - t * 0.6))
    ctx.fill()


def line_beam(ctx, w, h, colour):
    """The row/column clear streak: bright head on the left (it flies leftwards unrotated),
    tail fading out to the right. It crosses a busy board under the score pop-ups, so it is
    drawn bold: a soft coloured halo over the full height, a solid body and a white core."""
    cy = h / 2
    head = h * 0.36
    halo = cairo.LinearGradient(head, 0, w, 0)
    halo.add_color_stop_rgba(0, *colour, 0.55)
    halo.add_color_stop_rgba(0.5, *colour, 0.3)
    halo.add_color_stop_rgba(1, *colour, 0.0)
    vert = cairo.LinearGradient(0, 0, 0, h)
    vert.add_color_stop_rgba(0, 0, 0, 0, 0)
    vert.add_color_stop_rgba(0.5, 0, 0, 0, 1)
    vert.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.save()
    ctx.rectangle(head, 0, w - head, h)
    ctx.clip()
    ctx.push_group()
    ctx.set_source(halo)
    ctx.paint()
    ctx.pop_group_to_source()
    ctx.mask(vert)
    ctx.restore()
    g = cairo.LinearGradient(0, 0, w, 0)
    g.add_color_stop_rgba(0, *lighten(colour, 0.6), 1.0)
    g.add_color_stop_rgba(0.3, *colour, 0.95)
    g.add_color_stop_rgba(1, *colour, 0.0)
    ctx.move_to(head, cy - head)
    ctx.line_to(w, cy - h * 0.12)
    ctx.line_to(w, cy + h * 0.12)
    ctx.line_to(head, cy + head)
    ctx.arc(head, cy, head, math.pi / 2, 3 * math.pi / 2)
    ctx.close_path()
    ctx.set_source(g)
    ctx.fill()
    g2 = cairo.LinearGradient(0, 0, w * 0.8, 0)
    g2.add_color_stop_rgba(0, 1, 1, 1, 1)
    g2.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.move_to(head, cy - h * 0.17)
    ctx.line_to(w * 0.8, cy - 1.5)
    ctx.line_to(w * 0.8, cy + 1.5)
    ctx.line_to(head, cy + h * 0.17)
    ctx.arc(head, cy, h * 0.17, math.pi / 2, 3 * math.pi / 2)
    ctx.close_path()
    ctx.set_source(g2)
    ctx.fill()
    soft_glow(ctx, head, cy, head, (1, 1, 1), 0.9)


def orb(ctx, w, h):
    """effect1: a soft round glow (also the particles' round texture)."""
    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
    g.add_color_stop_rgba(0, 1, 1, 1, 1)
    g.add_color_stop_rgba(0.25, 1, 1, 0.9, 0.85)
    g.add_color_stop_rgba(0.6, 1, 0.9, 0.6, 0.3)
    g.add_color_stop_rgba(1, 1, 0.85, 0.5, 0)
    ctx.set_source(g)
    ctx.paint()


def twinkle(ctx, w, h):
    """effect2: a four-pointed twinkle."""
    cx, cy = w / 2, h / 2
    soft_glow(ctx, cx, cy, w * 0.3, (1, 1, 0.85), 0.7)
    star(ctx, cx, cy, w * 0.49, w * 0.07, n=4, rot=0)
    ctx.set_source_rgba(1, 1, 0.92, 1)
    ctx.fill()
    star(ctx, cx, cy, w * 0.28, w * 0.05, n=4, rot=math.pi / 4)
    ctx.set_source_rgba(1, 1, 1, 0.85)
    ctx.fill()


def rays(ctx, w, h):
    """effect3: a ring of light rays."""
    cx, cy = w / 2, h / 2
    for i in range(12):
        a = i * math.pi / 6
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(a)
        ctx.move_to(w * 0.14, -2.5)
        ctx.line_to(w * 0.48, 0)
        ctx.line_to(w * 0.14, 2.5)
        ctx.close_path()
        g = cairo.LinearGradient(w * 0.14, 0, w * 0.48, 0)
        g.add_color_stop_rgba(0, 1, 0.95, 0.7, 0.9)
        g.add_color_stop_rgba(1, 1, 0.95, 0.7, 0)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()
    ctx.arc(cx, cy, w * 0.13, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.6)
    ctx.set_line_width(3)
    ctx.stroke()


def exit_arrow(ctx, w, h):
    """Points down under the bottom row: objects leave the board here."""
    cx = w / 2
    pts = [(cx - 9, 4), (cx + 9, 4), (cx + 9, h * 0.45), (w - 5, h * 0.45), (cx, h - 4),
           (5, h * 0.45), (cx - 9, h * 0.45)]
    from common import rounded_polygon
    ctx.save()
    ctx.translate(0, 2)
    rounded_polygon(ctx, pts, 3)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    ctx.restore()
    rounded_polygon(ctx, pts, 3)
    glossy_fill(ctx, cx, h / 2, h / 2, hexrgb("#3ddc84"))
    ctx.set_source_rgb(*hexrgb("#0d5e33"))
    ctx.set_line_width(2.5)
    ctx.stroke()


def guide_arrow(ctx, w, h):
    """The first-play guide's arrow, pointing right (the game rotates it). The guide shows two
    of them side by side, 20 px apart and pointing opposite ways, over two candies of any
    colour: so the arrow is slim (a 12 px shaft, a 30 px head) and white with a plum edge and a
    dark halo, which reads on every candy and on the dimmed board."""
    cy = h / 2
    shaft, head = 6, 15
    pts = [(6, cy - shaft), (w * 0.58, cy - shaft), (w * 0.58, cy - head), (w - 5, cy),
           (w * 0.58, cy + head), (w * 0.58, cy + shaft), (6, cy + shaft)]
    from common import rounded_polygon
    for width, alpha in ((9, 0.18), (6, 0.3)):
        rounded_polygon(ctx, pts, 2.5)
        ctx.set_source_rgba(0.1, 0.0, 0.15, alpha)
        ctx.set_line_width(width)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke()
    rounded_polygon(ctx, pts, 2.5)
    g = cairo.LinearGradient(0, cy - head, 0, cy + head)
    g.add_color_stop_rgb(0, 1, 1, 1)
    g.add_color_stop_rgb(1, *hexrgb("#ffd9ef"))
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(2.5)
    ctx.stroke()


def dimmer(ctx, w, h):
    ctx.set_source_rgba(0.05, 0.0, 0.1, 0.78)
    ctx.paint()


BEAM_COLOURS = {1: hexrgb("#5dff6e"), 2: hexrgb("#ffe14d"), 3: hexrgb("#d68bff"),
                4: hexrgb("#5fb4ff"), 5: hexrgb("#ff6470")}
NEUTRAL_BEAM = hexrgb("#fff1c2")
BEAM_KINDS = [-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 12]

ANIM_FRAMES = {"icebreak": 6, "match5": 6, "match5glow": 8, "default": 4}


def make_frames():
    out = {"tile": render(CELL, CELL, tile, TILE_A), "tile2": render(CELL, CELL, tile, TILE_B)}
    for m in range(1, 15):
        out["tile_%d" % m] = render(CELL, CELL, rim_piece, m)
    for s in range(1, 30):
        out["stone_%d" % s] = render(STONE, STONE, stone, s)
    out["ice-1"] = render(CELL, CELL, ice_cover)
    out["ice-2"] = render(CELL, CELL, chain_cover)
    for k in range(3, 10):
        out["ice-%d" % k] = render(CELL, CELL, multi_cover, k)
    for c in range(2, 13):
        out["ice_%d" % c] = render(CELL, CELL, floor_layer, c)
    out["defaultsprite"] = render(CELL, CELL, glow_sprite)
    for n in range(3):
        out["explosion%d" % n] = render(250, 250, explosion, n)
    n = ANIM_FRAMES["icebreak"]
    for i in range(n):
        out["icebreak_%d" % (i + 1)] = render(128, 128, ice_shards, i, n)
    for i in range(ANIM_FRAMES["match5"]):
        out["match5_%d" % (i + 1)] = render(408, 44, beam_frame, i)
    n = ANIM_FRAMES["match5glow"]
    for i in range(n):
        out["match5glow_%d" % (i + 1)] = render(CELL, CELL, glow_frame, i, n)
    n = ANIM_FRAMES["default"]
    for i in range(n):
        out["default_%d" % (i + 1)] = render(CELL, CELL, sparkle_frame, i, n)
    return out


def make_files():
    """Image files: {path under the data root: PIL image}."""
    out = {}
    for k in BEAM_KINDS:
        out["res/sprite/%d.png" % k] = render(120, 40, line_beam, BEAM_COLOURS.get(k, NEUTRAL_BEAM))
    out["res/particle/effect1.png"] = render(64, 64, orb)
    out["res/particle/effect2.png"] = render(96, 96, twinkle)
    out["res/particle/effect3.png"] = render(128, 128, rays)
    out["res/arrow.png"] = render(56, 60, exit_arrow)
    out["res/arrw.png"] = render(80, 52, guide_arrow)
    out["res/black.png"] = render(680, 1400, dimmer)
    return out
