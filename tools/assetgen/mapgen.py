"""The level map: 13 background pictures that draw one winding path up a 768 x 14729 scroll
container, and the TMX file whose 192 objects put the level buttons on that path.

Picture i (1..13) is shown at scale 2.0 with its lower left corner at y = (i - 1) x 1133, so it
covers container y from (i - 1) x 1133 to (i - 1) x 1133 + 1134. Everything is drawn in one
global coordinate system (half the container's units, y down) and each picture renders its own
slice, so scenery crossing a seam continues in the next picture.
"""
import math
import random

import cairo

from common import CREAM, PLUM, WHITE, canvas, darken, hexrgb, highlight, lighten, to_image

WIDTH, HEIGHT = 768, 14729
PICS, STEP = 13, 1133
PIC_W, PIC_H = 384, 567
LEVELS = 192
AMP, PERIOD, PHASE = 255.0, 1000.0, -math.pi / 2
ROAD = 118.0           # path width in container units
FIRST_Y, LAST_Y = 170.0, HEIGHT - 240.0
BUTTON = 90.0          # level button on screen (180 px at scale 0.5)
WORLD, WORLD_GAP = 20, 1.2  # levels per world; the extra step before a world, in level steps

THEMES = [  # (container y, ground colour)
    (0, "#9ee37f"), (2300, "#7fd6a0"), (3400, "#ffc1dd"), (5600, "#ffb3c8"),
    (6800, "#f7cd8a"), (8800, "#f3c070"), (9900, "#a8ecd6"), (11400, "#bfe3ff"),
    (12900, "#d3c2ff"), (HEIGHT, "#c7b0ff"),
]


def path_x(y):
    return WIDTH / 2 + AMP * math.sin(2 * math.pi * y / PERIOD + PHASE)


def path_points(step=6.0, y0=-300.0, y1=HEIGHT + 300.0):
    pts = []
    y = y0
    while y <= y1:
        pts.append((path_x(y), y))
        y += step
    return pts


