#!/usr/bin/env python3
"""Checks the level set as a whole and prints its summary.

    python3 tools/leveldesign/check_set.py [--levels data/Level] [--plan design.json]
                                           [--assets build/sweetswap-assets] [--json]

Holds, else exits 1 naming what fails:
  - no two levels the same up to moves, score target, blocker strengths and mirroring
    (copies 0);
  - at least 50 distinct board shapes (hole masks, a mirrored mask counted once);
  - at most 25 % of levels 5-192 on the plain full board (no holes);
  - at most 5 levels with neither a blocker nor a goal beyond the score;
  - every level has a line in the design data saying what it asks of the player;
  - with --assets: every playable cell can be filled while the blockers stand (the game's own
    fill check), unless the design data says the level is sealed on purpose.
"""
import argparse
import collections
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def load(levels_dir, level):
    with open(os.path.join(levels_dir, "%d.json" % level)) as f:
        return json.load(f)


def kind_of(code, stone):
    """A cell with its blocker strength forgotten."""
    if code == 0:
        return "."
    if 1 <= stone <= 29:
        return "s"
    base = {1: "#", -1: "i", -2: "c", 6: "6", 7: "7", 8: "8"}.get(code)
    if base is None:
        base = "v" if code < 0 else "f"  # a layered cover; a floor of any depth
    return base + ("m" if stone == 30 else "")


def board_of(d):
    b = d.get("b", [[0] * 8] * 8)
    return [[kind_of(d["a"][r][c], b[r][c] if r < len(b) else 0) for c in range(8)]
            for r in range(8)]


def key(d, mirrored=False):
    cells = board_of(d)
    if mirrored:
        cells = [row[::-1] for row in cells]
    goals = tuple(i for i, v in enumerate(d["target_2"]) if v)
    return (tuple(tuple(r) for r in cells), goals)


def shape(d, mirrored=False):
    rows = tuple(tuple(d["a"][r][c] != 0 for c in range(8)) for r in range(8))
    return tuple(r[::-1] for r in rows) if mirrored else rows


def blockers(d):
    cells = board_of(d)
    out = set()
    for row in cells:
        for ch in row:
            if ch[0] in "icv":
                out.add({"i": "ice", "c": "chain", "v": "cover"}[ch[0]])
            if ch[0] == "f":
                out.add("floor")
            if ch[0] == "s":
                out.add("stone")
            if ch[0] in "678":
                out.add("objects")
            if ch.endswith("m"):
                out.add("marker")
    return out


def summary(levels_dir, plan_path, assets):
    data = {l: load(levels_dir, l) for l in range(1, 193)}
    faults = []
    # Copies.
    seen = {}
    groups = collections.defaultdict(list)
    for l, d in data.items():
        k = key(d)
        m = key(d, True)
        first = seen.get(k) or seen.get(m)
        if first:
            groups[first].append(l)
        else:
            seen[k] = l
    copies = sorted(sum(([g] + v for g, v in groups.items()), []))
    if copies:
        faults.append("levels equal up to moves, target, strengths and mirroring: %s" %
                      "; ".join(" = ".join(map(str, [g] + v)) for g, v in groups.items()))
    # Shapes.
    shapes = set()
    for d in data.values():
        s = shape(d)
        if shape(d, True) not in shapes:
            shapes.add(s)
    if len(shapes) < 50:
        faults.append("%d distinct board shapes (at least 50 wanted)" % len(shapes))
    full = [l for l in range(5, 193) if all(all(r) for r in shape(data[l]))]
    if len(full) > 0.25 * 188:
        faults.append("%d of levels 5-192 on the plain full board (at most 47)" % len(full))
    plain = [l for l, d in data.items() if not blockers(d) and not any(d["target_2"])]
    if len(plain) > 5:
        faults.append("%d levels with neither a blocker nor a goal beyond the score: %s" %
                      (len(plain), plain))
    # The design data.
    with open(plan_path) as f:
        plan = {p["level"]: p for p in json.load(f)}
    no_line = [l for l in data if not plan.get(l, {}).get("asks")]
    if no_line:
        faults.append("levels without a line in the design data: %s" % no_line)
    # Fill.
    unfilled = {}
    if assets:
        for l in data:
            sealed = plan.get(l, {}).get("sealed", False)
            out = subprocess.run([assets, "inspect", os.path.join(levels_dir, "%d.json" % l)] +
                                 (["--sealed-meant"] if sealed else []),
                                 capture_output=True, text=True)
            cells = json.loads(out.stdout or "{}").get("unfillable")
            if cells is None:
                faults.append("level %d: sweetswap-assets could not read it: %s" % (l, out.stdout))
                continue
            bad = [c for c in cells if c["reason"] != "sealed on purpose"]
            if bad:
                unfilled[l] = bad
        for l, bad in sorted(unfilled.items()):
            faults.append("level %d: %d cells cannot be filled (%s)" % (
                l, len(bad), ", ".join("row %d column %d: %s" % (c["row"], c["column"], c["reason"])
                                       for c in bad[:3])))
    mixes = collections.Counter(" + ".join(sorted(blockers(d))) or "none" for d in data.values())
    goal_kinds = collections.Counter(
        " + ".join(str(i + 1) for i, v in enumerate(d["target_2"]) if v) or "score"
        for d in data.values())
    return {
        "copies": len(copies),
        "shapes": len(shapes),
        "fullBoard5to192": len(full),
        "plainLevels": plain,
        "shifted": sum(1 for d in data.values() if d.get("gap")),
        "blockerMixes": dict(mixes.most_common()),
        "goalCombinations": len(goal_kinds),
        "unfillableLevels": sorted(unfilled),
        "faults": faults,
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--levels", default=os.path.join(ROOT, "data", "Level"))
    ap.add_argument("--plan", default=os.path.join(HERE, "design.json"))
    ap.add_argument("--assets", help="sweetswap-assets, to run the fill check on every level")
    ap.add_argument("--json", action="store_true", help="print the summary as JSON")
    args = ap.parse_args()
    s = summary(args.levels, args.plan, args.assets)
    if args.json:
        print(json.dumps(s, indent=1))
    else:
        print("copies %d, shapes %d, full board on %d of levels 5-192, plain levels %s, "
              "shifted %d, goal combinations %d" % (s["copies"], s["shapes"], s["fullBoard5to192"],
                                                     s["plainLevels"], s["shifted"],
                                                     s["goalCombinations"]))
    for f in s["faults"]:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if s["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
