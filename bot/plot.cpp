// The difficulty plot: win rate (up) against level number (across), the designed band shaded
// behind it, out-of-band levels in red, pinch levels marked under the axis. Drawn pixel by pixel
// with a tiny built-in font, written with the engine's PNG writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bot/report.h"
#include "engine/texture.h"

namespace bot {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// 3 x 5 glyphs, rows top first, '#' = ink.
const std::map<char, const char*>& glyphs() {
  // Fifteen characters per glyph, read three at a time from the top: '1' is .#. then ##. then .#.
  // then .#. then ###. Only capitals are held, and a character with no entry draws as a blank.
  static const std::map<char, const char*> g = {
      {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"}, {'2', "###..#####..###"},
      {'3', "###..####..####"}, {'4', "#.##.####..#..#"}, {'5', "####..###..####"},
      {'6', "####..####.####"}, {'7', "###..#..#..#..#"}, {'8', "####.#####.####"},
      {'9', "####.####..####"}, {'%', "#.#..#.#.#..#.#"}, {'-', "......###......"},
      {'.', ".............#."}, {'/', "..#..#.#.#..#.."}, {' ', "..............."},
      {'A', ".#.#.#####.##.#"}, {'B', "##.#.###.#.###."}, {'C', "####..#..#..###"},
      {'D', "##.#.##.##.###."}, {'E', "####..##.#..###"}, {'F', "####..##.#..#.."},
      {'G', "####..#.##.####"}, {'H', "#.##.#####.##.#"}, {'I', "###.#..#..#.###"},
      {'K', "#.##.###.#.##.#"}, {'L', "#..#..#..#..###"}, {'M', "#.########.##.#"},
      {'N', "##.#.##.##.##.#"}, {'O', "####.##.##.####"}, {'P', "####.#####..#.."},
      {'Q', "####.##.####..#"}, {'R', "##.#.###.#.##.#"}, {'S', "####..###..####"},
      {'T', "###.#..#..#..#."}, {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."},
      {'W', "#.##.########.#"}, {'X', "#.##.#.#.#.##.#"}, {'Y', "#.##.#.#..#..#."},
      {'(', ".#.#..#..#...#."}, {')', ".#...#..#..#.#."}, {'=', "...###...###..."},
  };
  return g;
}

class Canvas {
 public:
  // Four bytes per pixel, all set to 255, so the canvas starts as opaque white. Widening to size_t
  // first keeps the product out of int.
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 255) {}
  void set(int x, int y, Rgb c) {
    // Pixels off the canvas are dropped here, so the shapes built on set() may run over an edge
    // without checks of their own.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &px_[(size_t(y) * w_ + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
  }
  // Both corners are included and may come in either order.
  void rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) set(x, y, c);
  }
  void line(int x0, int y0, int x1, int y1, Rgb c, int thick = 1) {
    // The longer side sets the number of steps, so a slanted line has no gaps. The + 1 keeps n
    // above zero when both ends are the same point, as n is a divisor below.
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
    for (int i = 0; i <= n; ++i) {
      const int x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * i / n;
      // Thickness 1 paints just the point; 2 adds the pixel before it, 3 one on each side.
      rect(x - thick / 2, y - thick / 2, x + (thick - 1) / 2, y + (thick - 1) / 2, c);
    }
  }
  // Text at (x, y) = top left, `scale` pixels per font pixel.
  int text(int x, int y, const std::string& s, Rgb c, int scale = 2) {
    for (char ch : s) {
      // Lower-case input, such as the policy name in the title, is raised to the capitals the font
      // has. The unsigned char cast matters because toupper is undefined for negative values.
      auto it = glyphs().find(char(std::toupper(static_cast<unsigned char>(ch))));
      if (it != glyphs().end()) {
        const std::string g = it->second;
        for (int gy = 0; gy < 5; ++gy)
          for (int gx = 0; gx < 3; ++gx)
            if (size_t(gy * 3 + gx) < g.size() && g[gy * 3 + gx] == '#')
              rect(x + gx * scale, y + gy * scale, x + gx * scale + scale - 1,
                   y + gy * scale + scale - 1, c);
      }
      // Three columns of ink and one of gap, also for an unknown character, so textWidth() stays
      // right. The returned x is where more text can follow.
      x += 4 * scale;
    }
    return x;
  }
  static int textWidth(const std::string& s, int scale = 2) { return int(s.size()) * 4 * scale; }
  bool save(const std::string& path) const { return eng::writePng(path, w_, h_, px_.data()); }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

}  // namespace

