#!/usr/bin/env python3
"""Plays the levels from outside, the way a player would, and measures how long cells stay
empty on a settled board.

The player drives `sweetswap --headless --interactive`, reads the state dump after each move
and picks its swap with one of two policies of its own:
  greedy    the swap that makes the longest line (ties: the lower swap);
  specials  two neighbouring specials swapped together, else a colour bomb with the commonest
            colour, else the longest line.
After each move the board is settled; every playable cell still empty then counts one move, and
its run of moves in a row is tracked. The report gives, per level and policy, the longest run.

    python3 tools/leveldesign/empty_cells.py [--game build/sweetswap] [--levels 1-192]
        [--seeds 1,2] [--jobs 6] [--limit 3]

Exits 1 when a cell stays empty for more than --limit moves in a row on some level.
"""
import argparse
import json
import multiprocessing
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def line_length(kinds, r, c):
    """The longest line through (r, c) of its colour, on the 8 x 8 play area."""
    k = kinds[r][c]
    if not 1 <= k <= 5:
        return 0
    best = 0
    for dr, dc in ((0, 1), (1, 0)):
        n = 1
        for s in (1, -1):
            rr, cc = r + dr * s, c + dc * s
            while 0 <= rr < 8 and 0 <= cc < 8 and kinds[rr][cc] == k:
                n += 1
                rr += dr * s
                cc += dc * s
        best = max(best, n)
    return best


def swappable(state, r, c):
    k = state["kinds"][r][c]
    return k >= 1 and state["codes"][r][c] >= 1


def moves_of(state, policy):
    """The legal swaps, best first: [(value, r, c, way)]."""
    kinds = [row[:] for row in state["kinds"][:8]]
    specials = state["specials"]
    out = []
    colours = [0] * 6
    for r in range(8):
        for c in range(8):
            if 1 <= kinds[r][c] <= 5:
                colours[kinds[r][c]] += 1
    commonest = max(range(1, 6), key=lambda k: colours[k])
    for r in range(8):
        for c in range(8):
            for dr, dc, way in ((0, 1, "right"), (1, 0, "up")):
                r2, c2 = r + dr, c + dc
                if r2 > 7 or c2 > 7 or not swappable(state, r, c) or not swappable(state, r2, c2):
                    continue
                s1, s2 = specials[r][c], specials[r2][c2]
                bomb1, bomb2 = kinds[r][c] == 12, kinds[r2][c2] == 12
                if policy == "specials" and (s1 or bomb1) and (s2 or bomb2):
                    out.append((100, r, c, way))
                    continue
                if bomb1 or bomb2:
                    other = kinds[r2][c2] if bomb1 else kinds[r][c]
                    value = (50 if other == commonest else 20) if policy == "specials" else 10
                    out.append((value, r, c, way))
                    continue
                kinds[r][c], kinds[r2][c2] = kinds[r2][c2], kinds[r][c]
                n = max(line_length(kinds, r, c), line_length(kinds, r2, c2))
                kinds[r][c], kinds[r2][c2] = kinds[r2][c2], kinds[r][c]
                if n >= 3:
                    out.append((n, r, c, way))
    out.sort(key=lambda m: (-m[0], m[1], m[2]))
    return out


def play(job):
    """One level, one seed, one policy: the longest run of moves a cell stayed empty."""
    game, level, seed, policy, overlay = job
    extra = ["--overlay", overlay] if overlay else []
    # No settings file: nothing is saved, every level opens (a missing file starts afresh).
    proc = subprocess.Popen([game, "--headless", "--interactive", "--level", str(level), "--seed",
                             str(seed), "--settings", "/dev/null/none"] + extra,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)

    def ask(*lines):
        proc.stdin.write("".join(l + "\n" for l in lines) + "dump\n")
        proc.stdin.flush()
        text = proc.stdout.readline()
        return json.loads(text) if text else None

    # The guide of levels 1-4 keeps the board moving until the first move: wait, not settle.
    state = ask("wait 3" if level <= 4 else "settle")
    runs = {}  # cell -> moves in a row it has been empty
    longest, worst, moves_played, settled_empty = 0, None, 0, 0
    tried = set()
    while state and state.get("scene") == "game" and state["moves"] > 0 and \
            state.get("panel") == "none":
        options = [m for m in moves_of(state, policy) if (m[1], m[2], m[3], state["moves"]) not in tried]
        if not options:
            break
        _, r, c, way = options[0]
        before = state["moves"]
        state = ask("swipe %d %d %s" % (r, c, way), "settle 20")
        if not state:
            break
        if state["moves"] == before:  # refused: try the next swap on this board
            tried.add((r, c, way, before))
            continue
        moves_played += 1
        empty = {(rr, cc) for rr in range(8) for cc in range(8)
                 if state["kinds"][rr][cc] == -1 and state["codes"][rr][cc] != 0}
        if empty and not state["busy"]:
            settled_empty += 1
        for cell in list(runs):
            if cell not in empty:
                del runs[cell]
        for cell in empty:
            runs[cell] = runs.get(cell, 0) + 1
            if runs[cell] > longest:
                longest, worst = runs[cell], cell
    try:
        proc.stdin.write("quit\n")
        proc.stdin.close()
    except OSError:
        pass
    proc.wait()
    return {"level": level, "seed": seed, "policy": policy, "moves": moves_played,
            "longestEmpty": longest, "cell": worst, "settledWithEmpty": settled_empty}


def parse_levels(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out += list(range(int(a), int(b or a) + 1))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "sweetswap"))
    ap.add_argument("--levels", default="1-192")
    ap.add_argument("--seeds", default="1,2")
    ap.add_argument("--policies", default="greedy,specials")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--limit", type=int, default=3)
    ap.add_argument("--overlay", help="folder of level drafts tried first (DIR/Level/N.json)")
    ap.add_argument("--json", help="write every run's result to this file")
    args = ap.parse_args()
    jobs = [(args.game, l, int(s), p, args.overlay) for l in parse_levels(args.levels)
            for s in args.seeds.split(",") for p in args.policies.split(",")]
    with multiprocessing.Pool(args.jobs) as pool:
        results = pool.map(play, jobs, chunksize=1)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    over = [r for r in results if r["longestEmpty"] > args.limit]
    worst = max(results, key=lambda r: r["longestEmpty"])
    print("%d runs (%d levels, seeds %s, policies %s), %d moves played; longest a cell stayed "
          "empty on a settled board: %d moves (level %d, %s, seed %d); runs over %d moves: %d" % (
              len(results), len(set(r["level"] for r in results)), args.seeds, args.policies,
              sum(r["moves"] for r in results), worst["longestEmpty"], worst["level"],
              worst["policy"], worst["seed"], args.limit, len(over)))
    for r in over:
        print("level %d %s seed %d: cell %s empty for %d moves" % (
            r["level"], r["policy"], r["seed"], r["cell"], r["longestEmpty"]))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
