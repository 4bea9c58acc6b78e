"""A Gymnasium-style environment over ``sweetswap --headless --interactive``.

Standard library only; with NumPy installed the observation's boards are NumPy arrays.

    env = SweetswapEnv(level=5)
    obs, info = env.reset(seed=1)
    obs, reward, terminated, truncated, info = env.step(env.action_index(0, 2, "right"))

Actions are the 112 swaps of the 8 x 8 board: 0-55 the horizontal ones (row r, column c with
c + 1: index r * 7 + c), 56-111 the vertical ones (row r with r + 1, column c: 56 + r * 8 + c).
Row 0 is the bottom row, column 0 the left one. ``info["action_mask"]`` (112 zeros and ones) marks
the swaps the game would accept now: the dump's "swaps", from the game's own swap test. An action
outside the mask is played too (the game refuses it: no move is used, the reward is 0).

Reward of a step: the score gained plus ``goal_bonus`` (default 100) for every goal unit met in
the step (one candy of a goal colour cleared, one stone broken, one object brought down, ...).
A step ends when the game waits for the player again (script command ``await``): the board is
still, or the outcome is decided. ``terminated`` is true once the level is won (as soon as the
goals are met) or lost (the loss panel: the moves are used up, or the board could not be mended
by a shuffle). ``truncated`` is true after ``max_steps`` steps of an episode. The extra-moves
offer is declined unless ``extra_moves`` is true (then five more moves are taken, once a level);
a first-appearance card (what a level brings that the player has not met before) is closed.
"""

import json
import os
import subprocess

try:
    import numpy as _np
except ImportError:  # NumPy is optional
    _np = None

ROWS = COLUMNS = 8
HORIZONTAL = ROWS * (COLUMNS - 1)  # 56
VERTICAL = (ROWS - 1) * COLUMNS  # 56
ACTIONS = HORIZONTAL + VERTICAL  # 112


def action_swap(action):
    """The swap of an action index: (row, column, "right" | "up")."""
    if not 0 <= action < ACTIONS:
        raise ValueError("an action is 0 to %d, not %r" % (ACTIONS - 1, action))
    if action < HORIZONTAL:
        return action // (COLUMNS - 1), action % (COLUMNS - 1), "right"
    action -= HORIZONTAL
    return action // COLUMNS, action % COLUMNS, "up"


def swap_action(row, column, way):
    """The action index of a swap (the inverse of action_swap)."""
    if way == "right" and 0 <= row < ROWS and 0 <= column < COLUMNS - 1:
        return row * (COLUMNS - 1) + column
    if way == "up" and 0 <= row < ROWS - 1 and 0 <= column < COLUMNS:
        return HORIZONTAL + row * COLUMNS + column
    raise ValueError("no such swap: %r %r %r" % (row, column, way))


def _default_binary():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, os.pardir, "build", "sweetswap")


class SweetswapEnv:
    """One game process; episodes are level attempts started with the ``play`` command."""

    metadata = {"render_modes": []}

    def __init__(self, level=5, binary=None, max_steps=500, goal_bonus=100, extra_moves=False,
                 data=None, overlay=None, settings=None):
        self.level = level
        self.binary = binary or os.environ.get("SWEETSWAP_BINARY") or _default_binary()
        self.max_steps = max_steps
        self.goal_bonus = goal_bonus
        self.extra_moves = extra_moves
        self.data, self.overlay, self.settings = data, overlay, settings
        self.action_space_n = ACTIONS
        self._game = None
        self._state = None
        self._steps = 0

    # ----- the game process ---------------------------------------------------------------
    def _start(self):
        args = [self.binary, "--headless", "--interactive"]
        # The extra-moves offer appears only when the host can show a video.
        args += ["--rewarded-video", "available" if self.extra_moves else "unavailable"]
        if self.data:
            args += ["--data", self.data]
        if self.overlay:
            args += ["--overlay", self.overlay]
        if self.settings:  # without it the progress stays in memory (no file is written)
            args += ["--settings", self.settings]
        self._game = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def _ask(self, *lines):
        """Sends commands and a dump; returns the dump (an error line raises)."""
        if self._game is None:
            self._start()
        self._game.stdin.write("".join(line + "\n" for line in lines) + "dump\n")
        self._game.stdin.flush()
        answer = self._game.stdout.readline()
        if not answer:
            raise RuntimeError("the game ended (%s)" % self._game.poll())
        state = json.loads(answer)
        if "error" in state:
            # The dump that follows the bad line still comes: read it, then report.
            self._game.stdout.readline()
            raise ValueError(state["error"])
        return state

    def close(self):
        if self._game is not None:
            try:
                self._game.stdin.write("quit\n")
                self._game.stdin.close()
            except (BrokenPipeError, ValueError):
                pass
            self._game.wait(timeout=10)
            self._game.stdout.close()
            self._game = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ----- the Gymnasium interface --------------------------------------------------------
    def reset(self, seed=None, options=None):
        """A new attempt of options["level"] (default: the env's level); seed as --seed."""
        options = options or {}
        level = int(options.get("level", self.level))
        play = "play %d" % level if seed is None else "play %d %d" % (level, int(seed) & 0xFFFFFFFF)
        self._state = self._answer_offer(self._ask(play, "await"))
        self._steps = 0
        return self._observation(), self._info(0)

    def step(self, action):
        if self._state is None:
            raise RuntimeError("call reset() first")
        before = self._state
        row, column, way = action_swap(int(action))
        state = self._answer_offer(self._ask("swipe %d %d %s" % (row, column, way), "await"))
        self._state = state
        self._steps += 1
        met = max(0, _remaining(before) - _remaining(state))
        reward = (state["score"] - before["score"]) + self.goal_bonus * met
        terminated = state["outcome"] != "playing"
        truncated = not terminated and self._steps >= self.max_steps
        return self._observation(), reward, terminated, truncated, self._info(met)

    def action_index(self, row, column, way):
        return swap_action(row, column, way)

    # ----- what the agent sees ------------------------------------------------------------
    def _answer_offer(self, state):
        # What waits for a button before the board: a first-appearance card ("ok"), and the
        # offer at the end (take the moves, or decline: then the loss panel comes).
        for _ in range(100):
            names = {b["name"] for b in state.get("buttons", [])}
            if state["scene"] == "game" and "ok" in names:
                state = self._ask("press ok", "await")
            elif state["panel"] == "offer" and state["outcome"] == "playing":
                state = self._ask("press %s" % ("watch" if self.extra_moves else "close"), "await")
            else:
                break
        return state

    def _observation(self):
        s = self._state
        board = s["board"]
        planes = [board["kinds"], board["specials"], board["codes"], s["stones"]]
        if _np is not None:
            planes = _np.asarray(planes, dtype=_np.int32)
        return {"board": planes, "moves": s["moves"], "score": s["score"],
                "goals": [[g["kind"], g["remaining"]] for g in s["goals"]]}

    def _info(self, goal_units):
        s = self._state
        mask = [0] * ACTIONS
        for row, column, way in s["swaps"]:
            mask[swap_action(row, column, way)] = 1
        if _np is not None:
            mask = _np.asarray(mask, dtype=_np.int8)
        return {"action_mask": mask, "outcome": s["outcome"], "last_swipe": s["lastSwipe"],
                "level": s["level"], "attempt_seed": s["attemptSeed"], "goal_units": goal_units,
                "steps": self._steps, "dump": s}


def _remaining(state):
    return sum(max(0, g["remaining"]) for g in state["goals"])
