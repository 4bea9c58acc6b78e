#!/usr/bin/env python3
"""The difficulty report of the shipped levels: made, checked against the build, summarised.

    python3 tools/leveldesign/level_report.py make [--bot build/sweetswap-bot] [--runs 200]
        [--jobs 6]
        plays every level with both policies (greedy and specials, --seed 1, the end of level
        played to the win panel) and writes docs/level-report.json, docs/level-curve.png (the
        greedy policy against the band) and docs/level-curve-specials.png
    python3 tools/leveldesign/level_report.py verify [--bot ...] [--levels 30,...] [--jobs 4]
        plays the sample levels again with the report's seed and runs and exits 1 naming every
        figure that differs from the committed report (the bot is deterministic: none may)
    python3 tools/leveldesign/level_report.py table
        prints the README's summary and pinch table from the report
    python3 tools/leveldesign/level_report.py plot [--bot ...]
        draws docs/level-curve.png and docs/level-curve-specials.png again from the committed
        report, playing nothing

The report: {"about", "seed", "runsPerLevel", "policies": {"greedy": <bot report>,
"specials": <bot report>}, "levels": [{"level", "band", "pinch", "greedy", "specials", "mean",
"inBand"}]}, each bot report as `sweetswap-bot --report` writes it.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

REPORT = os.path.join(ROOT, "docs", "level-report.json")
POLICIES = ("greedy", "specials")
# Pinches, introductions and levels spread over the map.
SAMPLE = "1,17,30,53,62,86,100,127,140,158,180,192"


def bot_report(bot, levels, runs, seed, jobs, policy, plot=None, data=None):
    with tempfile.TemporaryDirectory(prefix="sweetswap-report-") as tmp:
        out = os.path.join(tmp, "report.json")
        cmd = [bot, "--levels", levels, "--runs", str(runs), "--seed", str(seed), "--jobs",
               str(jobs), "--policy", policy, "--report", out]
        if plot:
            cmd += ["--plot", plot]
        if data:
            cmd += ["--data", data]
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if not os.path.exists(out):
            raise SystemExit("sweetswap-bot wrote no report (status %d): %s" % (r.returncode, r.stderr))
        with open(out) as f:
            return json.load(f)


def combine(reports):
    g = {l["level"]: l for l in reports["greedy"]["levels"]}
    s = {l["level"]: l for l in reports["specials"]["levels"]}
    levels = []
    for n in sorted(g):
        a, b = g[n], s[n]
        row = {"level": n, "band": a["band"], "pinch": a["pinch"]}
        if "error" in a or "error" in b:
            row["error"] = a.get("error") or b.get("error")
        else:
            row["greedy"] = a["winRate"]
            row["specials"] = b["winRate"]
            row["mean"] = round((a["winRate"] + b["winRate"]) / 2, 4)
            row["inBand"] = a["band"][0] <= row["mean"] <= a["band"][1]
        levels.append(row)
    return {"about": "win rates of sweetswap-bot's greedy and specials policies per level; the "
                     "band holds for their mean",
            "seed": reports["greedy"]["seed"], "runsPerLevel": reports["greedy"]["runsPerLevel"],
            "policies": reports, "levels": levels}


def write_report(path, report):
    # One level a line, so a change shows as the levels it touches.
    def block(rows):
        return "[\n" + ",\n".join("      " + json.dumps(r, sort_keys=True) for r in rows) + "\n    ]"
    pol = ",\n".join('    "%s": {"policy": "%s", "runsPerLevel": %d, "seed": %d, "levels": %s}' % (
        p, r["policy"], r["runsPerLevel"], r["seed"], block(r["levels"]))
        for p, r in report["policies"].items())
    with open(path, "w") as f:
        f.write('{\n  "about": %s,\n  "seed": %d,\n  "runsPerLevel": %d,\n  "policies": {\n%s\n  },\n'
                '  "levels": [\n%s\n  ]\n}\n' % (
                    json.dumps(report["about"]), report["seed"], report["runsPerLevel"], pol,
                    ",\n".join("    " + json.dumps(r, sort_keys=True) for r in report["levels"])))


def make(args):
    reports = {}
    for p in POLICIES:
        plot = os.path.join(ROOT, "docs", "level-curve.png" if p == "greedy" else
                            "level-curve-%s.png" % p)
        reports[p] = bot_report(args.bot, "1-192", args.runs, args.seed, args.jobs, p, plot,
                                args.data)
    write_report(args.report, combine(reports))


def plot(args):
    with open(args.report) as f:
        committed = json.load(f)
    with tempfile.TemporaryDirectory(prefix="sweetswap-plot-") as tmp:
        for p in POLICIES:
            one = os.path.join(tmp, p + ".json")
            with open(one, "w") as f:
                json.dump(committed["policies"][p], f)
            png = os.path.join(ROOT, "docs", "level-curve.png" if p == "greedy" else
                               "level-curve-%s.png" % p)
            r = subprocess.run([args.bot, "plot", one, png], stderr=subprocess.PIPE, text=True)
            if r.returncode != 0:
                raise SystemExit("sweetswap-bot plot failed: " + r.stderr)
    return 0


def verify(args):
    with open(args.report) as f:
        committed = json.load(f)
    faults = []
    for p in POLICIES:
        old = {l["level"]: l for l in committed["policies"][p]["levels"]}
        new = bot_report(args.bot, args.levels, committed["runsPerLevel"], committed["seed"],
                         args.jobs, p, data=args.data)
        for l in new["levels"]:
            was = old.get(l["level"])
            if was is None:
                faults.append("%s level %d: not in the report" % (p, l["level"]))
                continue
            for k in sorted(set(was) | set(l)):
                if was.get(k) != l.get(k):
                    faults.append("%s level %d %s: report %s, build %s" % (
                        p, l["level"], k, json.dumps(was.get(k)), json.dumps(l.get(k))))
    for f in faults:
        print(f)
    if faults:
        print("the committed report no longer matches the build: run "
              "`python3 tools/leveldesign/level_report.py make`")
        return 1
    print("levels %s: every figure of both policies as in the report" % args.levels)
    return 0


def table(args):
    with open(args.report) as f:
        rep = json.load(f)
    levels = [l for l in rep["levels"] if "error" not in l]
    g = {l["level"]: l for l in rep["policies"]["greedy"]["levels"]}
    s = {l["level"]: l for l in rep["policies"]["specials"]["levels"]}
    inside = sum(1 for l in levels if l["inBand"])
    print("%d of %d levels have the mean of the two policies inside their band; lowest win rate: "
          "greedy %.1f %% (level %d), specials %.1f %% (level %d); mean win rate greedy %.1f %%, "
          "specials %.1f %%." % (
              inside, len(rep["levels"]),
              100 * min(l["greedy"] for l in levels), min(levels, key=lambda l: l["greedy"])["level"],
              100 * min(l["specials"] for l in levels),
              min(levels, key=lambda l: l["specials"])["level"],
              100 * statistics.mean(l["greedy"] for l in levels),
              100 * statistics.mean(l["specials"] for l in levels)))
    print()
    print("| pinch | band | greedy | specials | mean | hardest of its group for both | "
          "greedy stars 0/1/2/3 % |")
    print("|---|---|---|---|---|---|---|")
    byl = {l["level"]: l for l in levels}
    for l in levels:
        if not l["pinch"]:
            continue
        n = l["level"]
        group = [m for m in range(n - 9 if n % 10 == 0 else 191, n) if m in byl]
        hardest = all(byl[n][p] < min(byl[m][p] for m in group) for p in POLICIES)
        print("| %d | %d–%d %% | %.1f %% | %.1f %% | %.1f %% | %s | %s |" % (
            n, round(l["band"][0] * 100), round(l["band"][1] * 100), 100 * l["greedy"],
            100 * l["specials"], 100 * l["mean"], "yes" if hardest else "no",
            " / ".join("%.0f" % (x * 100) for x in g[n]["stars"])))
    print()
    print("Per group of ten (win rate, mean of the two policies, lowest–highest):")
    print()
    print("| levels | greedy | specials | mean | lowest |")
    print("|---|---|---|---|---|")
    for first in [1, 11] + list(range(21, 192, 10)):
        last = min(192, first + 9 if first < 191 else 192)
        ls = [byl[m] for m in range(first, last + 1) if m in byl]
        lowest = min(ls, key=lambda l: l["mean"])
        print("| %d–%d | %.0f–%.0f %% | %.0f–%.0f %% | %.0f %% | %d |" % (
            first, last, 100 * min(l["greedy"] for l in ls), 100 * max(l["greedy"] for l in ls),
            100 * min(l["specials"] for l in ls), 100 * max(l["specials"] for l in ls),
            100 * statistics.mean(l["mean"] for l in ls), lowest["level"]))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("what", choices=["make", "verify", "table", "plot"])
    ap.add_argument("--bot", default=os.path.join(ROOT, "build", "sweetswap-bot"))
    ap.add_argument("--data", help="asset root for the bot (default: beside the bot)")
    ap.add_argument("--report", default=REPORT)
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--levels", default=SAMPLE, help="verify: the levels to play again")
    args = ap.parse_args()
    if args.what == "make":
        make(args)
        return 0
    if args.what == "plot":
        return plot(args)
    return verify(args) if args.what == "verify" else table(args)


if __name__ == "__main__":
    sys.exit(main())
