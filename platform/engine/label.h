// Bitmap-font labels (BMFont text format: a .fnt file and its page PNGs). Left, centre or right
// aligned lines, kerning pairs, line height; the content size comes from the glyphs. Characters
// missing from the font are skipped. A missing or malformed font gives an empty label (one stderr
// line naming the file).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "node.h"
#include "renderer.h"
#include "texture.h"

namespace eng {

/// A parsed BMFont: glyphs, kerning, line height, pages.
class BitmapFont : public Ref {
 public:
  struct Glyph {
    int id = 0, x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0,
        page = 0;
  };
  /// Parses a .fnt (cached by full path). Null on failure, with one stderr line.
  static BitmapFont* load(const std::string& fntFile);
  /// Forgets every cached font (a font file changed on disk is read again).
  static void removeAll();
  const Glyph* glyph(uint32_t codepoint) const;
  int kerning(uint32_t first, uint32_t second) const;
  int lineHeight() const { return lineHeight_; }
  int base() const { return base_; }
  Texture* page(int i) const;

  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::unordered_map<uint64_t, int> kernings_;
  std::vector<RefPtr<Texture>> pages_;
  int lineHeight_ = 0, base_ = 0;
};

enum class TextAlign { Left, Center, Right };

class Label : public Node {
 public:
  static RefPtr<Label> createWithBMFont(const std::string& fntFile, const std::string& text,
                                        TextAlign align = TextAlign::Left);
  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setAlignment(TextAlign a);
  BitmapFont* getFont() const { return font_; }
  void draw(Renderer& renderer, const Affine& nodeToWorld) override;
  /// The glyph quads in node space (for renderers and tests).
  const std::vector<Quad>& glyphQuads() const { return quads_; }

 protected:
  Label();
  void layout();
  RefPtr<BitmapFont> font_;
  std::string text_;
  TextAlign align_ = TextAlign::Left;
  std::vector<Quad> quads_;
  std::vector<int> quadPages_;
};

}  // namespace eng
