#!/usr/bin/env python3
"""Tunes the move counts (and score targets) of the levels with sweetswap-bot.

Each round writes the designed levels into a scratch overlay, lets the greedy bot play the
levels still outside their band, and moves each level's move count towards the middle of its
band (on score-only levels, where the score target decides the win, the target instead). The
score target of every goal level is then set from a full report's median score (--set-targets),
so that a typical win earns one star and a strong one three. Results go to tuning.json;
design_levels.py reads it.

    python3 tools/leveldesign/tune_levels.py --bot build/sweetswap-bot [--rounds 6] [--runs 100]
    python3 tools/leveldesign/tune_levels.py --set-targets report.json

A designer's draft (DIR/Level/N.json, as the editor exports it) is tuned on its own: its move
count is searched until the bot's win rate sits in the band of level N, and written back into
the draft (nothing else of the draft, and nothing in tuning.json or data/, is touched):

    python3 tools/leveldesign/tune_levels.py --bot build/sweetswap-bot --overlay DIR --levels N
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import design_levels as design  # noqa: E402

TUNING = os.path.join(HERE, "tuning.json")


def load():
    if os.path.exists(TUNING):
        with open(TUNING) as f:
            return {int(k): v for k, v in json.load(f).items()}
    return {}


def save(tuning):
    with open(TUNING, "w") as f:
        f.write("{\n" + ",\n".join('  "%d": %s' % (k, json.dumps(tuning[k], sort_keys=True))
                                   for k in sorted(tuning)) + "\n}\n")


def level_file(level, overlay):
    with open(os.path.join(overlay, "Level", "%d.json" % level)) as f:
        return json.load(f)


def run_bot(bot, overlay, levels, runs, jobs, seed):
    report = os.path.join(overlay, "report.json")
    wanted = ",".join(str(l) for l in levels)
    # --quick-end: the win rates are the same, twice as fast (the targets come from a full run).
    subprocess.run([bot, "--levels", wanted, "--runs", str(runs), "--jobs", str(jobs), "--seed",
                    str(seed), "--overlay", overlay, "--report", report, "--quick-end"],
                   stdout=subprocess.DEVNULL, check=False)
    with open(report) as f:
        return {l["level"]: l for l in json.load(f)["levels"]}


def set_targets(report_path):
    """Score targets from a full report: one star for a typical run, three for a strong one."""
    tuning = load()
    with open(report_path) as f:
        report = json.load(f)
    for r in report["levels"]:
        l = r["level"]
        if "error" in r:
            continue
        path = os.path.join(design.ROOT, "data", "Level", "%d.json" % l)
        with open(path) as f:
            data = json.load(f)
        if not any(data["target_2"]):
            continue  # on a score-only level the target decides the win: tuned with the moves
        if l <= 4:
            continue  # the first-play levels keep their gentle targets: every win has the stars
        # A typical win (the median winning score) just misses the second star (1.26 times the
        # target); a strong one (1.4 times the median) has all three (1.68 times the target).
        score = r.get("medianWinScore") or r["medianScore"]
        tuning.setdefault(l, {})["target"] = max(500, int(round(score / 1.2 / 100.0)) * 100)
        tuning[l].setdefault("moves", data["move"])
    save(tuning)


def tune_draft(args):
    """Moves of each draft DIR/Level/N.json into its band: a bisection on the move count."""
    levels = []
    for part in args.levels.split(","):
        a, _, b = part.partition("-")
        levels += range(int(a), int(b or a) + 1)
    status = 0
    for level in levels:
        path = os.path.join(args.overlay, "Level", "%d.json" % level)
        if not os.path.exists(path):
            print("level %d: no draft %s" % (level, path), file=sys.stderr)
            status = 2
            continue
        with open(path) as f:
            draft = json.load(f)
        scratch = tempfile.mkdtemp(prefix="sweetswap-draft-")
        os.makedirs(os.path.join(scratch, "Level"))
        low, high = 1, 200  # moves known too few / enough (widened as the runs show)
        moves = max(1, draft["move"])
        best = None
        for rnd in range(args.rounds):
            draft["move"] = moves
            design.write_level(os.path.join(scratch, "Level", "%d.json" % level), draft)
            r = run_bot(args.bot, scratch, [level], args.runs, args.jobs, args.seed or 1000 + rnd)[level]
            if "error" in r:
                print("level %d: %s" % (level, r["error"]), file=sys.stderr)
                status = 2
                break
            lo, hi = r["band"]
            rate = r["winRate"]
            print("level %d: %d moves win %.0f %% (band %.0f-%.0f %%)"
                  % (level, moves, rate * 100, lo * 100, hi * 100), flush=True)
            if best is None or abs(rate - (lo + hi) / 2) < abs(best[1] - (lo + hi) / 2):
                best = (moves, rate)
            if lo <= rate <= hi:
                break
            if rate < lo:
                low = moves
            else:
                high = moves
            if high - low <= 1:
                break
            moves = (low + high) // 2 if high < 200 else min(200, moves * 2)
        if best:
            draft["move"] = best[0]
            design.write_level(path, draft)
            print("level %d: the draft now has %d moves" % (level, best[0]))
    return status


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bot")
    ap.add_argument("--rounds", type=int, default=6)
    ap.add_argument("--runs", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--levels", default="5-192")
    ap.add_argument("--seed", type=int, default=0,
                    help="play every round with this seed (default: a new seed each round)")
    ap.add_argument("--set-targets", metavar="REPORT",
                    help="only set the score targets of the goal levels from a bot report")
    ap.add_argument("--overlay", metavar="DIR",
                    help="tune the move counts of the drafts DIR/Level/N.json of --levels")
    args = ap.parse_args()
    if args.overlay:
        if not args.bot:
            ap.error("--overlay needs --bot")
        sys.exit(tune_draft(args))
    if args.set_targets:
        set_targets(args.set_targets)
        return
    a, _, b = args.levels.partition("-")
    todo = list(range(int(a), int(b or a) + 1))
    tuning = load()
    history = {}  # level -> [(setting, win rate)]
    overlay = tempfile.mkdtemp(prefix="sweetswap-tune-")
    os.makedirs(os.path.join(overlay, "Level"))
    src = os.path.join(design.ROOT, "data", "Level")
    for rnd in range(args.rounds):
        # Levels 1-12 start from the shipped files; the designer lays out the rest.
        for l in range(1, 13):
            with open(os.path.join(src, "%d.json" % l)) as f:
                data = json.load(f)
            t = tuning.get(l, {})
            data["move"] = t.get("moves", data["move"])
            data["target"] = t.get("target", data["target"])
            design.write_level(os.path.join(overlay, "Level", "%d.json" % l), data)
        subprocess.run([sys.executable, os.path.join(HERE, "design_levels.py"), "--out",
                        os.path.join(overlay, "Level")], check=True)
        report = run_bot(args.bot, overlay, todo, args.runs, args.jobs, args.seed or 1000 + rnd)
        nxt = []
        for l in todo:
            r = report[l]
            if "error" in r:
                print("level %d: %s" % (l, r["error"]))
                continue
            data = level_file(l, overlay)
            lo, hi = r["band"]
            centre = (lo + hi) / 2
            rate = r["winRate"]
            score_only = not any(data["target_2"])
            t = tuning.setdefault(l, {})
            setting = data["target"] if score_only else data["move"]
            history.setdefault(l, []).append((setting, rate))
            if lo + 0.02 <= rate <= hi - 0.02:
                t["moves" if not score_only else "target"] = setting
                if score_only:
                    t["moves"] = data["move"]
                continue
            nxt.append(l)
            # Between the nearest settings on either side of the centre when there are some;
            # else a step that grows with the distance.
            hist = history[l]
            below = [h for h in hist if h[1] < centre]
            above = [h for h in hist if h[1] >= centre]
            if score_only:
                # A higher target makes a win rarer.
                if below and above:
                    s1, r1 = min(below, key=lambda h: h[0])
                    s2, r2 = max(above, key=lambda h: h[0])
                    new = s2 + (s1 - s2) * (r2 - centre) / max(1e-6, r2 - r1)
                else:
                    new = setting * (1 + 1.2 * (rate - centre))
                t["target"] = max(500, int(round(new / 100.0)) * 100)
                t["moves"] = data["move"]
            else:
                if below and above:
                    s1, r1 = max(below, key=lambda h: h[0])
                    s2, r2 = min(above, key=lambda h: h[0])
                    new = s1 + (s2 - s1) * (centre - r1) / max(1e-6, r2 - r1)
                    new = int(round(new))
                    if new == setting:
                        new += 1 if rate < centre else -1
                else:
                    step = max(1, int(round(setting * 0.6 * abs(centre - rate))))
                    new = setting + (step if rate < centre else -step)
                if rate < lo and setting >= 80 and t.get("ease", 0) < 3:
                    # Out of reach even with many moves (the board runs out of swaps): the
                    # designer eases the level and the search starts again.
                    t["ease"] = t.get("ease", 0) + 1
                    history[l] = []
                    new = 40
                t["moves"] = max(6, min(120, new))
        save(tuning)
        print("round %d: %d of %d levels out of their band" % (rnd + 1, len(nxt), len(todo)),
              flush=True)
        if not nxt:
            break
        todo = nxt


if __name__ == "__main__":
    main()
