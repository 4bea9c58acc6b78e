"""The game screen's heads-up pieces, first-play guide banners, score pop-ups, star marks and the
game background with its side pieces.

Every picture here is drawn for the spot the game puts it at, on every window shape: the
visible area is 768 wide and between 1024 (a square or landscape window, letterboxed) and about
1700 (a tall phone) high, and the positions follow the visible height.

- The top panels are centred at 0.95 h: at h = 1024 a picture more than 102 px high is cut by
  the window's top edge, so they are 120 high with 14 px of nothing at the top. Their values sit
  at 0.93 h, lower in the panel on taller screens (down to 60 px under the panels' centre on a
  1700-high screen), so the value well reaches down to the panels' bottom edge. On a 4:3 screen
  that edge comes down to the star bar: the goal panel's lower left corner is rounded wide to
  clear the third star.
- The moves badge (0.94 h) is 108 high with 6 px of nothing at the top.
- The star marks sit at 0.22 of the star bar's height: each star is drawn 7.5 px above its
  picture's centre, so it shows centred on the bar.
- The guide banners are shown at 1.17 under the board, their ribbons from 124 in (right of the
  pause button); level 4's banner is drawn 148 px left of its picture's centre (the rest is
  empty), and the game places its picture accordingly.
- The score pop-ups (points70_K at 0.8, points120_K at 0.6) are narrower on screen than a cell
  (84), so the pop-ups of neighbouring cells never run together.
"""
import math
import random

import cairo

from common import (CREAM, GOLD, GOLD_DARK, PLUM, WHITE, darken, hexrgb, highlight, lighten,
                    lollipop, outlined_text, render, rounded_rect, soft_glow, star, vgradient)

PANEL_TOP = hexrgb("#ff8fc8")
PANEL_BOT = hexrgb("#c2418f")
WELL = hexrgb("#5a1846")

# --- top panels -------------------------------------------------------------------------------

PANEL_H = 120
PANEL_TOP_GAP = 14  # nothing in the top rows: cut off on a 4:3 screen
BADGE_H, BADGE_TOP_GAP = 108, 6


