#!/usr/bin/env python3
"""Tunes the move counts (and score targets) of the levels with sweetswap-bot's two policies.

Each round lays out the designed levels in a scratch overlay, lets the bot play every level
with the greedy and the specials-first policy, and moves each level's move count (on a
score-only level, where the target decides the win, its score target) so that the mean of the
two win rates sits in the level's band. It also holds, for both policies:
  - each pinch level (curve.json) is the hardest of its group;
  - the first level of a mechanic is no harder than its group's median;
  - no level is won less than 5 % of the time.
Score targets of the goal levels are then set from a full report (--set-targets): a typical win
earns one star, three take a strong one. Results go to tuning.json; design_levels.py reads it.

    python3 tools/leveldesign/tune_levels.py --bot build/sweetswap-bot [--rounds 8] [--runs 100]
    python3 tools/leveldesign/tune_levels.py --set-targets docs/level-report.json

A designer's draft (DIR/Level/N.json, as the editor exports it) is tuned on its own: its move
count is searched until the mean of the two policies' win rates sits in the band of level N, and
written back into the draft (nothing else of the draft, and nothing in tuning.json or data/, is
touched):

    python3 tools/leveldesign/tune_levels.py --bot build/sweetswap-bot --overlay DIR --levels N
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import design_levels as design  # noqa: E402

TUNING = os.path.join(HERE, "tuning.json")
POLICIES = ("greedy", "specials")
FLOOR = 0.05  # no level under this win rate for either policy
MARGIN = 0.03  # aim this far inside a limit, for the runs the tuning did not see
MAX_MOVES = 150  # a combination goal may need many moves for the specials to meet
AIM = 0.07  # and within this of the band's centre, so the levels keep the band's order


def load():
    if os.path.exists(TUNING):
        with open(TUNING) as f:
            return {int(k): v for k, v in json.load(f).items()}
    return {}


def save(tuning):
    with open(TUNING, "w") as f:
        f.write("{\n" + ",\n".join('  "%d": %s' % (k, json.dumps(tuning[k], sort_keys=True))
                                   for k in sorted(tuning)) + "\n}\n")


def run_bot(bot, overlay, levels, runs, jobs, seed, policy):
    report = os.path.join(overlay, "report-%s.json" % policy)
    wanted = ",".join(str(l) for l in levels)
    # --quick-end: the win rates are the same, twice as fast (the targets come from a full run).
    subprocess.run([bot, "--levels", wanted, "--runs", str(runs), "--jobs", str(jobs), "--seed",
                    str(seed), "--overlay", overlay, "--report", report, "--quick-end",
                    "--policy", policy], stdout=subprocess.DEVNULL, check=False)
    with open(report) as f:
        return {l["level"]: l for l in json.load(f)["levels"]}


def groups():
    """The groups of ten that end on a pinch: (pinch, [levels of the group])."""
    pinches = design.pinch_levels()
    out = []
    for p in pinches:
        first = p - 9 if p % 10 == 0 else 191
        out.append((p, list(range(first, p + 1))))
    return out


def intro_levels():
    return [l for l in range(1, 193) if design.spec_for(l).get("intro")]


def wanted_ranges(rates, bands):
    """Per level, the range of mean win rate the level should move into: near its band's centre,
    narrowed by the rules between the levels of a group. rates: {level: {policy: rate}}."""
    want = {}
    for l, (lo, hi) in bands.items():
        c = (lo + hi) / 2
        want[l] = [max(lo + MARGIN, c - AIM), min(hi - MARGIN, c + AIM)]
    for pinch, members in groups():
        others = [l for l in members if l != pinch and l in rates]
        if pinch not in rates or not others:
            continue
        # The pinch clearly under every other level of its group, for each policy: a harder
        # pinch (as far as its band allows) and easier levels close to it.
        for pol in POLICIES:
            if rates[pinch][pol] <= min(rates[l][pol] for l in others) - 0.04:
                continue
            want[pinch][1] = min(want[pinch][1], max(want[pinch][0], mean(rates[pinch]) - 0.04))
            for l in others:
                if rates[l][pol] < rates[pinch][pol] + 0.06:
                    want[l][0] = max(want[l][0], mean(rates[l]) + 0.05)
    for l in intro_levels():
        group = [ms for _, ms in groups() if l in ms]
        if l not in rates or not group:
            continue
        med = statistics.median(mean(rates[m]) for m in group[0] if m in rates)
        want[l][0] = max(want[l][0], med + 0.03)
    for l in rates:
        if min(rates[l].values()) < FLOOR + MARGIN:
            want[l][0] = max(want[l][0], mean(rates[l]) + 0.05)
    # Never past the band.
    for l, (lo, hi) in bands.items():
        want[l][0] = min(want[l][0], hi - 0.01)
        want[l][1] = max(min(want[l][1], hi - 0.01), want[l][0])
    return want


def mean(r):
    return sum(r[p] for p in POLICIES) / len(POLICIES)


def set_targets(report_path):
    """Score targets from a full report: one star for a typical win, three for a strong one."""
    tuning = load()
    with open(report_path) as f:
        report = json.load(f)
    rows = report["policies"]["greedy"]["levels"] if "policies" in report else report["levels"]
    for r in rows:
        l = r["level"]
        if "error" in r:
            continue
        path = os.path.join(design.ROOT, "data", "Level", "%d.json" % l)
        with open(path) as f:
            data = json.load(f)
        if not any(data["target_2"]):
            continue  # on a score-only level the target decides the win: tuned with the moves
        # A typical win (the median winning score, the final bonus included) just misses the
        # second star (1.26 times the target); three stars (1.68 times the target) take 1.4
        # times a typical win. Levels 1-4 too: their guide boards stay, their stars are earned.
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
            rows = [run_bot(args.bot, scratch, [level], args.runs, args.jobs, args.seed, p)[level]
                    for p in POLICIES]
            if any("error" in r for r in rows):
                print("level %d: %s" % (level, [r.get("error") for r in rows]), file=sys.stderr)
                status = 2
                break
            lo, hi = rows[0]["band"]
            rate = sum(r["winRate"] for r in rows) / len(rows)
            print("level %d: %d moves win %.0f %% (mean of %s; band %.0f-%.0f %%)"
                  % (level, moves, rate * 100, " and ".join(POLICIES), lo * 100, hi * 100),
                  flush=True)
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
    ap.add_argument("--assets", default=design.default_assets())
    ap.add_argument("--rounds", type=int, default=8)
    ap.add_argument("--runs", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--levels", default="5-192")
    ap.add_argument("--seed", type=int, default=1, help="the seed every round plays with")
    ap.add_argument("--set-targets", metavar="REPORT",
                    help="only set the score targets of the goal levels from a report")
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
    history = {}  # level -> [(setting, mean win rate)]
    overlay = tempfile.mkdtemp(prefix="sweetswap-tune-")
    os.makedirs(os.path.join(overlay, "Level"))
    src = os.path.join(design.ROOT, "data", "Level")
    bands = {l: tuple(design.band(l)) for l in todo}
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
                        os.path.join(overlay, "Level"), "--assets", args.assets, "--plan",
                        os.path.join(overlay, "design.json")], check=True)
        reports = {p: run_bot(args.bot, overlay, todo, args.runs, args.jobs, args.seed, p)
                   for p in POLICIES}
        rates = {}
        for l in todo:
            if any("error" in reports[p][l] for p in POLICIES):
                print("level %d: %s" % (l, [reports[p][l].get("error") for p in POLICIES]))
                continue
            rates[l] = {p: reports[p][l]["winRate"] for p in POLICIES}
        want = wanted_ranges(rates, bands)
        off = []
        for l in todo:
            if l not in rates:
                continue
            lo, hi = want[l]
            m = mean(rates[l])
            with open(os.path.join(overlay, "Level", "%d.json" % l)) as f:
                data = json.load(f)
            score_only = not any(data["target_2"])
            t = tuning.setdefault(l, {})
            setting = data["target"] if score_only else data["move"]
            t["moves"] = data["move"]
            if score_only:
                t["target"] = data["target"]
            if lo <= m <= hi:
                continue
            off.append(l)
            centre = (lo + hi) / 2
            hist = history.setdefault(l, [])
            hist.append((setting, m))
            below = [h for h in hist if h[1] < centre]
            above = [h for h in hist if h[1] >= centre]
            if score_only:
                # A higher target makes a win rarer.
                if below and above:
                    s1, r1 = min(below, key=lambda h: h[0])
                    s2, r2 = max(above, key=lambda h: h[0])
                    new = s2 + (s1 - s2) * (r2 - centre) / max(1e-6, r2 - r1)
                else:
                    new = setting * (1 + 1.2 * (m - centre))
                t["target"] = max(500, int(round(new / 100.0)) * 100)
            else:
                if below and above:
                    s1, r1 = max(below, key=lambda h: h[0])
                    s2, r2 = min(above, key=lambda h: h[0])
                    new = int(round(s1 + (s2 - s1) * (centre - r1) / max(1e-6, r2 - r1)))
                    if new == setting:
                        new += 1 if m < centre else -1
                else:
                    step = max(1, int(round(setting * 0.6 * abs(centre - m))))
                    new = setting + (step if m < centre else -step)
                blockers = [x for x in design.spec_for(l)["mechanics"] if x[0] != "objects"]
                if m < lo and setting >= 80 and blockers and t.get("ease", 0) < 3:
                    # Out of reach even with many moves (the blockers hold the board): the
                    # designer eases the level and the search goes on from here.
                    t["ease"] = t.get("ease", 0) + 1
                    history[l] = []
                    new = setting
                t["moves"] = max(6, min(MAX_MOVES, new))
        save(tuning)
        print("round %d: %d of %d levels to move" % (rnd + 1, len(off), len(rates)), flush=True)
        if not off:
            break


if __name__ == "__main__":
    main()
