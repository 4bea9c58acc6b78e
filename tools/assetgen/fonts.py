"""Bitmap fonts in the BMFont text format, kerning pairs taken from the font.

score.fnt: DejaVu Sans Bold with an outline and a gradient fill, every printable ASCII character
(scores, counts, the big numbers of the HUD).
panelfont-export.fnt: the same look, digits for the level numbers on the map buttons.
body.fnt: the body text (notices, panels, cards, the map's world names): Quicksand Bold, a
rounded open face, plain white with no outline so the game tints it with the label's colour.
"""
import numpy as np
from PIL import Image, ImageDraw, ImageFont

import os

from common import BODY_FONT_FILE, FONT_FILE
from sheets import shelf_pack

PAD = 2


def _gradient_glyph(font, ch, stroke, top, bottom, outline, asc, line_h):
    x0, y0, x1, y1 = font.getbbox(ch, stroke_width=stroke, anchor="ls")
    w, h = max(1, x1 - x0) + 2 * PAD, max(1, y1 - y0) + 2 * PAD
    origin = (-x0 + PAD, -y0 + PAD)
    fill_mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(fill_mask).text(origin, ch, font=font, fill=255, anchor="ls")
    all_mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(all_mask).text(origin, ch, font=font, fill=255, anchor="ls",
                                  stroke_width=stroke, stroke_fill=255)
    # Gradient over the cap height, the same for every glyph so lines look even.
    cap = font.size * 0.73
    ys = (np.arange(h) + (y0 - PAD) + cap) / cap
    t = np.clip(ys, 0.0, 1.0)[:, None]
    rgb = np.zeros((h, w, 3), dtype=np.float32)
    for i in range(3):
        col = top[i] + (bottom[i] - top[i]) * t
        rgb[:, :, i] = np.broadcast_to(col, (h, w))
    fm = np.asarray(fill_mask, dtype=np.float32)[:, :, None] / 255.0
    out_rgb = rgb * fm + np.array(outline, dtype=np.float32)[None, None, :] * (1 - fm)
    alpha = np.asarray(all_mask, dtype=np.float32)
    arr = np.dstack([np.clip(out_rgb * 255 + 0.5, 0, 255), alpha]).astype(np.uint8)
    img = Image.fromarray(arr, "RGBA")
    xoff = x0 - PAD
    yoff = asc + (y0 - PAD)  # from the top of the line
    return img, xoff, yoff


def make_font(face_name, size, stroke, chars, top, bottom, outline, page_file, font_file=FONT_FILE):
    if not os.path.exists(font_file):
        raise SystemExit("font %s is missing: run scripts/install-deps.sh" % font_file)
    font = ImageFont.truetype(font_file, size)
    asc, desc = font.getmetrics()
    asc += stroke
    line_h = asc + desc + stroke
    glyphs = {}
    for ch in chars:
        if ch == " ":
            continue
        glyphs[ch] = _gradient_glyph(font, ch, stroke, top, bottom, outline, asc, line_h)
    sizes = [(ord(c), g[0].width, g[0].height) for c, g in sorted(glyphs.items())]
    pw, ph, pos = shelf_pack(sizes, max_side=2048, pad=2)
    page = Image.new("RGBA", (pw, ph), (0, 0, 0, 0))
    lines = []
    for c, (img, _, _) in sorted(glyphs.items()):
        page.paste(img, pos[ord(c)])
    lines.append('info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 '
                 'smooth=1 aa=1 padding=0,0,0,0 spacing=2,2 outline=%d' % (face_name, size, stroke))
    lines.append("common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 "
                 "alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0" % (line_h, asc, pw, ph))
    lines.append('page id=0 file="%s"' % page_file)
    char_lines = []
    for ch in sorted(chars, key=ord):
        adv = int(round(font.getlength(ch))) + stroke
        if ch == " ":
            char_lines.append("char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 "
                              "xadvance=%d page=0 chnl=15" % adv)
            continue
        img, xo, yo = glyphs[ch]
        x, y = pos[ord(ch)]
        char_lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d "
                          "xadvance=%d page=0 chnl=15" % (ord(ch), x, y, img.width, img.height,
                                                          xo, yo, adv))
    lines.append("chars count=%d" % len(char_lines))
    lines += char_lines
    kerns = []
    solo = {c: font.getlength(c) for c in chars}
    alnum = [c for c in sorted(chars) if c.isalnum() or c in ".,"]
    for a in alnum:
        for b in alnum:
            k = int(round(font.getlength(a + b) - solo[a] - solo[b]))
            if k != 0:
                kerns.append("kerning first=%d second=%d amount=%d" % (ord(a), ord(b), k))
    lines.append("kernings count=%d" % len(kerns))
    lines += kerns
    return ("\n".join(lines) + "\n").encode("utf-8"), page


def make():
    """{path: bytes or PIL image}"""
    out = {}
    ascii_chars = "".join(chr(c) for c in range(32, 127))
    fnt, page = make_font("DejaVu Sans Bold", 54, 5, ascii_chars,
                          (1.0, 1.0, 0.93), (1.0, 0.78, 0.22), (0.29, 0.11, 0.37), "score_0.png")
    out["res/assests/score.fnt"] = fnt
    out["res/assests/score_0.png"] = page
    fnt, page = make_font("DejaVu Sans Bold", 80, 7, " 0123456789",
                          (1.0, 1.0, 1.0), (0.8, 0.9, 1.0), (0.29, 0.11, 0.37),
                          "panelfont-export_0.png")
    out["res/Sprites/panelfont-export.fnt"] = fnt
    out["res/Sprites/panelfont-export_0.png"] = page
    white = (1.0, 1.0, 1.0)
    fnt, page = make_font("Quicksand Bold", 48, 0, ascii_chars, white, white, white, "body_0.png",
                          BODY_FONT_FILE)
    out["res/assests/body.fnt"] = fnt
    out["res/assests/body_0.png"] = page
    return out
