// The settings store: values, reopening, atomic flushes and corrupt files.
#include "content_util.h"
#include "engine/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Paths that are not a regular file are refused without blocking (a FIFO would hang an open for
// reading forever), and so is a file larger than any save: reported once, defaults served,
// nothing written over them.
TEST(Settings, NonRegularOrOversizedFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directories(dir.file("folder.json"));
  const std::string big = dir.file("big.json");
  dir.write("big.json", "{\"unlockValue\": 3, \"pad\": \"" + std::string(Settings::kMaxFileBytes, 'x') +
                            "\"}");
  const std::string bigBefore = readFile(big);
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {{fifo, "not a regular file"},
               {dir.file("folder.json"), "not a regular file"},
               {big, "larger than 1 MB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    Settings s(c.path);
    EXPECT_TRUE(log.oneErrorWith({c.path, c.says}));
    EXPECT_EQ(s.getIntegerForKey("unlockValue", 1), 1);
    s.setIntegerForKey("unlockValue", 9);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(log.errors().size(), 2u) << "the failed save says so";
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(readFile(big), bigBefore);
  EXPECT_FALSE(std::filesystem::exists(dir.file("big.json.corrupt-1")));
}

// Each save has a temporary of its own, and saves merge: what another store (another running
// copy) saved in between is kept, and only this store's own keys are written over it.
TEST(Settings, SavesMergeWithWhatAnotherCopySaved) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  Settings a(path), b(path);
  a.setIntegerForKey("fromA", 1);
  ASSERT_TRUE(a.flush());
  b.setIntegerForKey("fromB", 2);
  ASSERT_TRUE(b.flush());
  ASSERT_TRUE(a.update([](Settings& s) {
    EXPECT_EQ(s.getIntegerForKey("fromB"), 2);  // read again under the lock
    s.setIntegerForKey("fromA", s.getIntegerForKey("fromA") + 1);
  }));
  Settings after(path);
  EXPECT_EQ(after.getIntegerForKey("fromA"), 2);
  EXPECT_EQ(after.getIntegerForKey("fromB"), 2);
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A change saved where it cannot be written (no folder can be made; a save found unreadable at
// start) is refused, yet the store holds the changed values: the game reads its progress back
// from the store, so a win that could not be written still counts until the program ends.
TEST(Settings, AChangeThatCannotBeSavedStaysInMemory) {
  TempDir dir;
  dir.write("blocker", "a file where a folder should be");
  const std::string looped = dir.file("looped.json");
  ASSERT_EQ(::symlink("looped.json", looped.c_str()), 0);
  for (const std::string& path : {dir.file("blocker/settings.json"), looped}) {
    Settings s(path);
    LogCapture log;
    EXPECT_FALSE(s.update([](Settings& st) {
      st.setIntegerForKey("unlockValue", st.getIntegerForKey("unlockValue", 1) + 1);
    })) << path;
    EXPECT_EQ(s.getIntegerForKey("unlockValue", 1), 2) << path;
    EXPECT_TRUE(log.oneErrorWith({"cannot save", "stay in memory"})) << path;
  }
}

// Two processes saving at once, many times, while a third keeps starting: no save is emptied or
// torn, no count is lost, and no start moves the live save aside.
TEST(Settings, TwoCopiesSavingAtOnceLoseNothing) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  constexpr int kSaves = 150;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      Settings s(path);
      const std::string key = "copy" + std::to_string(k);
      int failed = 0;
      for (int i = 0; i < kSaves; ++i)
        failed += !s.update([&](Settings& st) { st.setIntegerForKey(key, st.getIntegerForKey(key) + 1); });
      ::_exit(failed == 0 ? 0 : 1);
    }
  }
  int starts = 0, status[2] = {-1, -1};
  for (bool running = true; running; ++starts) {
    LogCapture log;
    Settings third(path);
    EXPECT_TRUE(log.errors().empty()) << log.errors()[0];
    running = false;
    for (int k = 0; k < 2; ++k)
      if (status[k] == -1 && ::waitpid(kids[k], &status[k], WNOHANG) == 0) {
        status[k] = -1;
        running = true;
      }
  }
  for (int k = 0; k < 2; ++k)
    EXPECT_TRUE(WIFEXITED(status[k]) && WEXITSTATUS(status[k]) == 0) << "a save failed";
  Settings after(path);
  EXPECT_EQ(after.getIntegerForKey("copy0"), kSaves);
  EXPECT_EQ(after.getIntegerForKey("copy1"), kSaves);
  EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
  EXPECT_GT(starts, 0);
}

// A start that cannot get the lock (another copy is in the middle of a save) never moves the
// save aside, even when what it read looked damaged; once the lock is free, a damaged save is.
TEST(Settings, AStartThatCannotLockNeverMovesTheSaveAside) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  dir.write("settings.json", "{\"unlockValue\": 4,");
  int held = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const int savedWait = Settings::lockWaitMs;
  Settings::lockWaitMs = 50;
  {
    LogCapture log;
    Settings s(path);
    EXPECT_TRUE(log.oneErrorWith({path, "leaving the file as it is"}));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
    s.setIntegerForKey("unlockValue", 5);
    EXPECT_FALSE(s.flush()) << "a save needs the lock";
  }
  ::close(held);
  Settings::lockWaitMs = savedWait;
  LogCapture log;
  Settings s(path);
  EXPECT_TRUE(log.oneErrorWith({path, "corrupt-1"}));
}
