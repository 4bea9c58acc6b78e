/*
 * Reads a line-based input script, checks it and plays it against the running game. parseScript
 * turns text into commands whose number counts and ranges are already verified, and runScript
 * relies on that when it indexes and casts them. runScript sends touches, keys and scrolls to the
 * director's event dispatcher and lets time pass through the frame hook. runInteractive passes
 * each input line through both in turn and answers failures as JSON. The finger's position and the
 * reason of the last refused play are file-level state, so they outlive a single runScript call.
 */
#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/buttons.h"
#include "board/BoardState.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "engine/events.h"

namespace app {

namespace {

// The shape of one command, which drives the generic part of parseScript. `numbers` is the largest
// count, so the smallest is numbers minus optional: play, with 2 and 1, takes one or two.
struct Syntax {
  const char* name;
  int numbers;       ///< how many numbers follow
  int optional;      ///< how many of them may be left out (from the end)
  bool takesText;    ///< a word follows the numbers
};

// A command added here also needs a branch in runScript, which passes over a name it does not know
// without a message. Value ranges are not in the table; parseScript checks them by name after the
// words are split.
const Syntax kSyntax[] = {
    {"wait", 1, 0, false},  {"settle", 1, 1, false}, {"swipe", 2, 0, true},
    {"touch", 2, 0, false}, {"release", 0, 0, false}, {"drag", 4, 0, false},
    {"tap", 2, 0, false},   {"key", 0, 0, true},     {"dump", 0, 0, false},
    {"screenshot", 0, 0, true}, {"quit", 0, 0, false}, {"press", 0, 0, true},
    {"wheel", 1, 0, false}, {"play", 2, 1, false},  {"await", 1, 1, false},
};

// The keys a script can press, by name.
struct KeyName {
  const char* name;
  int code;
};
const KeyName kKeys[] = {
    {"back", eng::kKeyBack},   {"enter", eng::kKeyEnter},       {"space", eng::kKeySpace},
    {"left", eng::kKeyLeft},   {"right", eng::kKeyRight},       {"up", eng::kKeyUp},
    {"down", eng::kKeyDown},   {"pageup", eng::kKeyPageUp},     {"pagedown", eng::kKeyPageDown},
};

// kKeyNone doubles as the answer for an unknown name. parseScript refuses such a line, so
// runScript can look the name up again without a check.
int keyCodeNamed(const std::string& name) {
  for (const KeyName& k : kKeys)
    if (name == k.name) return k.code;
  return eng::kKeyNone;
}

// A JSON string literal of `text` (quotes, backslashes and control characters escaped).
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += char(ch);
    } else if (ch < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else {
      out += char(ch);
    }
  }
  return out + "\"";
}

// A word of a bad line as an error message quotes it: its first few characters at most.
std::string quoted(const std::string& word) {
  constexpr size_t kShown = 32;
  return "'" + (word.size() > kShown ? word.substr(0, kShown) + "..." : word) + "'";
}

// kLine also covers an empty line and a last line without a newline; kEnd means that nothing was
// left to read.
enum class LineRead { kLine, kEnd, kTooLong };

// One line (without its end) of at most kMaxScriptLineBytes. A longer line is left where the
// cap was reached: nothing past it is read. `consumed` counts the bytes taken from `in`.
LineRead readLine(std::istream& in, std::string& line, size_t& consumed) {
  line.clear();
  std::streambuf* buf = in.rdbuf();
  if (!buf) return LineRead::kEnd;
  // `any` records that at least one byte was taken. Input that ends in `quit` without a newline
  // therefore still yields that line, and the next call reports the end.
  for (bool any = false;; any = true) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // Reading from the buffer directly does not touch the stream's state, so the end is recorded
      // by hand.
      in.setstate(std::ios::eofbit);
      return any ? LineRead::kLine : LineRead::kEnd;
    }
    ++consumed;
    // The newline test comes before the length test, so a line of exactly 4096 bytes followed by a
    // newline is accepted. One more byte makes it too long, and that byte is counted but not
    // stored.
    if (c == '\n') return LineRead::kLine;
    if (line.size() >= kMaxScriptLineBytes) return LineRead::kTooLong;
    line.push_back(char(c));
  }
}

