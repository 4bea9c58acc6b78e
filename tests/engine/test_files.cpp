// File lookup, logging and the shared random generator.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/random.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A scratch folder tree, removed afterwards; FileUtils is restored too.
class Files : public testing::Test {
 protected:
  // FileUtils is shared by the whole process, so its settings are saved first and only then
  // cleared; clearing first would leave nothing to restore. The process id in the folder name
  // keeps test programs running side by side apart, and the remove_all drops leftovers from an
  // earlier run that had the same id.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sweetswap_files_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    auto* fu = FileUtils::get();
    savedRoot_ = fu->getDataRoot();
    savedOverlay_ = fu->getOverlay();
    savedPaths_ = fu->getSearchPaths();
    fu->clearSearchPaths();
    fu->setOverlay("");
  }
  void TearDown() override {
    auto* fu = FileUtils::get();
    fu->setDataRoot(savedRoot_);
    fu->setOverlay(savedOverlay_);
    fu->clearSearchPaths();
    // The search paths can only be added one at a time, so the list is emptied first and refilled
    // in its saved order, which is also the lookup order.
    for (auto& p : savedPaths_) fu->addSearchPath(p);
    fs::remove_all(dir_);
  }
  std::string write(const std::string& rel, const std::string& text) {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // text is on disk before the caller looks the file up. An existing file is overwritten.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }

  fs::path dir_;
  std::string savedRoot_, savedOverlay_;
  std::vector<std::string> savedPaths_;
};

// The sink is a free function with no state of its own, so the lines it gets are collected in a
// global, which a test must clear before use.
std::vector<std::pair<int, std::string>> g_lines;
void capture(int stream, const std::string& line) { g_lines.emplace_back(stream, line); }

}  // namespace

TEST_F(Files, HelloWorld) {
  write("root/Level/1.json", "{\"move\": 20}");
  auto* fu = FileUtils::get();
  fu->setDataRoot(path("root"));
  EXPECT_EQ(fu->getStringFromFile("Level/1.json"), "{\"move\": 20}");
}

TEST_F(Files, SearchOrderOverlayThenRootEachAsGivenThenSearchPaths) {
  auto* fu = FileUtils::get();
  fu->setDataRoot(path("root"));
  fu->setOverlay(path("overlay"));
  fu->addSearchPath("res");
  // The trailing slash must not show in results: the overlay case below expects
  // "overlay/res/extra/a.txt" with single slashes.
  fu->addSearchPath("res/extra/");
  fu->addSearchPath("res");  // once is enough
  EXPECT_EQ(fu->getSearchPaths().size(), 2u);

  struct Case {
    const char* what;
    std::vector<std::string> files;  // written under the scratch folder
    std::string expected;            // the one found
  };
  const Case cases[] = {
      {"as given in the root", {"root/a.txt"}, "root/a.txt"},
      {"root search path", {"root/res/a.txt"}, "root/res/a.txt"},
      {"as given beats a search path", {"root/a.txt", "root/res/a.txt"}, "root/a.txt"},
      {"search paths in the order added", {"root/res/extra/a.txt", "root/res/a.txt"}, "root/res/a.txt"},
      {"overlay beats root", {"root/a.txt", "overlay/res/extra/a.txt"}, "overlay/res/extra/a.txt"},
      {"overlay as given first", {"overlay/a.txt", "overlay/res/a.txt"}, "overlay/a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without wiping both trees, the first case's root/a.txt would still be there and win the
    // second case, which expects root/res/a.txt.
    fs::remove_all(dir_ / "root");
    fs::remove_all(dir_ / "overlay");
    // Each file holds its own relative path, so reading "a.txt" also tells which copy was opened.
    for (auto& f : c.files) write(f, f);
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), path(c.expected));
    EXPECT_EQ(fu->getStringFromFile("a.txt"), c.expected);
  }

  // Absolute names are used as they are.
  std::string abs = write("elsewhere/b.txt", "b");
  EXPECT_EQ(fu->fullPathForFilename(abs), abs);
  EXPECT_EQ(fu->getDataFromFile(abs), (std::vector<uint8_t>{'b'}));
}

TEST_F(Files, MissingFilesReadAsEmpty) {
  auto* fu = FileUtils::get();
  fu->setDataRoot(path("root"));
  // Makes "Level" a real folder, so the list covers a missing file in an existing folder, a
  // folder, an empty name and a missing absolute path.
  fs::create_directories(dir_ / "root/Level");
  for (std::string name : {"Level/99.json", "Level", "", "/no/such/file"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fu->isFileExist(name));
    EXPECT_EQ(fu->fullPathForFilename(name), "");
    EXPECT_EQ(fu->getStringFromFile(name), "");
    EXPECT_TRUE(fu->getDataFromFile(name).empty());
  }
}