bool writePlot(const std::string& path, const std::vector<LevelStats>& levels,
               const std::string& title) {
  int first = 1, last = 1;
  if (!levels.empty()) {
    first = levels.front().level;
    last = levels.back().level;
    // The list follows the order given to --levels, which need not ascend, so the ends alone don't
    // give the range.
    for (const LevelStats& s : levels) first = std::min(first, s.level), last = std::max(last, s.level);
  }
  const int span = std::max(1, last - first + 1);
  const int left = 70, right = 24, top = 56, bottom = 70;
  // Eight pixels per level within 600 to 1800: 192 levels give 1536, 10 levels give 600.
  const int plotW = std::max(600, std::min(1800, span * 8)), plotH = 400;
  Canvas cv(left + plotW + right, top + plotH + bottom);
  const Rgb ink{40, 40, 48}, grid{225, 225, 232}, band{196, 232, 196}, bandEdge{120, 180, 120},
      dot{40, 90, 200}, out{215, 40, 40}, pinch{235, 140, 20}, broken{120, 120, 120};
  // The middle of a level's column: with levels 1-192, level 1 lands at 70 + 0.5 * 1536 / 192 =
  // 74. Levels left out of the list still take up their column.
  auto xOf = [&](double level) {
    return left + int(std::lround((level - first + 0.5) * plotW / span));
  };
  // Pixel rows grow downwards, so rate 0 is the axis at 456, 0.5 is 256 and 1 is 56.
  auto yOf = [&](double rate) { return top + plotH - int(std::lround(rate * plotH)); };
  const int col = std::max(1, plotW / span);

  // Grid and the band.
  for (int p = 0; p <= 100; p += 10) cv.line(left, yOf(p / 100.0), left + plotW, yOf(p / 100.0), grid);
  for (const LevelStats& s : levels) {
    const int x = xOf(s.level);
    // An 8 pixel column covers x - 4 to x + 3, so neighbouring bands touch without overlapping.
    cv.rect(x - col / 2, yOf(s.band[1]), x + (col - 1) / 2, yOf(s.band[0]), band);
    cv.set(x, yOf(s.band[0]), bandEdge);
    cv.set(x, yOf(s.band[1]), bandEdge);
  }
  // Axes, ticks and labels.
  cv.line(left, top, left, top + plotH, ink, 2);
  cv.line(left, top + plotH, left + plotW, top + plotH, ink, 2);
  for (int p = 0; p <= 100; p += 25) {
    const std::string label = std::to_string(p) + "%";
    cv.text(left - 10 - Canvas::textWidth(label), yOf(p / 100.0) - 5, label, ink);
    cv.line(left - 6, yOf(p / 100.0), left, yOf(p / 100.0), ink);
  }
  const int tickEvery = span > 100 ? 10 : span > 30 ? 5 : 1;
  for (int l = first; l <= last; ++l) {
    // The first level is labelled even off the step: 1-192 gives 1, 10, 20 and so on to 190.
    if (l % tickEvery && l != first) continue;
    const int x = xOf(l);
    cv.line(x, top + plotH, x, top + plotH + 6, ink);
    const std::string label = std::to_string(l);
    cv.text(x - Canvas::textWidth(label) / 2, top + plotH + 10, label, ink);
  }
  // Win rates: a line through the levels, a dot per level (red when out of its band).
  const LevelStats* prev = nullptr;
  for (const LevelStats& s : levels) {
    if (!s.error.empty()) {
      cv.text(xOf(s.level) - 4, top + plotH - 16, "X", broken);
      // Breaks the line, so that no win rate seems to run through a level that wasn't played.
      prev = nullptr;
      continue;
    }
    if (prev) cv.line(xOf(prev->level), yOf(prev->winRate), xOf(s.level), yOf(s.winRate), dot);
    prev = &s;
  }
  // A second pass, so the dots lie on top of all the connecting lines.
  for (const LevelStats& s : levels) {
    if (!s.error.empty()) continue;
    const Rgb c = s.inBand() ? dot : out;
    const int x = xOf(s.level), y = yOf(s.winRate);
    cv.rect(x - 2, y - 2, x + 2, y + 2, c);
    if (s.pinch) {
      // Rows shrink from 13 pixels to 3, making a triangle that points down, below the level
      // numbers.
      for (int i = 0; i < 6; ++i) cv.line(x - 6 + i, top + plotH + 30 + i, x + 6 - i, top + plotH + 30 + i, pinch);
    }
  }
  // Title and legend.
  cv.text(left, 12, title, ink, 3);
  int lx = left, ly = top - 22;
  cv.rect(lx, ly, lx + 14, ly + 10, band);
  // Each legend entry starts 24 pixels after the end of the text before it, so a changed label
  // shifts the rest.
  lx = cv.text(lx + 20, ly, "DESIGNED BAND", ink) + 24;
  cv.rect(lx, ly + 2, lx + 6, ly + 8, dot);
  lx = cv.text(lx + 12, ly, "WIN RATE", ink) + 24;
  cv.rect(lx, ly + 2, lx + 6, ly + 8, out);
  lx = cv.text(lx + 12, ly, "OUT OF BAND", ink) + 24;
  for (int i = 0; i < 6; ++i) cv.line(lx + i, ly + 2 + i, lx + 12 - i, ly + 2 + i, pinch);
  cv.text(lx + 18, ly, "PINCH LEVEL", ink);
  cv.text(left + plotW / 2 - Canvas::textWidth("LEVEL") / 2, top + plotH + 48, "LEVEL", ink);
  // False when the PNG could not be written; main then reports it and exits with status 2.
  return cv.save(path);
}

}  // namespace bot