// The whole word must be used up, so `3x` fails. The finite test turns away `inf`, `nan` and
// values too large for a double such as `1e999`, which the later casts to int could not handle.
bool parseNumber(const std::string& word, double& out) {
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  return end && *end == '\0' && !word.empty() && std::isfinite(out);
}

}  // namespace

// Commands are appended to `out` as their lines pass, so after a failure it still holds those
// before the bad line; the caller must go by the return value.
bool parseScript(std::istream& in, std::vector<ScriptCommand>& out, std::string& error) {
  std::string raw;
  int lineNo = 0;
  size_t consumed = 0;
  for (LineRead got; (got = readLine(in, raw, consumed)) != LineRead::kEnd;) {
    ++lineNo;
    if (got == LineRead::kTooLong) {
      error = "line " + std::to_string(lineNo) + ": longer than " +
              std::to_string(kMaxScriptLineBytes) + " characters";
      return false;
    }
    // The total is compared after each line, so reading stops at most one line past the cap.
    // Shifting by 20 turns the byte count back into megabytes: 16 << 20 is reported as 16.
    if (consumed > kMaxScriptBytes) {
      error = "line " + std::to_string(lineNo) + ": the script is longer than " +
              std::to_string(kMaxScriptBytes >> 20) + " MB";
      return false;
    }
    // The cut is made before any word is looked at, so a file or button name cannot contain '#'.
    auto hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    // Splitting on whitespace also drops the carriage return of a CRLF line. Blank and
    // comment-only lines leave no words and are skipped, but they still count in lineNo.
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    const Syntax* syntax = nullptr;
    for (const Syntax& s : kSyntax)
      if (w[0] == s.name) syntax = &s;
    if (!syntax) return fail("unknown command " + quoted(w[0]));
    ScriptCommand cmd;
    cmd.line = lineNo;
    cmd.name = w[0];
    // Index of the next word not yet used; whatever is left after the numbers and the text is an
    // error.
    size_t i = 1;
    // screenshot and press take the rest of the line (file and button names may hold spaces).
    if (cmd.name == "screenshot" || cmd.name == "press") {
      // Only whitespace can precede the first word, so the first match is the command itself even
      // when the name after it repeats that word. Inner spaces survive, while those at both ends
      // are trimmed.
      auto pos = raw.find(cmd.name) + cmd.name.size();
      std::string rest = raw.substr(pos);
      rest.erase(0, rest.find_first_not_of(" \t"));
      rest.erase(rest.find_last_not_of(" \t\r") + 1);
      if (rest.empty())
        return fail(cmd.name == "press" ? "press needs a button name" : "screenshot needs a file name");
      cmd.text = rest;
      out.push_back(cmd);
      continue;
    }
    for (int n = 0; n < syntax->numbers; ++n, ++i) {
      if (i >= w.size()) {
        // Running out of words is fine once the required numbers are there. A bare `settle` stops
        // at n = 0 because 1 - 1 = 0, whereas `drag 1 2 3` fails at n = 3 because all 4 are
        // required.
        if (n >= syntax->numbers - syntax->optional) break;
        return fail(cmd.name + " needs " + (syntax->optional ? "at least " : "") +
                    std::to_string(syntax->numbers - syntax->optional) + " numbers");
      }
      double v = 0;
      if (!parseNumber(w[i], v)) return fail(quoted(w[i]) + " is not a number");
      cmd.numbers.push_back(v);
    }
    if (syntax->takesText) {
      if (i >= w.size()) return fail(cmd.name + " needs a word after it");
      cmd.text = w[i++];
    }
    if (i != w.size()) return fail("unexpected " + quoted(w[i]) + " after " + cmd.name);

    if (cmd.name == "wait" && (cmd.numbers[0] < 0 || cmd.numbers[0] > 86400))
      return fail("wait wants 0 to 86400 seconds");
    if ((cmd.name == "settle" || cmd.name == "await") && !cmd.numbers.empty() &&
        (cmd.numbers[0] <= 0 || cmd.numbers[0] > 86400))
      return fail("settle wants a positive number of seconds");
    if (cmd.name == "swipe") {
      double r = cmd.numbers[0], c = cmd.numbers[1];
      // Fractions are refused rather than rounded, since runScript casts both values to int to
      // pick the cell.
      if (r != std::floor(r) || c != std::floor(c) || r < 0 || r > 7 || c < 0 || c > 7)
        return fail("swipe wants a row and a column from 0 to 7");
      if (cmd.text != "left" && cmd.text != "right" && cmd.text != "up" && cmd.text != "down")
        return fail("swipe direction must be left, right, up or down");
    }
    if (cmd.name == "key" && keyCodeNamed(cmd.text) == eng::kKeyNone)
      return fail("unknown key '" + cmd.text +
                  "' (back, enter, space, left, right, up, down, pageup, pagedown)");
    if (cmd.name == "wheel" && (cmd.numbers[0] < -1000 || cmd.numbers[0] > 1000))
      return fail("wheel wants -1000 to 1000 notches");
    if (cmd.name == "play") {
      const double level = cmd.numbers[0];
      if (level != std::floor(level) || level < 1 || level > 192)
        return fail("play wants a level from 1 to 192");
      // The upper limit is the largest 32-bit unsigned value, which a double holds exactly.
      if (cmd.numbers.size() > 1 && (cmd.numbers[1] != std::floor(cmd.numbers[1]) ||
                                     cmd.numbers[1] < 0 || cmd.numbers[1] > 4294967295.0))
        return fail("play wants a seed from 0 to 4294967295");
    }
    out.push_back(cmd);
  }
  return true;
}

