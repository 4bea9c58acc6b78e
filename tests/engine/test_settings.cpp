// The settings store: values, reopening, atomic flushes and corrupt files.
#include "content_util.h"
#include "engine/settings.h"

#include <unistd.h>

#include <filesystem>

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Settings, HelloWorld) {
  TempDir dir;
  // A first run: no file, no folder yet.
  const std::string path = dir.file("save/deep/settings.json");
  {
    Settings s(path);
    EXPECT_EQ(s.getIntegerForKey("unlockValue", 1), 1);
    EXPECT_EQ(s.getStringForKey("StarValues", "none"), "none");
    s.setIntegerForKey("unlockValue", 7);
    s.setIntegerForKey("negative", -2147483647 - 1);
    s.setStringForKey("StarValues", "3,2,1");
    s.setStringForKey("quoted", "say \"hi\"\n\\ \xc3\xa9");
    EXPECT_EQ(s.getIntegerForKey("unlockValue"), 7);  // readable before any flush
    ASSERT_TRUE(s.flush());
  }
  Settings again(path);
  EXPECT_EQ(again.getIntegerForKey("unlockValue"), 7);
  EXPECT_EQ(again.getIntegerForKey("negative"), -2147483647 - 1);
  EXPECT_EQ(again.getStringForKey("StarValues"), "3,2,1");
  EXPECT_EQ(again.getStringForKey("quoted"), "say \"hi\"\n\\ \xc3\xa9");
  // A key of the other type answers the default.
  EXPECT_EQ(again.getIntegerForKey("StarValues", -1), -1);
  EXPECT_EQ(again.getStringForKey("unlockValue", "x"), "x");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_NE(readFile(path).find("\"unlockValue\": 7"), std::string::npos);  // human-readable
}

TEST(Settings, ProcessWideStoreFollowsOpen) {
  TempDir dir;
  Settings::open(dir.file("a.json"));
  Settings::get()->setIntegerForKey("k", 1);
  ASSERT_TRUE(Settings::get()->flush());
  Settings::open(dir.file("b.json"));
  EXPECT_EQ(Settings::get()->path(), dir.file("b.json"));
  EXPECT_EQ(Settings::get()->getIntegerForKey("k", 0), 0);
  Settings::open(dir.file("a.json"));
  EXPECT_EQ(Settings::get()->getIntegerForKey("k", 0), 1);
}

TEST(Settings, DefaultPathFollowsXdg) {
  const char* oldXdg = getenv("XDG_DATA_HOME");
  std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(Settings::defaultPath(), "/data/home/sweetswap/settings.json");
  setenv("XDG_DATA_HOME", "", 1);
  setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
  EXPECT_EQ(Settings::defaultPath(),
            std::string(getenv("HOME")) + "/.local/share/sweetswap/settings.json");
  if (oldXdg)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(Settings, FlushInterruptedBeforeRenameKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  {
    Settings s(path);
    s.setIntegerForKey("unlockValue", 5);
    ASSERT_TRUE(s.flush());
  }
  const std::string before = readFile(path);
  {
    Settings s(path);
    s.setIntegerForKey("unlockValue", 6);
    s.failBeforeRename = true;
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.getIntegerForKey("unlockValue"), 6);  // still in memory
  }
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(Settings(path).getIntegerForKey("unlockValue"), 5);
  // The next good flush replaces the file and the leftover temporary.
  Settings s(path);
  s.setIntegerForKey("unlockValue", 8);
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(Settings(path).getIntegerForKey("unlockValue"), 8);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(Settings, CorruptFileIsMovedAsideAndDefaultsServed) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  dir.write("settings.json.corrupt-1", "an older damaged save");
  struct Case {
    const char* what;
    std::string text;
    const char* aside;
  } cases[] = {
      {"truncated", "{\"unlockValue\": 12, \"StarValues\": \"3,3", "settings.json.corrupt-2"},
      {"not an object", "[1, 2, 3]", "settings.json.corrupt-3"},
      {"empty", "", "settings.json.corrupt-4"},
      {"binary", std::string("\x89PNG\0\0", 6), "settings.json.corrupt-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("settings.json", c.text);
    LogCapture log;
    Settings s(path);
    EXPECT_TRUE(log.oneErrorWith({path, c.aside}));
    EXPECT_EQ(s.getIntegerForKey("unlockValue", 1), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(readFile(dir.file(c.aside)), c.text);  // kept for the player, as it was
  }
  EXPECT_EQ(readFile(dir.file("settings.json.corrupt-1")), "an older damaged save");

  // Values of other kinds are skipped one by one; the rest of the file is kept.
  dir.write("settings.json", R"({"unlockValue": 4, "ratio": 0.5, "flags": [1], "name": "x",
                                 "huge": 99999999999})");
  LogCapture log;
  Settings s(path);
  EXPECT_EQ(log.errors().size(), 3u);
  EXPECT_EQ(s.getIntegerForKey("unlockValue"), 4);
  EXPECT_EQ(s.getStringForKey("name"), "x");
  EXPECT_EQ(s.getIntegerForKey("huge", -1), -1);
}

TEST(Settings, UnwritableLocationFailsWithOneLine) {
  TempDir dir;
  dir.write("blocker", "a file where a folder should be");
  Settings s(dir.file("blocker/settings.json"));
  s.setIntegerForKey("unlockValue", 3);
  LogCapture log;
  EXPECT_FALSE(s.flush());
  EXPECT_TRUE(log.oneErrorWith({"blocker/settings.json", "cannot save"}));
  EXPECT_EQ(s.getIntegerForKey("unlockValue"), 3);
}

// A save that is there but cannot be read (here: a link that loops on itself; for a player, a
// file the game may not open) may hold the player's progress: it is reported once, defaults are
// served, and no flush replaces it.
TEST(Settings, UnreadableFileIsNeverWrittenOver) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  ASSERT_EQ(::symlink("settings.json", path.c_str()), 0);
  LogCapture log;
  Settings s(path);
  EXPECT_TRUE(log.oneErrorWith({"settings.json", "cannot be read"}));
  EXPECT_EQ(s.getIntegerForKey("unlockValue", 1), 1);
  s.setIntegerForKey("unlockValue", 9);
  EXPECT_FALSE(s.flush());
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_symlink(path, ec)) << "the unreadable save was replaced";
  EXPECT_EQ(s.getIntegerForKey("unlockValue"), 9) << "the values stay in memory";
}
