#!/usr/bin/env python3
"""Lays out Sweetswap's levels 13-192 and the difficulty curve beside them.

Each level comes from the schedule below: a board shape (hand-drawn masks), the blockers laid on
it in named patterns, and the goals. Every mechanic first appears alone on an easy level, then
in combinations that grow with the map. Move counts and score targets come from tuning.json,
which tune_levels.py fills by letting sweetswap-bot play the levels; levels without a tuned
value use the first guess written here.

    python3 tools/leveldesign/design_levels.py [--out data/Level]

Writes N.json for 13-192 and curve.json (the band of greedy win rate each level should sit in,
and the pinch levels). Levels 1-12 are kept as they are, except their tuned move counts.
"""
import argparse
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# ---------------------------------------------------------------------------------------------
# Board shapes: 8 rows, top row (row 7) first; '#' a cell, '.' a hole. Drawn by hand.
SHAPES = {
    "full": ["########"] * 8,
    "cut": [".######.", "########", "########", "########", "########", "########", "########",
            ".######."],
    "diamond": ["...##...", "..####..", ".######.", "########", "########", ".######.",
                "..####..", "...##..."],
    "hourglass": ["########", ".######.", "..####..", "...##...", "...##...", "..####..",
                  ".######.", "########"],
    "ring": ["########", "########", "##....##", "##....##", "##....##", "##....##",
             "########", "########"],
    "cross": ["..####..", "..####..", "########", "########", "########", "########",
              "..####..", "..####.."],
    "islands": ["###..###", "###..###", "###..###", "###..###", "###..###", "###..###",
                "###..###", "###..###"],
    "pillars": ["########", "########", "#.#..#.#", "########", "########", "#.#..#.#",
                "########", "########"],
    "arrow": ["...##...", "..####..", ".######.", "########", "..####..", "..####..",
              "..####..", "..####.."],
    "heart": [".##..##.", "########", "########", "########", ".######.", "..####..",
              "...##...", "...##..."],
    "stairs": ["#.......", "##......", "###.....", "####....", "#####...", "######..",
               "#######.", "########"],
    "frame": ["########", "#......#", "#.####.#", "#.####.#", "#.####.#", "#.####.#",
              "#......#", "########"],
    "letter_h": ["##....##", "##....##", "##....##", "########", "########", "##....##",
                 "##....##", "##....##"],
    "cup": ["##....##", "##....##", "##....##", "###..###", "########", "########",
            ".######.", "..####.."],
    "narrow": [".######.", ".######.", ".######.", ".######.", ".######.", ".######.",
               ".######.", ".######."],
    "seven": ["#######.", "#######.", "#######.", "#######.", "#######.", "#######.",
              "#######.", "#######."],
    "zigzag": ["####....", "#####...", ".#####..", "..#####.", "...#####", "..#####.",
               ".#####..", "#####..."],
    "bowtie": ["##....##", "###..###", "########", "########", "########", "########",
               "###..###", "##....##"],
    "tower": ["..####..", "..####..", "..####..", ".######.", ".######.", "########",
              "########", "########"],
    "windows": ["########", "#..##..#", "#..##..#", "########", "########", "#..##..#",
                "#..##..#", "########"],
}
# Shapes narrower on the right are centred with a half-cell shift.
GAP = {"seven": 1}

# ---------------------------------------------------------------------------------------------
# Blocker patterns: which cells (row, col) a blocker covers; row 0 is the bottom.
def _cells(rows):
    """rows: top row first, 'x' marks a cell."""
    out = set()
    for i, line in enumerate(rows):
        for c, ch in enumerate(line):
            if ch == "x":
                out.add((7 - i, c))
    return out

