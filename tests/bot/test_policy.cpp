// The bot's model of the rules and its choices, on small boards given as text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bot/policy.h"
#include "bot/report.h"

namespace {

// A snapshot from 8 rows of text, top row (row 7) first: '1'-'5' colours, '.' hole, '#' stone of
// strength 1, 'i' and 'j' ice over a colour-1 and a colour-2 candy, '6' an object. The hidden
// reservoir rows hold colour 5 (they fall past the holes).
bot::Snapshot board(const std::vector<std::string>& rows) {
  bot::Snapshot s;
  for (int r = 8; r < 16; ++r)
    for (int c = 0; c < 8; ++c) s.kind[r][c] = 5, s.code[r][c] = 1, s.sprite[r][c] = true;
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 8; ++c) {
      const int r = 7 - i;
      const char ch = rows[i][c];
      s.code[r][c] = 1;
      s.sprite[r][c] = true;
      if (ch == '.') s.kind[r][c] = s.code[r][c] = 0, s.sprite[r][c] = false;
      else if (ch == '#') s.kind[r][c] = -2, s.stone[r][c] = 1;
      else if (ch == 'i' || ch == 'j') s.kind[r][c] = ch - 'i' + 1, s.code[r][c] = -1;
      else s.kind[r][c] = ch - '0';
    }
  return s;
}

std::vector<std::string> rows(const std::string& row1, const std::string& row0) {
  std::vector<std::string> r(6, "........");
  r.push_back(row1);
  r.push_back(row0);
  return r;
}

TEST(Policy, HelloWorld) {
  // Swapping (0, 2) and (0, 3) lines up 1-1-1; swapping (0, 2) up makes 2-2-2-2 in row 1.
  bot::Snapshot s = board(rows("2232....", "1121...."));
  s.anyGoal = true;
  s.need[1] = 10;  // the level wants colour 1
  std::vector<bot::Move> moves = bot::legalMoves(s);
  ASSERT_EQ(moves.size(), 3u);
  std::mt19937 rng(1);
  bot::Move m = bot::chooseMove(bot::Policy::Greedy, s, moves, rng);
  EXPECT_EQ(m.row, 0);
  EXPECT_EQ(m.col, 2);
  EXPECT_EQ(m.dc, 1);
}

