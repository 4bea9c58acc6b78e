// The difficulty plot: win rate (up) against level number (across), the designed band shaded
// behind it, out-of-band levels in red, pinch levels marked under the axis, levels that could
// not be played crossed out. Drawn with cairo (anti-aliased lines and DejaVu Sans text) and
// written as a PNG by cairo.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bot/report.h"

namespace bot {

namespace {

struct Rgb {
  double r, g, b;
};
const Rgb kInk{0.16, 0.16, 0.19}, kGrid{0.88, 0.88, 0.91}, kBand{0.77, 0.91, 0.77},
    kBandEdge{0.45, 0.68, 0.45}, kRate{0.16, 0.35, 0.78}, kOut{0.84, 0.16, 0.16},
    kPinch{0.92, 0.55, 0.08}, kBroken{0.47, 0.47, 0.47};

void colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void font(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Text placed by an anchor: ax, ay in 0..1 of the text's box (0, 0 = its top left).
void text(cairo_t* cr, double x, double y, const std::string& s, double ax, double ay) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.x_bearing - e.width * ax, y - e.y_bearing - e.height * ay);
  cairo_show_text(cr, s.c_str());
}

// The pinch mark: a small triangle pointing up at (x, y).
void pinchMark(cairo_t* cr, double x, double y) {
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + 5, y + 8);
  cairo_line_to(cr, x - 5, y + 8);
  cairo_close_path(cr);
  colour(cr, kPinch);
  cairo_fill(cr);
}

void dotMark(cairo_t* cr, double x, double y, Rgb c, double radius = 2.6) {
  cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
  colour(cr, c);
  cairo_fill(cr);
}

}  // namespace

