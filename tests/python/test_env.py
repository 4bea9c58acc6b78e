"""The Gymnasium-style environment, on the real game: 50 random episodes played to their end."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
import sweetswap_env as se  # noqa: E402

BINARY = os.environ.get("SWEETSWAP_BINARY")
DATA = os.environ.get("SWEETSWAP_DATA")


def masked(mask):
    return [i for i in range(se.ACTIONS) if mask[i]]


class Actions(unittest.TestCase):
    def test_every_index_names_one_swap_of_the_board(self):
        swaps = {se.action_swap(a) for a in range(se.ACTIONS)}
        self.assertEqual(len(swaps), 112)
        self.assertEqual(sum(1 for s in swaps if s[2] == "right"), 56)
        for a in range(se.ACTIONS):
            self.assertEqual(se.swap_action(*se.action_swap(a)), a)
        self.assertEqual(se.action_swap(0), (0, 0, "right"))
        self.assertEqual(se.action_swap(55), (7, 6, "right"))
        self.assertEqual(se.action_swap(56), (0, 0, "up"))
        self.assertEqual(se.action_swap(111), (6, 7, "up"))
        for bad in (-1, 112):
            with self.assertRaises(ValueError):
                se.action_swap(bad)
        for bad in ((0, 7, "right"), (7, 0, "up"), (0, 0, "left")):
            with self.assertRaises(ValueError):
                se.swap_action(*bad)


class Episodes(unittest.TestCase):
    def setUp(self):
        self.env = se.SweetswapEnv(binary=BINARY, data=DATA)

    def tearDown(self):
        self.env.close()

    def test_fifty_random_episodes_to_their_end(self):
        rng = random.Random(7)
        # Tutorial guide, chains, area bombs, colour bombs, covers with specials.
        levels = [1, 5, 13, 22, 27, 48, 96]
        ends = {"won": 0, "lost": 0, "truncated": 0}
        for episode in range(50):
            self.env.max_steps = 8 if episode % 10 == 9 else 500
            obs, info = self.env.reset(seed=episode, options={"level": levels[episode % len(levels)]})
            self.assertEqual(info["outcome"], "playing")
            total, start_moves = 0, obs["moves"]
            while True:
                legal = masked(info["action_mask"])
                # Mostly legal swaps; now and then any swap, which the game must refuse when the
                # mask leaves it out.
                action = rng.choice(legal) if legal and rng.random() < 0.85 else rng.randrange(112)
                was_legal, moves = bool(info["action_mask"][action]), obs["moves"]
                obs, reward, terminated, truncated, info = self.env.step(action)
                total += reward
                where = "episode %d, action %d" % (episode, action)
                self.assertEqual(info["last_swipe"], "accepted" if was_legal else "refused", where)
                self.assertEqual(obs["moves"], moves - 1 if was_legal else moves, where)
                self.assertGreaterEqual(reward, 0, where)
                if terminated or truncated:
                    break
            self.assertFalse(terminated and truncated)
            # Only an episode with the short step cap can be cut off (a short one may also end
            # by itself first, on a level that is won or lost in a few moves).
            if truncated:
                self.assertEqual(self.env.max_steps, 8, "episode %d truncated" % episode)
            ends[info["outcome"] if terminated else "truncated"] += 1
            self.assertGreaterEqual(total, obs["score"])  # the score, and the goal bonus
            if terminated and info["outcome"] == "lost":
                self.assertTrue(obs["moves"] == 0 or info["dump"]["panel"] == "loss")
            self.assertLessEqual(start_moves - obs["moves"], self.env.max_steps)
        self.assertGreater(ends["won"] + ends["lost"], 0)
        self.assertGreater(ends["truncated"], 0)
        if os.environ.get("SWEETSWAP_ENV_VERBOSE"):
            print(ends, file=sys.stderr)

    def test_a_seed_replays_the_same_attempt(self):
        first, _ = self.env.reset(seed=3, options={"level": 96})
        self.env.step(masked(self.env.reset(seed=4)[1]["action_mask"])[0])
        again, info = self.env.reset(seed=3, options={"level": 96})
        self.assertEqual(info["attempt_seed"], 3)
        self.assertEqual(_lists(again["board"]), _lists(first["board"]))

    def test_reward_is_score_plus_goal_bonus(self):
        obs, info = self.env.reset(seed=1, options={"level": 5})
        goals = sum(g[1] for g in obs["goals"])
        score, total = obs["score"], 0
        for _ in range(5):
            obs, reward, terminated, truncated, info = self.env.step(masked(info["action_mask"])[0])
            total += reward
            if terminated:
                break
        met = goals - sum(max(0, g[1]) for g in obs["goals"])
        self.assertGreater(met, 0)
        self.assertEqual(total, obs["score"] - score + 100 * met)


def _lists(board):
    return board.tolist() if hasattr(board, "tolist") else board


if __name__ == "__main__":
    unittest.main()
