// Soak with the level bot's specials-first policy: every shipped level, 20 seeds each (the
// environment's SWEETSWAP_SOAK_SEEDS=n plays n), every move the policy's choice, so two
// specials are swapped together and colour bombs fired as often as the boards allow. After
// every move the board's invariants are checked (no special on an object or a stone among
// them); the level is played through its end panel (the extra moves are never taken). When the
// board has no swap the bot waits for the shuffle under a watchdog: more than 10 s of game
// time with input on, moves left and no swap, without a shuffle or the level's end, fails. On
// every other seed the bot keeps swiping at random meanwhile (each swipe must be refused and
// must not put the shuffle off); on the others it waits without a touch.
//
// The levels are shared out over 32 tests so that ctest runs them side by side (the sanitizer
// build takes some 15-70 s for each).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bot/policy.h"
#include "soak_bot.h"

namespace {

using namespace soak;

constexpr int kShards = 32;
constexpr int kLevels = 192;

struct Shard {
  int first, last;  // levels
};

void PrintTo(const Shard& s, std::ostream* os) { *os << "levels " << s.first << "-" << s.last; }

std::vector<Shard> shards() {
  std::vector<Shard> all;
  for (int i = 0; i < kShards; ++i)
    all.push_back({1 + i * kLevels / kShards, (i + 1) * kLevels / kShards});
  return all;
}

class SpecialsPolicySoak : public SoakBot, public ::testing::WithParamInterface<Shard> {
 protected:
  // The policy's swap on the board the game shows now; false when it finds none.
  bool policySwap(Swipe& out) {
    const bot::Snapshot snap = bot::takeSnapshot(game());
    const std::vector<bot::Move> moves = bot::legalMoves(snap);
    if (moves.empty()) return false;
    const bot::Move m = bot::chooseMove(bot::Policy::Specials, snap, moves, policyRng_);
    out = {m.row, m.col, m.dc == 1 ? Dir::Right : Dir::Up, 40.0f};
    return true;
  }

  void playLevelWithPolicy(int number, unsigned seed) {
    level_ = number;
    seed_ = seed;
    log_.clear();
    bot_.seed(seed);
    policyRng_.seed(seed ^ 0x5bd1e995u);
    extraMovesTaken_ = true;  // like the level bot: the offer is always closed
    keepsTrying_ = seed % 2 == 1;
    ASSERT_TRUE(startShippedLevel(number, seed));
    rememberStart();  // this level's holes, score and goal counters
    {
      const std::string broken = brokenInvariant();
      ASSERT_TRUE(broken.empty()) << "at the start: " << broken << "\n" << context();
    }
    for (int made = 0; made < kMaxMoves && inputExpected(); ++made) {
      Swipe s;
      if (!policySwap(s)) {
        if (!waitForShuffle(s)) break;
        ASSERT_TRUE(policySwap(s)) << "the policy sees no swap the game has\n" << context();
      }
      ++swaps_;
      if (!play(s)) return;
    }
    finishLevel();
  }

  std::mt19937 policyRng_;
  int swaps_ = 0;  // the policy's swaps played
};

TEST_P(SpecialsPolicySoak, EveryLevelManySeeds) {
  const int seeds = seedsPerLevel(20);
  for (int level = GetParam().first; level <= GetParam().last; ++level)
    for (int i = 1; i <= seeds; ++i) {
      playLevelWithPolicy(level, 1000u * unsigned(level) + 500u + unsigned(i));
      ASSERT_EQ(watchdogStops_, 0);
      if (HasFailure()) return;  // one failing run says enough; its context is printed
    }
  std::printf("levels %d-%d x %d seeds: %d swaps of the policy\n", GetParam().first,
              GetParam().last, seeds, swaps_);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, SpecialsPolicySoak, ::testing::ValuesIn(shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                           return "Levels" + std::to_string(info.param.first) + "To" +
                                  std::to_string(info.param.last);
                         });

}  // namespace