bool writePlot(const std::string& path, const std::vector<LevelStats>& levels,
               const std::string& title) {
  int first = 1, last = 1;
  if (!levels.empty()) {
    first = levels.front().level;
    last = levels.back().level;
    for (const LevelStats& s : levels) first = std::min(first, s.level), last = std::max(last, s.level);
  }
  const int span = std::max(1, last - first + 1);
  const double left = 78, right = 28, top = 78, bottom = 78;
  const double plotW = std::max(600, std::min(1800, span * 7)), plotH = 420;
  const int width = int(left + plotW + right), height = int(top + plotH + bottom);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  colour(cr, {1, 1, 1});
  cairo_paint(cr);

  auto xOf = [&](double level) { return left + (level - first + 0.5) * plotW / span; };
  auto yOf = [&](double rate) { return top + plotH - rate * plotH; };
  const double col = plotW / span;

  // Grid lines every 10 %.
  cairo_set_line_width(cr, 1.0);
  colour(cr, kGrid);
  for (int p = 0; p <= 100; p += 10) {
    cairo_move_to(cr, left, std::round(yOf(p / 100.0)) + 0.5);
    cairo_line_to(cr, left + plotW, std::round(yOf(p / 100.0)) + 0.5);
  }
  cairo_stroke(cr);

  // The designed band: one column per level, its edges drawn as steps.
  colour(cr, kBand);
  for (const LevelStats& s : levels) {
    cairo_rectangle(cr, xOf(s.level) - col / 2, yOf(s.band[1]), col, yOf(s.band[0]) - yOf(s.band[1]));
  }
  cairo_fill(cr);
  colour(cr, kBandEdge);
  cairo_set_line_width(cr, 1.2);
  for (int edge = 0; edge < 2; ++edge) {
    for (const LevelStats& s : levels) {
      cairo_move_to(cr, xOf(s.level) - col / 2, yOf(s.band[edge]));
      cairo_line_to(cr, xOf(s.level) + col / 2, yOf(s.band[edge]));
    }
    cairo_stroke(cr);
  }

  // Axes, ticks and their labels.
  colour(cr, kInk);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, left, top);
  cairo_line_to(cr, left, top + plotH);
  cairo_line_to(cr, left + plotW, top + plotH);
  cairo_stroke(cr);
  font(cr, 13);
  cairo_set_line_width(cr, 1.0);
  for (int p = 0; p <= 100; p += 10) {
    const double y = yOf(p / 100.0);
    cairo_move_to(cr, left - 6, y);
    cairo_line_to(cr, left, y);
    cairo_stroke(cr);
    text(cr, left - 10, y, std::to_string(p), 1.0, 0.5);
  }
  const int tickEvery = span > 100 ? 10 : span > 30 ? 5 : 1;
  for (int l = first; l <= last; ++l) {
    if (l % tickEvery && l != first) continue;
    const double x = xOf(l);
    cairo_move_to(cr, x, top + plotH);
    cairo_line_to(cr, x, top + plotH + 6);
    cairo_stroke(cr);
    text(cr, x, top + plotH + 10, std::to_string(l), 0.5, 0.0);
  }
  font(cr, 15);
  text(cr, left + plotW / 2, top + plotH + 50, "Level", 0.5, 0.0);
  cairo_save(cr);
  cairo_translate(cr, 22, top + plotH / 2);
  cairo_rotate(cr, -M_PI / 2);
  text(cr, 0, 0, "Win rate (%)", 0.5, 0.5);
  cairo_restore(cr);

  // Win rates: a line through the levels (broken at a level that could not be played), a dot
  // per level, red when it lies outside its band.
  colour(cr, kRate);
  cairo_set_line_width(cr, 1.4);
  bool drawing = false;
  for (const LevelStats& s : levels) {
    if (!s.error.empty()) {
      drawing = false;
      continue;
    }
    if (drawing) cairo_line_to(cr, xOf(s.level), yOf(s.winRate));
    else cairo_move_to(cr, xOf(s.level), yOf(s.winRate));
    drawing = true;
  }
  cairo_stroke(cr);
  for (const LevelStats& s : levels) {
    const double x = xOf(s.level);
    if (!s.error.empty()) {
      colour(cr, kBroken);
      cairo_set_line_width(cr, 2.0);
      const double y = top + plotH - 12;
      cairo_move_to(cr, x - 5, y - 5);
      cairo_line_to(cr, x + 5, y + 5);
      cairo_move_to(cr, x + 5, y - 5);
      cairo_line_to(cr, x - 5, y + 5);
      cairo_stroke(cr);
      continue;
    }
    // Bigger dots where the levels stand far apart.
    dotMark(cr, x, yOf(s.winRate), s.inBand() ? kRate : kOut, std::clamp(col * 0.35, 2.6, 4.5));
    if (s.pinch) pinchMark(cr, x, top + plotH + 30);
  }

  // Title and legend.
  colour(cr, kInk);
  font(cr, 20, true);
  text(cr, left, 18, title, 0.0, 0.0);
  font(cr, 13);
  double lx = left;
  const double ly = top - 26;
  auto legendText = [&](const std::string& s) {
    colour(cr, kInk);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    text(cr, lx, ly, s, 0.0, 0.5);
    lx += e.x_advance + 26;
  };
  colour(cr, kBand);
  cairo_rectangle(cr, lx, ly - 6, 18, 12);
  cairo_fill(cr);
  lx += 24;
  legendText("designed band");
  dotMark(cr, lx + 4, ly, kRate);
  lx += 14;
  legendText("win rate");
  dotMark(cr, lx + 4, ly, kOut);
  lx += 14;
  legendText("out of its band");
  pinchMark(cr, lx + 5, ly - 5);
  lx += 16;
  legendText("pinch level");
  if (std::any_of(levels.begin(), levels.end(), [](const LevelStats& s) { return !s.error.empty(); })) {
    colour(cr, kBroken);
    cairo_set_line_width(cr, 2.0);
    cairo_move_to(cr, lx, ly - 5);
    cairo_line_to(cr, lx + 10, ly + 5);
    cairo_move_to(cr, lx + 10, ly - 5);
    cairo_line_to(cr, lx, ly + 5);
    cairo_stroke(cr);
    lx += 16;
    legendText("could not be played");
  }

  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  const cairo_status_t written = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  return drawn && written == CAIRO_STATUS_SUCCESS;
}

}  // namespace bot