def button_positions():
    """192 points spaced evenly along the path, level 1 at the bottom."""
    pts = path_points(2.0, FIRST_Y, LAST_Y)
    acc = [0.0]
    for a, b in zip(pts, pts[1:]):
        acc.append(acc[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    total = acc[-1]
    # Each world of WORLD levels ends with a longer step, room for the game's header across the
    # path between its last level and the next world's first.
    steps = (LEVELS - 1) + WORLD_GAP * ((LEVELS - 1) // WORLD)
    out, j = [], 0
    for i in range(LEVELS):
        target = total * (i + WORLD_GAP * (i // WORLD)) / steps
        while j < len(acc) - 2 and acc[j + 1] < target:
            j += 1
        seg = acc[j + 1] - acc[j]
        t = 0.0 if seg == 0 else (target - acc[j]) / seg
        x = pts[j][0] + (pts[j + 1][0] - pts[j][0]) * t
        y = pts[j][1] + (pts[j + 1][1] - pts[j][1]) * t
        out.append((int(round(x)), int(round(y))))
    return out


def ground(y):
    for (ya, ca), (yb, cb) in zip(THEMES, THEMES[1:]):
        if ya <= y <= yb:
            t = (y - ya) / float(yb - ya)
            t = t * t * (3 - 2 * t)
            a, b = hexrgb(ca), hexrgb(cb)
            return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))
    return hexrgb(THEMES[-1][1])


def gx(x):
    return x / 2.0


def gy(y):
    return (HEIGHT - y) / 2.0


# --- scenery ----------------------------------------------------------------------------------

def _distance_to_path(x, y):
    best = 1e9
    for k in range(-40, 41, 4):
        yy = y + k * 6
        best = min(best, math.hypot(x - path_x(yy), y - yy))
    return best


def _crowded(items, x, y, size):
    for it in items[-14:]:
        if math.hypot(it[1] - x, it[0] - y) < (it[3] + size) * 0.55:
            return True
    return False


def scenery():
    rng = random.Random(2024)
    items = []
    y = 40.0
    while y < HEIGHT:
        for _ in range(6):
            x = rng.uniform(20, WIDTH - 20)
            kind = rng.choice(["tree", "tree", "lolly", "flower", "flower", "cane", "bush",
                               "mushroom"])
            size = {"tree": 96, "lolly": 60, "flower": 26, "cane": 54, "bush": 56,
                    "mushroom": 44}[kind] * rng.uniform(0.8, 1.25)
            if _distance_to_path(x, y) > ROAD / 2 + size * 0.6 + 30 and not _crowded(items, x, y, size):
                items.append((y, x, kind, size, rng.randrange(1 << 30)))
        y += rng.uniform(70, 110)
    items.sort(key=lambda it: -it[0])  # far (higher) first so nearer ones overlap them
    return items


PALETTE = [hexrgb(c) for c in ("#ff5fa8", "#ffd23f", "#5fc8ff", "#9b6bff", "#ff7b4f", "#4fdc8e")]


def draw_item(ctx, item):
    y, x, kind, size, seed = item
    rng = random.Random(seed)
    X, Y, s = gx(x), gy(y), size / 2.0
    ctx.save()
    # Ground shadow.
    ctx.translate(X, Y)
    ctx.save()
    ctx.scale(1, 0.35)
    ctx.arc(0, s * 0.9 / 0.35 * 0.35, s * 0.8, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(0, 0, 0, 0.14)
    ctx.fill()
    col = rng.choice(PALETTE)
    if kind == "tree":
        ctx.rectangle(-s * 0.12, -s * 0.1, s * 0.24, s * 0.95)
        ctx.set_source_rgb(0.55, 0.33, 0.18)
        ctx.fill()
        for dx, dy, r in ((-0.35, -0.55, 0.5), (0.35, -0.55, 0.5), (0, -0.85, 0.55)):
            ctx.arc(s * dx, s * dy, s * r, 0, 2 * math.pi)
            ctx.set_source_rgb(*darken(col, 0.05))
            ctx.fill()
        ctx.arc(0, -s * 0.7, s * 0.45, 0, 2 * math.pi)
        ctx.set_source_rgb(*lighten(col, 0.15))
        ctx.fill()
        highlight(ctx, -s * 0.2, -s * 1.0, s * 0.25, s * 0.12, alpha=0.5)
    elif kind == "lolly":
        ctx.rectangle(-s * 0.07, -s * 0.4, s * 0.14, s * 1.3)
        ctx.set_source_rgb(*CREAM)
        ctx.fill()
        ctx.arc(0, -s * 0.6, s * 0.55, 0, 2 * math.pi)
        ctx.set_source_rgb(*col)
        ctx.fill_preserve()
        ctx.set_source_rgba(*PLUM, 0.5)
        ctx.set_line_width(1.2)
        ctx.stroke()
        ctx.set_source_rgba(1, 1, 1, 0.85)
        ctx.set_line_width(s * 0.12)
        for i in range(30):
            a, r = i * 0.4, s * 0.5 * i / 30
            (ctx.move_to if i == 0 else ctx.line_to)(r * math.cos(a), -s * 0.6 + r * math.sin(a))
        ctx.stroke()
    elif kind == "flower":
        for i in range(5):
            a = i * 2 * math.pi / 5
            ctx.arc(s * 0.45 * math.cos(a), s * 0.45 * math.sin(a), s * 0.38, 0, 2 * math.pi)
            ctx.set_source_rgb(*lighten(col, 0.35))
            ctx.fill()
        ctx.arc(0, 0, s * 0.3, 0, 2 * math.pi)
        ctx.set_source_rgb(1, 0.9, 0.3)
        ctx.fill()
    elif kind == "cane":
        ctx.move_to(s * 0.1, s * 0.9)
        ctx.line_to(s * 0.1, -s * 0.5)
        ctx.arc_negative(-s * 0.2, -s * 0.5, s * 0.3, 0, math.pi)
        ctx.set_source_rgb(*WHITE)
        ctx.set_line_width(s * 0.24)
        ctx.stroke_preserve()
        ctx.set_source_rgb(0.9, 0.15, 0.2)
        ctx.set_dash([s * 0.18, s * 0.18])
        ctx.stroke()
        ctx.set_dash([])
    elif kind == "bush":
        for dx, r in ((-0.4, 0.45), (0.4, 0.45), (0, 0.6)):
            ctx.arc(s * dx, -s * 0.2, s * r, 0, 2 * math.pi)
            ctx.set_source_rgb(*darken(ground(y), 0.2))
            ctx.fill()
        for i in range(4):
            ctx.arc(rng.uniform(-s * 0.6, s * 0.6), rng.uniform(-s * 0.6, 0), s * 0.1, 0, 2 * math.pi)
            ctx.set_source_rgb(*col)
            ctx.fill()
    else:  # mushroom
        ctx.rectangle(-s * 0.2, -s * 0.2, s * 0.4, s * 0.8)
        ctx.set_source_rgb(*CREAM)
        ctx.fill()
        ctx.arc(0, -s * 0.2, s * 0.6, math.pi, 0)
        ctx.close_path()
        ctx.set_source_rgb(*col)
        ctx.fill()
        for dx in (-0.3, 0.1, 0.35):
            ctx.arc(s * dx, -s * 0.45, s * 0.09, 0, 2 * math.pi)
            ctx.set_source_rgb(*WHITE)
            ctx.fill()
    ctx.restore()


def draw_road(ctx, pts):
    def trace():
        ctx.move_to(gx(pts[0][0]), gy(pts[0][1]))
        for x, y in pts[1:]:
            ctx.line_to(gx(x), gy(y))

    for width, col in ((ROAD / 2 + 10, (0, 0, 0, 0.12)), (ROAD / 2 + 5, (*hexrgb("#c98a4e"), 1)),
                       (ROAD / 2, (*hexrgb("#ffe7b8"), 1)), (ROAD / 2 - 14, (*hexrgb("#fff3d6"), 1))):
        trace()
        ctx.set_line_width(width)
        ctx.set_source_rgba(*col)
        ctx.stroke()
    trace()
    ctx.set_dash([6, 12])
    ctx.set_line_width(3)
    ctx.set_source_rgba(*hexrgb("#f0b0cf"), 0.9)
    ctx.stroke()
    ctx.set_dash([])


def draw_pads(ctx, buttons):
    for x, y in buttons:
        ctx.save()
        ctx.translate(gx(x), gy(y) + 4)
        ctx.scale(1, 0.55)
        ctx.arc(0, 0, BUTTON / 2 * 0.62, 0, 2 * math.pi)
        ctx.restore()
        ctx.set_source_rgba(*hexrgb("#b06a9a"), 0.35)
        ctx.fill()


# The meadow beside the path, for the bars of a wide window: each picture has a left and a right
# piece of SIDE_W container units (drawn at half size, like the pictures), in the same global
# coordinates, so the ground, the light patches and the scenery that crosses the column's edge
# carry on across it. The side pieces have scenery of their own, kept clear of the column.
SIDE_W = 768


def side_scenery():
    rng = random.Random(4048)
    items = []
    y = 30.0
    while y < HEIGHT:
        for _ in range(5):
            left = rng.random() < 0.5
            x = rng.uniform(-SIDE_W + 30, -40) if left else rng.uniform(WIDTH + 40, WIDTH + SIDE_W - 30)
            kind = rng.choice(["tree", "tree", "lolly", "flower", "flower", "cane", "bush",
                               "mushroom"])
            size = {"tree": 96, "lolly": 60, "flower": 26, "cane": 54, "bush": 56,
                    "mushroom": 44}[kind] * rng.uniform(0.8, 1.25)
            # Wholly outside the column (the column pictures do not draw these).
            if (x + size < 0 or x - size > WIDTH) and not _crowded(items, x, y, size):
                items.append((y, x, kind, size, rng.randrange(1 << 30)))
        y += rng.uniform(60, 100)
    return items


def picture(i, items, pts, buttons, x0=0, width=WIDTH, extra=()):
    """Picture i's slice of the map from container x0 to x0 + width."""
    surf, ctx = canvas(int(width / 2), PIC_H)
    y0 = (i - 1) * STEP
    top_design = y0 + 2 * PIC_H
    ctx.translate(-gx(x0), -gy(top_design))
    # Ground: a colour that depends only on the container y, so neighbours agree at the seam.
    for k in range(0, 2 * PIC_H + 8, 4):
        yy = y0 + k
        ctx.rectangle(gx(x0), gy(yy) - 2.5, width / 2, 3)
        ctx.set_source_rgb(*ground(yy))
        ctx.fill()
    # Soft light patches.
    for px, py, r in light_patches():
        if abs(py - (y0 + PIC_H)) > PIC_H + r + 10 or px + r < x0 or px - r > x0 + width:
            continue
        g = cairo.RadialGradient(gx(px), gy(py), 0, gx(px), gy(py), r / 2)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.22)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.arc(gx(px), gy(py), r / 2, 0, 2 * math.pi)
        ctx.fill()
    draw_road(ctx, pts)
    draw_pads(ctx, buttons)
    near = [it for it in list(items) + list(extra) if abs(it[0] - (y0 + PIC_H)) < PIC_H + it[3] * 2 + 20]
    near.sort(key=lambda it: -it[0])  # far (higher) first so nearer ones overlap them
    for it in near:
        draw_item(ctx, it)
    return to_image(surf).convert("RGB")


def light_patches():
    rng = random.Random(31)
    out = [(rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(30, 90)) for _ in range(260)]
    rng = random.Random(32)
    for _ in range(360):
        left = rng.random() < 0.5
        x = rng.uniform(-SIDE_W, 0) if left else rng.uniform(WIDTH, WIDTH + SIDE_W)
        out.append((x, rng.uniform(0, HEIGHT), rng.uniform(30, 90)))
    return out


# The TMX map. It is a Tiled map a designer can open: 768 x 14729 px (one column of 13 cells, one
# per picture step), the 13 pictures as tile objects in the layer "Pictures" (locked: the game
# draws them itself from Sprites/N.jpg, they are there to edit against) and the level buttons as
# tile objects in "Object Layer 1", each showing btn.png at its on-screen size.
#
# Where the game puts a button: the page hangs the map node in the scroll container by its
# bottom centre (anchor 0.5, 0) at the container's origin, so the map's own coordinates run half a
# map width (384) to the right of the container's, and a button's centre at container (cx, cy)
# is the map point (cx + 384, cy). That map point is what the game reads, as the integer
# properties "x" and "y". The layer "Object Layer 1" carries the same shift as a layer offset
# (offsetx = -384), so Tiled draws the buttons exactly where the game does, over the pictures.
# Tiled places a tile object by its bottom-left corner with y down from the map's top: the
# attributes of a 90 x 90 button centred on the map point (mx, my) are x = mx - 45,
# y = 14729 - my + 45.
MAP_OFFSET_X = WIDTH // 2          # the map node's anchor shift, 0.5 x the map width
BUTTON_PX = 180                    # btn.png; shown at scale 0.5
PICTURE_H = 2 * PIC_H              # 1134: a picture shown at scale 2.0


def map_point(container_x, container_y):
    """The map coordinates (the "x"/"y" properties) of a button centred at a container point."""
    return container_x + MAP_OFFSET_X, container_y


def tmx(buttons):
    first_button_gid = PICS + 1
    ids = iter(range(1, 10000))
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!-- The level map for Tiled. "Object Layer 1": one tile object per level, named by its',
        '     number; the game reads the integer properties "x" and "y", the button centre in map',
        '     coordinates (the layer offset of -384 shows them where the game draws them). When',
        '     you move a button, set its "x" and "y" to its new centre plus 384 in x. -->',
        '<map version="1.10" orientation="orthogonal" renderorder="right-down" width="1" '
        'height="%d" tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="3" '
        'nextobjectid="%d">' % (PICS, WIDTH, STEP, PICS + len(buttons) + 1),
        ' <properties>',
        '  <property name="about" value="Button centres: properties x, y = container x + %d, '
        'container y (y up). Pictures: drawn by the game at (0, (i - 1) x %d), scale 2."/>'
        % (MAP_OFFSET_X, STEP),
        ' </properties>',
        ' <tileset firstgid="1" name="map pictures" tilewidth="%d" tileheight="%d" '
        'tilecount="%d" columns="0">' % (PIC_W, PIC_H, PICS),
        '  <grid orientation="orthogonal" width="1" height="1"/>']
    for i in range(1, PICS + 1):
        lines.append('  <tile id="%d">' % (i - 1))
        lines.append('   <image width="%d" height="%d" source="%d.jpg"/>' % (PIC_W, PIC_H, i))
        lines.append('  </tile>')
    lines += [' </tileset>',
              ' <tileset firstgid="%d" name="level buttons" tilewidth="%d" tileheight="%d" '
              'tilecount="2" columns="0">' % (first_button_gid, BUTTON_PX, BUTTON_PX),
              '  <grid orientation="orthogonal" width="1" height="1"/>',
              '  <tile id="0">',
              '   <image width="%d" height="%d" source="btn.png"/>' % (BUTTON_PX, BUTTON_PX),
              '  </tile>',
              '  <tile id="1">',
              '   <image width="%d" height="%d" source="lockedbtn.png"/>' % (BUTTON_PX, BUTTON_PX),
              '  </tile>',
              ' </tileset>',
              ' <objectgroup id="1" name="Pictures" locked="1">']
    for i in range(1, PICS + 1):
        bottom = (i - 1) * STEP
        lines.append('  <object id="%d" name="picture %d" gid="%d" x="0" y="%d" width="%d" '
                     'height="%d"/>' % (next(ids), i, i, HEIGHT - bottom, WIDTH, PICTURE_H))
    lines.append(' </objectgroup>')
    lines.append(' <objectgroup id="2" name="Object Layer 1" offsetx="%d">' % -MAP_OFFSET_X)
    half = int(BUTTON / 2)
    for i, (cx, cy) in enumerate(buttons, 1):
        mx, my = map_point(cx, cy)
        lines.append('  <object id="%d" name="%d" gid="%d" x="%d" y="%d" width="%d" height="%d">'
                     % (next(ids), i, first_button_gid, mx - half, HEIGHT - my + half,
                        int(BUTTON), int(BUTTON)))
        lines.append('   <properties>')
        lines.append('    <property name="x" type="int" value="%d"/>' % mx)
        lines.append('    <property name="y" type="int" value="%d"/>' % my)
        lines.append('   </properties>')
        lines.append('  </object>')
    lines += [' </objectgroup>', '</map>', '']
    return "\n".join(lines).encode("utf-8")


def make_picture(i):
    return picture(i, scenery(), path_points(), button_positions())


def make_sides(i):
    """(left, right): picture i's meadow beside the column."""
    items, extra, pts, buttons = scenery(), side_scenery(), path_points(), button_positions()
    return (picture(i, items, pts, buttons, -SIDE_W, SIDE_W, extra),
            picture(i, items, pts, buttons, WIDTH, SIDE_W, extra))


def make_tmx():
    return tmx(button_positions())
