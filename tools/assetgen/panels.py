"""Panels, banners, buttons, HUD pieces, stars, the loading screen and the game background.

Sizes follow where the game puts them on the 768-wide screen: the HUD panels sit in the top
band (y 0.84..0.97 of the screen height), the result panel is shown at 1.2 x 0.7, the level
buttons at 0.5, banners between 0.7 and 1.8.
"""
import math
import random

import cairo
from PIL import Image

from common import (CREAM, DARK, GOLD, GOLD_DARK, PINK, PLUM, WHITE, darken, glossy_fill, hexrgb,
                    highlight, lighten, lollipop, outlined_text, plain_text, render, rounded_rect,
                    soft_glow, star, vgradient)

PANEL_TOP = hexrgb("#ff8fc8")
PANEL_BOT = hexrgb("#c2418f")
INNER = hexrgb("#fff3fa")
SKY_TOP = hexrgb("#8fd8ff")
SKY_BOT = hexrgb("#ffd1ec")


def panel(ctx, x, y, w, h, r=28, inner=True, top=PANEL_TOP, bot=PANEL_BOT):
    """A candy panel: soft shadow, gradient body, plum outline, glossy top edge and (optionally)
    a cream inner field."""
    rounded_rect(ctx, x + 2, y + 6, w - 4, h - 6, r)
    ctx.set_source_rgba(0, 0, 0, 0.28)
    ctx.fill()
    rounded_rect(ctx, x + 3, y + 3, w - 6, h - 9, r)
    ctx.set_source(vgradient(ctx, y, y + h, [(0, lighten(top, 0.2)), (0.5, top), (1, bot)]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(5)
    ctx.stroke()
    rounded_rect(ctx, x + 10, y + 9, w - 20, min(h * 0.3, 40), r * 0.6)
    ctx.set_source_rgba(1, 1, 1, 0.28)
    ctx.fill()
    if inner:
        m = max(14, min(w, h) * 0.06)
        rounded_rect(ctx, x + m, y + m * 1.3, w - 2 * m, h - m * 2.6, r * 0.6)
        ctx.set_source(vgradient(ctx, y, y + h, [(0, INNER), (1, hexrgb("#ffdff0"))]))
        ctx.fill_preserve()
        ctx.set_source_rgba(*darken(bot, 0.3), 0.7)
        ctx.set_line_width(2.5)
        ctx.stroke()


def banner_text(ctx, w, h, text, size, fill=GOLD, fill2=GOLD_DARK, sub=None):
    cy = h / 2 if not sub else h * 0.4
    outlined_text(ctx, text, w / 2, cy, size, fill=lighten(fill, 0.3), fill2=fill2, outline=PLUM,
                  max_w=w - 24)
    if sub:
        outlined_text(ctx, sub, w / 2, h * 0.8, size * 0.42, fill=WHITE, outline=PLUM,
                      max_w=w - 24)


def banner(ctx, w, h, text, size, fill=GOLD, fill2=GOLD_DARK, sub=None, plate=False):
    if plate:
        rounded_rect(ctx, 8, 10, w - 16, h - 20, (h - 20) / 2)
        ctx.set_source_rgba(*PLUM, 0.55)
        ctx.fill()
    banner_text(ctx, w, h, text, size, fill, fill2, sub)


# --- buttons ----------------------------------------------------------------------------------

def round_button(ctx, w, h, color, icon):
    cx, cy, r = w / 2, h / 2 - 2, min(w, h) / 2 - 5
    ctx.arc(cx, cy + 4, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    glossy_fill(ctx, cx, cy, r, color, light=0.45, dark=0.3)
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(max(3, r * 0.08))
    ctx.stroke()
    ctx.arc(cx, cy, r * 0.84, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.25)
    ctx.set_line_width(max(1.5, r * 0.04))
    ctx.stroke()
    highlight(ctx, cx - r * 0.3, cy - r * 0.5, r * 0.45, r * 0.2, alpha=0.6, angle=-0.3)
    icon(ctx, cx, cy, r)


def _icon_stroke(ctx, r, width=0.14):
    ctx.set_line_width(r * width + 4)
    ctx.set_source_rgb(*PLUM)
    ctx.stroke_preserve()
    ctx.set_line_width(r * width)
    ctx.set_source_rgb(*WHITE)
    ctx.stroke()


def _icon_fill(ctx, r):
    ctx.set_source_rgb(*WHITE)
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(max(2, r * 0.06))
    ctx.stroke()


def icon_home(ctx, cx, cy, r):
    s = r * 0.5
    ctx.move_to(cx - s * 1.1, cy - s * 0.05)
    ctx.line_to(cx, cy - s * 1.05)
    ctx.line_to(cx + s * 1.1, cy - s * 0.05)
    ctx.line_to(cx + s * 0.75, cy - s * 0.05)
    ctx.line_to(cx + s * 0.75, cy + s * 0.85)
    ctx.line_to(cx + s * 0.22, cy + s * 0.85)
    ctx.line_to(cx + s * 0.22, cy + s * 0.3)
    ctx.line_to(cx - s * 0.22, cy + s * 0.3)
    ctx.line_to(cx - s * 0.22, cy + s * 0.85)
    ctx.line_to(cx - s * 0.75, cy + s * 0.85)
    ctx.line_to(cx - s * 0.75, cy - s * 0.05)
    ctx.close_path()
    _icon_fill(ctx, r)


def icon_next(ctx, cx, cy, r):
    s = r * 0.5
    ctx.move_to(cx - s * 0.6, cy - s)
    ctx.line_to(cx + s * 0.9, cy)
    ctx.line_to(cx - s * 0.6, cy + s)
    ctx.close_path()
    _icon_fill(ctx, r)


def icon_retry(ctx, cx, cy, r):
    s = r * 0.5
    ctx.arc(cx, cy, s * 0.85, -math.pi * 0.35, math.pi * 1.45)
    _icon_stroke(ctx, r, 0.16)
    a = -math.pi * 0.35
    x, y = cx + s * 0.85 * math.cos(a), cy + s * 0.85 * math.sin(a)
    ctx.move_to(x + s * 0.45, y - s * 0.15)
    ctx.line_to(x - s * 0.05, y + s * 0.45)
    ctx.line_to(x - s * 0.3, y - s * 0.35)
    ctx.close_path()
    _icon_fill(ctx, r)


def icon_gear(ctx, cx, cy, r):
    s = r * 0.52
    n = 8
    ctx.new_path()
    for i in range(n * 2):
        a0 = i * math.pi / n
        rr = s if i % 2 == 0 else s * 0.74
        ctx.arc(cx, cy, rr, a0, a0 + math.pi / n)
    ctx.close_path()
    ctx.new_sub_path()
    ctx.arc_negative(cx, cy, s * 0.32, 2 * math.pi, 0)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    _icon_fill(ctx, r)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)


def _speaker(ctx, cx, cy, r):
    s = r * 0.5
    ctx.move_to(cx - s * 0.9, cy - s * 0.35)
    ctx.line_to(cx - s * 0.45, cy - s * 0.35)
    ctx.line_to(cx + s * 0.1, cy - s * 0.85)
    ctx.line_to(cx + s * 0.1, cy + s * 0.85)
    ctx.line_to(cx - s * 0.45, cy + s * 0.35)
    ctx.line_to(cx - s * 0.9, cy + s * 0.35)
    ctx.close_path()
    _icon_fill(ctx, r)


def icon_sound_on(ctx, cx, cy, r):
    _speaker(ctx, cx - r * 0.08, cy, r)
    s = r * 0.5
    for k in (0.45, 0.8):
        ctx.arc(cx + s * 0.1, cy, s * k + s * 0.2, -0.8, 0.8)
        _icon_stroke(ctx, r, 0.09)


def icon_sound_off(ctx, cx, cy, r):
    _speaker(ctx, cx - r * 0.12, cy, r)
    s = r * 0.5
    ctx.move_to(cx + s * 0.35, cy - s * 0.35)
    ctx.line_to(cx + s * 0.95, cy + s * 0.35)
    ctx.move_to(cx + s * 0.95, cy - s * 0.35)
    ctx.line_to(cx + s * 0.35, cy + s * 0.35)
    _icon_stroke(ctx, r, 0.1)


def icon_rate(ctx, cx, cy, r):
    star(ctx, cx, cy + r * 0.04, r * 0.55, r * 0.24, round_r=r * 0.05)
    ctx.set_source_rgb(*GOLD)
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(max(2, r * 0.07))
    ctx.stroke()


def icon_privacy(ctx, cx, cy, r):
    s = r * 0.55
    ctx.move_to(cx, cy - s)
    ctx.curve_to(cx + s * 0.5, cy - s * 0.75, cx + s * 0.8, cy - s * 0.75, cx + s * 0.8, cy - s * 0.75)
    ctx.curve_to(cx + s * 0.85, cy + s * 0.2, cx + s * 0.5, cy + s * 0.75, cx, cy + s)
    ctx.curve_to(cx - s * 0.5, cy + s * 0.75, cx - s * 0.85, cy + s * 0.2, cx - s * 0.8, cy - s * 0.75)
    ctx.curve_to(cx - s * 0.8, cy - s * 0.75, cx - s * 0.5, cy - s * 0.75, cx, cy - s)
    ctx.close_path()
    _icon_fill(ctx, r)
    ctx.move_to(cx - s * 0.35, cy)
    ctx.line_to(cx - s * 0.05, cy + s * 0.3)
    ctx.line_to(cx + s * 0.4, cy - s * 0.3)
    ctx.set_source_rgb(*hexrgb("#2e9e5b"))
    ctx.set_line_width(r * 0.1)
    ctx.stroke()


def icon_close(ctx, cx, cy, r):
    s = r * 0.38
    ctx.move_to(cx - s, cy - s)
    ctx.line_to(cx + s, cy + s)
    ctx.move_to(cx + s, cy - s)
    ctx.line_to(cx - s, cy + s)
    _icon_stroke(ctx, r, 0.16)


def pill_button(ctx, w, h, text, color, icon=None):
    rounded_rect(ctx, 4, 8, w - 8, h - 10, (h - 10) / 2)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    rounded_rect(ctx, 4, 3, w - 8, h - 10, (h - 10) / 2)
    ctx.set_source(vgradient(ctx, 0, h, [(0, lighten(color, 0.35)), (1, darken(color, 0.2))]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(4)
    ctx.stroke()
    rounded_rect(ctx, 16, 9, w - 32, (h - 10) * 0.35, (h - 10) * 0.17)
    ctx.set_source_rgba(1, 1, 1, 0.3)
    ctx.fill()
    tx = w / 2
    if icon:
        icon(ctx, 14 + h * 0.36, h / 2 - 2, h * 0.36)
        tx = w / 2 + h * 0.3
    outlined_text(ctx, text, tx, h / 2 - 2, h * 0.36, fill=WHITE, outline=PLUM, max_w=w - h - 10)


def _play_icon(ctx, cx, cy, r):
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source_rgb(*WHITE)
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.move_to(cx - r * 0.3, cy - r * 0.45)
    ctx.line_to(cx + r * 0.5, cy)
    ctx.line_to(cx - r * 0.3, cy + r * 0.45)
    ctx.close_path()
    ctx.set_source_rgb(*hexrgb("#e2367f"))
    ctx.fill()


# --- stars ------------------------------------------------------------------------------------

def big_star(ctx, w, h, tilt=0.0, color=GOLD, empty=False):
    cx, cy = w / 2, h / 2 + 3
    r = min(w, h) / 2 - 6
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(tilt)
    ctx.translate(0, 4)
    star(ctx, 0, 0, r, r * 0.5, round_r=r * 0.1)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    ctx.translate(0, -4)
    star(ctx, 0, 0, r, r * 0.5, round_r=r * 0.1)
    if empty:
        ctx.set_source_rgb(*hexrgb("#8a7a99"))
        ctx.fill_preserve()
    else:
        g = cairo.RadialGradient(-r * 0.3, -r * 0.4, r * 0.05, 0, 0, r * 1.1)
        g.add_color_stop_rgb(0, *lighten(color, 0.7))
        g.add_color_stop_rgb(0.5, *color)
        g.add_color_stop_rgb(1, *GOLD_DARK)
        ctx.set_source(g)
        ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(max(2.5, r * 0.08))
    ctx.stroke()
    star(ctx, 0, 0, r * 0.62, r * 0.31, round_r=r * 0.06)
    ctx.set_source_rgba(1, 1, 1, 0.25 if not empty else 0.12)
    ctx.fill()
    if not empty:
        highlight(ctx, -r * 0.25, -r * 0.35, r * 0.3, r * 0.14, alpha=0.7)
    ctx.restore()


def level_button(ctx, w, h, locked):
    cx, cy, r = w / 2, h / 2, w / 2 - 10
    ctx.arc(cx, cy + 7, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    base = hexrgb("#9c93a8") if locked else hexrgb("#ff5fa8")
    glossy_fill(ctx, cx, cy, r, base, light=0.5, dark=0.3)
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(8)
    ctx.stroke()
    ctx.arc(cx, cy, r * 0.82, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.3)
    ctx.set_line_width(4)
    ctx.stroke()
    highlight(ctx, cx - r * 0.3, cy - r * 0.45, r * 0.5, r * 0.22, alpha=0.55, angle=-0.3)
    if locked:
        # Padlock in the upper half; the level number is drawn below it by the game.
        lx, ly = cx, cy - r * 0.22
        ctx.arc(lx, ly - 10, 17, math.pi, 0)
        ctx.line_to(lx + 17, ly + 2)
        ctx.move_to(lx - 17, ly + 2)
        ctx.line_to(lx - 17, ly - 10)
        ctx.set_source_rgb(*PLUM)
        ctx.set_line_width(11)
        ctx.stroke()
        ctx.arc(lx, ly - 10, 17, math.pi, 0)
        ctx.line_to(lx + 17, ly + 2)
        ctx.move_to(lx - 17, ly + 2)
        ctx.line_to(lx - 17, ly - 10)
        ctx.set_source_rgb(0.85, 0.85, 0.9)
        ctx.set_line_width(6)
        ctx.stroke()
        rounded_rect(ctx, lx - 27, ly, 54, 40, 8)
        glossy_fill(ctx, lx, ly + 20, 30, GOLD, light=0.4)
        ctx.set_source_rgb(*PLUM)
        ctx.set_line_width(4)
        ctx.stroke()
        ctx.arc(lx, ly + 16, 5, 0, 2 * math.pi)
        ctx.set_source_rgb(*PLUM)
        ctx.fill()
        ctx.rectangle(lx - 2.5, ly + 16, 5, 13)
        ctx.fill()


def star_badge(ctx, w, h, n):
    """Stars earned on a level, in a small smile inside the lower half of the 180 px level
    button (the game centres the number above them)."""
    cx = w / 2
    for i, (dx, dy, tilt) in enumerate(((-40, 124, -0.3), (0, 134, 0.0), (40, 124, 0.3))):
        size = 38 if i == 1 else 34
        ctx.save()
        ctx.translate(cx + dx, dy)
        ctx.rotate(tilt)
        star(ctx, 0, 2, size / 2, size / 4, round_r=2.5)
        ctx.set_source_rgba(0, 0, 0, 0.3)
        ctx.fill()
        star(ctx, 0, 0, size / 2, size / 4, round_r=2.5)
        if i < n:
            g = cairo.RadialGradient(-5, -6, 1, 0, 0, size / 2)
            g.add_color_stop_rgb(0, *lighten(GOLD, 0.7))
            g.add_color_stop_rgb(1, *GOLD)
            ctx.set_source(g)
        else:
            ctx.set_source_rgb(*hexrgb("#6b5a7a"))
        ctx.fill_preserve()
        ctx.set_source_rgb(*PLUM)
        ctx.set_line_width(3.5)
        ctx.stroke()
        ctx.restore()


def map_marker(ctx, w, h):
    """The map's marker on the newest unlocked level: a pin with a wrapped sweet, its point at
    the bottom centre of the picture."""
    cx, r = w / 2, w / 2 - 6
    cy = r + 4
    ctx.save()
    ctx.translate(0, 3)
    ctx.move_to(cx, h - 3)
    ctx.curve_to(cx - r * 0.5, cy + r * 0.9, cx - r, cy + r * 0.4, cx - r, cy)
    ctx.arc(cx, cy, r, math.pi, 0)
    ctx.curve_to(cx + r, cy + r * 0.4, cx + r * 0.5, cy + r * 0.9, cx, h - 3)
    ctx.restore()
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    ctx.move_to(cx, h - 3)
    ctx.curve_to(cx - r * 0.5, cy + r * 0.9, cx - r, cy + r * 0.4, cx - r, cy)
    ctx.arc(cx, cy, r, math.pi, 0)
    ctx.curve_to(cx + r, cy + r * 0.4, cx + r * 0.5, cy + r * 0.9, cx, h - 3)
    ctx.close_path()
    ctx.set_source(vgradient(ctx, 0, h, [(0, hexrgb("#ffe36b")), (1, hexrgb("#ff9a1f"))]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(4)
    ctx.stroke()
    # The sweet: a round candy with twisted wrapper ends.
    for sgn in (-1, 1):
        ctx.move_to(cx + sgn * r * 0.38, cy)
        ctx.line_to(cx + sgn * r * 0.78, cy - r * 0.26)
        ctx.line_to(cx + sgn * r * 0.78, cy + r * 0.26)
        ctx.close_path()
        ctx.set_source_rgb(*hexrgb("#ff5fa8"))
        ctx.fill_preserve()
        ctx.set_source_rgb(*PLUM)
        ctx.set_line_width(2.5)
        ctx.stroke()
    ctx.arc(cx, cy, r * 0.42, 0, 2 * math.pi)
    glossy_fill(ctx, cx, cy, r * 0.42, hexrgb("#ff5fa8"), light=0.5, dark=0.3)
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(2.5)
    ctx.stroke()
    highlight(ctx, cx - r * 0.3, cy - r * 0.5, r * 0.3, r * 0.13, alpha=0.6)


def star_total_plate(ctx, w, h):
    """The map's star total: a plum pill with a gold star on its left; the game writes the
    number on the right part."""
    rounded_rect(ctx, 4, 6, w - 8, h - 10, (h - 10) / 2)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    rounded_rect(ctx, 4, 3, w - 8, h - 10, (h - 10) / 2)
    ctx.set_source(vgradient(ctx, 3, h - 7, [(0, hexrgb("#7a3f9a")), (1, hexrgb("#4a1c5e"))]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*CREAM)
    ctx.set_line_width(3)
    ctx.stroke()
    sr = (h - 10) * 0.48
    star(ctx, 4 + (h - 10) / 2, 3 + (h - 10) / 2, sr, sr * 0.5, round_r=3)
    ctx.set_source(vgradient(ctx, 0, h, [(0, lighten(GOLD, 0.5)), (1, GOLD)]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(3)
    ctx.stroke()


def map_top_bar(ctx, w, h):
    """The level map's top bar behind its fixed buttons: a strawberry band with an icing edge of
    scallops below it. The game shows it from its bottom up, as tall as the window needs, and
    repeats it sideways across a wide window's bars, so its scallops (48 wide) tile at its ends."""
    period = 48
    band = h - 32  # the scallops reach 24 below it, their shadow 5 more
    # The scallops' soft shadow on the map, then the band and its scalloped edge.
    def outline(dy):
        ctx.new_path()
        ctx.move_to(0, 0)
        ctx.line_to(w, 0)
        ctx.line_to(w, band + dy)
        for i in range(w // period - 1, -1, -1):
            cx = period * i + period / 2
            ctx.line_to(cx + period / 2, band + dy)
            ctx.arc(cx, band + dy, period / 2, 0, math.pi)
        ctx.line_to(0, band + dy)
        ctx.close_path()
    ctx.save()
    outline(5)
    ctx.set_source_rgba(0.29, 0.11, 0.37, 0.22)
    ctx.fill()
    outline(0)
    ctx.set_source(vgradient(ctx, 0, band + 24, [(0, hexrgb("#ffd3e6")), (0.7, hexrgb("#ff9cc8")),
                                                  (1, hexrgb("#f77bb4"))]))
    ctx.fill()
    # The edge is drawn along the scallops only: the band's ends meet the next copy's.
    ctx.new_path()
    for i in range(w // period):
        ctx.arc_negative(period * i + period / 2, band, period / 2, math.pi, 0)
    ctx.set_source_rgb(*darken(PINK, 0.25))
    ctx.set_line_width(3)
    ctx.stroke()
    # A cream line of icing along the band's foot.
    ctx.rectangle(0, band - 7, w, 3)
    ctx.set_source_rgba(*CREAM, 0.9)
    ctx.fill()
    ctx.restore()


def world_header(ctx, w, h):
    """The banner across the path where a world of 20 levels begins (the game writes its name)."""
    ribbon(ctx, w, h)


# --- larger pictures --------------------------------------------------------------------------

def win_panel(ctx, w, h):
    # The result panels show this frame at opacity 0: only its size counts, it places the
    # ribbon, stars, score and buttons, which stand on the darkened screen ("black.png").
    pass


def ribbon(ctx, w, h):
    band_h = h * 0.62
    y0 = 8
    for sgn in (-1, 1):
        # Folded tails.
        x0 = w / 2 + sgn * (w / 2 - 70)
        xe = w / 2 + sgn * (w / 2 - 4)
        ctx.move_to(x0, y0 + 28)
        ctx.line_to(xe, y0 + 28)
        ctx.line_to(xe - sgn * 26, y0 + 28 + band_h / 2)
        ctx.line_to(xe, y0 + 28 + band_h)
        ctx.line_to(x0, y0 + 28 + band_h)
        ctx.close_path()
        ctx.set_source_rgb(*hexrgb("#b3206b"))
        ctx.fill_preserve()
        ctx.set_source_rgb(*PLUM)
        ctx.set_line_width(4)
        ctx.stroke()
    ctx.move_to(50, y0)
    ctx.curve_to(w * 0.35, y0 + 14, w * 0.65, y0 + 14, w - 50, y0)
    ctx.line_to(w - 50, y0 + band_h)
    ctx.curve_to(w * 0.65, y0 + band_h + 14, w * 0.35, y0 + band_h + 14, 50, y0 + band_h)
    ctx.close_path()
    ctx.set_source(vgradient(ctx, y0, y0 + band_h, [(0, hexrgb("#ff7dbd")), (1, hexrgb("#e0307f"))]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(4.5)
    ctx.stroke()
    ctx.move_to(62, y0 + 10)
    ctx.curve_to(w * 0.35, y0 + 22, w * 0.65, y0 + 22, w - 62, y0 + 10)
    ctx.set_source_rgba(1, 1, 1, 0.4)
    ctx.set_line_width(3)
    ctx.stroke()


def target_panel(ctx, w, h):
    # The game writes the level number, the goals with their counts and the moves on it.
    panel(ctx, 0, 0, w, h, r=36)


def offer_panel(ctx, w, h):
    # The offer's sentence is the game's own text (it depends on whether the host has videos).
    panel(ctx, 0, 0, w, h, r=36)
    outlined_text(ctx, "OUT OF MOVES!", w / 2, 52, 40, fill=lighten(GOLD, 0.3), fill2=GOLD_DARK,
                  outline=PLUM, max_w=w - 60)


def card(ctx, w, h):
    """The framed card of the result, pause and first-appearance panels: a candy panel with a
    gold rim and a cream field; its texts are the game's."""
    rounded_rect(ctx, 6, 10, w - 12, h - 14, 40)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    rounded_rect(ctx, 4, 4, w - 8, h - 12, 40)
    ctx.set_source(vgradient(ctx, 0, h, [(0, GOLD), (1, GOLD_DARK)]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(5)
    ctx.stroke()
    panel(ctx, 16, 16, w - 32, h - 36, r=30)


# The card is drawn 600 px wide, but its columns from CARD_EDGE to 600 - CARD_EDGE are all alike:
# the file keeps both edges and CARD_MIDDLE of those columns, and the game stretches the middle
# ones back to the full width (a 140 px wide picture instead of 600).
CARD_W, CARD_H, CARD_EDGE, CARD_MIDDLE = 600, 760, 68, 4


def card_strip():
    full = render(CARD_W, CARD_H, card)
    for x in range(CARD_EDGE, CARD_W - CARD_EDGE):
        assert full.crop((x, 0, x + 1, CARD_H)).tobytes() == \
            full.crop((CARD_EDGE, 0, CARD_EDGE + 1, CARD_H)).tobytes(), "the card's middle varies"
    strip = Image.new("RGBA", (2 * CARD_EDGE + CARD_MIDDLE, CARD_H))
    strip.paste(full.crop((0, 0, CARD_EDGE + CARD_MIDDLE, CARD_H)), (0, 0))
    strip.paste(full.crop((CARD_W - CARD_EDGE, 0, CARD_W, CARD_H)), (CARD_EDGE + CARD_MIDDLE, 0))
    return strip


def icon_pause(ctx, cx, cy, r):
    s = r * 0.5
    for dx in (-0.42, 0.18):
        rounded_rect(ctx, cx + s * dx, cy - s * 0.75, s * 0.3, s * 1.5, s * 0.1)
        _icon_fill(ctx, r)


def _note(ctx, cx, cy, r):
    s = r * 0.5
    for dx in (-0.55, 0.45):
        ctx.new_path()
        ctx.save()
        ctx.translate(cx + s * dx, cy + s * 0.55)
        ctx.scale(1.25, 1.0)
        ctx.arc(0, 0, s * 0.26, 0, 2 * math.pi)
        ctx.restore()
        _icon_fill(ctx, r)
    ctx.move_to(cx - s * 0.28, cy + s * 0.55)
    ctx.line_to(cx - s * 0.28, cy - s * 0.7)
    ctx.line_to(cx + s * 0.72, cy - s * 0.9)
    ctx.line_to(cx + s * 0.72, cy + s * 0.55)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    _icon_stroke(ctx, r, 0.1)


def icon_music_on(ctx, cx, cy, r):
    _note(ctx, cx, cy, r)


def icon_music_off(ctx, cx, cy, r):
    _note(ctx, cx, cy, r)
    s = r * 0.5
    ctx.move_to(cx - s * 0.9, cy - s * 0.9)
    ctx.line_to(cx + s * 0.9, cy + s * 0.9)
    _icon_stroke(ctx, r, 0.1)


def notice_panel(ctx, w, h):
    panel(ctx, 0, 0, w, h, r=36)


def star_bar_back(ctx, w, h):
    rounded_rect(ctx, 1, 3, w - 2, h - 4, (h - 4) / 2)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    rounded_rect(ctx, 1, 1, w - 2, h - 4, (h - 4) / 2)
    ctx.set_source(vgradient(ctx, 0, h, [(0, hexrgb("#6a3a8c")), (1, hexrgb("#3a1850"))]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(3)
    ctx.stroke()


def star_bar_fill(ctx, w, h, colors=("#ffe36b", "#ff9a1f")):
    rounded_rect(ctx, 0, 0, w, h, h / 2)
    ctx.set_source(vgradient(ctx, 0, h, [(0, hexrgb(colors[0])), (1, hexrgb(colors[1]))]))
    ctx.fill()
    rounded_rect(ctx, 6, 3, w - 12, h * 0.32, h * 0.16)
    ctx.set_source_rgba(1, 1, 1, 0.45)
    ctx.fill()


def loading_bar_frame(ctx, w, h):
    rounded_rect(ctx, 2, 4, w - 4, h - 6, (h - 6) / 2)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    # A ring: the fill shows through the middle.
    rounded_rect(ctx, 2, 2, w - 4, h - 6, (h - 6) / 2)
    rounded_rect(ctx, 14, 11, w - 28, h - 24, (h - 24) / 2)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.set_source(vgradient(ctx, 0, h, [(0, hexrgb("#ffffff")), (1, hexrgb("#ffc6e4"))]))
    ctx.fill_preserve()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(4)
    ctx.stroke()


def sky(ctx, w, h, rng, top=SKY_TOP, bot=SKY_BOT):
    ctx.set_source(vgradient(ctx, 0, h, [(0, top), (1, bot)]))
    ctx.paint()
    # Sun rays from the top centre.
    ctx.save()
    ctx.translate(w / 2, -h * 0.05)
    for i in range(16):
        ctx.rotate(math.pi / 8)
        ctx.move_to(0, 0)
        ctx.line_to(h * 1.5, -h * 0.12)
        ctx.line_to(h * 1.5, h * 0.12)
        ctx.close_path()
        ctx.set_source_rgba(1, 1, 1, 0.07)
        ctx.fill()
    ctx.restore()
    for _ in range(22):
        x, y, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(12, 60)
        soft_glow(ctx, x, y, r, (1, 1, 1), rng.uniform(0.12, 0.3))


def hills(ctx, w, h, y, color, amp, seed):
    rng = random.Random(seed)
    ctx.move_to(0, h)
    ctx.line_to(0, y)
    x = 0
    step = w / 4
    while x < w:
        nx = x + step
        ctx.curve_to(x + step * 0.3, y - amp * rng.uniform(0.6, 1.2), nx - step * 0.3,
                     y - amp * rng.uniform(0.6, 1.2), nx, y + rng.uniform(-10, 10))
        x = nx
    ctx.line_to(w, h)
    ctx.close_path()
    ctx.set_source(vgradient(ctx, y - amp, h, [(0, lighten(color, 0.25)), (1, darken(color, 0.15))]))
    ctx.fill()


LOADING_SIDE = 1024  # each side piece of the loading screen; beyond it the game mirrors it


def loading_background(ctx, w, h):
    """The loading screen with its side pieces: w = 2 x LOADING_SIDE + 768, one picture so the
    sky, the hills and the row of lollipops carry on into a wide window's bars."""
    rng = random.Random(7)
    mid0 = (w - 768) / 2
    sky(ctx, w, h, rng, top=hexrgb("#ff9fd0"), bot=hexrgb("#ffe4a8"))
    hills(ctx, w, h, h * 0.78, hexrgb("#ffb0da"), 60, 11)
    hills(ctx, w, h, h * 0.86, hexrgb("#ff7fbf"), 50, 12)
    colours = [hexrgb("#ff5fa8"), hexrgb("#5fc8ff"), hexrgb("#ffd23f")]
    for i in range(-8, 14):
        lollipop(ctx, mid0 + 70 + i * 125, h * (0.7 + 0.04 * (i % 2)), 28 + 5 * (i % 3),
                 colours[i % 3], WHITE)


def title_logo(ctx, w, h):
    from candies import draw_candy_body
    draw_candy_body(ctx, 5, 62, 58, 36)
    draw_candy_body(ctx, 3, w - 64, 54, 36)
    outlined_text(ctx, "Sweetswap", w / 2, h * 0.5, 112, fill=hexrgb("#fff4a8"),
                  fill2=hexrgb("#ff8a1f"), outline=PLUM, outline_w=12, max_w=w - 40)
    for i, k in enumerate((4, 2, 1)):
        draw_candy_body(ctx, k, w / 2 + (i - 1) * 84, h - 38, 28)


def title_banner(ctx, w, h, text, fill, fill2):
    outlined_text(ctx, text, w / 2, h / 2, h * 0.62, fill=fill, fill2=fill2, outline=PLUM,
                  max_w=w - 16)


def frames():
    out = {}
    out["nomorematch"] = render(600, 170, banner, "No more matches!", 64,
                                hexrgb("#9ee7ff"), hexrgb("#2a86f2"), "Shuffling the board", True)
    out["movebonus"] = render(440, 120, banner, "MOVES BONUS!", 64, hexrgb("#9dff8a"),
                              hexrgb("#23a34a"))
    out["good"] = render(260, 90, banner, "Good!", 64, hexrgb("#8fe8ff"), hexrgb("#1e7fe0"))
    out["perfect"] = render(420, 110, banner, "Perfect!", 76, hexrgb("#ffb0f0"), hexrgb("#c02fb5"))
    out["excellent"] = render(460, 110, banner, "Excellent!", 76, GOLD, hexrgb("#ff6a00"))
    out["map_marker"] = render(72, 92, map_marker)
    out["map_startotal"] = render(190, 70, star_total_plate)
    out["map_worldheader"] = render(460, 110, world_header)
    out["map_topbar"] = render(768, 184, map_top_bar)
    out["delicious"] = render(480, 110, banner, "Delicious!", 76, hexrgb("#9dff8a"), hexrgb("#1fae3f"))
    out["sugarrush"] = render(500, 110, banner, "Sugar Rush!", 76, hexrgb("#ffd0f7"), hexrgb("#ff3fa8"))
    out["whoops"] = render(420, 140, banner, "Whoops!", 80, hexrgb("#ffb3a8"), hexrgb("#e0303a"),
                           "Out of moves")
    out["win_panel"] = render(560, 720, win_panel)
    out["target_home"] = render(150, 150, round_button, hexrgb("#4fb7ff"), icon_home)
    out["target_next"] = render(150, 150, round_button, hexrgb("#4fdc6e"), icon_next)
    out["target_retry"] = render(150, 150, round_button, hexrgb("#ffa53d"), icon_retry)
    # The notice the desktop host shows for "privacy" and "rateMe" (text drawn by the game).
    out["notice_panel"] = render(600, 560, notice_panel)
    return out


def files():
    out = {}
    out["res/ribbon.png"] = render(540, 140, ribbon)
    out["res/lvlComp.png"] = render(440, 76, title_banner, "LEVEL COMPLETE", WHITE, hexrgb("#ffe066"))
    out["res/lvlFail.png"] = render(440, 76, title_banner, "LEVEL FAILED", WHITE, hexrgb("#ffc0c0"))
    out["res/vdpanel.png"] = render(560, 420, offer_panel)
    out["res/watchvideo.png"] = render(300, 96, pill_button, "WATCH", hexrgb("#ff5fa8"), _play_icon)
    out["res/vdclose.png"] = render(76, 76, round_button, hexrgb("#ff5a5a"), icon_close)
    out["res/plusfive.png"] = render(300, 96, pill_button, "+5", hexrgb("#4fdc6e"))
    out["res/card.png"] = card_strip()
    out["res/pause.png"] = render(92, 92, round_button, hexrgb("#a57bff"), icon_pause)
    out["res/musicon.png"] = render(92, 92, round_button, hexrgb("#ff5fa8"), icon_music_on)
    out["res/musicoff.png"] = render(92, 92, round_button, hexrgb("#9c93a8"), icon_music_off)
    # Wide buttons of the pause panel and its question; their words are the game's.
    out["res/button_blue.png"] = render(340, 96, pill_button, "", hexrgb("#4fb7ff"))
    out["res/button_green.png"] = render(340, 96, pill_button, "", hexrgb("#4fdc6e"))
    out["res/button_orange.png"] = render(340, 96, pill_button, "", hexrgb("#ffa53d"))
    out["res/setting.png"] = render(92, 92, round_button, hexrgb("#a57bff"), icon_gear)
    out["res/privacypolicy.png"] = render(92, 92, round_button, hexrgb("#4fc7a0"), icon_privacy)
    out["res/soundon.png"] = render(92, 92, round_button, hexrgb("#4fb7ff"), icon_sound_on)
    out["res/soundoff.png"] = render(92, 92, round_button, hexrgb("#9c93a8"), icon_sound_off)
    out["res/ratebtn1.png"] = render(92, 92, round_button, hexrgb("#ffb52e"), icon_rate)
    out["res/loading_page_barfill.png"] = render(500, 30, star_bar_fill, ("#ffb0de", "#e0307f"))
    out["res/loading_page_bar.png"] = render(528, 56, loading_bar_frame)
    out["res/title.png"] = render(620, 260, title_logo)
    out["res/lower.png"] = render(430, 40, star_bar_back)
    out["res/upper.png"] = render(410, 26, star_bar_fill)
    out["res/nice.png"] = render(220, 96, title_banner, "Nice!", hexrgb("#fff6a0"), hexrgb("#ff9a1f"))
    out["res/targetpanel.png"] = render(600, 440, target_panel)
    out["res/star_left.png"] = render(130, 130, big_star, -0.25)
    out["res/star_mid.png"] = render(156, 156, big_star, 0.0)
    out["res/star_right.png"] = render(130, 130, big_star, 0.25)
    out["res/Sprites/btn.png"] = render(180, 180, level_button, False)
    out["res/Sprites/lockedbtn.png"] = render(180, 180, level_button, True)
    for n in range(4):
        out["res/Sprites/star%d.png" % n] = render(180, 180, star_badge, n)

    wide = render(2 * LOADING_SIDE + 768, 1136, loading_background)
    # The side pieces in one picture: the left one, then the right one.
    sides = Image.new("RGB", (2 * LOADING_SIDE, 1136))
    sides.paste(wide.crop((0, 0, LOADING_SIDE, 1136)), (0, 0))
    sides.paste(wide.crop((LOADING_SIDE + 768, 0, 2 * LOADING_SIDE + 768, 1136)), (LOADING_SIDE, 0))
    jpgs = {"res/loading_page.jpg": wide.crop((LOADING_SIDE, 0, LOADING_SIDE + 768, 1136)),
            "res/loading_sides.jpg": sides}
    return out, jpgs
