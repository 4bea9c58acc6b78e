#!/usr/bin/python3
"""Generates Sweetswap's asset pack: pictures, sprite sheets, frame animations, bitmap fonts,
particle systems, sounds and the level map.

    /usr/bin/python3 tools/assetgen/assetgen.py --out build/data
    /usr/bin/python3 tools/assetgen/assetgen.py --icons build/icons
    /usr/bin/python3 tools/assetgen/assetgen.py --contact-sheet sheet.png [--map-preview map.png]

The output is byte-identical on every run; a file is only rewritten when its bytes change.
The work is spread over a process pool (--jobs, default: the number of cores).
"""
import argparse
import io
import multiprocessing
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import board  # noqa: E402
import candies  # noqa: E402
import common  # noqa: E402
import fonts  # noqa: E402
import hud  # noqa: E402
import mapgen  # noqa: E402
import panels  # noqa: E402
import particles  # noqa: E402
import sounds  # noqa: E402
from sheets import animation_plist, pack_page, sheet_plist  # noqa: E402

SHEET_DIR = "res/assests/"

# Which sheet holds which frames (first matching rule wins).
SHEETS = [
    ("gameplayimages", lambda n: n.startswith(("simple", "row", "column", "tandl_", "special_",
                                               "stone_")) or n in ("12", "collect")),
    ("match", lambda n: n.startswith(("explosion", "match5", "icebreak", "default"))
     or n in candies.NAMES.values()),
    ("worlds", lambda n: n.startswith(("tile", "ice"))),
    ("panelplist", lambda n: n.startswith("target_") and n[7:].isdigit()),
    ("panels", lambda n: n in ("win_panel", "target_home", "target_next", "target_retry",
                               "whoops")),
    ("levelpageElements", lambda n: n.startswith("hint_")),
    # The large, seldom shown panels (a notice, the board's "no more matches") on a page of their
    # own: on panelsnew they made every level hold 2.5 MB of texture it hardly ever draws.
    ("noticepanels", lambda n: n in ("notice_panel", "nomorematch")),
    ("panelsnew", lambda n: True),
]

ANIMATIONS = {
    "res/assests/myanimatio.plist": {
        "icebreak": (["icebreak_%d.png" % i for i in range(1, 7)], 0.05),
        "match5": (["match5_%d.png" % i for i in range(1, 7)], 0.06),
        "match5glow": (["match5glow_%d.png" % i for i in range(1, 9)], 0.06),
    },
    "res/assests/levelpageanimation.plist": {
        "default": (["default_%d.png" % i for i in range(1, 5)], 0.1),
    },
}


# --- jobs (each runs in a worker and returns {"frames": {...}, "files": {...}}) --------------

def job_board_frames():
    return {"frames": board.make_frames()}


def job_board_files():
    return {"files": board.make_files()}


def job_candies():
    from common import render
    # The stone goal's icon carries no engraved count: beside the goal counter a number on the
    # stone would read as a second count.
    pics = {"stone_3": render(board.STONE, board.STONE, board.stone, 3, False),
            "ice-1": render(board.CELL, board.CELL, board.ice_cover),
            # The floor goal's icon sits on the pink goal panel: a deeper jelly, no count badge.
            "floor_goal": render(board.CELL, board.CELL, board.floor_layer, 5, False)}
    return {"frames": candies.make(pics)}


def job_panel_frames():
    return {"frames": panels.frames()}


def job_panel_files():
    pngs, jpgs = panels.files()
    files = dict(pngs)
    files.update({k: common.jpg_bytes(v, 90) for k, v in jpgs.items()})
    return {"files": files}


def job_hud_frames():
    return {"frames": hud.frames()}


def job_hud_files():
    pngs, jpgs = hud.files()
    files = dict(pngs)
    files.update({k: common.jpg_bytes(v, 90) for k, v in jpgs.items()})
    return {"files": files}


def job_fonts():
    return {"files": fonts.make()}


def job_particles():
    from common import render
    tex = {"orb": render(64, 64, board.orb), "twinkle": render(64, 64, board.twinkle)}
    return {"files": particles.make(tex)}


def job_effects():
    return {"files": sounds.make_effects()}


def job_music():
    return {"files": sounds.make_music()}


def job_map(i):
    return {"files": {"res/Sprites/%d.jpg" % i: common.jpg_bytes(mapgen.make_picture(i), 90)}}


def job_map_sides(first, last):
    """The meadow beside the path of pictures first..last in one picture: a row per picture, the
    highest at the top (so rows that touch on the map touch here too), each row its left piece
    then its right one."""
    rows = [mapgen.make_sides(i) for i in range(last, first - 1, -1)]
    w, h = rows[0][0].width, rows[0][0].height
    sides = Image.new("RGB", (2 * w, h * len(rows)))
    for r, (left, right) in enumerate(rows):
        sides.paste(left, (0, r * h))
        sides.paste(right, (w, r * h))
    return {"files": {"res/Sprites/sides%d-%d.jpg" % (first, last): common.jpg_bytes(sides, 90)}}


