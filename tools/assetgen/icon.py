"""The application icon: three candies on a plum tile with a soft gold glow.

    /usr/bin/python3 tools/assetgen/assetgen.py --icons DIR

writes DIR/NxN/apps/sweetswap.png for every size in SIZES (the freedesktop "hicolor" theme's
layout, so the folder installs as it stands). Each size is drawn afresh at its own resolution
rather than scaled down from the largest, so the small ones stay crisp.
"""
import os

import cairo

from candies import draw_candy_body
from common import GOLD, PLUM, canvas, darken, lighten, png_bytes, rounded_rect, soft_glow, \
    to_image

SIZES = (48, 64, 128, 192, 256, 512)
NAME = "sweetswap"


def draw(ctx, size):
    s = float(size)
    # The tile: a rounded square with a plum gradient and a light rim.
    rounded_rect(ctx, s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.2)
    grad = cairo.LinearGradient(0, 0, 0, s)
    grad.add_color_stop_rgb(0, *lighten(PLUM, 0.28))
    grad.add_color_stop_rgb(1, *darken(PLUM, 0.25))
    ctx.set_source(grad)
    ctx.fill_preserve()
    ctx.set_line_width(max(1.0, s * 0.025))
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.stroke()
    soft_glow(ctx, s * 0.5, s * 0.52, s * 0.42, GOLD, 0.45)
    # A swap in progress: a red and a blue candy side by side, a yellow one above them.
    draw_candy_body(ctx, 2, s * 0.5, s * 0.31, s * 0.16)
    draw_candy_body(ctx, 5, s * 0.31, s * 0.64, s * 0.17)
    draw_candy_body(ctx, 4, s * 0.69, s * 0.64, s * 0.17)


def icon_png(size):
    surf, ctx = canvas(size, size)
    draw(ctx, size)
    return png_bytes(to_image(surf))


def write_icons(out):
    """Writes every size under `out`; returns the paths written."""
    paths = []
    for size in SIZES:
        folder = os.path.join(out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, NAME + ".png")
        data = icon_png(size)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    paths.append(path)
                    continue
        except OSError:
            pass
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
        paths.append(path)
    return paths