PATTERNS = {
    "centre": _cells(["........", "........", "..xxxx..", "..xxxx..", "..xxxx..", "..xxxx..",
                      "........", "........"]),
    "core": _cells(["........", "........", "........", "...xx...", "...xx...", "........",
                    "........", "........"]),
    "bottom": _cells(["........", "........", "........", "........", "........", "........",
                      "xxxxxxxx", "xxxxxxxx"]),
    "bottom1": _cells(["........", "........", "........", "........", "........", "........",
                       "........", "xxxxxxxx"]),
    "top": _cells(["xxxxxxxx", "xxxxxxxx", "........", "........", "........", "........",
                   "........", "........"]),
    "middle": _cells(["........", "........", "........", "xxxxxxxx", "xxxxxxxx", "........",
                      "........", "........"]),
    "rim": _cells(["xxxxxxxx", "x......x", "x......x", "x......x", "x......x", "x......x",
                   "x......x", "xxxxxxxx"]),
    "checker": _cells(["x.x.x.x.", ".x.x.x.x", "x.x.x.x.", ".x.x.x.x", "x.x.x.x.", ".x.x.x.x",
                       "x.x.x.x.", ".x.x.x.x"]),
    "diagonal": _cells(["x......x", ".x....x.", "..x..x..", "...xx...", "...xx...", "..x..x..",
                        ".x....x.", "x......x"]),
    "corners": _cells(["xx....xx", "xx....xx", "........", "........", "........", "........",
                       "xx....xx", "xx....xx"]),
    "columns": _cells([".x....x.", ".x....x.", ".x....x.", ".x....x.", ".x....x.", ".x....x.",
                       ".x....x.", ".x....x."]),
    "sides": _cells(["xx....xx", "xx....xx", "xx....xx", "xx....xx", "xx....xx", "xx....xx",
                     "xx....xx", "xx....xx"]),
    "cross": _cells(["...xx...", "...xx...", "...xx...", "xxxxxxxx", "xxxxxxxx", "...xx...",
                     "...xx...", "...xx..."]),
    "dots": _cells(["........", ".x....x.", "........", "...xx...", "........", ".x....x.",
                    "........", "........"]),
    "pairs": _cells(["........", "........", ".xx..xx.", "........", "........", ".xx..xx.",
                     "........", "........"]),
    "band": _cells(["........", "........", "xxxxxxxx", "........", "........", "xxxxxxxx",
                    "........", "........"]),
    "lower": _cells(["........", "........", "........", "........", "xxxxxxxx", "xxxxxxxx",
                     "xxxxxxxx", "xxxxxxxx"]),
    "all": {(r, c) for r in range(8) for c in range(8)},
}

FLOOR_CODES = [2, 3, 4, 5]  # 1 to 4 floor layers (codes 6-8 would be collectable start cells)
COLOURS = ["", "green", "yellow", "purple", "blue", "red"]


def L(shape, *mechanics, goals=None, moves=25, kind=""):
    """One level of the schedule.

    mechanics: ("ice", pattern), ("chain", pattern), ("cover", pattern, layers 2-3),
               ("floor", pattern, layers 1-5), ("stone", pattern, strength 1-29),
               ("marker", pattern), ("objects", kind 6-8, columns, count)
    goals: {goal kind: count}; "auto" counts fill in the blocker goals from the board.
    """
    return {"shape": shape, "mechanics": list(mechanics), "goals": goals or {}, "moves": moves,
            "kind": kind}


