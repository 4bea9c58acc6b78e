"""Review sheets: every picture of the pack with its name, and the level map stacked with its
buttons, so the art can be checked at a glance."""
import io

from PIL import Image, ImageDraw, ImageFont

import mapgen
from common import FONT_FILE

CELL_W, CELL_H, THUMB = 170, 178, 150


def _checker(w, h, s=10):
    img = Image.new("RGB", (w, h), (236, 236, 240))
    d = ImageDraw.Draw(img)
    for y in range(0, h, s):
        for x in range((y // s) % 2 * s, w, 2 * s):
            d.rectangle([x, y, x + s - 1, y + s - 1], fill=(210, 210, 218))
    return img


def _pictures(frames, files):
    items = [("frame " + k + ".png", v) for k, v in sorted(frames.items())]
    for k in sorted(files):
        if k.endswith((".png", ".jpg")) and not k.startswith("res/assests/") \
                and not k.endswith("_0.png"):
            items.append((k, Image.open(io.BytesIO(files[k])).convert("RGBA")))
    for k in sorted(files):
        if k.endswith("_0.png"):
            items.append((k + " (font page)", Image.open(io.BytesIO(files[k])).convert("RGBA")))
    return items


def contact_sheet(path, frames, files, cols=12):
    items = _pictures(frames, files)
    rows = (len(items) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * CELL_W, rows * CELL_H), (255, 255, 255))
    font = ImageFont.truetype(FONT_FILE, 11)
    tile = _checker(THUMB, THUMB - 10)
    d = ImageDraw.Draw(sheet)
    for i, (name, img) in enumerate(items):
        x0, y0 = (i % cols) * CELL_W + 10, (i // cols) * CELL_H + 6
        sheet.paste(tile, (x0, y0))
        scale = min(1.0, THUMB / img.width, (THUMB - 10) / img.height)
        if img.width * scale < 40 and img.height * scale < 40:
            scale = min(2.0, THUMB / img.width, (THUMB - 10) / img.height)
        im = img.resize((max(1, round(img.width * scale)), max(1, round(img.height * scale))),
                        Image.LANCZOS)
        px = x0 + (THUMB - im.width) // 2
        py = y0 + (THUMB - 10 - im.height) // 2
        sheet.paste(im, (px, py), im)
        label = name if len(name) <= 26 else "..." + name[-23:]
        d.text((x0, y0 + THUMB - 6), label, fill=(40, 20, 60), font=font)
        d.text((x0, y0 + THUMB + 7), "%dx%d" % img.size, fill=(120, 100, 140), font=font)
    sheet.save(path)


def map_preview(path, files):
    """The 13 pictures at their place (half scale: 384 x 7365) with every button drawn on."""
    h = (mapgen.HEIGHT + 1) // 2
    img = Image.new("RGB", (mapgen.PIC_W, h), (0, 0, 0))
    for i in range(1, mapgen.PICS + 1):
        pic = Image.open(io.BytesIO(files["res/Sprites/%d.jpg" % i])).convert("RGB")
        top = mapgen.gy((i - 1) * mapgen.STEP + 2 * mapgen.PIC_H)
        img.paste(pic, (0, int(round(top))))
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype(FONT_FILE, 14)
    r = mapgen.BUTTON / 4
    for n, (x, y) in enumerate(mapgen.button_positions(), 1):
        X, Y = mapgen.gx(x), mapgen.gy(y)
        d.ellipse([X - r, Y - r, X + r, Y + r], fill=(255, 95, 168), outline=(74, 28, 94), width=3)
        d.text((X, Y), str(n), fill=(255, 255, 255), font=font, anchor="mm")
    img.save(path)
