"""Timed command: accepted steps per second of the Python environment, one game process.

    python3 bench/env_steps.py [--binary build/sweetswap] [--seconds 5] [--rounds 3]
                               [--levels 5,96] [--settle]

A random agent takes a legal swap (from info["action_mask"]) every step and starts a new episode
when one ends; the figure is accepted steps (swaps that used a move) per second of wall time,
counting the Python side (pipes, JSON) and resets. --baseline also measures, in the same run and
alternating with it round by round, the way an outside agent had to play before "swaps", "play"
and "await": a process per episode (--level --seed), swaps guessed at random from the 112, each
swipe followed by "settle 5", the end of the level read from "moves" and "goals".
"""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
import sweetswap_env as se  # noqa: E402


def env_round(binary, levels, seconds, seed):
    rng = random.Random(seed)
    with se.SweetswapEnv(binary=binary) as env:
        accepted, episodes = 0, 0
        start = time.perf_counter()
        while time.perf_counter() - start < seconds:
            obs, info = env.reset(seed=rng.randrange(1 << 32),
                                  options={"level": levels[episodes % len(levels)]})
            episodes += 1
            while True:
                legal = [a for a in range(se.ACTIONS) if info["action_mask"][a]]
                if not legal:  # nothing to swap (the game shuffles or gives up): step anyway
                    legal = [rng.randrange(se.ACTIONS)]
                obs, reward, terminated, truncated, info = env.step(rng.choice(legal))
                accepted += info["last_swipe"] == "accepted"
                if terminated or truncated:
                    break
        return accepted / (time.perf_counter() - start), episodes


def baseline_round(binary, levels, seconds, seed):
    rng = random.Random(seed)
    accepted, episodes = 0, 0
    start = time.perf_counter()
    while time.perf_counter() - start < seconds:
        level = levels[episodes % len(levels)]
        episodes += 1
        game = subprocess.Popen([binary, "--headless", "--interactive", "--level", str(level),
                                 "--seed", str(rng.randrange(1 << 32)), "--rewarded-video",
                                 "unavailable"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, bufsize=1)

        def ask(*lines):
            game.stdin.write("".join(line + "\n" for line in lines) + "dump\n")
            game.stdin.flush()
            return json.loads(game.stdout.readline())

        state = ask("settle")
        # A first-appearance card waits for its "ok" (an agent had to find that out too).
        if any(b["name"] == "ok" for b in state.get("buttons", [])):
            state = ask("press ok", "settle")
        steps = 0
        while state["moves"] > 0 and any(g["remaining"] > 0 for g in state["goals"]) \
                and steps < 500 and time.perf_counter() - start < seconds:
            row, column, way = se.action_swap(rng.randrange(se.ACTIONS))
            moves = state["moves"]
            state = ask("swipe %d %d %s" % (row, column, way), "settle 5")
            accepted += state["moves"] < moves
            steps += 1
        game.stdin.close()
        game.wait()
    return accepted / (time.perf_counter() - start), episodes


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--binary", default=os.path.join(here, os.pardir, "build", "sweetswap"))
    p.add_argument("--seconds", type=float, default=5.0)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--levels", default="5,96")
    p.add_argument("--baseline", action="store_true")
    a = p.parse_args()
    levels = [int(x) for x in a.levels.split(",")]
    env_rates, base_rates = [], []
    for i in range(a.rounds):
        rate, episodes = env_round(a.binary, levels, a.seconds, i)
        env_rates.append(rate)
        print("round %d: environment %.0f accepted steps/s (%d episodes)" % (i + 1, rate, episodes))
        if a.baseline:
            rate, episodes = baseline_round(a.binary, levels, a.seconds, i)
            base_rates.append(rate)
            print("round %d: baseline    %.0f accepted steps/s (%d episodes)" % (i + 1, rate, episodes))
    print("environment: median %.0f accepted steps/s over %d rounds of %g s, levels %s"
          % (statistics.median(env_rates), a.rounds, a.seconds, a.levels))
    if base_rates:
        print("baseline: median %.0f accepted steps/s; environment / baseline %.1f"
              % (statistics.median(base_rates),
                 statistics.median(env_rates) / statistics.median(base_rates)))
    print("load: " + open("/proc/loadavg").read().strip())


if __name__ == "__main__":
    main()