# ---------------------------------------------------------------------------------------------
# The schedule. Levels 13-20 finish the gentle start; from 21 on every group of ten rises to a
# pinch level (the tenth). Each new mechanic appears first alone, on an easy level ("intro").
SCHEDULE = {
    # Gentle start: the blockers of 6-12 again, then chains, floor layers, a score level,
    # specials as goals.
    13: L("full", ("chain", "core"), goals={2: 20}, moves=22, kind="intro: chains"),
    14: L("cut", ("floor", "centre", 1), goals={16: "auto"}, moves=22, kind="floor layers again"),
    15: L("diamond", goals={}, moves=20, kind="intro: score only"),
    16: L("full", ("stone", "dots", 2), goals={14: "auto"}, moves=22, kind="stones again"),
    17: L("heart", goals={5: 25, 1: 25}, moves=22, kind="intro: a shaped board"),
    18: L("full", goals={9: 3}, moves=22, kind="intro: clear row specials"),
    19: L("full", ("objects", 7, [2, 5], 2), goals={7: 2}, moves=22, kind="intro: object 7"),
    20: L("cut", ("ice", "centre"), ("marker", "corners"), goals={15: "auto", 13: "auto"},
          moves=25, kind="ice and markers"),
    # 21-30
    21: L("full", goals={10: 3}, moves=22, kind="intro: clear column specials"),
    22: L("full", goals={11: 2}, moves=22, kind="intro: clear area bombs"),
    23: L("cross", ("ice", "cross"), goals={15: "auto"}, moves=22, kind="ice on a cross"),
    24: L("full", ("cover", "core", 2), goals={3: 25}, moves=22, kind="intro: double covers"),
    25: L("full", ("stone", "pairs", 4), goals={14: "auto"}, moves=24, kind="stones of 4"),
    26: L("full", ("objects", 8, [3, 4], 2), goals={8: 2}, moves=24, kind="intro: object 8"),
    27: L("full", goals={12: 1}, moves=24, kind="intro: clear a colour bomb"),
    28: L("full", goals={17: 1}, moves=25, kind="intro: swap two line specials"),
    29: L("hourglass", ("floor", "middle", 2), goals={16: "auto"}, moves=25,
          kind="floor layers of 3 on an hourglass"),
    30: L("full", ("ice", "bottom"), ("stone", "corners", 2), goals={15: "auto", 14: "auto"},
          moves=25, kind="pinch: ice under stones"),
    # 31-40
    31: L("full", goals={18: 1}, moves=25, kind="intro: area bomb with a line special"),
    32: L("ring", goals={}, moves=22, kind="score on a ring"),
    33: L("full", ("chain", "band"), ("ice", "core"), goals={15: "auto", 4: 25}, moves=24,
          kind="chains and ice"),
    34: L("seven", goals={2: 30, 3: 30}, moves=24, kind="intro: a narrow shifted board"),
    35: L("full", ("stone", "core", 8), goals={14: "auto"}, moves=26, kind="intro: big stones"),
    36: L("full", ("floor", "lower", 1), ("marker", "dots"), goals={16: "auto", 13: "auto"},
          moves=26, kind="markers on floor layers"),
    37: L("full", ("objects", 6, [1, 6], 3), ("ice", "centre"), goals={6: 3}, moves=26,
          kind="objects past ice"),
    38: L("full", goals={19: 1}, moves=28, kind="intro: colour bomb with a line special"),
    39: L("pillars", ("cover", "pairs", 3), goals={1: 25, 5: 25}, moves=26,
          kind="intro: triple covers"),
    40: L("full", ("objects", 7, [2, 5], 3), ("stone", "band", 2), goals={7: 3, 14: "auto"},
          moves=28, kind="pinch: objects through stones"),
    # 41-50
    41: L("letter_h", goals={9: 2, 10: 2}, moves=24, kind="row and column specials"),
    42: L("full", ("floor", "all", 1), goals={16: "auto"}, moves=26, kind="a whole floor"),
    43: L("cup", ("ice", "lower"), goals={15: "auto"}, moves=26, kind="ice in a cup"),
    44: L("full", goals={}, moves=24, kind="score only"),
    45: L("windows", ("stone", "corners", 3), goals={14: "auto", 2: 20}, moves=26,
          kind="stones in windows"),
    46: L("full", ("chain", "sides"), goals={11: 2, 3: 20}, moves=26, kind="bombs and chains"),
    47: L("islands", ("objects", 6, [1, 6], 2), goals={6: 2}, moves=26, kind="objects on islands"),
    48: L("full", goals={20: 1}, moves=28, kind="intro: swap two area bombs"),
    49: L("full", ("marker", "checker"), goals={13: "auto"}, moves=26, kind="many markers"),
    50: L("diamond", ("ice", "all"), ("stone", "core", 3), goals={15: "auto", 14: "auto"},
          moves=28, kind="pinch: an icy diamond"),
}

# From 51 on the schedule combines what came before, by a plan per group (each group has its own
# theme and adds one new twist); the positions in the group raise the blocker intensity.
GROUP_THEMES = [
    # (first level, theme mechanics, shapes, goal kinds to mix, new twist and its position)
    (51, ["ice", "stone"], ["full", "cut", "cross", "heart"], [1, 2, 3], ("intro", 21, 8)),
    (61, ["floor", "chain"], ["hourglass", "ring", "full", "bowtie"], [4, 5, 9], ("intro", 22, 9)),
    (71, ["objects", "ice"], ["full", "cup", "tower", "cut"], [10, 11], ("big stone", 20, 0)),
    (81, ["cover", "marker"], ["full", "pillars", "windows", "diamond"], [1, 3, 12], None),
    (91, ["stone", "floor"], ["zigzag", "full", "arrow", "letter_h"], [2, 4, 17], None),
    (101, ["objects", "stone"], ["full", "tower", "cut", "narrow"], [5, 9, 10], None),
    (111, ["ice", "cover", "marker"], ["bowtie", "cross", "full", "frame"], [1, 18], ("big stone", 29, 0)),
    (121, ["floor", "stone", "chain"], ["full", "heart", "hourglass", "seven"], [3, 11, 19], None),
    (131, ["objects", "floor"], ["full", "cup", "islands", "cut"], [2, 12, 20], None),
    (141, ["ice", "stone", "cover"], ["ring", "full", "windows", "stairs"], [4, 5, 21], None),
    (151, ["marker", "floor", "ice"], ["diamond", "full", "zigzag", "pillars"], [1, 9, 12], None),
    (161, ["objects", "cover", "stone"], ["full", "tower", "cut", "bowtie"], [3, 10, 17], None),
    (171, ["floor", "chain", "ice", "stone"], ["frame", "full", "heart", "letter_h"], [2, 11, 18], None),
    (181, ["objects", "ice", "marker", "stone"], ["full", "cross", "cup", "hourglass"], [5, 12, 19], None),
]
PATTERN_ORDER = {
    "ice": ["centre", "bottom", "rim", "checker", "lower", "all"],
    "chain": ["core", "band", "sides", "checker", "middle"],
    "cover": ["core", "pairs", "centre", "diagonal", "columns"],
    "floor": ["centre", "lower", "rim", "all", "middle"],
    "stone": ["dots", "pairs", "corners", "diagonal", "core"],  # never a wall across the board
    "marker": ["dots", "corners", "pairs", "diagonal"],
}


