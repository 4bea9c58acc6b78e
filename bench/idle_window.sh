#!/usr/bin/env bash
# Timed command: the CPU a window costs while nothing moves on screen.
#
#   bash bench/idle_window.sh [ROUNDS] [SECONDS] [BUILD_DIR ...]     (defaults: 5, 2, build)
#   SCREEN=map bash bench/idle_window.sh ...                          (the level map instead)
#
# SCREEN=game (the default) opens level 5 (seed 1) in a window under Xvfb; SCREEN=map starts the
# game normally (loading screen, then the level map). The script settles the screen and prints a
# dump; from half a second after that dump the process's CPU time (user + system, every thread)
# is read over SECONDS of wall time: the cost of a screen at rest, in cores. On the game screen
# that is the board at rest before the hint (which starts wiggling about three seconds after the
# board settles and is drawn at every frame), so keep SECONDS at 2 there. With several build
# folders the runs alternate (A, B, A, B, ...) so that a machine shared with other work loads
# each build alike; each build's median is printed last. Needs xvfb-run.
set -euo pipefail
rounds=${1:-5}
seconds=${2:-2}
shift $(( $# >= 2 ? 2 : $# ))
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
for b in "${builds[@]}"; do
  [ -x "$b/sweetswap" ] || { echo "idle_window: no $b/sweetswap (build first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "idle_window: xvfb-run is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'settle\ndump\n' >"$work/settle.txt"
screen=${SCREEN:-game}
case $screen in game|map) ;; *) echo "idle_window: SCREEN is game or map" >&2; exit 2 ;; esac
python3 - "$work" "$rounds" "$seconds" "$screen" "${builds[@]}" <<'PY'
import os, select, signal, statistics, subprocess, sys, time
work, rounds, seconds, screen, builds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5:]
tick = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime, stime

def one_run(build, run):
    pidfile = os.path.join(work, f"pid{run}")
    level = "--level 5 " if screen == "game" else ""
    game = (f"echo $$ > {pidfile}; exec {os.path.join(build, 'sweetswap')} {level}--seed 1 "
            f"--settings {os.path.join(work, f'settings{run}.json')} "
            f"--script {os.path.join(work, 'settle.txt')}")
    p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", game],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.time() + 20
        while not (os.path.exists(pidfile) and os.path.getsize(pidfile) > 0):
            if time.time() > deadline or p.poll() is not None:
                sys.exit("idle_window: the game did not start")
            time.sleep(0.05)
        pid = int(open(pidfile).read())
        # The dump line ends the scripted settle; the window then plays on by itself.
        ready, _, _ = select.select([p.stdout], [], [], 30)
        if not ready or not p.stdout.readline().startswith(b"{"):
            sys.exit("idle_window: the screen did not settle")
        time.sleep(0.5)
        c0, t0 = cpu_seconds(pid), time.perf_counter()
        time.sleep(seconds)
        c1, t1 = cpu_seconds(pid), time.perf_counter()
        return (c1 - c0) / (t1 - t0)
    finally:
        os.killpg(p.pid, signal.SIGTERM)
        p.wait()

results = {b: [] for b in builds}
run = 0
for r in range(rounds):
    for b in builds:
        cores = one_run(b, run)
        run += 1
        results[b].append(cores)
        print(f"round {r + 1} {b}: {cores:.3f} cores", flush=True)
for b in builds:
    v = results[b]
    print(f"median {b}: {statistics.median(v):.3f} cores (min {min(v):.3f}, max {max(v):.3f}, {len(v)} runs)")
PY
