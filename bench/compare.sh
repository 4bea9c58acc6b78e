#!/usr/bin/env bash
# Timed command: every performance figure of the game, for two builds side by side.
#
#   bash bench/compare.sh BASE_BUILD_DIR NEW_BUILD_DIR
#   ROUNDS=3 (default)   rounds; each runs every figure once for each build, in the order
#                        base, new on odd rounds and new, base on even ones
#   BOT_RUNS=3           runs per level of the bot's fixed set (levels 1-192, greedy, 8 jobs)
#   CASCADE_MOVES=1000   moves of bench_game_cascade
#   WEB=BASE_WEB_DIR     also run tests/web/bench_pixi.mjs --compare BASE_WEB_DIR (the browser
#                        build of this tree against a copy of an earlier build-web); its own
#                        table is printed as it stands
#
# A shared machine changes speed from minute to minute: interleaving the builds round by round
# loads both alike, and the table gives medians over the rounds, the number of runs behind each,
# and the load average (uptime) at the start and the end. With ROUNDS=3 the whole run takes about
# 8 to 10 minutes; window figures need xvfb-run, the peaks /usr/bin/time.
#
# Figures and their methods (the existing bench scripts and programs, run as they stand):
#   headless exec -> first dump, x real time, peak RSS        bench/whole_program.sh, 5 runs a
#        round for each build, the builds taking turns run by run; for sweetswap-headless and
#        for sweetswap --headless
#   cascade x real time, peak RSS                              bench_game_cascade CASCADE_MOVES
#   detection typical / after a swap / many runs               bench_board_detect, median of 5
#        repetitions a round
#   renderer / SDL_Renderer at 1k, 10k, 50k sprites            bench_renderer_sprites
#        --side-by-side: ratios of submitting-thread / process / wall time
#   idle window, game screen and level map                     bench/idle_window.sh (2 s)
#   window peak RSS: level 9, level 5, normal start, round trip bench/window_memory.sh
#   bot runs per core-second                                   sweetswap-bot's summary line
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: bash bench/compare.sh BASE_BUILD_DIR NEW_BUILD_DIR   (ROUNDS, BOT_RUNS, CASCADE_MOVES, WEB)" >&2
  exit 2
fi
for b in "$1" "$2"; do
  for p in sweetswap sweetswap-headless sweetswap-bot bench_game_cascade bench_board_detect \
           bench_renderer_sprites; do
    [ -x "$b/$p" ] || { echo "compare: no $b/$p (build first)" >&2; exit 1; }
  done
