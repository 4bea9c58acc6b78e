#!/usr/bin/env python3
"""tune_levels.py --overlay: a draft with far too many moves comes back with a move count the bot
wins within the level's band, and nothing but "move" changes in the draft."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

bot, source = sys.argv[1], sys.argv[2]
tmp = tempfile.mkdtemp(prefix="tune-draft-")
try:
    os.makedirs(os.path.join(tmp, "Level"))
    with open(os.path.join(source, "data", "Level", "30.json")) as f:
        level = json.load(f)
    level["move"] = 80
    path = os.path.join(tmp, "Level", "30.json")
    with open(path, "w") as f:
        json.dump(level, f)
    subprocess.run([sys.executable, os.path.join(source, "tools", "leveldesign", "tune_levels.py"),
                    "--bot", bot, "--overlay", tmp, "--levels", "30", "--runs", "40", "--jobs", "4",
                    "--seed", "7", "--rounds", "8"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(path) as f:
        tuned = json.load(f)
    assert tuned["move"] < 80, tuned["move"]
    assert {k: v for k, v in tuned.items() if k != "move"} == \
        {k: v for k, v in level.items() if k != "move"}, "the draft changed beyond its moves"
    # The band holds for the mean of the two policies the levels are tuned against.
    rows = []
    for policy in ("greedy", "specials"):
        report = os.path.join(tmp, "report-%s.json" % policy)
        subprocess.run([bot, "--overlay", tmp, "--levels", "30", "--runs", "40", "--jobs", "4",
                        "--seed", "7", "--quick-end", "--policy", policy, "--report", report],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            rows.append(json.load(f)["levels"][0])
    rate = (rows[0]["winRate"] + rows[1]["winRate"]) / 2
    assert rows[0]["band"][0] <= rate <= rows[0]["band"][1], rows
    # A level without a draft is an error, not a silent pass.
    missing = subprocess.run([sys.executable, os.path.join(source, "tools", "leveldesign",
                              "tune_levels.py"), "--bot", bot, "--overlay", tmp, "--levels", "31"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    assert missing.returncode == 2, missing.returncode
finally:
    shutil.rmtree(tmp)
