#!/usr/bin/env python3
"""Lays out Sweetswap's levels 13-192, the design data of all 192 and the difficulty curve.

Each level comes from the plan below: a board shape (hand-drawn masks), the blockers laid on it
in named patterns (some mirrored, so boards are not all symmetric), the goals, and one line
saying what the level asks of the player. Every mechanic first appears alone on an easy level,
then in combinations that grow with the map. Move counts and score targets come from
tuning.json, which tune_levels.py fills by letting sweetswap-bot play the levels; levels without
a tuned value use the first guess written here.

Every layout goes through the game's fill check (`sweetswap-assets inspect`): a layout that
leaves a cell no falling candy can reach while its blockers stand is refused, and the level
takes the next patterns of its blockers' lists (the design data records the ones it got); a
level with no layout the check accepts stops the run. A level whose plan says "sealed": True means its sealed cells (they start filled).

    python3 tools/leveldesign/design_levels.py [--out data/Level] [--assets build/sweetswap-assets]

Writes N.json for 13-192 (levels 1-12 are hand-made: only their tuned move counts and score
targets change), curve.json (the band of win rate each level should sit in, and the pinch
levels) and tools/leveldesign/design.json (the plan of every level, what it asks of the player).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def rows(*lines):
    """A drawing, top row (row 7) first."""
    assert len(lines) == 8 and all(len(l) == 8 for l in lines), lines
    return list(lines)


# ---------------------------------------------------------------------------------------------
# Board shapes: '#' a cell, '.' a hole. Drawn by hand; a shape narrower on one side is centred
# with a half-cell shift (see gap_of).
SHAPES = {
    "full": ["########"] * 8,
    "cut": rows(".######.", "########", "########", "########", "########", "########",
                "########", ".######."),
    "diamond": rows("...##...", "..####..", ".######.", "########", "########", ".######.",
                    "..####..", "...##..."),
    "hourglass": rows("########", ".######.", "..####..", "...##...", "...##...", "..####..",
                      ".######.", "########"),
    "ring": rows("########", "########", "##....##", "##....##", "##....##", "##....##",
                 "########", "########"),
    "cross": rows("..####..", "..####..", "########", "########", "########", "########",
                  "..####..", "..####.."),
    "islands": rows("###..###", "###..###", "###..###", "###..###", "###..###", "###..###",
                    "###..###", "###..###"),
    "pillars": rows("########", "########", "#.#..#.#", "########", "########", "#.#..#.#",
                    "########", "########"),
    "arrow": rows("...##...", "..####..", ".######.", "########", "..####..", "..####..",
                  "..####..", "..####.."),
    "heart": rows(".##..##.", "########", "########", "########", ".######.", "..####..",
                  "...##...", "...##..."),
    "stairs": rows("#.......", "##......", "###.....", "####....", "#####...", "######..",
                   "#######.", "########"),
    "frame": rows("########", "#......#", "#.####.#", "#.####.#", "#.####.#", "#.####.#",
                  "#......#", "########"),
    "letter_h": rows("##....##", "##....##", "##....##", "########", "########", "##....##",
                     "##....##", "##....##"),
    "cup": rows("##....##", "##....##", "##....##", "###..###", "########", "########",
                ".######.", "..####.."),
    "narrow": rows(".######.", ".######.", ".######.", ".######.", ".######.", ".######.",
                   ".######.", ".######."),
    "seven": rows("#######.", "#######.", "#######.", "#######.", "#######.", "#######.",
                  "#######.", "#######."),
    "zigzag": rows("####....", "#####...", ".#####..", "..#####.", "...#####", "..#####.",
                   ".#####..", "#####..."),
    "bowtie": rows("##....##", "###..###", "########", "########", "########", "########",
                   "###..###", "##....##"),
    "tower": rows("..####..", "..####..", "..####..", ".######.", ".######.", "########",
                  "########", "########"),
    "windows": rows("########", "#..##..#", "#..##..#", "########", "########", "#..##..#",
                    "#..##..#", "########"),
    "notch": rows("###..###", "########", "########", "########", "########", "########",
                  "########", "########"),
    "notch_low": rows("########", "########", "########", "########", "########", "########",
                      "########", "###..###"),
    "bevel": rows("..####..", ".######.", "########", "########", "########", "########",
                  ".######.", "..####.."),
    "tee": rows("########", "########", "..####..", "..####..", "..####..", "..####..",
                "..####..", "..####.."),
    "u_shape": rows("##....##", "##....##", "##....##", "##....##", "##....##", "########",
                    "########", "########"),
    "ell": rows("####....", "####....", "####....", "####....", "########", "########",
                "########", "########"),
    "steps": rows("#####...", "######..", "#######.", "########", "########", "########",
                  "########", "########"),
    "donut": rows("########", "########", "########", "###..###", "###..###", "########",
                  "########", "########"),
    "twin_holes": rows("########", "########", "#..##..#", "########", "########", "########",
                       "########", "########"),
    "vee": rows("#......#", "##....##", "###..###", "########", "########", "########",
                "########", "########"),
    "house": rows("...##...", "..####..", ".######.", "########", "########", "########",
                  "########", "########"),
    "gutters": rows("##.##.##", "##.##.##", "##.##.##", "##.##.##", "##.##.##", "##.##.##",
                    "##.##.##", "##.##.##"),
    "comb": rows("#.#.#.#.", "########", "########", "########", "########", "########",
                 "########", "########"),
    "comb_low": rows("########", "########", "########", "########", "########", "########",
                     "########", ".#.#.#.#"),
    "river": rows("########", "########", "###..###", "###..###", "###..###", "###..###",
                  "########", "########"),
    "ladder": rows("########", "##....##", "########", "##....##", "########", "##....##",
                   "########", "########"),
    "mushroom": rows(".######.", "########", "########", ".######.", "...##...", "..####..",
                     ".######.", "########"),
    "boat": rows("...##...", "...##...", "########", "########", ".######.", ".######.",
                 "..####..", "..####.."),
    "s_bend": rows("########", "##......", "##......", "########", "########", "......##",
                   "......##", "########"),
    "hexagon": rows("..####..", ".######.", "########", "########", "########", "########",
                    ".######.", "..####.."),
    "slim": rows("..####..", "..####..", "..####..", "..####..", "..####..", "..####..",
                 "..####..", "..####.."),
    "five": rows(".#####..", ".#####..", ".#####..", ".#####..", ".#####..", ".#####..",
                 ".#####..", ".#####.."),
    "dumbbell": rows("########", "########", ".######.", "..####..", "..####..", ".######.",
                     "########", "########"),
    "castle": rows("#.#..#.#", "########", "########", "########", "########", "########",
                   "########", "########"),
    "bridge": rows("########", "########", "########", "########", "###..###", "##....##",
                   "#......#", "#......#"),
    "fork": rows("#.#.#.#.", "#.#.#.#.", "########", "########", "########", "########",
                 "..####..", "..####.."),
    "wedge": rows("########", "#######.", "######..", "#####...", "#####...", "######..",
                  "#######.", "########"),
    "funnel": rows("########", ".######.", "..####..", "..####..", "..####..", "..####..",
                   "..####..", "..####.."),
    "kite": rows("...##...", "..####..", ".######.", "########", ".######.", "..####..",
                 "..####..", "..####.."),
    "plus": rows("...##...", "...##...", "...##...", "########", "########", "...##...",
                 "...##...", "...##..."),
    "lanes": rows("###..###", "###..###", "########", "########", "###..###", "###..###",
                  "########", "########"),
    "offset": rows("######..", "######..", "######..", "######..", "..######", "..######",
                   "..######", "..######"),
    "shelf": rows("########", "########", "....####", "########", "########", "####....",
                  "########", "########"),
    "tall_seven": rows("#######.", "#######.", "#######.", "########", "########", "########",
                       "########", "########"),
    "chalice": rows("########", ".######.", "..####..", "...##...", "...##...", "..####..",
                    "..####..", ".######."),
    "bars": rows("########", "########", "#.#.#.#.", "########", "########", ".#.#.#.#",
                 "########", "########"),
    "crown": rows("#..##..#", "##.##.##", "########", "########", "########", "########",
                  "########", ".######."),
    "anchor": rows("..####..", "...##...", "...##...", "########", "########", "#.####.#",
                   "########", ".######."),
    "keyhole": rows("########", "########", "###..###", "###..###", "##....##", "########",
                    "########", "########"),
    "terrace": rows("##......", "####....", "####....", "######..", "######..", "########",
                    "########", "########"),
    "split": rows("########", "########", "########", "....####", "####....", "########",
                  "########", "########"),
}


def gap_of(shape):
    """Half-cell shift that centres a shape with one more empty column on its right."""
    mask = SHAPES[shape]
    used = [c for c in range(8) if any(line[c] == "#" for line in mask)]
    return 1 if (7 - max(used)) - min(used) == 1 else 0


# ---------------------------------------------------------------------------------------------
# Blocker patterns: which cells (row, col) a blocker covers; row 0 is the bottom. A pattern may
# be laid mirrored (left for right).
def _cells(*lines):
    """Top row first, 'x' marks a cell."""
    assert len(lines) == 8, lines
    out = set()
    for i, line in enumerate(lines):
        for c, ch in enumerate(line):
            if ch == "x":
                out.add((7 - i, c))
    return out


PATTERNS = {
    "centre": _cells("........", "........", "..xxxx..", "..xxxx..", "..xxxx..", "..xxxx..",
                     "........", "........"),
    "core": _cells("........", "........", "........", "...xx...", "...xx...", "........",
                   "........", "........"),
    "bottom": _cells("........", "........", "........", "........", "........", "........",
                     "xxxxxxxx", "xxxxxxxx"),
    "bottom1": _cells("........", "........", "........", "........", "........", "........",
                      "........", "xxxxxxxx"),
    "rim": _cells("xxxxxxxx", "x......x", "x......x", "x......x", "x......x", "x......x",
                  "x......x", "xxxxxxxx"),
    "checker": _cells("x.x.x.x.", ".x.x.x.x", "x.x.x.x.", ".x.x.x.x", "x.x.x.x.", ".x.x.x.x",
                      "x.x.x.x.", ".x.x.x.x"),
    "diagonal": _cells("x......x", ".x....x.", "..x..x..", "...xx...", "...xx...", "..x..x..",
                       ".x....x.", "x......x"),
    "slash": _cells("x.......", ".x......", "..x.....", "...x....", "....x...", ".....x..",
                    "......x.", ".......x"),
    "corners": _cells("xx....xx", "xx....xx", "........", "........", "........", "........",
                      "xx....xx", "xx....xx"),
    "columns": _cells(".x....x.", ".x....x.", ".x....x.", ".x....x.", ".x....x.", ".x....x.",
                      ".x....x.", ".x....x."),
    "sides": _cells("xx....xx", "xx....xx", "xx....xx", "xx....xx", "xx....xx", "xx....xx",
                    "xx....xx", "xx....xx"),
    "dots": _cells("........", ".x....x.", "........", "...xx...", "........", ".x....x.",
                   "........", "........"),
    "pairs": _cells("........", "........", ".xx..xx.", "........", "........", ".xx..xx.",
                    "........", "........"),
    "lower": _cells("........", "........", "........", "........", "xxxxxxxx", "xxxxxxxx",
                    "xxxxxxxx", "xxxxxxxx"),
    "all": {(r, c) for r in range(8) for c in range(8)},
    "left": _cells("xx......", "xx......", "xx......", "xx......", "xx......", "xx......",
                   "xx......", "xx......"),
    "corner": _cells("........", "........", "........", "........", "xxx.....", "xxx.....",
                     "xxx.....", "xxx....."),
    "steps": _cells("........", "........", "x.......", "xx......", ".xx.....", "..xx....",
                    "...xx...", "....xx.."),
    "gate": _cells("........", "........", "xx....xx", "........", "........", "xx....xx",
                   "........", "........"),
    "blocks": _cells("........", ".xx.....", ".xx.....", "........", "........", ".....xx.",
                     ".....xx.", "........"),
    "top": _cells("xxxxxxxx", "xxxxxxxx", "........", "........", "........", "........",
                  "........", "........"),
    "scatter": _cells("........", "..x...x.", "x.......", ".....x..", ".x......", "....x..x",
                      "..x.....", "........"),
    "vee": _cells("........", "x......x", ".x....x.", "..x..x..", "...xx...", "........",
                  "........", "........"),
    "low_pairs": _cells("........", "........", "........", "........", "........", "xx..xx..",
                        "xx..xx..", "........"),
    "ring2": _cells("........", "........", "..xxxx..", "..x..x..", "..x..x..", "..xxxx..",
                    "........", "........"),
    "zig": _cells("........", "x.x.....", ".x.x....", "....x.x.", ".....x.x", "........",
                  "xx....xx", "........"),
}

FLOOR_CODES = [2, 3, 4, 5]  # 1 to 4 floor layers (codes 6-8 would be collectable start cells)
COLOURS = ["", "green", "yellow", "purple", "blue", "red"]
GOAL_NAMES = {1: "green", 2: "yellow", 3: "purple", 4: "blue", 5: "red", 6: "acorns",
              7: "cherries", 8: "shells", 9: "row specials", 10: "column specials",
              11: "area bombs", 12: "colour bombs", 13: "marked candies", 14: "stones",
              15: "ice", 16: "floor layers", 17: "line + line swaps", 18: "area + line swaps",
              19: "colour bomb + line swaps", 20: "area + area swaps",
              21: "area + colour bomb swaps", 22: "colour bomb + colour bomb swaps"}


def L(shape, *mechanics, goals=None, moves=25, asks="", intro=None, sealed=False):
    """One level of the plan.

    mechanics: ("ice", pattern), ("chain", pattern), ("cover", pattern, layers 2-3),
               ("floor", pattern, layers 1-4), ("stone", pattern, strength 1-29),
               ("marker", pattern), ("objects", kind 6-8, columns, count); a pattern name
               ending in "~" is laid mirrored.
    goals: {goal kind: count}; "auto" counts fill in the blocker goals from the board.
    asks: what the level asks of the player, in one line.
    intro: the mechanic this level brings in (alone, on an easy level).
    sealed: the designer means the cells the fill check names (they start filled).
    """
    return {"shape": shape, "mechanics": list(mechanics), "goals": goals or {}, "moves": moves,
            "asks": asks, "intro": intro, "sealed": sealed}


# ---------------------------------------------------------------------------------------------
# Levels 1-12 are hand-made files; their design lines are here.
EARLY = {
    1: L("full", goals={1: 12}, asks="Swap two candies to make lines; clear 12 green (guided).",
         intro="matching"),
    2: L("full", goals={2: 15}, asks="Lines of four make striped candies; clear 15 yellow (guided).",
         intro="line specials"),
    3: L("full", goals={3: 18}, asks="An L or T of five makes an area bomb; clear 18 purple (guided).",
         intro="area bombs"),
    4: L("full", goals={4: 20}, asks="Five in a row makes a colour bomb; clear 20 blue (guided).",
         intro="colour bombs"),
    5: L("full", goals={5: 30}, asks="Clear 30 red on your own, with moves to spare for stars."),
    6: L("full", goals={15: 8}, asks="Break 8 ice covers by matching the candies under them.",
         intro="ice"),
    7: L("full", goals={1: 25, 3: 25}, asks="Chained candies: clear green and purple round them.",
         intro="chains"),
    8: L("full", goals={2: 25, 15: 8}, asks="Ice again, with double covers in the middle.",
         intro="double covers"),
    9: L("full", goals={16: 16}, asks="Clear the floor layers by matching on top of them.",
         intro="floor layers"),
    10: L("full", goals={14: 6}, asks="Break 6 stones with matches beside them.", intro="stones"),
    11: L("full", goals={13: 6}, asks="Clear the 6 candies carrying a marker.", intro="markers"),
    12: L("full", goals={6: 3}, asks="Bring 3 acorns down to the bottom row.", intro="acorns"),
}

# Levels 13-50 finish bringing in the mechanics, one at a time, each first on an easy level.
SCHEDULE = {
    13: L("notch", ("chain", "core"), goals={2: 20}, moves=22, intro="holes",
          asks="Clear yellow on a board with a notch of holes; chains in the middle."),
    14: L("cut", ("floor", "centre", 1), goals={16: "auto"}, moves=22,
          asks="Clear the single floor layers in the centre."),
    15: L("diamond", goals={}, moves=20, intro="score only",
          asks="Score only: reach the target on a diamond."),
    16: L("full", ("stone", "dots", 2), goals={14: "auto"}, moves=22,
          asks="Stones take two hits now."),
    17: L("heart", goals={5: 25, 1: 25}, moves=22,
          asks="A heart-shaped board: clear red and green."),
    18: L("comb", ("ice", "bottom1"), goals={9: 3}, moves=22, intro="row special goals",
          asks="Make and fire 3 row-clearing candies."),
    19: L("full", ("objects", 7, [2, 5], 2), goals={7: 2}, moves=22, intro="cherries",
          asks="Bring 2 cherries down."),
    20: L("cut", ("ice", "pairs"), ("marker", "corners"), goals={15: "auto", 13: "auto"},
          moves=25, asks="Ice and markers together."),
    21: L("house", ("chain", "pairs"), goals={10: 3}, moves=22, intro="column special goals",
          asks="Make and fire 3 column-clearing candies."),
    22: L("notch_low", ("ice", "corners"), goals={11: 2}, moves=22, intro="area bomb goals",
          asks="Make and fire 2 area bombs."),
    23: L("cross", ("ice", "blocks"), goals={15: "auto"}, moves=22,
          asks="Ice in the arms of a cross."),
    24: L("full", ("cover", "core", 2), goals={3: 25}, moves=22,
          asks="Double covers hold the middle; clear purple."),
    25: L("steps", ("stone", "pairs", 4), goals={14: "auto"}, moves=24,
          asks="Stones of four beside a stepped edge."),
    26: L("full", ("objects", 8, [3, 4], 2), goals={8: 2}, moves=24, intro="shells",
          asks="Bring 2 shells down the middle."),
    27: L("bevel", ("chain", "gate"), goals={12: 1}, moves=24, intro="colour bomb goals",
          asks="Make and fire a colour bomb."),
    28: L("full", goals={17: 1}, moves=25, intro="line + line swaps",
          asks="Swap two striped candies together."),
    29: L("hourglass", ("floor", "dots", 2), goals={16: "auto"}, moves=25,
          asks="Double floor layers in an hourglass."),
    30: L("ring", ("ice", "bottom1"), ("stone", "gate", 2), goals={15: "auto", 14: "auto"},
          moves=25, asks="Pinch: ice along the bottom of a ring, stones at its sides."),
    31: L("donut", goals={18: 1}, moves=25, intro="area + line swaps",
          asks="Swap an area bomb with a striped candy."),
    32: L("ring", goals={}, moves=22, asks="Score only, on a ring."),
    33: L("twin_holes", ("chain", "checker"), ("ice", "core"), goals={15: "auto", 4: 25},
          moves=24, asks="Chains all over, ice in the middle; clear blue."),
    34: L("seven", goals={2: 30, 3: 30}, moves=24, intro="shifted boards",
          asks="A seven-wide board, shifted half a cell: clear yellow and purple."),
    35: L("full", ("stone", "core", 8), goals={14: "auto"}, moves=26, intro="big stones",
          asks="Four stones of eight in the middle."),
    36: L("vee", ("floor", "lower", 1), ("marker", "dots"), goals={16: "auto", 13: "auto"},
          moves=26, asks="Markers over floor layers in a V."),
    37: L("tower", ("objects", 6, [2, 5], 3), ("ice", "checker"), goals={6: 3}, moves=26,
          asks="Acorns past ice down a tower."),
    38: L("full", goals={19: 1}, moves=28, intro="colour bomb + line swaps",
          asks="Swap a colour bomb with a striped candy."),
    39: L("pillars", ("cover", "scatter", 3), goals={1: 25, 5: 25}, moves=26,
          intro="triple covers", asks="Triple covers scattered between pillars."),
    40: L("gutters", ("objects", 7, [1, 6], 3), ("stone", "dots", 2), goals={7: 3, 14: "auto"},
          moves=28, asks="Pinch: cherries down narrow lanes past stones."),
    41: L("letter_h", goals={9: 2, 10: 2}, moves=24, asks="Row and column specials on an H."),
    42: L("river", ("floor", "all", 1), goals={16: "auto"}, moves=26,
          asks="A whole floor round a river of holes."),
    43: L("cup", ("ice", "lower"), goals={15: "auto"}, moves=26, asks="Ice in the bottom of a cup."),
    44: L("castle", goals={}, moves=24, asks="Score only, under battlements."),
    45: L("windows", ("stone", "corners", 3), goals={14: "auto", 2: 20}, moves=26,
          asks="Stones in the windows' corners, and yellow."),
    46: L("ladder", ("chain", "sides"), goals={11: 2, 3: 20}, moves=26,
          asks="Area bombs and purple, chains up the sides of a ladder."),
    47: L("islands", ("objects", 6, [1, 6], 2), goals={6: 2}, moves=26,
          asks="Acorns down two islands."),
    48: L("keyhole", ("chain", "pairs"), ("marker", "corners"), goals={13: "auto"}, moves=26,
          asks="Markers in the corners, chained pairs round a keyhole."),
    49: L("mushroom", ("marker", "checker"), goals={13: "auto"}, moves=26,
          asks="Many markers on a mushroom."),
    50: L("diamond", ("ice", "checker"), ("stone", "dots", 3), goals={15: "auto", 14: "auto"},
          moves=28, asks="Pinch: an icy diamond with stones of three."),
}

# Three combinations are not asked for: two colour bombs, an area bomb with a colour bomb (both
# policies of the bot win such a level less than half the time even with 150 moves) and two area
# bombs (the specials-first policy spends an area bomb on the first special it meets and wins
# 3 % of the time): none could be an easy introduction or a fair later level.
#
# From 51 on the plan combines what came before, a group at a time: each group has its own
# theme, its own shapes, a profile of where its hard levels fall (see band) and maybe one twist
# that comes in alone on an easy level of the group.
GROUPS = [
    # (first level, theme mechanics, shapes, goal kinds to mix, twist (what, value, position))
    (51, ["ice", "stone"], ["hexagon", "kite", "cut", "full", "plus", "crown"], [1, 2, 3], None),
    (61, ["floor", "chain"], ["hourglass", "lanes", "bowtie", "full", "s_bend", "wedge"],
     [4, 5, 9], None),
    (71, ["objects", "ice"], ["cup", "tower", "funnel", "full", "boat", "tee"], [10, 11],
     ("big stone", 20, 0)),
    (81, ["cover", "marker"], ["pillars", "windows", "diamond", "full", "bars", "keyhole"],
     [1, 3, 12], None),
    (91, ["stone", "floor"], ["zigzag", "arrow", "letter_h", "full", "terrace", "chalice"],
     [2, 4, 17], None),
    (101, ["objects", "stone"], ["tower", "narrow", "five", "full", "slim", "anchor"],
     [5, 9, 10], None),
    (111, ["ice", "cover", "marker"], ["bowtie", "cross", "frame", "full", "split", "ell"],
     [1, 18], ("big stone", 29, 0)),
    (121, ["floor", "stone", "chain"], ["heart", "hourglass", "seven", "full", "offset", "shelf"],
     [3, 11, 19], None),
    (131, ["objects", "floor"], ["cup", "islands", "cut", "full", "gutters", "dumbbell"],
     [2, 12, 19], None),
    (141, ["ice", "stone", "cover"], ["ring", "windows", "stairs", "full", "vee", "bridge"],
     [4, 5, 9], None),
    (151, ["marker", "floor", "ice"], ["diamond", "zigzag", "pillars", "full", "fork", "tall_seven"],
     [1, 9, 12], None),
    (161, ["objects", "cover", "stone"], ["tower", "cut", "bowtie", "full", "u_shape", "comb_low"],
     [3, 10, 17], None),
    (171, ["floor", "chain", "ice", "stone"], ["frame", "heart", "letter_h", "full", "donut", "house"],
     [2, 11, 18], None),
    (181, ["objects", "ice", "marker", "stone"], ["cross", "cup", "hourglass", "full", "steps", "river"],
     [5, 12, 19], None),
]
PATTERN_ORDER = {
    "ice": ["centre", "bottom", "checker", "blocks", "lower", "gate", "corner", "low_pairs",
            "rim", "pairs"],
    "chain": ["core", "pairs", "sides", "checker", "scatter", "steps", "zig", "columns"],
    "cover": ["core", "pairs", "blocks", "diagonal", "columns", "gate", "scatter", "slash"],
    "floor": ["centre", "lower", "rim", "all", "ring2", "corner", "left", "top", "vee"],
    "stone": ["dots", "pairs", "corners", "diagonal", "core", "scatter", "slash", "gate"],
    "marker": ["dots", "corners", "pairs", "diagonal", "scatter", "vee", "zig"],
}
# The order the mechanics of a theme come in, per position in the group: a rotation, so the
# group's levels do not all open with the same blocker.


def themed_level(level):
    """A level of 51-192 from its group's plan."""
    if level >= 191:
        # The finale: two levels that use a little of everything.
        if level == 191:
            return L("kite", ("ice", "blocks"), ("stone", "corners", 4), ("objects", 8, [3, 4], 2),
                     goals={15: "auto", 14: "auto", 8: 2}, moves=32,
                     asks="Finale: ice, stones and shells on a kite.")
        return L("heart", ("floor", "all", 2), ("cover", "core", 3), ("stone", "dots", 6),
                 goals={16: "auto", 14: "auto", 4: 30}, moves=34,
                 asks="Pinch, the last level: a double floor, triple covers and stones of six on a heart.")
    group = max(g for g in GROUPS if g[0] <= level)
    first, theme, shapes, colour_kinds, twist = group
    pos = level - first  # 0..9; 9 is the pinch
    gi = GROUPS.index(group)
    strength = 1 + pos // 4 + gi // 5  # blocker intensity grows along the group and the map
    if twist and pos == twist[2]:
        what, value, _ = twist
        if what == "combo":
            name = GOAL_NAMES[value]
            return L(shapes[(pos + 1) % len(shapes)], ("chain", "core"), goals={value: 1}, moves=30,
                     intro=name, asks="Make one %s (a chained pair sits in the middle)." % name[:-1])
        return L("notch" if value == 20 else "notch_low", ("stone", "core", value),
                 goals={14: "auto"}, moves=30, intro="stones of %d" % value,
                 asks="Four stones of %d in the middle: fire specials at them." % value)
    # Shapes: the group's list, each level its own turn through it.
    shape = shapes[(pos * 5 + gi) % len(shapes)] if pos != 9 else shapes[0]
    # Which theme mechanics this level uses: one, two, then all of them at the pinch.
    count = 1 if pos in (0, 2, 6) else 2 if pos < 9 else len(theme)
    used = [theme[(pos + i + gi) % len(theme)] for i in range(count)]
    mechanics, goals = [], {}
    for i, m in enumerate(used):
        if m == "objects":
            kind = 6 + (pos + gi) % 3
            cols = [[2, 5], [1, 6], [3, 4], [0, 7], [2, 6], [1, 4]][(pos + gi) % 6]
            mechanics.append(("objects", kind, cols, 2 + (strength > 2)))
            goals[kind] = 2 + (strength > 2) + (pos == 9)
            continue
        pats = PATTERN_ORDER[m]
        pat = pats[(pos * 3 + gi + i) % len(pats)] + ("~" if (pos + gi) % 2 else "")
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
    # Beside the blockers a colour, special or combination goal on some levels; a score level
    # with blockers in the way once a group.
    what = " + ".join(m if m != "cover" else "covers" for m in used)
    if pos == 4:
        keep = [x for x in mechanics if x[0] in ("chain", "cover", "ice", "stone")] or \
               [("chain", PATTERN_ORDER["chain"][gi % len(PATTERN_ORDER["chain"])])]
        return L(shape, *keep, goals={}, moves=24,
                 asks="Score only, with %s in the way." % " and ".join(sorted({x[0] for x in keep})))
    if pos in (1, 5, 7, 8):
        k = colour_kinds[(pos + gi) % len(colour_kinds)]
        goals[k] = 1 if k >= 17 else 2 if k >= 9 else 20 + strength * 3
    if not goals:  # chains or covers alone ask for nothing: a colour to clear as well
        k = [c for c in colour_kinds if c <= 5] or [1 + gi % 5]
        goals[k[0]] = 20 + strength * 3
    if len(goals) > 3:  # at most three goals
        goals = dict(list(goals.items())[:3])
    asks = ("Pinch: " if pos == 9 else "") + what + " on the " + shape.replace("_", " ") + \
        ": " + ", ".join(GOAL_NAMES[k] for k in goals) + "."
    return L(shape, *mechanics, goals=goals, moves=24 + strength * 2, asks=asks)


