#!/usr/bin/env python3
"""Prints the pinch levels of a sweetswap-bot report as a Markdown table (for the README).

    python3 tools/leveldesign/pinch_table.py docs/level-report.json
"""
import json
import sys


def main():
    with open(sys.argv[1]) as f:
        report = json.load(f)
    levels = report["levels"]
    print("| level | band | win rate | best 5 % | median moves left | median score | stars 0/1/2/3 % |")
    print("|---|---|---|---|---|---|---|")
    for l in levels:
        if not l.get("pinch") or "error" in l:
            continue
        print("| %d | %d–%d %% | %.1f %% | %.0f %% | %.1f | %.0f | %s |" % (
            l["level"], round(l["band"][0] * 100), round(l["band"][1] * 100), l["winRate"] * 100,
            l["best5WinRate"] * 100, l["medianMovesLeft"], l["medianScore"],
            " / ".join("%.0f" % (s * 100) for s in l["stars"])))
    inside = sum(1 for l in levels if "error" not in l and l["inBand"])
    never = [l["level"] for l in levels if "error" not in l and l["wins"] == 0]
    print()
    print("%d of %d levels inside their band; levels never won: %s." % (
        inside, len(levels), ", ".join(map(str, never)) or "none"))


if __name__ == "__main__":
    main()