namespace {
// Where the script's finger is; kept between the commands of an interactive run, where a
// `touch` and its `release` come on different lines.
struct Finger {
  bool down = false;
  eng::Vec2 at;
};
Finger g_finger;
// Why the last `play` was refused (the interactive answer names it).
std::string g_playError;
}  // namespace

// The frame, settled, dump and quitting hooks are called without a null test and must be set; the
// others may be null. False covers a normal end as well as a failure, so the caller must set
// *exitStatus beforehand and look at it afterwards.
bool runScript(const std::vector<ScriptCommand>& commands, const ScriptHooks& hooks,
               int* exitStatus, bool keepFinger) {
  auto* events = eng::Director::get()->getEventDispatcher();
  bool& fingerDown = g_finger.down;
  eng::Vec2& finger = g_finger.at;
  // Stops early once the game asks to end, so a long wait does not hold up the exit.
  auto frames = [&](int n) {
    for (int i = 0; i < n && !hooks.quitting(); ++i) hooks.frame();
  };
  // Does nothing when the finger is already up, so it can be called before any new gesture. The
  // touch ends at the last position sent.
  auto lift = [&] {
    if (fingerDown) events->dispatchTouchEnded(0, finger);
    fingerDown = false;
  };
  // A swipe the game never takes up (input off, nothing under the finger) was refused.
  auto swipeStarts = [] { BoardState::current().lastSwipe = BoardState::Swipe::Refused; };
  // A finger still held from an earlier `touch` is lifted first, so touch 0 never begins twice
  // without an end between.
  auto press = [&](eng::Vec2 p) {
    lift();
    finger = p;
    fingerDown = true;
    events->dispatchTouchBegan(0, p);
  };
  auto moveTo = [&](eng::Vec2 p) {
    finger = p;
    events->dispatchTouchMoved(0, p);
  };

  for (const ScriptCommand& cmd : commands) {
    if (hooks.quitting()) return false;
    const auto& n = cmd.numbers;
    if (cmd.name == "wait") {
      // At 60 frames a second, `wait 0.5` is 30 frames; `wait 0.008` gives 0.48, which rounds to
      // none.
      frames(int(std::lround(n[0] * 60.0)));
    } else if (cmd.name == "settle" || cmd.name == "await") {
      // await also ends as soon as the player has something else to answer than a swipe.
      const bool await = cmd.name == "await";
      auto decided = [&] { return await && hooks.decided && hooks.decided(); };
      double max = n.empty() ? 30.0 : n[0];
      int limit = int(std::lround(max * 60.0)), quiet = 0, i = 0;
      bool done = false;  // a play just asked for shows its screen on the next frame
      // Six settled frames in a row are needed, and one unsettled frame starts the count again.
      // With no number the limit is 30 * 60 = 1800 frames. A limit under six frames, such as
      // `settle 0.05` with its 3, cannot reach that count and ends in the warning unless await is
      // decided or the game quits.
      for (; i < limit && quiet < 6 && !done && !hooks.quitting(); ++i) {
        hooks.frame();
        // A still board with no swap is not the player's turn: the game is about to shuffle.
        quiet = hooks.settled() && (!await || !hooks.hasSwaps || hooks.hasSwaps()) ? quiet + 1 : 0;
        done = decided();
      }
      if (quiet < 6 && !done && !hooks.quitting())
        std::fprintf(stderr, "warning: line %d: the board did not settle within %g s\n", cmd.line,
                     max);
    } else if (cmd.name == "swipe") {
      eng::Vec2 p = Utility::cellOnScreen(int(n[0]), int(n[1]));
      eng::Vec2 d = cmd.text == "left"    ? eng::Vec2(-40, 0)
                    : cmd.text == "right" ? eng::Vec2(40, 0)
                    : cmd.text == "up"    ? eng::Vec2(0, 40)
                                          : eng::Vec2(0, -40);
      swipeStarts();
      // Press, move and lift are separated by frames so that the game can update between them.
      press(p);
      frames(1);
      moveTo(p + d);
      frames(1);
      lift();
    } else if (cmd.name == "touch") {
      press({float(n[0]), float(n[1])});
    } else if (cmd.name == "release") {
      lift();
    } else if (cmd.name == "drag") {
      eng::Vec2 a{float(n[0]), float(n[1])}, b{float(n[2]), float(n[3])};
      swipeStarts();
      press(a);
      // The step is taken from the start point each time, so rounding does not add up: from x = 0
      // to x = 100 the moves land on 10, 20 and so on, up to 100 at i = 10.
      for (int i = 1; i <= 10; ++i) {
        frames(1);
        moveTo(a + (b - a) * (i / 10.0f));
      }
      frames(1);
      lift();
    } else if (cmd.name == "tap") {
      press({float(n[0]), float(n[1])});
      frames(1);
      lift();
    } else if (cmd.name == "key") {
      const int code = keyCodeNamed(cmd.text);
      // Both events go out with no frame between them; time moves on with a later command.
      events->dispatchKey(code, true);
      events->dispatchKey(code, false);
    } else if (cmd.name == "wheel") {
      events->dispatchScroll(float(n[0]));
    } else if (cmd.name == "dump") {
      hooks.dump();
    } else if (cmd.name == "screenshot") {
      if (!hooks.screenshot)
        std::fprintf(stderr, "warning: line %d: screenshot needs a window run; skipped\n",
                     cmd.line);
      else if (!hooks.screenshot(cmd.text))
        std::fprintf(stderr, "warning: line %d: could not write '%s'\n", cmd.line,
                     cmd.text.c_str());
    } else if (cmd.name == "press") {
      // The list is fetched for each press, because earlier commands may have changed the screen.
      // Where names repeat, the first match is taken.
      auto buttons = reachableButtons();
      auto it = std::find_if(buttons.begin(), buttons.end(),
                             [&](const ReachableButton& b) { return b.name == cmd.text; });
      if (it == buttons.end()) {
        std::string names;
        for (const auto& b : buttons) names += (names.empty() ? "" : ", ") + b.name;
        std::fprintf(stderr, "sweetswap: line %d: no button '%s' on screen (buttons: %s)\n",
                     cmd.line, cmd.text.c_str(), names.empty() ? "none" : names.c_str());
        // This return skips the lift at the end of the function, so a held finger is released here
        // even under keepFinger.
        lift();
        if (exitStatus) *exitStatus = kExitMissingButton;
        return false;
      }
      press(it->centre);
      frames(1);
      lift();
    } else if (cmd.name == "play") {
      lift();
      // This text remains when there is no play hook; otherwise the hook may replace it with its
      // own reason. The seed pointer refers to the command's own number list, and null means that
      // none was given.
      std::string why = "this run cannot start levels";
      if (!hooks.play || !hooks.play(int(n[0]), n.size() > 1 ? &n[1] : nullptr, why)) {
        std::fprintf(stderr, "sweetswap: line %d: level %d cannot be played: %s\n", cmd.line,
                     int(n[0]), why.c_str());
        g_playError = why;
        if (exitStatus) *exitStatus = kExitPlayRefused;
        return false;
      }
    } else if (cmd.name == "quit") {
      lift();
      return true;
    }
  }
  // An interactive run keeps the finger down here, so that a `release` on a later line has
  // something to lift.
  if (!keepFinger) lift();
  return false;
}