def eased(design, ease):
    """A level the bot could not win even with many moves, made easier step by step by the
    tuning: 1 half the blocker cells, 2 only its first blocker, 3 a board without holes."""
    if ease <= 0:
        return design
    design = dict(design)
    if ease >= 1:
        design["thin"] = True
    if ease >= 2:
        blockers = [m for m in design["mechanics"] if m[0] != "objects"]
        keep = blockers[:1] + [m for m in design["mechanics"] if m[0] == "objects"]
        kinds = {m[0] for m in keep}
        design["mechanics"] = keep
        need = {"ice": 15, "floor": 16, "stone": 14, "marker": 13}
        design["goals"] = {k: v for k, v in design["goals"].items()
                           if not any(need.get(m) == k for m in need if m not in kinds)}
    if ease >= 3:
        design["shape"] = "full"
    return design


def spec_for(level):
    return EARLY.get(level) or SCHEDULE.get(level) or themed_level(level)


# ---------------------------------------------------------------------------------------------
def pattern_cells(name):
    mirrored = name.endswith("~")
    cells = PATTERNS[name.rstrip("~")]
    return {(r, 7 - c) for r, c in cells} if mirrored else set(cells)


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
    # Stones and markers first: the covers and floors then go round the stones.
    order = {"stone": 0, "marker": 1, "objects": 2, "floor": 3}
    for m in sorted(design["mechanics"], key=lambda m: order.get(m[0], 4)):
        kind = m[0]
        if kind == "objects":
            place_objects(level, a, b, m)
            continue
        cells = sorted(pattern_cells(m[1]) & live)
        if design.get("thin"):
            cells = cells[::2]
        # Covers and floors go on plain cells without a stone (a cover never hides a floor).
        free = lambda cs: [(r, c) for r, c in cs if a[r][c] == 1 and not 1 <= b[r][c] <= 29]
        if kind in ("ice", "chain", "cover", "floor"):
            cells = free(cells)
            if not cells:  # the pattern misses this shape: the blocker goes on the bottom rows
                cells = free(sorted(PATTERNS["bottom"] & live))
        elif not cells:  # stones and markers: a few cells of the lower half instead
            cells = sorted(PATTERNS["lower"] & PATTERNS["checker"] & live)
        if kind in ("ice", "chain", "cover"):
            # A covered candy cannot be swapped: covers on at most a third of the board, thinned
            # to every other cell when the pattern asks for more, so the board keeps its moves.
            covered = sum(1 for r, c in live if a[r][c] < 0)
            if covered + len(cells) > len(live) // 3:
                even = [(r, c) for r, c in cells if (r + c) % 2 == 0]
                odd = [(r, c) for r, c in cells if (r + c) % 2 == 1]
                if even and odd:  # the larger half of a mixed pattern
                    cells = even if len(even) >= len(odd) else odd
                else:  # a pattern of one parity (a checker): every other cell of it
                    cells = cells[::2]
            cells = cells[:max(0, len(live) // 3 - covered)]
        if kind == "ice":
            for r, c in cells:
                a[r][c] = -1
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
    return {"target": target, "gap": gap_of(design["shape"]), "move": moves, "a": a,
            "target_2": goals, "b": b}


def write_level(path, data):
    rows_ = lambda arr: ",\n".join("    [" + ", ".join(str(v) for v in r) + "]" for r in arr)
    text = ("{\n  \"target\": %d,\n  \"gap\": %d,\n  \"move\": %d,\n  \"a\": [\n%s\n  ],\n"
            "  \"target_2\": [%s],\n  \"b\": [\n%s\n  ]\n}\n") % (
        data["target"], data["gap"], data["move"], rows_(data["a"]),
        ", ".join(str(v) for v in data["target_2"]), rows_(data["b"]))
    with open(path, "w") as f:
        f.write(text)


# ---------------------------------------------------------------------------------------------
# The fill check, by the game's own rules through sweetswap-assets.
def default_assets():
    return os.path.join(ROOT, "build", "sweetswap-assets")


def unfillable(assets, path, sealed=False):
    """The cells of a level file no falling candy reaches: [(row, column, reason)]."""
    cmd = [assets, "inspect", path] + (["--sealed-meant"] if sealed else [])
    out = subprocess.run(cmd, capture_output=True, text=True)
    data = json.loads(out.stdout or "{}")
    if "error" in data or "unfillable" not in data:
        raise SystemExit("sweetswap-assets could not read %s: %s" % (path, out.stdout + out.stderr))
    return [(c["row"], c["column"], c["reason"]) for c in data["unfillable"]
            if c["reason"] != "sealed on purpose"]


def alternatives(design):
    """The same level with its blocker patterns turned to the next ones of their lists, for a
    generated level whose layout the fill check refused."""
    for step in range(1, 12):
        d = dict(design)
        mech = []
        for m in design["mechanics"]:
            if m[0] in PATTERN_ORDER:
                pats = PATTERN_ORDER[m[0]]
                name = m[1].rstrip("~")
                i = pats.index(name) if name in pats else 0
                mech.append((m[0], pats[(i + step) % len(pats)] + ("~" if m[1].endswith("~") else ""))
                            + tuple(m[2:]))
            else:
                mech.append(m)
        d["mechanics"] = mech
        yield d
    # Then the planned blockers on the other shapes, the ones after the planned shape first.
    names = [n for n in SHAPES if n != "full"]
    start = names.index(design["shape"]) if design["shape"] in names else 0
    for name in names[start + 1:] + names[:start]:
        yield dict(design, shape=name)


# ---------------------------------------------------------------------------------------------
# The difficulty curve: the band of win rate (the mean of the bot's policies) per level. Each
# group of ten follows one of several profiles of where its harder levels fall; the tenth is
# the pinch, the hardest of the group.
PROFILES = [
    [0, 2, 1, 4, 0, 3, 5, 2, 6],
    [1, 4, 0, 2, 5, 1, 3, 6, 2],
    [0, 1, 3, 5, 2, 0, 4, 6, 3],
    [2, 0, 4, 1, 3, 6, 0, 2, 5],
    [0, 5, 2, 0, 3, 4, 1, 6, 2],
]


def band(level):
    if level <= 20:  # gentle start: nearly always won
        centre = 0.95 - 0.012 * (level - 1)
        return (round(max(0.10, centre - 0.15), 2), round(min(1.0, centre + 0.15), 2))
    if level >= 191:
        centre = 0.45 if level == 191 else 0.24
        return (round(max(0.10, centre - 0.12), 2), round(centre + 0.12, 2))
    group = (level - 21) // 10  # 0..16
    pos = (level - 21) % 10
    if pos == 9:  # the pinch ends the group
        centre = 0.30 - 0.006 * group
        return (round(max(0.10, centre - 0.12), 2), round(centre + 0.12, 2))
    step = PROFILES[group % len(PROFILES)][pos]
    if spec_for(level).get("intro"):  # a mechanic comes in on one of the group's easy levels
        step = 0
    centre = 0.82 - 0.010 * group - 0.055 * step
    return (round(max(0.10, centre - 0.15), 2), round(min(1.0, centre + 0.15), 2))


def pinch_levels():
    return [l for l in range(30, 191, 10)] + [192]


def load_tuning():
    path = os.path.join(HERE, "tuning.json")
    if os.path.exists(path):
        with open(path) as f:
            return {int(k): v for k, v in json.load(f).items()}
    return {}


def plan_entry(level, design):
    return {"level": level, "shape": design["shape"], "asks": design["asks"],
            "intro": design.get("intro"), "sealed": bool(design.get("sealed")),
            "mechanics": [list(m) for m in design["mechanics"]]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "data", "Level"))
    ap.add_argument("--assets", default=default_assets(), help="the sweetswap-assets program")
    ap.add_argument("--plan", default=os.path.join(HERE, "design.json"),
                    help="where the design data goes")
    args = ap.parse_args()
    if not os.path.exists(args.assets):
        raise SystemExit("no %s: build the game first (the fill check runs in it)" % args.assets)
    os.makedirs(args.out, exist_ok=True)
    tuning = load_tuning()
    import check_set  # noqa: E402  (beside this script)
    plan = []
    refused = []
    # Boards laid so far, up to moves, target, strengths and mirroring: a layout equal to one
    # of them is refused like an unfillable one.
    laid = set()
    for level in range(1, 13):
        path = os.path.join(args.out, "%d.json" % level)
        if os.path.exists(path):
            with open(path) as f:
                laid.add(check_set.key(json.load(f)))
    scratch = tempfile.mkdtemp(prefix="sweetswap-design-")
    for level in range(13, 193):
        t = tuning.get(level, {})
        planned = spec_for(level)
        moves = t.get("moves", planned["moves"])
        target = t.get("target", 5000)
        tries = [eased(planned, t.get("ease", 0))]
        tries += [eased(d, t.get("ease", 0)) for d in alternatives(planned)]
        for design in tries:
            try:
                data = build_level(level, design, moves, target)
            except AssertionError as e:  # a pattern that misses this shape: the next one
                bad = [str(e)]
                continue
            if check_set.key(data) in laid or check_set.key(data, True) in laid:
                bad = ["equal to an earlier level"]
                continue
            path = os.path.join(scratch, "%d.json" % level)
            write_level(path, data)
            bad = unfillable(args.assets, path, design.get("sealed"))
            if not bad:
                break
        if bad:
            refused.append("level %d: %s" % (level, "; ".join(
                c if isinstance(c, str) else "row %d, column %d: %s" % c for c in bad)))
            continue
        write_level(os.path.join(args.out, "%d.json" % level), data)
        laid.add(check_set.key(data))
        if design["shape"] != planned["shape"]:
            planned = dict(planned, asks=planned["asks"].replace(
                planned["shape"].replace("_", " "), design["shape"].replace("_", " ")))
        planned = dict(planned, mechanics=design["mechanics"], shape=design["shape"])
        plan.append(plan_entry(level, planned))
    if refused:
        raise SystemExit("layouts the fill check refuses:\n" + "\n".join(refused))
    # Levels 1-12: only their tuned move counts and score targets change.
    for level in range(1, 13):
        plan.insert(level - 1, plan_entry(level, EARLY[level]))
        t = tuning.get(level)
        path = os.path.join(args.out, "%d.json" % level)
        if not t or not os.path.exists(path):
            continue
        with open(path) as f:
            data = json.load(f)
        data["move"] = t.get("moves", data["move"])
        data["target"] = t.get("target", data["target"])
        write_level(path, data)
    with open(args.plan, "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(p) for p in plan) + "\n]\n")
    curve = {"bands": [list(band(l)) for l in range(1, 193)], "pinch": pinch_levels()}
    with open(os.path.join(args.out, "curve.json"), "w") as f:
        f.write("{\n  \"about\": \"band of bot win rate (the mean of its policies) per level, "
                "level 1 first\",\n")
        f.write("  \"pinch\": %s,\n  \"bands\": [\n" % json.dumps(curve["pinch"]))
        f.write(",\n".join("    [%.2f, %.2f]" % tuple(b) for b in curve["bands"]))
        f.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
