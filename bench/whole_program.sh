#!/usr/bin/env bash
# Timed command: the whole program, start-up included, on a headless 200-swipe script.
#
#   bash bench/whole_program.sh [BUILD_DIR] [RUNS]      (defaults: build, 5)
#
# Plays level 5 with seed 1: a dump at once (the end of start-up), settle, then 200 swipes at cells and directions drawn from a fixed
# seed (most do not match and swap back; the rest cascade), each followed by `settle 5`, and a
# dump every ten swipes. Prints per run the CPU time of the process, the game time played, their
# ratio (times real time), the peak resident size, and the time from exec to the first dump line;
# then the medians. Each run plays the script twice: started directly for the CPU time and the
# time to the first dump, then behind /usr/bin/time for the peak. The peak must be the program's
# own (a child forked from Python counts Python's pages too), but /usr/bin/time's own start
# would add about a millisecond to both the CPU time and the time to the first dump.
#   BIN=sweetswap-headless bash bench/whole_program.sh     # another program of the build
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bin="$build/${BIN:-sweetswap}"
command -v /usr/bin/time >/dev/null || { echo "whole_program: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
[ -x "$bin" ] || { echo "whole_program: no $bin (build first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/script.txt" <<'PY'
import random, sys
rnd = random.Random(1)
lines = ["dump", "settle"]  # the first dump shows when start-up is over
for i in range(200):
    lines.append(f"swipe {rnd.randrange(8)} {rnd.randrange(8)} {rnd.choice(['left', 'right', 'up', 'down'])}")
    lines.append("settle 5")
    if i % 10 == 9:
        lines.append("dump")
lines.append("dump")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
python3 - "$bin" "$work" "$runs" <<'PY'
import json, os, resource, statistics, subprocess, sys, time
binary, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
rows = []
for run in range(runs):
    settings = os.path.join(work, f"settings{run}.json")
    peak_file = os.path.join(work, f"peak{run}.txt")
    cmd = ["/usr/bin/time", "-f", "%M", "-o", peak_file,
           binary, "--headless", "--level", "5", "--seed", "1", "--settings", settings + ".peak",
           "--script", os.path.join(work, "script.txt")]
    # The program alone: nothing between the timer and it, its own CPU time from wait4.
    t0 = time.perf_counter()
    p = subprocess.Popen([binary, "--headless", "--level", "5", "--seed", "1", "--settings",
                          settings, "--script", os.path.join(work, "script.txt")],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = None
    last = None
    for line in p.stdout:
        if line.startswith("{"):
            if first is None:
                first = time.perf_counter() - t0
            last = line
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0 or last is None:
        sys.exit(f"whole_program: the run failed (status {status})")
    cpu = usage.ru_utime + usage.ru_stime
    # The same run again behind /usr/bin/time, for the peak only.
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if p.returncode != 0:
        sys.exit(f"whole_program: the run failed behind /usr/bin/time (status {p.returncode})")
    game = json.loads(last)["time"]
    peak = int(open(peak_file).read().split()[-1]) / 1024.0
    rows.append((cpu, game, game / cpu, peak, first * 1000.0))
    print(f"run {run + 1}: CPU {cpu * 1000:.0f} ms, game {game:.1f} s, {game / cpu:,.0f}x real time, "
          f"peak {peak:.1f} MiB, exec to first dump {first * 1000:.1f} ms")
med = [statistics.median(r[i] for r in rows) for i in range(5)]
print(f"median: CPU {med[0] * 1000:.0f} ms, game {med[1]:.1f} s, {med[2]:,.0f}x real time, "
      f"peak {med[3]:.1f} MiB, exec to first dump {med[4]:.1f} ms")
PY
