"""Sprite-sheet packing and the XML property-list writers (sheets, frame animations and
particle systems), in the layouts the common texture packers and particle designers write.

Frames are packed untrimmed and unrotated by a shelf packer: tallest first, left to right,
a new shelf when a row is full. A page is a power of two wide and only as tall as its shelves
(rounded up to four rows), up to 2048 x 2048: the game draws pages without mipmaps, where any
height works, and every empty row below the last shelf would cost memory once uploaded.
"""
from xml.sax.saxutils import escape

from PIL import Image

MAX_PAGE = 2048
PAD = 2
ROW_ALIGN = 4  # page heights are a whole number of 4-row blocks, as software rasterizers store them


def shelf_pack(sizes, max_side=MAX_PAGE, pad=PAD):
    """sizes: list of (key, w, h). Returns (page_w, page_h, {key: (x, y)}); raises when the
    pictures do not fit one page of max_side."""
    order = sorted(sizes, key=lambda s: (-s[2], -s[1], s[0]))
    area = sum((w + pad) * (h + pad) for _, w, h in sizes)
    widest = max(w for _, w, _ in sizes) + pad
    width = 64
    while width < widest or width * width < area * 1.1:
        width *= 2
    while width <= max_side:
        pos, x, y, shelf_h = {}, pad, pad, 0
        for key, w, h in order:
            if x + w + pad > width:
                x, y, shelf_h = pad, y + shelf_h + pad, 0
            pos[key] = (x, y)
            x += w + pad
            shelf_h = max(shelf_h, h)
        height = (y + shelf_h + pad + ROW_ALIGN - 1) // ROW_ALIGN * ROW_ALIGN
        if height <= max_side:
            return width, height, pos
        width *= 2
    raise ValueError("pictures do not fit a %d x %d page" % (max_side, max_side))


def pack_page(images):
    """images: {key: PIL RGBA}. Returns (page image, {key: (x, y, w, h)})."""
    sizes = [(k, im.width, im.height) for k, im in sorted(images.items())]
    pw, ph, pos = shelf_pack(sizes)
    page = Image.new("RGBA", (pw, ph), (0, 0, 0, 0))
    rects = {}
    for k, im in sorted(images.items()):
        x, y = pos[k]
        _extrude(page, im, x, y)
        page.paste(im, (x, y))
        rects[k] = (x, y, im.width, im.height)
    return page, rects


def _extrude(page, im, x, y):
    """Copies the frame's outermost pixels one pixel out into the padding around it. A sprite
    drawn at a scale that is not 1 samples half a texel beyond its frame at the edges; without
    this, frames meant to tile edge to edge (the board's rim pieces, the checker tiles) pick
    up the transparent padding there and show light seams between them."""
    w, h = im.size
    page.paste(im.crop((0, 0, w, 1)), (x, y - 1))
    page.paste(im.crop((0, h - 1, w, h)), (x, y + h))
    page.paste(im.crop((0, 0, 1, h)), (x - 1, y))
    page.paste(im.crop((w - 1, 0, w, h)), (x + w, y))
    for cx, cy, px, py in ((0, 0, -1, -1), (w - 1, 0, w, -1), (0, h - 1, -1, h),
                           (w - 1, h - 1, w, h)):
        page.putpixel((x + px, y + py), im.getpixel((cx, cy)))


# --- property lists ---------------------------------------------------------------------------

HEADER = ('<?xml version="1.0" encoding="UTF-8"?>\n'
          '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
          '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
          '<plist version="1.0">\n')


def _value(v, ind):
    pad = "    " * ind
    if isinstance(v, bool):
        return pad + ("<true/>" if v else "<false/>")
    if isinstance(v, int):
        return pad + "<integer>%d</integer>" % v
    if isinstance(v, float):
        return pad + "<real>%s</real>" % _real(v)
    if isinstance(v, str):
        return pad + "<string>%s</string>" % escape(v)
    if isinstance(v, dict):
        lines = [pad + "<dict>"]
        for k, x in v.items():
            lines.append(pad + "    <key>%s</key>" % escape(k))
            lines.append(_value(x, ind + 1))
        lines.append(pad + "</dict>")
        return "\n".join(lines)
    if isinstance(v, list):
        lines = [pad + "<array>"]
        lines += [_value(x, ind + 1) for x in v]
        lines.append(pad + "</array>")
        return "\n".join(lines)
    raise TypeError(type(v))


def _real(f):
    s = "%.6f" % f
    s = s.rstrip("0")
    return s + "0" if s.endswith(".") else s


def plist(root):
    """A property list document (dict keys keep their insertion order) as UTF-8 bytes."""
    return (HEADER + _value(root, 0) + "\n</plist>\n").encode("utf-8")


def sheet_plist(rects, page_name, page_size):
    frames = {}
    for k in sorted(rects):
        x, y, w, h = rects[k]
        frames[k + ".png"] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h),
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
            "sourceSize": "{%d,%d}" % (w, h),
        }
    meta = {
        "format": 2,
        "realTextureFileName": page_name,
        "size": "{%d,%d}" % page_size,
        "smartupdate": "",
        "textureFileName": page_name,
    }
    return plist({"frames": frames, "metadata": meta})


def animation_plist(animations, sheets):
    """animations: {name: (frame names, delay)}; sheets: the sheet files holding the frames."""
    anims = {}
    for name in sorted(animations):
        names, delay = animations[name]
        anims[name] = {"delay": float(delay), "frames": list(names)}
    return plist({"animations": anims,
                  "properties": {"format": 1, "spritesheets": list(sheets)}})