// Lookups are remembered, yet what changes on disk while the game runs is seen at once: a draft
// dropped into the overlay (even into a folder that did not exist yet), a draft taken away, a
// picture of the data root renamed.
TEST_F(Files, ChangesOnDiskAreSeenByTheNextLookup) {
  auto* fu = FileUtils::get();
  fu->setDataRoot(path("root"));
  fu->setOverlay(path("overlay"));  // not made yet
  fu->addSearchPath("res");
  write("root/res/Level/7.json", "root");
  write("root/res/pic.png", "pic");
  for (int twice = 0; twice < 2; ++twice) {  // the second time from what was remembered
    EXPECT_EQ(fu->fullPathForFilename("Level/7.json"), path("root/res/Level/7.json"));
    EXPECT_EQ(fu->fullPathForFilename("pic.png"), path("root/res/pic.png"));
    // A miss is asked for twice as well, so the draft written below must replace a remembered "not
    // found".
    EXPECT_EQ(fu->fullPathForFilename("Level/8.json"), "");
  }

  write("overlay/Level/7.json", "draft");
  EXPECT_EQ(fu->getStringFromFile("Level/7.json"), "draft");
  write("overlay/res/Level/8.json", "new");
  EXPECT_EQ(fu->getStringFromFile("Level/8.json"), "new");
  fs::remove(dir_ / "overlay/Level/7.json");
  EXPECT_EQ(fu->getStringFromFile("Level/7.json"), "root");
  fs::rename(dir_ / "root/res/pic.png", dir_ / "root/res/other.png");
  EXPECT_EQ(fu->fullPathForFilename("pic.png"), "");
  EXPECT_EQ(fu->fullPathForFilename("other.png"), path("root/res/other.png"));
  // This takes Level/7.json away too, and its draft is already gone, so the last lookup has
  // nothing left to find.
  fs::remove_all(dir_ / "root/res");
  fs::create_directories(dir_ / "root/res/pic.png");  // a folder is not a file
  EXPECT_EQ(fu->fullPathForFilename("pic.png"), "");
  EXPECT_EQ(fu->fullPathForFilename("Level/7.json"), "");
}

// A forked worker (the bot's) must not take away the changes its parent has yet to see.
TEST_F(Files, AForkedChildLeavesTheParentsChangesAlone) {
  auto* fu = FileUtils::get();
  fu->setDataRoot(path("root"));
  fu->setOverlay(path("overlay"));
  write("root/Level/1.json", "root");
  write("overlay/keep.txt", "");
  // This lookup happens before the draft is written and the fork after it, so parent and child
  // both start with the change still unseen.
  EXPECT_EQ(fu->getStringFromFile("Level/1.json"), "root");
  write("overlay/Level/1.json", "draft");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit ends the child at once, without running TearDown, which would delete the folder the
  // parent still uses. Its finding travels back as the exit status.
  if (child == 0) _exit(fu->getStringFromFile("Level/1.json") == "draft" ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(fu->getStringFromFile("Level/1.json"), "draft");
}

TEST(Log, SinkCapturesBothStreams) {
  g_lines.clear();
  setLogSink(&capture);
  log("interstasital");
  logError("missing: res/x.png");
  setLogSink(nullptr);
  EXPECT_EQ(g_lines, (std::vector<std::pair<int, std::string>>{{1, "interstasital"},
                                                                {2, "missing: res/x.png"}}));
}

TEST(Random, SeededDrawsMatchTheStandardDistribution) {
  seedRandom(1234);
  std::mt19937 reference(1234);
  for (int i = 0; i < 200; ++i) {
    // The low end runs from -3 to 3 and the width from 0 to 10: i = 0 gives the single value -3, i
    // = 10 gives 0 to 10.
    int lo = i % 7 - 3, hi = lo + i % 11;
    // Both generators advance in step, so one differing draw could shift those after it; the
    // assert stops at the first.
    ASSERT_EQ(randomInt(lo, hi), std::uniform_int_distribution<int>(lo, hi)(reference));
  }
  // Both ends are reachable, nothing outside.
  std::vector<int> seen(6, 0);
  for (int i = 0; i < 2000; ++i) {
    int v = randomInt(1, 5);
    // These bounds are asserted, not just expected, because the value is used as an index into
    // seen below.
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 5);
    ++seen[v];
  }
  for (int v = 1; v <= 5; ++v) EXPECT_GT(seen[v], 0) << v;
  for (int i = 0; i < 100; ++i) {
    float f = randomMinus1To1();
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
}