int runInteractive(std::istream& in, const ScriptHooks& hooks,
                   const std::function<void(const std::string&)>& answer) {
  std::string raw;
  int lineNo = 0;
  size_t consumed = 0;
  // Quitting is tested before the read, so a finished game does not wait for another line of
  // input. The byte total is not compared with a cap here, so a session may be any length.
  for (LineRead got; !hooks.quitting() && (got = readLine(in, raw, consumed)) != LineRead::kEnd;) {
    ++lineNo;
    if (got == LineRead::kTooLong) {
      answer("{\"error\": " +
             jsonString("line " + std::to_string(lineNo) + ": longer than " +
                        std::to_string(kMaxScriptLineBytes) + " characters; input ends here") +
             "}");
      // An empty command list plays nothing and only reaches the final lift.
      runScript({}, hooks);
      return kExitBadScript;
    }
    std::istringstream one(raw);
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!parseScript(one, commands, error)) {
      // parseScript names the line "line 1": give the run's own line number instead.
      auto colon = error.find(": ");
      std::string why = colon == std::string::npos ? error : error.substr(colon + 2);
      answer("{\"error\": " + jsonString("line " + std::to_string(lineNo) + ": " + why) + "}");
      continue;
    }
    for (ScriptCommand& c : commands) c.line = lineNo;
    int status = 0;
    // A line yields at most one command. A blank one yields none and leaves status at 0, so
    // commands[0] below is read just when a command has failed.
    if (runScript(commands, hooks, &status, true)) return 1;
    // A press of a button that is not on screen ends a script run; here it is one bad line.
    if (status == kExitMissingButton)
      answer("{\"error\": " +
             jsonString("line " + std::to_string(lineNo) + ": no button '" + commands[0].text +
                        "' on screen") +
             "}");
    if (status == kExitPlayRefused)
      answer("{\"error\": " +
             jsonString("line " + std::to_string(lineNo) + ": level " +
                        std::to_string(int(commands[0].numbers[0])) + " cannot be played: " +
                        g_playError) +
             "}");
  }
  runScript({}, hooks);  // lifts a finger still down
  return 0;
}

}  // namespace app