def job_tmx():
    return {"files": {"res/Sprites/untitled.tmx": mapgen.make_tmx()}}


def _run(job):
    # A failure comes back as text: an exception that cannot be pickled back to the parent would
    # leave the pool waiting for ever.
    try:
        return _run_job(job)
    except BaseException:
        import traceback
        return {"error": "%s%r failed:\n%s" % (job[0], job[1], traceback.format_exc())}


def _run_job(job):
    fn, args = job
    res = globals()[fn](*args)
    # Encode pictures here, in the worker.
    files = res.get("files", {})
    for k, v in list(files.items()):
        if isinstance(v, Image.Image):
            files[k] = common.png_bytes(v)
    return res


JOBS = ([("job_music", ()), ("job_effects", ())] + [("job_map", (i,)) for i in range(1, 14)]
        + [("job_map_sides", (1, 7)), ("job_map_sides", (8, 13))]
        + [("job_board_frames", ()), ("job_candies", ()), ("job_panel_frames", ()),
           ("job_panel_files", ()), ("job_board_files", ()), ("job_fonts", ()),
           ("job_particles", ()), ("job_tmx", ()), ("job_hud_frames", ()),
           ("job_hud_files", ())])


def _encode_page(item):
    name, page = item
    return name, common.png_bytes(page)


def generate(jobs_n):
    frames, files = {}, {}
    with multiprocessing.get_context("fork").Pool(jobs_n) as pool:
        for res in pool.imap_unordered(_run, JOBS):
            if "error" in res:
                pool.terminate()
                sys.exit("assetgen: " + res["error"])
            for k, v in res.get("frames", {}).items():
                assert k not in frames, "frame made twice: " + k
                frames[k] = v
            for k, v in res.get("files", {}).items():
                assert k not in files, "file made twice: " + k
                files[k] = v
        groups = {name: {} for name, _ in SHEETS}
        home = {}
        for k in sorted(frames):
            for name, rule in SHEETS:
                if rule(k):
                    groups[name][k] = frames[k]
                    home[k] = SHEET_DIR + name + ".plist"
                    break
        pages = {}
        for name in sorted(groups):
            page, rects = pack_page(groups[name])
            files[SHEET_DIR + name + ".plist"] = sheet_plist(rects, name + ".png", page.size)
            pages[name] = page
        for name, data in pool.map(_encode_page, sorted(pages.items())):
            files[SHEET_DIR + name + ".png"] = data
    for path, anims in ANIMATIONS.items():
        used = set()
        for _, (names, _) in anims.items():
            for n in names:
                assert n[:-4] in frames, "animation frame missing: " + n
                used.add(home[n[:-4]])
        files[path] = animation_plist(anims, sorted(used))
    return frames, files


def write_pack(out, files):
    written = 0
    for rel in sorted(files):
        data = files[rel]
        path = os.path.join(out, rel)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
        written += 1
    return written


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("--out", help="data root to write the pack into")
    ap.add_argument("--contact-sheet", metavar="PNG", help="draw every picture with its name")
    ap.add_argument("--map-preview", metavar="PNG",
                    help="draw the 13 map pictures stacked with the level buttons on them")
    ap.add_argument("--icons", metavar="DIR",
                    help="draw only the application icon, in the hicolor sizes, into DIR")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args(argv)
    if args.icons:
        import icon
        try:
            icon.write_icons(args.icons)
        except OSError as e:
            print("assetgen: cannot write the icons: %s" % e, file=sys.stderr)
            return 1
        if not (args.out or args.contact_sheet or args.map_preview):
            return 0
    if not (args.out or args.contact_sheet or args.map_preview):
        ap.error("nothing to do: give --out, --icons, --contact-sheet or --map-preview")
    if args.jobs < 1:
        ap.error("--jobs must be at least 1")
    start = time.time()
    try:
        frames, files = generate(args.jobs)
    except (RuntimeError, OSError, ValueError) as e:
        print("assetgen: %s" % e, file=sys.stderr)
        return 1
    if args.out:
        try:
            n = write_pack(args.out, files)
        except OSError as e:
            print("assetgen: cannot write the pack: %s" % e, file=sys.stderr)
            return 1
        print("assetgen: %d files (%d rewritten) in %s, %.1f s" %
              (len(files), n, args.out, time.time() - start))
    if args.contact_sheet or args.map_preview:
        import contact
        if args.contact_sheet:
            contact.contact_sheet(args.contact_sheet, frames, files)
        if args.map_preview:
            contact.map_preview(args.map_preview, files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