def themed_level(level):
    """A level of 51-192 from its group's plan."""
    if level >= 191:
        # The finale: two levels that use a little of everything.
        if level == 191:
            return L("full", ("ice", "centre"), ("stone", "corners", 4), ("objects", 8, [3, 4], 2),
                     goals={15: "auto", 14: "auto", 8: 2}, moves=32, kind="finale")
        return L("heart", ("floor", "all", 2), ("cover", "core", 3), ("stone", "dots", 6),
                 goals={16: "auto", 14: "auto", 4: 30}, moves=34, kind="pinch: the last level")
    group = max(g for g in GROUP_THEMES if g[0] <= level)
    first, theme, shapes, colour_kinds, twist = group
    pos = level - first  # 0..9; 9 is the pinch
    gi = GROUP_THEMES.index(group)
    shape = shapes[pos % len(shapes)]
    strength = 1 + pos // 4 + gi // 5  # blocker intensity grows along the group and the map
    mechanics, goals = [], {}
    # A new stone strength opens its group; a new combination comes alone late in the group
    # (two colour bombs are the pinch of theirs): the bot finds combinations hard to set up.
    if twist and pos == twist[2]:
        what, value, _ = twist
        if what == "intro":
            return L("full", goals={value: 1}, moves=30,
                     kind=("pinch, " if pos == 9 else "") + "intro: " +
                     {21: "area bomb with a colour bomb", 22: "two colour bombs"}[value])
        return L("full", ("stone", "core", value), goals={14: "auto"}, moves=30,
                 kind="intro: a stone of %d" % value)
    # Which theme mechanics this level uses: one, then two, then all of them at the pinch.
    count = 1 if pos < 3 else 2 if pos < 9 else len(theme)
    used = [theme[(pos + i) % len(theme)] for i in range(count)]
    for m in used:
        if m == "objects":
            kind = 6 + (pos + gi) % 3
            cols = [[2, 5], [1, 6], [3, 4], [0, 7]][(pos + gi) % 4]
            mechanics.append(("objects", kind, cols, 2 + (strength > 2)))
            goals[kind] = 2 + (strength > 2) + (pos == 9)
            continue
        pats = PATTERN_ORDER[m]
        pat = pats[(pos + gi) % len(pats)]
        if m == "ice":
            mechanics.append(("ice", pat))
            goals[15] = "auto"
        elif m == "chain":
            mechanics.append(("chain", pat))
        elif m == "cover":
            mechanics.append(("cover", pat, 2 + (strength > 2)))
        elif m == "floor":
            mechanics.append(("floor", pat, min(3, strength)))
            goals[16] = "auto"
        elif m == "stone":
            mechanics.append(("stone", pat, min(6, 1 + strength)))
            goals[14] = "auto"
        elif m == "marker":
            mechanics.append(("marker", pat))
            goals[13] = "auto"
    # A colour, special or combination goal beside the blockers on some levels; score-only
    # levels now and then (every level 4 of a group).
    if pos == 4:
        return L(shape, *[x for x in mechanics if x[0] in ("chain", "cover")], goals={},
                 moves=24, kind="score only")
    if pos in (1, 5, 7):
        k = colour_kinds[(pos // 2) % len(colour_kinds)]
        goals[k] = 1 if k >= 17 else 2 if k >= 9 else 20 + strength * 3
    if len(goals) > 3:  # at most three goals
        goals = dict(list(goals.items())[:3])
    return L(shape, *mechanics, goals=goals, moves=24 + strength * 2,
             kind=("pinch: " if pos == 9 else "") + " + ".join(used))


def eased(design, ease):
    """A level the bot could not win even with many moves, made easier step by step by the
    tuning: 1 a board without holes, 2 half the blocker cells, 3 only its first blocker."""
    if ease <= 0:
        return design
    design = dict(design)
    if ease >= 1:
        design["shape"] = "full"
    if ease >= 2:
        design["thin"] = True
    if ease >= 3:
        blockers = [m for m in design["mechanics"] if m[0] != "objects"]
        keep = blockers[:1] + [m for m in design["mechanics"] if m[0] == "objects"]
        kinds = {m[0] for m in keep}
        design["mechanics"] = keep
        need = {"ice": 15, "floor": 16, "stone": 14, "marker": 13}
        design["goals"] = {k: v for k, v in design["goals"].items()
                         if not any(need.get(m) == k for m in need if m not in kinds)}
    return design


def spec_for(level):
    return SCHEDULE.get(level) or themed_level(level)


# ---------------------------------------------------------------------------------------------
def place_objects(level, a, b, m):
    _, okind, cols, n = m
    placed = 0
    # The object starts high in its column, on a plain cell without a stone, in a column
    # whose bottom cell is there to let it out; other columns when the planned ones cannot.
    for c in cols + [3, 4, 2, 5, 1, 6, 0, 7]:
        if placed == len(cols):
            break
        if a[0][c] == 0 or any(a[r][c] in (6, 7, 8) for r in range(8)):
            continue
        for r in range(7, 2, -1):
            if a[r][c] == 1 and b[r][c] == 0:
                a[r][c] = okind
                placed += 1
                break
    assert placed, "level %d: no cell for an object" % level


def build_level(level, design, moves, target):
    mask = SHAPES[design["shape"]]
    a = [[0] * 8 for _ in range(16)]
    b = [[0] * 8 for _ in range(8)]
    for r in range(8):
        for c in range(8):
            a[r][c] = 1 if mask[7 - r][c] == "#" else 0
    live = {(r, c) for r in range(8) for c in range(8) if a[r][c]}
    # Reservoir rows: open above every column that has a cell.
    for r in range(8, 16):
        for c in range(8):
            a[r][c] = 1 if any(a[y][c] for y in range(8)) else 0
    counts = {}
    objects = []
    # Stones and markers first: the covers and floors then go round the stones.
    order = {"stone": 0, "marker": 1, "objects": 2, "floor": 3}
    for m in sorted(design["mechanics"], key=lambda m: order.get(m[0], 4)):
        kind = m[0]
        if kind == "objects":
            place_objects(level, a, b, m)
            continue
        cells = sorted(PATTERNS[m[1]] & live)
        if design.get("thin"):
            cells = cells[::2]
        # Covers and floors go on plain cells without a stone (a cover never hides a floor).
        free = lambda cs: [(r, c) for r, c in cs if a[r][c] == 1 and not 1 <= b[r][c] <= 29]
        if kind in ("ice", "chain", "cover", "floor"):
            cells = free(cells)
            if not cells:  # the pattern misses this shape: the blocker goes on the bottom rows
                cells = free(sorted(PATTERNS["lower"] & live))
        elif not cells:  # stones and markers: a few cells of the lower half instead
            cells = sorted(PATTERNS["lower"] & PATTERNS["checker"] & live)
        if kind in ("ice", "chain", "cover"):
            # A covered candy cannot be swapped: covers on at most a third of the board, thinned
            # to every other cell when the pattern asks for more, so the board keeps its moves.
            covered = sum(1 for r, c in live if a[r][c] < 0)
            if covered + len(cells) > len(live) // 3:
                even = [(r, c) for r, c in cells if (r + c) % 2 == 0]
                odd = [(r, c) for r, c in cells if (r + c) % 2 == 1]
                cells = even if len(even) >= len(odd) and len(even) < len(cells) else odd if len(odd) < len(cells) else cells[::2]
            cells = cells[:max(0, len(live) // 3 - covered)]
        if kind == "ice":
            for r, c in cells:
                a[r][c] = -1
            counts[15] = counts.get(15, 0) + len(cells)
        elif kind == "chain":
            for r, c in cells:
                a[r][c] = -2
        elif kind == "cover":
            for r, c in cells:
                a[r][c] = -m[2] - 1 if m[2] >= 2 else -1  # 2 layers: -3, 3 layers: -4
        elif kind == "floor":
            code = FLOOR_CODES[min(len(FLOOR_CODES), m[2]) - 1]
            for r, c in cells:
                if a[r][c] == 1:
                    a[r][c] = code
            counts[16] = sum(1 for r, c in live if a[r][c] in FLOOR_CODES)
        elif kind == "stone":
            n = 0
            for r, c in cells:
                if a[r][c] == 1 and b[r][c] == 0:
                    b[r][c] = m[2]
                    n += 1
            counts[14] = counts.get(14, 0) + n
        elif kind == "marker":
            n = 0
            for r, c in cells:
                if a[r][c] >= 1 and b[r][c] == 0:
                    b[r][c] = 30
                    n += 1
            counts[13] = counts.get(13, 0) + n
    # Covers may have gone over floor cells: count what the board ends with.
    counts[15] = sum(1 for r, c in live if a[r][c] == -1)
    counts[16] = sum(1 for r, c in live if a[r][c] in FLOOR_CODES)
    goals = [0] * 22
    for k, v in design["goals"].items():
        goals[k - 1] = counts.get(k, 0) if v == "auto" else v
    assert sum(1 for g in goals if g) <= 3, level
    for k, v in design["goals"].items():
        assert goals[k - 1] > 0, "level %d: goal %d counts nothing" % (level, k)
    return {"target": target, "gap": GAP.get(design["shape"], 0), "move": moves, "a": a,
            "target_2": goals, "b": b}


def write_level(path, data):
    rows = lambda arr: ",\n".join("    [" + ", ".join(str(v) for v in r) + "]" for r in arr)
    text = ("{\n  \"target\": %d,\n  \"gap\": %d,\n  \"move\": %d,\n  \"a\": [\n%s\n  ],\n"
            "  \"target_2\": [%s],\n  \"b\": [\n%s\n  ]\n}\n") % (
        data["target"], data["gap"], data["move"], rows(data["a"]),
        ", ".join(str(v) for v in data["target_2"]), rows(data["b"]))
    with open(path, "w") as f:
        f.write(text)


# ---------------------------------------------------------------------------------------------
# The difficulty curve: the band of greedy win rate per level.
def band(level):
    if level <= 20:  # gentle start: nearly always won
        centre = 0.95 - 0.012 * (level - 1)
        return (round(max(0.10, centre - 0.15), 2), round(min(1.0, centre + 0.15), 2))
    if level >= 191:
        centre = 0.45 if level == 191 else 0.22
        return (round(max(0.10, centre - 0.12), 2), round(centre + 0.12, 2))
    group = (level - 21) // 10  # 0..16
    pos = (level - 21) % 10
    if pos == 9:  # the pinch ends the group
        centre = 0.30 - 0.008 * group
        return (round(max(0.10, centre - 0.12), 2), round(centre + 0.12, 2))
    centre = 0.84 - 0.012 * group - 0.045 * pos
    return (round(max(0.10, centre - 0.15), 2), round(min(1.0, centre + 0.15), 2))


def pinch_levels():
    return [l for l in range(30, 191, 10)] + [192]


def load_tuning():
    path = os.path.join(HERE, "tuning.json")
    if os.path.exists(path):
        with open(path) as f:
            return {int(k): v for k, v in json.load(f).items()}
    return {}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "data", "Level"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    tuning = load_tuning()
    for level in range(13, 193):
        t = tuning.get(level, {})
        design = eased(spec_for(level), t.get("ease", 0))
        moves = t.get("moves", design["moves"])
        target = t.get("target", 5000)
        write_level(os.path.join(args.out, "%d.json" % level), build_level(level, design, moves, target))
    # Levels 1-12: only their tuned move counts and score targets change.
    for level in range(1, 13):
        t = tuning.get(level)
        path = os.path.join(args.out, "%d.json" % level)
        if not t or not os.path.exists(path):
            continue
        with open(path) as f:
            data = json.load(f)
        data["move"] = t.get("moves", data["move"])
        data["target"] = t.get("target", data["target"])
        write_level(path, data)
    curve = {"bands": [list(band(l)) for l in range(1, 193)], "pinch": pinch_levels()}
    with open(os.path.join(args.out, "curve.json"), "w") as f:
        f.write("{\n  \"about\": \"band of greedy-bot win rate per level, level 1 first\",\n")
        f.write("  \"pinch\": %s,\n  \"bands\": [\n" % json.dumps(curve["pinch"]))
        f.write(",\n".join("    [%.2f, %.2f]" % tuple(b) for b in curve["bands"]))
        f.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