def _body_path(ctx, x, y, w, h, r, r_bottom_left):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r_bottom_left, y + h - r_bottom_left, r_bottom_left, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def _panel_body(ctx, x, y, w, h, r=22, r_bottom_left=22):
    _body_path(ctx, x + 2, y + 5, w - 4, h - 5, r, r_bottom_left)
    ctx.set_source_rgba(0, 0, 0, 0.28)
    ctx.fill()
    _body_path(ctx, x + 3, y + 2, w - 6, h - 7, r, r_bottom_left)
    ctx.set_source(vgradient(ctx, y, y + h, [(0, lighten(PANEL_TOP, 0.2)), (0.5, PANEL_TOP),
                                            (1, PANEL_BOT)]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(5)
    ctx.stroke()
    rounded_rect(ctx, x + 10, y + 7, w - 20, 14, 7)
    ctx.set_source_rgba(1, 1, 1, 0.3)
    ctx.fill()


def caption_panel(ctx, w, h, caption, left=0, r_bottom_left=22):
    """A top panel: its caption in a slim band at the top and a dark well under it, where the
    game draws the value (and the goal counters). `left` px at the left stay empty."""
    y0 = PANEL_TOP_GAP
    _panel_body(ctx, left, y0, w - left, h - y0, r_bottom_left=r_bottom_left)
    well_r = max(14, r_bottom_left - 10)
    _body_path(ctx, left + 12, y0 + 24, w - left - 24, h - y0 - 33, 14, well_r)
    ctx.set_source(vgradient(ctx, y0 + 24, h, [(0, darken(WELL, 0.1)), (1, WELL)]))
    ctx.fill_preserve()
    ctx.set_source_rgba(*darken(PANEL_BOT, 0.45), 0.9)
    ctx.set_line_width(2)
    ctx.stroke()
    outlined_text(ctx, caption, left + (w - left) / 2, y0 + 12, 15, fill=WHITE, outline=PLUM,
                  outline_w=3, shadow=False)


def moves_badge(ctx, w, h):
    y0 = BADGE_TOP_GAP
    rounded_rect(ctx, 6, y0 + 5, w - 12, h - y0 - 6, 36)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    rounded_rect(ctx, 6, y0, w - 12, h - y0 - 6, 36)
    ctx.set_source(vgradient(ctx, y0, h, [(0, hexrgb("#9a7bff")), (1, hexrgb("#5a34c8"))]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(5)
    ctx.stroke()
    rounded_rect(ctx, 20, y0 + 29, w - 40, h - y0 - 42, 20)
    ctx.set_source_rgba(0.12, 0.04, 0.2, 0.4)
    ctx.fill()
    outlined_text(ctx, "MOVES", w / 2, y0 + 16, 16, fill=WHITE, outline=PLUM, outline_w=3,
                  shadow=False)


def anchor_strip(ctx, w, h):
    # Invisible in the game (opacity 0): only its width matters, it spaces the goal counters
    # (three goals 60 apart, two 77). A faint strip for reviewers.
    rounded_rect(ctx, 1, 1, w - 2, h - 2, 10)
    ctx.set_source_rgba(1, 1, 1, 0.15)
    ctx.fill()


# --- star marks -------------------------------------------------------------------------------

STAR_LIFT = 7.5  # the bar's middle lies this far above the marks' point


def star_mark(ctx, w, h, reached):
    """A star for the star bar, drawn 7.5 px above the middle of its w x (w + 15) picture (a
    star's box middle lies above its centre: the lower points are shorter)."""
    cx, cy = w / 2, w / 2 + 2
    r = w / 2 - 3
    star(ctx, cx, cy + 2, r, r * 0.5, round_r=r * 0.12)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    star(ctx, cx, cy, r, r * 0.5, round_r=r * 0.12)
    if reached:
        g = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.4, r * 0.05, cx, cy, r * 1.1)
        g.add_color_stop_rgb(0, *lighten(GOLD, 0.7))
        g.add_color_stop_rgb(0.5, *GOLD)
        g.add_color_stop_rgb(1, *GOLD_DARK)
        ctx.set_source(g)
    else:
        ctx.set_source_rgb(*hexrgb("#c9bfd6"))
    ctx.fill_preserve()
    ctx.set_source_rgb(*PLUM)
    ctx.set_line_width(3.2)
    ctx.stroke()
    if reached:
        highlight(ctx, cx - r * 0.25, cy - r * 0.35, r * 0.3, r * 0.14, alpha=0.7)
    else:
        star(ctx, cx, cy, r * 0.55, r * 0.27, round_r=r * 0.06)
        ctx.set_source_rgb(*hexrgb("#9a8cab"))
        ctx.fill()


# --- first-play guide banners -----------------------------------------------------------------

GUIDE_W, GUIDE_H = 540, 84  # 702 x 109 on screen: 33 of margin each side of a 768 screen


def guide_banner(ctx, w, h, title, sub, shift=0):
    """An opaque ribbon: a bold title over one line of help. A deep violet with a gold rim, so
    it never reads as part of the pink goal introduction panel. `shift` moves the ribbon left
    of the picture's centre."""
    x0 = (w - GUIDE_W) / 2 - shift
    y0 = (h - GUIDE_H) / 2
    rounded_rect(ctx, x0 + 2, y0 + 5, GUIDE_W - 4, GUIDE_H - 5, 20)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    rounded_rect(ctx, x0 + 3, y0 + 2, GUIDE_W - 6, GUIDE_H - 7, 20)
    ctx.set_source(vgradient(ctx, y0, y0 + GUIDE_H, [(0, hexrgb("#5b2a86")),
                                                    (1, hexrgb("#2e0f4a"))]))
    ctx.fill_preserve()
    ctx.set_source_rgb(*GOLD)
    ctx.set_line_width(4)
    ctx.stroke()
    rounded_rect(ctx, x0 + 12, y0 + 7, GUIDE_W - 24, 12, 6)
    ctx.set_source_rgba(1, 1, 1, 0.16)
    ctx.fill()
    cx = x0 + GUIDE_W / 2
    outlined_text(ctx, title, cx, y0 + 31, 34, fill=lighten(GOLD, 0.45), fill2=GOLD,
                  outline=hexrgb("#1c0630"), outline_w=4, max_w=GUIDE_W - 40)
    outlined_text(ctx, sub, cx, y0 + 63, 18, fill=WHITE, outline=hexrgb("#1c0630"),
                  outline_w=2.5, shadow=False, max_w=GUIDE_W - 40)


# --- score pop-ups ----------------------------------------------------------------------------

def points(ctx, w, h, text, fill=WHITE, fill2=hexrgb("#ffe066"), outline=hexrgb("#7a0f4a")):
    """Floating points: compact bold digits with a dark rim, narrower than a cell on screen."""
    outlined_text(ctx, text, w / 2, h / 2, h * 0.6, fill=fill, fill2=fill2,
                  outline=outline, outline_w=h * 0.1, shadow=False, max_w=w - 10)


# The colour of the points a candy scores: its own (kinds 1-5: green, yellow, purple, blue, red),
# gold for anything else. Light top, full colour below, a dark rim of the same hue.
POINT_COLOURS = {0: "#ffc21f", 1: "#3fd45a", 2: "#ffd21f", 3: "#b45cff", 4: "#3f9fff",
                 5: "#ff4a4a"}


def coloured_points(ctx, w, h, text, kind):
    """Bold points in the candy's colour with a white rim and a soft shadow, so they read over
    candies of any colour and over the clearing's smoke."""
    c = hexrgb(POINT_COLOURS[kind])
    outlined_text(ctx, text, w / 2, h / 2, h * 0.66, fill=lighten(c, 0.1), fill2=darken(c, 0.3),
                  outline=WHITE, outline_w=h * 0.065, shadow=True, max_w=w - 12)


# --- game background --------------------------------------------------------------------------

BG_W, BG_H = 768, 1136
SIDE_W = 1024  # each side piece; beyond it the game mirrors the piece
SKY_TOP = hexrgb("#7fc8ff")
SKY_BOT = hexrgb("#ffc4e6")


def _hills(ctx, x0, x1, h, y, color, amp, seed, period=192):
    """A hill line across [x0, x1] that depends only on x (the same on every piece)."""
    rng = random.Random(seed)
    bumps = [(rng.uniform(0.6, 1.2), rng.uniform(0.6, 1.2), rng.uniform(-10, 10))
             for _ in range(64)]
    ctx.move_to(x0, h)
    k0 = math.floor(x0 / period)
    x = k0 * period
    ctx.line_to(x, h)
    ctx.line_to(x, y + bumps[k0 % 64][2])
    while x < x1:
        k = math.floor(x / period)
        a, b, _ = bumps[k % 64]
        nx = x + period
        ctx.curve_to(x + period * 0.3, y - amp * a, nx - period * 0.3, y - amp * b, nx,
                     y + bumps[(k + 1) % 64][2])
        x = nx
    ctx.line_to(x, h)
    ctx.close_path()
    ctx.set_source(vgradient(ctx, y - amp, h, [(0, lighten(color, 0.25)),
                                              (1, darken(color, 0.15))]))
    ctx.fill()


def _cloud(ctx, x, y, s, alpha=0.95):
    for dx, dy, r in ((-1.0, 0.15, 0.55), (-0.35, -0.2, 0.75), (0.4, -0.1, 0.65),
                      (1.0, 0.2, 0.5), (0.0, 0.3, 0.6)):
        ctx.arc(x + dx * s, y + dy * s, r * s, 0, 2 * math.pi)
        ctx.new_sub_path()
    ctx.set_source_rgba(1, 1, 1, alpha)
    ctx.fill()
    for dx, r in ((-0.35, 0.75), (0.4, 0.65)):
        ctx.arc(x + dx * s, y - 0.2 * s + r * s * 0.35, r * s * 0.7, 0.2 * math.pi, 0.8 * math.pi)
        ctx.new_sub_path()
    ctx.set_source_rgba(*hexrgb("#d9c6f2"), 0.35)
    ctx.set_line_width(s * 0.08)
    ctx.stroke()


def _rainbow(ctx, cx, top, r):
    colours = ["#ff7b9c", "#ffb35c", "#ffe36b", "#8fe07a", "#7cc8ff", "#b69bff"]
    width = r * 0.07
    for i, c in enumerate(colours):
        rr = r - i * width
        ctx.arc(cx, top + r, rr - width / 2, math.pi, 2 * math.pi)
        ctx.set_source_rgba(*hexrgb(c), 0.55)
        ctx.set_line_width(width)
        ctx.stroke()


def game_background_wide(ctx, w, h):
    """The whole scene, SIDE_W + BG_W + SIDE_W wide: the middle is the game background, the sides
    carry the same sky and meadow on to a wide window's edges."""
    mid0 = (w - BG_W) / 2
    rng = random.Random(120)
    ctx.set_source(vgradient(ctx, 0, h, [(0, SKY_TOP), (1, SKY_BOT)]))
    ctx.paint()
    # Sun rays from the top centre of the middle.
    ctx.save()
    ctx.translate(w / 2, -h * 0.05)
    for i in range(32):
        ctx.rotate(math.pi / 16)
        ctx.move_to(0, 0)
        ctx.line_to(h * 2.5, -h * 0.1)
        ctx.line_to(h * 2.5, h * 0.1)
        ctx.close_path()
        ctx.set_source_rgba(1, 1, 1, 0.06 if i % 2 else 0.0)
        ctx.fill()
    ctx.restore()
    for _ in range(60):
        x, y, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(12, 60)
        soft_glow(ctx, x, y, r, (1, 1, 1), rng.uniform(0.12, 0.3))
    # The sky band between the star bar and the board (tall phones show it from about 0.12 h
    # to 0.27 h; shorter screens only its top, the board hides the rest): a rainbow over the
    # board and clouds, in the middle two thirds that every tall screen shows.
    _rainbow(ctx, w / 2, h * 0.145, 300)
    for x, y, s in ((mid0 + 210, h * 0.205, 34), (mid0 + 560, h * 0.185, 40),
                    (mid0 + 384, h * 0.255, 28)):
        _cloud(ctx, x, y, s)
    # Clouds on the side pieces, at the heights a letterboxed window shows.
    for x, y, s in ((mid0 - 240, h * 0.2, 46), (mid0 - 700, h * 0.3, 38),
                    (mid0 + BG_W + 260, h * 0.24, 44), (mid0 + BG_W + 720, h * 0.16, 36)):
        _cloud(ctx, x, y, s)
    _hills(ctx, 0, w, h, h * 0.83, hexrgb("#9be37a"), 50, 3)
    # Lollipops stand low in the meadow, under the band below the board where level exits
    # point down (0.05 h of picture under the board on every shape), and whole on a 4:3 screen,
    # which shows the picture from 56 px to 1080 px.
    sweets = ((196, 0.918, 20, "#ff6fa8", "#ffffff"), (318, 0.93, 17, "#8ad8ff", "#ffffff"),
              (462, 0.925, 19, "#ffd23f", "#ff7b2f"), (584, 0.915, 21, "#c58bff", "#ffffff"))
    for x, fy, r, c1, c2 in sweets:
        lollipop(ctx, mid0 + x, h * fy, r, hexrgb(c1), hexrgb(c2))
    # A bigger candy garden on the sides: nothing of the game is drawn there.
    side = ((-120, 0.80, 34, "#ffd23f", "#ff7b2f"), (-300, 0.84, 26, "#ff6fa8", "#ffffff"),
            (-520, 0.79, 38, "#8ad8ff", "#ffffff"), (-820, 0.83, 30, "#c58bff", "#ffffff"))
    for dx, fy, r, c1, c2 in side:
        lollipop(ctx, mid0 + dx, h * fy, r, hexrgb(c1), hexrgb(c2))
        lollipop(ctx, mid0 + BG_W - dx + 40, h * (fy + 0.01), r * 0.9, hexrgb(c2 if c2 !=
                 "#ffffff" else c1), hexrgb("#ffffff"))
    _hills(ctx, 0, w, h, h * 0.965, hexrgb("#5fc96a"), 22, 4)


def background_pieces():
    """{name: PIL image}: the game background and its left and right side pieces."""
    wide = render(SIDE_W * 2 + BG_W, BG_H, game_background_wide)
    return {"res/bgs/portrait/12.jpg": wide.crop((SIDE_W, 0, SIDE_W + BG_W, BG_H)),
            "res/bgs/portrait/12left.jpg": wide.crop((0, 0, SIDE_W, BG_H)),
            "res/bgs/portrait/12right.jpg": wide.crop((SIDE_W + BG_W, 0, 2 * SIDE_W + BG_W,
                                                       BG_H))}


# --- what this module makes -------------------------------------------------------------------

def frames():
    out = {}
    guides = {"hint_3": ("Swap to match 3!", "Line up three of a kind", 0),
              "hint_4": ("Match 4!", "Four in a line make a striped candy", 0),
              "hint_5": ("Match 5!", "Five in a line make a colour bomb", 0),
              # Shown at 0.75 of the width: the ribbon is drawn 148 px (192 on screen) left.
              "hint_tl": ("T or L shape!", "It makes a wrapped bomb", 148)}
    for name, (title, sub, shift) in guides.items():
        out[name] = render(GUIDE_W + 2 * shift, GUIDE_H + 4, guide_banner, title, sub, shift)
    out["newtarget"] = render(150, BADGE_H, moves_badge)
    # The score pop-ups in each candy's colour ("points70_3": 70 points of a purple candy).
    for value, w, h in ((70, 104, 64), (120, 134, 74)):
        for kind in POINT_COLOURS:
            out["points%d_%d" % (value, kind)] = render(w, h, coloured_points, "+%d" % value, kind)
    out["newscoregl"] = render(200, 60, anchor_strip)
    out["newtargetgl"] = render(200, 60, anchor_strip)
    return out


def files():
    """(pngs, jpgs): {name: PIL image} each."""
    pngs = {
        "res/bgs/portrait/scorem.png": render(210, PANEL_H, caption_panel, "SCORE"),
        # The goal counters centre at 0.857 w while the panel centres at 0.84 w: the panel's
        # body starts 16 px in, so it sits around the counters.
        "res/bgs/portrait/targetm.png": render(222, PANEL_H, caption_panel, "GOALS", 16, 40),
        "res/bgs/lockedstar.png": render(46, 61, star_mark, False),
        "res/bgs/star.png": render(52, 67, star_mark, True),
    }
    return pngs, background_pieces()