done
command -v xvfb-run >/dev/null || { echo "compare: xvfb-run is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }
rounds=${ROUNDS:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "compare: ROUNDS is a whole number from 1" >&2; exit 2; }
bot_runs=${BOT_RUNS:-3}
[[ $bot_runs =~ ^[1-9][0-9]*$ ]] || { echo "compare: BOT_RUNS is a whole number from 1" >&2; exit 2; }
moves=${CASCADE_MOVES:-1000}
[[ $moves =~ ^[1-9][0-9]*$ ]] || { echo "compare: CASCADE_MOVES is a whole number from 1" >&2; exit 2; }

python3 - "$1" "$2" "$rounds" "$bot_runs" "$moves" <<'PY'
import json, os, re, statistics, subprocess, sys, time

base, new, rounds, bot_runs, moves = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
builds = {"base": base, "new": new}
xvfb = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"]
started = time.time()

def load():
    return open("/proc/loadavg").read().split()[:3]

def run(cmd, env=None, what="", stdout_only=False):
    p = subprocess.run(cmd, capture_output=True, text=True, env={**os.environ, **(env or {})})
    if p.returncode != 0:
        sys.exit(f"compare: {what or cmd[0]} failed (status {p.returncode}):\n{p.stderr[-2000:]}")
    return p.stdout if stdout_only else p.stdout + p.stderr

# figure name -> build -> list of values (a value may be a tuple of ratios)
values = {}
def add(figure, build, value):
    values.setdefault(figure, {}).setdefault(build, []).append(value)

def whole_program(name, b, binary):
    out = run(["bash", "bench/whole_program.sh", builds[b], "1"], {"BIN": binary}, f"whole_program {b}")
    for m in re.finditer(r"^run \d+: CPU (\d+) ms, game [\d.]+ s, ([\d,]+)x real time, peak ([\d.]+) MiB, "
                         r"exec to first dump ([\d.]+) ms", out, re.M):
        add(f"{name}: exec -> first dump (ms)", b, float(m[4]))
        add(f"{name}: peak RSS (MiB)", b, float(m[3]))
        add(f"{name}: 200 swipes, x real time", b, float(m[2].replace(",", "")))

def cascade(b):
    out = run([os.path.join(builds[b], "bench_game_cascade"), str(moves)], what=f"cascade {b}")
    m = re.search(r"= (\d+)x real time; peak resident ([\d.]+) MB", out)
    if not m:
        sys.exit(f"compare: cannot read bench_game_cascade's line:\n{out}")
    add(f"cascade {moves} moves: x real time", b, float(m[1]))

def detection(b):
    out = run([os.path.join(builds[b], "bench_board_detect"), "--benchmark_repetitions=5",
               "--benchmark_format=json", "--benchmark_report_aggregates_only=true"],
              what=f"bench_board_detect {b}", stdout_only=True)
    data = json.loads(out)
    names = {"BM_DetectTypical": "detection, settled board (ns)",
             "BM_DetectTypicalRun": "detection, after a swap (ns)",
             "BM_DetectManyRuns": "detection, many runs (ns)"}
    for bench in data["benchmarks"]:
        if bench.get("aggregate_name") == "median" and bench["run_name"].split("/")[0] in names:
            unit = {"ns": 1, "us": 1e3, "ms": 1e6}[bench.get("time_unit", "ns")]
            add(names[bench["run_name"].split("/")[0]], b, bench["real_time"] * unit)

def renderer(b):
    out = run(xvfb + [os.path.join(builds[b], "bench_renderer_sprites"), "--side-by-side"],
              what=f"bench_renderer_sprites {b}")
    # Rows "N | ours | SDL | ratio ours / SDL (thread/process/wall) | scene".
    for line in out.splitlines():
        cols = [c.strip() for c in line.split("|")]
        if len(cols) == 5 and cols[0].isdigit():
            ratios = tuple(float(x) for x in cols[3].split("/"))
            add(f"renderer / SDL_Renderer, {int(cols[0]) // 1000}k sprites (thread/process/wall)", b, ratios)

def idle(order):
    for screen in ("game", "map"):
        out = run(["bash", "bench/idle_window.sh", "1", "2"] + [builds[b] for b in order],
                  {"SCREEN": screen}, f"idle_window {screen}")
        for b in order:
            m = re.search(r"^round 1 " + re.escape(builds[b]) + r": ([\d.]+) cores", out, re.M)
            add(f"idle window, {screen} screen (cores)", b, float(m[1]))

def window_memory(order):
    out = run(["bash", "bench/window_memory.sh", "1"] + [builds[b] for b in order], what="window_memory")
    for b in order:
        for kind in ("level 9", "level 5", "start", "round trip"):
            m = re.search(r"^round 1 " + re.escape(builds[b]) + " " + kind + r": ([\d.]+) MiB", out, re.M)
            add(f"window peak RSS, {kind} (MiB)", b, float(m[1]))

def bot(b):
    out = run([os.path.join(builds[b], "sweetswap-bot"), "--levels", "1-192", "--runs", str(bot_runs),
               "--jobs", "8"], what=f"sweetswap-bot {b}")
    m = re.search(r"([\d.]+) runs per core-second", out)
    add(f"bot, 192 levels x {bot_runs} runs, 8 jobs (runs/core-s)", b, float(m[1]))

start_load = load()
print(f"compare: base {base}, new {new}, {rounds} rounds; load at start {' '.join(start_load)}", flush=True)
for r in range(rounds):
    order = ["base", "new"] if r % 2 == 0 else ["new", "base"]
    # Start-up is the figure a moment's load moves most: the builds take turns run by run.
    for _ in range(5):
        for b in order:
            whole_program("sweetswap-headless", b, "sweetswap-headless")
            whole_program("sweetswap --headless", b, "sweetswap")
    for b in order:
        cascade(b)
        detection(b)
        bot(b)
        renderer(b)
    idle(order)
    window_memory(order)
    print(f"round {r + 1} of {rounds} done after {time.time() - started:.0f} s, load {' '.join(load())}",
          flush=True)
end_load = load()

def fmt(v):
    if isinstance(v, tuple):
        return "/".join(f"{x:.2f}" for x in v)
    if v >= 1000:
        return f"{v:,.0f}"
    return f"{v:.3f}" if v < 1 else f"{v:.2f}" if v < 100 else f"{v:.1f}"

def median(vs):
    if isinstance(vs[0], tuple):
        return tuple(statistics.median(x[i] for x in vs) for i in range(len(vs[0])))
    return statistics.median(vs)

rows = [("figure", "base", "new", "new / base", "runs each")]
for figure, per in values.items():
    mb, mn = median(per["base"]), median(per["new"])
    if isinstance(mb, tuple):
        ratio = "/".join(f"{n / b:.2f}" if b else "-" for b, n in zip(mb, mn))
    else:
        ratio = f"{mn / mb:.2f}" if mb else "-"
    rows.append((figure, fmt(mb), fmt(mn), ratio, str(len(per["new"]))))
widths = [max(len(row[i]) for row in rows) for i in range(5)]
print()
print(f"medians over {rounds} rounds; load average (1/5/15 min) at start {' '.join(start_load)}, "
      f"at end {' '.join(end_load)}; {time.time() - started:.0f} s; runs each: the values behind each "
      f"median (a detection value is the median of 5 repetitions, a bot value one run of the set)")
for i, row in enumerate(rows):
    print("| " + " | ".join(c.ljust(widths[k]) if k == 0 else c.rjust(widths[k]) for k, c in enumerate(row)) + " |")
    if i == 0:
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
PY

if [ -n "${WEB:-}" ]; then
  echo
  echo "browser (tests/web/bench_pixi.mjs --compare $WEB), load $(cut -d' ' -f1-3 /proc/loadavg):"
  node tests/web/bench_pixi.mjs --rounds "$rounds" --compare "$WEB"
fi
