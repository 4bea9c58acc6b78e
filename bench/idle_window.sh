#!/usr/bin/env bash
# Timed command: the CPU a window costs while the game screen waits for the player.
#
#   bash bench/idle_window.sh [ROUNDS] [SECONDS] [BUILD_DIR ...]     (defaults: 5, 10, build)
#
# Opens level 5 (seed 1) in a window under Xvfb, settles it through the script, lets it run on
# for 3 s, then reads the process's CPU time (user + system, every thread) over SECONDS of wall
# time: the cost of the idle screen in cores. With several build folders the runs alternate
# (A, B, A, B, ...) so that a machine shared with other work loads each build alike; each build's
# median is printed last. Needs xvfb-run.
set -euo pipefail
rounds=${1:-5}
seconds=${2:-10}
shift $(( $# >= 2 ? 2 : $# ))
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
for b in "${builds[@]}"; do
  [ -x "$b/sweetswap" ] || { echo "idle_window: no $b/sweetswap (build first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "idle_window: xvfb-run is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'settle\n' >"$work/settle.txt"
python3 - "$work" "$rounds" "$seconds" "${builds[@]}" <<'PY'
import os, signal, statistics, subprocess, sys, time
work, rounds, seconds, builds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4:]
tick = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime, stime

def one_run(build, run):
    pidfile = os.path.join(work, f"pid{run}")
    game = (f"echo $$ > {pidfile}; exec {os.path.join(build, 'sweetswap')} --level 5 --seed 1 "
            f"--settings {os.path.join(work, f'settings{run}.json')} "
            f"--script {os.path.join(work, 'settle.txt')}")
    p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", game],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.time() + 20
        while not (os.path.exists(pidfile) and os.path.getsize(pidfile) > 0):
            if time.time() > deadline or p.poll() is not None:
                sys.exit("idle_window: the game did not start")
            time.sleep(0.05)
        pid = int(open(pidfile).read())
        time.sleep(3.0)  # start-up and the scripted settle are over by then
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