TEST(Policy, LegalMovesFollowTheSwapRules) {
  struct Case {
    const char* name;
    const char* row0;
    size_t moves;
  } cases[] = {
      {"one swap makes a line", "1121....", 1},
      {"a stone cannot be swapped", "11#1....", 0},
      {"a covered candy cannot be swapped", "11j1....", 0},
      {"a hole is no neighbour", "11.1....", 0},
      {"an object makes a line when it moves away", "1161....", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bot::legalMoves(board(rows("........", c.row0))).size(), c.moves) << c.name;
}

TEST(Policy, ColourBombAndSpecialPairsAreAlwaysLegal) {
  bot::Snapshot s = board({"........", "........", "........", "...3....", "..4x5...",
                           "...4....", "........", "12......"});
  s.kind[3][3] = 12;  // the 'x'
  s.special[3][3] = 4;
  s.special[0][0] = 1;
  s.special[0][1] = 2;
  int bombs = 0, pairs = 0;
  for (const bot::Move& m : bot::legalMoves(s)) {
    bombs += m.kind == bot::SwapKind::ColourBomb;
    pairs += m.kind == bot::SwapKind::SpecialPair;
  }
  EXPECT_EQ(bombs, 4);  // the bomb with each neighbour
  EXPECT_EQ(pairs, 1);
  // A level that asks for two line specials swapped takes the pair.
  s.anyGoal = true;
  s.need[17] = 1;
  std::mt19937 rng(3);
  bot::Move m = bot::chooseMove(bot::Policy::Greedy, s, bot::legalMoves(s), rng);
  EXPECT_EQ(m.kind, bot::SwapKind::SpecialPair);
}

TEST(Policy, GoalProgressOutweighsABiggerMatch) {
  // Row 4 can become a line of five (a colour bomb); the 1-1-1 in row 0 breaks the stone the
  // level asks for.
  bot::Snapshot s = board({"........", "........", "..3.....", "33433...", "........",
                           "........", "#.......", "1121...."});
  s.anyGoal = true;
  s.need[14] = 1;
  std::mt19937 rng(5);
  bot::Move m = bot::chooseMove(bot::Policy::Greedy, s, bot::legalMoves(s), rng);
  EXPECT_EQ(m.row, 0);
  EXPECT_EQ(m.col, 2);
  // Without the stone goal the bigger match wins.
  s.need[14] = 0;
  s.need[1] = 0;
  s.anyGoal = false;
  m = bot::chooseMove(bot::Policy::Greedy, s, bot::legalMoves(s), rng);
  EXPECT_EQ(m.row, 4);
  EXPECT_EQ(m.col, 2);
}

TEST(Policy, CascadeCountsTheLinesTheFallsMake) {
  // Clearing 1-1-1 drops the 2 of (1, 2) beside the two 2s of row 0: a second line that only
  // the cascade model sees.
  bot::Snapshot s = board(rows("..2.....", "11212..."));
  const std::vector<bot::Move> moves = bot::legalMoves(s);
  const bot::Move* first = nullptr;
  for (const bot::Move& m : moves)
    if (m.row == 0 && m.col == 2 && m.dc == 1) first = &m;
  ASSERT_NE(first, nullptr);
  EXPECT_GT(bot::moveValue(s, *first, true), bot::moveValue(s, *first, false));
}

TEST(Policy, SpecialsFirstTakesPairsThenTheCommonestColourThenTheLongestLine) {
  // Row 0: 1-1-2-1-1 (swapping the 2 up makes a line of five), row 1 holds the 1 above it.
  // (3, 3) is a colour bomb beside two 3s and two 4s; the board holds more 3s than 4s. (6, 0) and
  // (6, 1) are two specials side by side.
  bot::Snapshot base = board({"........", "56......", "........", "..343...", "..3x4...",
                              "...3....", "..1.....", "11211..."});
  base.kind[3][3] = 12;  // the 'x'
  base.special[3][3] = 4;
  const auto choose = [](const bot::Snapshot& s, uint32_t seed) {
    std::mt19937 rng(seed);
    return bot::chooseMove(bot::Policy::Specials, s, bot::legalMoves(s), rng);
  };
  for (uint32_t seed : {1u, 2u, 3u}) {
    bot::Snapshot s = base;
    s.special[6][0] = 1, s.special[6][1] = 3;
    bot::Move m = choose(s, seed);
    EXPECT_EQ(m.kind, bot::SwapKind::SpecialPair) << "seed " << seed;

    s = base;  // no pair: the bomb goes with a 3 (four 3s on the board, two 4s)
    m = choose(s, seed);
    ASSERT_EQ(m.kind, bot::SwapKind::ColourBomb) << "seed " << seed;
    const int partner = s.kind[m.row][m.col] == 12 ? s.kind[m.row + m.dr][m.col + m.dc]
                                                    : s.kind[m.row][m.col];
    EXPECT_EQ(partner, 3) << "seed " << seed;

    s = base;  // no bomb: the longest line, the five in row 0
    s.kind[3][3] = 5, s.special[3][3] = 0;
    m = choose(s, seed);
    EXPECT_EQ(m.kind, bot::SwapKind::Ordinary);
    EXPECT_EQ(m.row, 0) << "seed " << seed;
    EXPECT_EQ(m.col, 2);
    EXPECT_EQ(m.dr, 1);
  }
  bot::Policy p;
  ASSERT_TRUE(bot::policyFromName("specials", p));
  EXPECT_EQ(p, bot::Policy::Specials);
  EXPECT_STREQ(bot::policyName(p), "specials");
}

TEST(Report, SummaryOfRuns) {
  std::vector<bot::RunResult> runs(20);
  for (int i = 0; i < 20; ++i) {
    runs[i].score = 1000 * (i + 1);
    runs[i].progress = i / 20.0;
  }
  runs[19].won = true, runs[19].movesLeft = 4, runs[19].stars = 3, runs[19].progress = 1;
  runs[3].won = true, runs[3].movesLeft = 2, runs[3].stars = 1, runs[3].progress = 1;
  bot::Curve curve;
  std::string error;
  ASSERT_TRUE(bot::loadCurve("/no/such/curve.json", curve, error));  // missing: band 0-1
  bot::LevelStats s = bot::summarise(7, runs, curve);
  EXPECT_EQ(s.wins, 2);
  EXPECT_DOUBLE_EQ(s.winRate, 0.1);
  EXPECT_DOUBLE_EQ(s.best5WinRate, 1.0);  // the best run of 20 by progress won
  EXPECT_DOUBLE_EQ(s.medianMovesLeft, 3.0);
  EXPECT_DOUBLE_EQ(s.medianScore, 10500.0);
  EXPECT_DOUBLE_EQ(s.stars[0], 0.9);
  EXPECT_DOUBLE_EQ(s.stars[3], 0.05);
  EXPECT_TRUE(s.inBand());
}

TEST(Report, CurveFileFaultsAreNamed) {
  struct Case {
    const char* text;
    const char* says;  // "" = accepted
  } cases[] = {
      {"{\"bands\": [[0.2, 0.5], [0, 1]], \"pinch\": [2]}", ""},
      {"", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {"{\"bands\": [[0.5, 0.2]]}", "band 1 must lie within 0-1, low first"},
      {"{\"bands\": [[0.2, 1.5]]}", "band 1 must lie within 0-1, low first"},
      {"{\"bands\": [[0.2]]}", "band 1 must be [low, high]"},
      {"{\"bands\": 3}", "\"bands\" must list"},
      {"{\"pinch\": [0]}", "outside 1-192"},
      {"{\"pinch\": [\"30\"]}", "outside 1-192"},
  };
  for (const Case& c : cases) {
    bot::Curve curve;
    std::string error;
    const bool ok = bot::parseCurve(c.text, curve, error);
    EXPECT_EQ(ok, std::string(c.says).empty()) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    if (!ok) {
      EXPECT_EQ(curve.high[1], 1.0) << "a refused curve asks nothing";
    }
  }
  bot::Curve curve;
  std::string error;
  ASSERT_TRUE(bot::parseCurve(cases[0].text, curve, error));
  EXPECT_DOUBLE_EQ(curve.low[1], 0.2);
  EXPECT_TRUE(curve.pinch[2]);
  EXPECT_DOUBLE_EQ(curve.high[3], 1.0);  // a level without a band: anything goes
}

TEST(Report, StarsFollowTheStarBar) {
  struct Case {
    int score, target, stars;
  } cases[] = {{999, 1000, 0}, {1000, 1000, 1}, {1260, 1000, 2}, {1679, 1000, 2},
               {1680, 1000, 3}, {10, 0, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(bot::starsFor(c.score, c.target), c.stars) << c.score << " of " << c.target;
}

}  // namespace
