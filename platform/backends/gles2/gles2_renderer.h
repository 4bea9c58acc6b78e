// OpenGL ES 2.0 renderer (desktop through SDL's GL context; the web build later through WebGL 1).
//
// Checklist:
//  [x] orthographic projection of the visible rectangle (origin, visible size) onto the viewport:
//      the whole drawable, or the part of it setViewport() names (a letterboxed window); the
//      rest of the drawable is cleared to black; only the surround is drawn there
//  [x] the surround (beginSurround / endSurround): in a letterboxed window, the same projection
//      carried on to the drawable's edges, unscissored, so the bars can show pictures too
//  [x] premultiplied alpha: fragment = vertex colour x texel; blend factors as the node gives them
//  [x] null texture = solid colour (a 1 x 1 white texture)
//  [x] textures uploaded lazily on first use from Texture::getPixels() into backendHandle;
//      linear filtering, clamp to edge; releaseTexture() deletes the GL copy. A picture that
//      gets a texture of its own whatever its pixels (too large for a page, or opaque by its
//      header) goes up band by band as it decodes (Texture::decodeBands), never whole in memory
//  [x] linked programs kept between runs where the driver can (ProgramCache)
//  [x] shared pages: a texture of up to 1024 wide and a quarter of a page, not fully opaque, is
//      packed on first use into a shared page of 1024 x 2048 (AtlasPacker), bordered by a copy
//      of its edge pixels so filtering at its edges gives exactly what clamp-to-edge gives;
//      its quads' coordinates are mapped into the page as they are queued, so sprites, HUD
//      pictures, buttons, fonts and particles of a screen batch as one texture. Texture
//      coordinates of packed textures must stay in 0..1 (every sprite's do). A page goes when
//      its last texture is released
//  [x] batching: consecutive quads with the same blend and stencil state are ONE draw call
//      (dynamic vertex buffer, static index buffer of 6 indices per quad; 32-bit indices when
//      OES_element_index_uint is there, else a flush every 16,383 quads). A batch may mix up to
//      16 textures (or the driver's texture units, if fewer): each vertex carries the unit of
//      its texture and a shader made for 2, 4, 8 or 16 units picks it. Drawing order and the
//      colours blending gives are exactly those of the quads as given (additive quads join
//      normal batches as normal quads of alpha 0, which blend to the same colours over the
//      opaque frame); a blend change, a clip (stencil) step, the surround, one texture more
//      than the units, or mixed pictures covering more than the share of the screen given
//      below start a new call. Stencil shapes and the surround batch one texture at a time
//  [x] nested stencil clipping, inverted or not, with an alpha threshold (one stencil bit per
//      nesting level, so 8 levels with an 8-bit stencil; deeper levels draw unclipped)
//  [x] a guard band: the GL viewport reaches one picture beyond the area drawn on every side
//      (within the driver's largest viewport) and the scissor cuts it back, with a projection to
//      match, so a quad crossing the area's edge needs no clipping before it is rasterized
//      (Mesa's llvmpipe clips on the CPU when the framebuffer has a stencil buffer, and one
//      clipped vertex sends its whole run of some 170 quads, 1,024 indices, down the slow
//      path); quads wholly outside the area are dropped before they are queued
//  [x] draw calls counted per frame (lastFrameDrawCalls)
//  [x] a lost context (abandonContext, then init on the restored one) rebuilds everything
//  [ ] no render-to-texture, no custom shaders (the game needs neither)
//
// Needs a current GLES2 context for init() and every call after it. Depends on the engine's
// Director for the frame size and the visible rectangle (read at every beginFrame).
#pragma once

#ifdef SWEETSWAP_GAME_CODE
#error "game code reaches the platform through engine/ only and never includes a backend"
#endif

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <string>

#include "atlas_packer.h"
#include "engine/renderer.h"
#include "program_cache.h"

namespace eng::sdl {

/// A rectangle of the drawable in pixels, x and y counted from its bottom-left corner (as
/// glViewport takes them).
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const Viewport&) const = default;
};

class Gles2Renderer : public Renderer {
 public:
  struct Options {
    /// Use 16-bit indices even when 32-bit ones are available (tests the split into
    /// 16,383-quad draw calls).
    bool forceShortIndices = false;
    /// Whether a draw call may mix textures. Auto: yes (a call covering at most 55 % of the
    /// screen), and on a software rasterizer (llvmpipe, softpipe, SwiftShader) within a budget
    /// of about one screen of samples (area times the textures its shader picks among): there
    /// a draw call is cheap but every texture a mixing shader can pick is sampled for every
    /// pixel. The environment variable SWEETSWAP_MIX_TEXTURES=1 (as on a GPU) or 0 (never)
    /// overrides Auto.
    enum class Mixing { Auto, Always, Never };
    Mixing mixing = Mixing::Auto;
    /// At most this many textures in one draw call (also capped by the driver and by 16).
    int maxUnits = 16;
    /// Pack textures of up to 1024 wide and a quarter of a page into shared pages. The
    /// environment variable SWEETSWAP_PACK_TEXTURES=0 turns it off.
    bool packTextures = true;
    /// Draw through a viewport larger than the picture on every side (scissored back to it),
    /// so the driver does not clip the quads that cross the picture's edges. See showArea().
    bool guardBand = true;
    /// A folder where linked shader programs are kept for later runs (see ProgramCache; empty:
    /// none), and how GL functions are found by name (needed for it).
    std::string programCache;
    ProgramCache::ProcAddress procAddress = nullptr;
  };

  Gles2Renderer() = default;
  ~Gles2Renderer() override;
  Gles2Renderer(const Gles2Renderer&) = delete;
  Gles2Renderer& operator=(const Gles2Renderer&) = delete;

  /// Compiles the plain shader and makes the buffers in the current context (the other shaders
  /// are compiled by the first draw that needs them). False (with one stderr line) when the
  /// context cannot do it.
  bool init(const Options& options);
  bool init() { return init(Options{}); }
  /// Frees every GL object this renderer made (the context must still be current). Called by
  /// the destructor too; a second call does nothing.
  void shutdown();
  /// The context was lost (a browser's WebGL context reset by the system): forgets every GL
  /// object without a GL call, so init() on the restored context builds the shaders and buffers
  /// again and every texture is uploaded again when next drawn (a picture whose pixels were
  /// dropped after its upload is decoded again from its file).
  void abandonContext();

  /// Where frames go: the drawable is drawableW x drawableH pixels and the visible rectangle is
  /// drawn into `viewport` of it (the Director's frame size should be the viewport's size);
  /// the bars around it are cleared to black. Until this is called, frames fill the Director's
  /// frame size from the bottom-left corner.
  void setViewport(int drawableW, int drawableH, Viewport viewport);
  Viewport viewport() const { return viewport_; }

  void beginFrame(Color4F clear) override;
  void drawQuads(Texture* texture, BlendFunc blend, const Quad* quads, int count) override;
  bool beginSurround() override;
  bool drawsSurround() const override;
  void endSurround() override;
  void beginStencil(bool inverted, float alphaThreshold) override;
  void beginClippedContent() override;
  void endStencil() override;
  void endFrame() override;
  void releaseTexture(Texture* texture) override;
  int lastFrameDrawCalls() const override { return lastCalls_; }
  int lastFrameQuads() const override { return lastQuads_; }

  /// How many textures one draw call may mix (1: none).
  int textureUnitsPerDraw() const { return maxUnits_; }
  /// Quads in one draw call at most (16,383 with 16-bit indices).
  int maxQuadsPerDraw() const { return maxQuads_; }
  /// GL name of the texture as uploaded by this renderer (0 if it has not been drawn yet); for a
  /// packed texture, its page's.
  uint32_t glTextureOf(const Texture* texture) const;
  /// Shader programs linked so far: the plain one at init, the others (alpha test, one colour,
  /// mixing) when a draw first needs them.
  int programsBuilt() const { return programsBuilt_; }
  /// Of those, the ones loaded as kept by an earlier run (Options::programCache).
  int programsLoaded() const { return programs_.loadedCount(); }
  /// Whether the texture was packed into a shared page.
  bool isPacked(const Texture* texture) const;
  /// Shared pages alive now.
  int pageCount() const;
  /// GL calls the last frame sent, from beginFrame to endFrame (tests: the state the renderer
  /// keeps track of is not sent again).
  int lastFrameGlCalls() const { return int(lastGlCalls_); }
  /// Someone else changed GL state behind the renderer's back: the next frame sets everything
  /// it needs again instead of trusting what it last set.
  void forgetGlState();

 private:
  struct Program {
    uint32_t id = 0;
    int uProj = -1, uTex = -1, uThreshold = -1, uColor = -1;
    uint64_t projGen = 0;  // the projection it holds (projGen_ when up to date)
    uint32_t colour = 0;   // u_color as last set (when colourSet)
    bool colourSet = false;
    float threshold = -1.0f;  // u_threshold as last set
  };
  // The rectangles of one area drawn in (see showArea).
  struct AreaRects {
    Viewport view, scissor;
  };
  // One step of the frame as it will be sent to GL: a draw call over quads [first, first +
  // count) of the frame's vertex data, a drawing area, the start of a stencil shape at a level
  // (bits: its bit), or content drawn inside the clips (bits: the levels it must be inside).
  struct Op {
    enum Kind : uint8_t { Draw, Area, Stencil, Content } kind = Draw;
    bool inverted = false;
    int units = 0;
    uint32_t bits = 0;
    Program* program = nullptr;
    BlendFunc blend;
    float threshold = 1.0f;
    uint32_t colour = 0;
    uint32_t first = 0, count = 0;
    uint32_t tex[16] = {};
    AreaRects area;
    float proj[16] = {};
  };
  // GL state as last set by this renderer (-1 or not known: set it at the next use).
  struct GlState {
    bool known = false;  // the fixed state (attribute arrays, depth, culling) is set
    int scissorTest = -1, stencilTest = -1, blend = -1, colorMask = -1, slotArray = -1;
    int stencilFunc = -1, stencilRef = 0, stencilFail = -1, clearStencil = -1;
    uint32_t stencilFuncMask = 0, stencilMask = 0;
    bool stencilMaskKnown = false;
    int64_t arrayBuffer = -1, elementBuffer = -1;
    int64_t slotOffset = -1;  // where in the vertex buffer the units array starts
    Viewport viewport, scissor;
    bool viewportKnown = false, scissorKnown = false;
    float clearColour[4] = {};
    bool clearColourKnown = false;
  };
  bool buildProgram(Program& p, const char* fragmentSource, const char* vertexSource = nullptr,
                    int units = 0);
  // Where a texture lives in GL: its own texture (page -1), or a place on a shared page and the
  // mapping of its 0..1 coordinates into that page.
  struct Upload {
    uint32_t name = 0;
    int page = -1;
    PackRect rect;
    float u0 = 0, v0 = 0, su = 1, sv = 1;
    bool solid = false;             // a picture of one colour, drawn as that colour
    uint32_t colour = 0xFFFFFFFFu;  // its colour (premultiplied, bytes r, g, b, a)
  };
  struct Page {
    uint32_t name = 0;  // 0: a free slot
    AtlasPacker packer;
    float whiteU = 0, whiteV = 0;  // the centre of its white texel
    int fixed = 0;                 // room it keeps for itself (the white texel)
    int height = 0;                // its rows (a page opened beside another is shorter)
  };
  // A place on a page.
  struct Room {
    int page = -1;
    PackRect rect;
  };
  bool ensureBuilt(Program& p, bool& failed, const char* fragment);
  bool ensureMixed(int variant);
  float visibleArea(const Quad* quads, int count) const;
  int unitInBatch(uint32_t name, const Quad* quads, int count);
  bool mixingAllows(const Quad* quads, int count, int units);
  const Upload& resolveTexture(Texture* texture);
  bool packable(const Texture* texture) const;
  uint32_t newTexture(int w, int h, const void* pixels);
  const Page* pageNamed(uint32_t name) const;
  bool placeOnPage(int w, int h, Room& out);
  Upload uploadIntoPage(const uint8_t* pixels, int w, int h, const Room& room);
  bool uploadBands(Texture* tex, Upload& up);
  /// Deletes a texture of ours (when the context is still there) and forgets every binding of it.
  void deleteTexture(uint32_t name);
  void flush();
  void resetBatch();
  void runQueued();
  void queueContent();
  void setCap(unsigned cap, int& known, bool on);
  void setColorMask(bool on);
  void setStencilMask(uint32_t mask);
  void setStencilFunc(unsigned func, int ref, uint32_t mask);
  void setStencilFail(unsigned fail);
  void setClearColour(float r, float g, float b, float a);
  void bindArrayBuffer(uint32_t name);
  void bindElementBuffer(uint32_t name);
  void ensureIndexCapacity(int quads);
  void loadProjection(const float* m);
  // now: set GL's viewport, scissor and projection at once (else queued as a step).
  void showArea(Viewport pixels, float x, float y, float w, float h, bool now);
  void applyArea(const AreaRects& a, const float* proj);
  bool onScreen(const Quad& q) const {
    const float x0 = std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x));
    const float x1 = std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x));
    const float y0 = std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y));
    const float y1 = std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y));
    return x1 >= shownX0_ && x0 <= shownX1_ && y1 >= shownY0_ && y0 <= shownY1_;
  }

  bool ready_ = false;
  bool wideIndices_ = false;
  int maxQuads_ = 16383;
  Program plain_, alphaTest_, oneColour_;
  uint32_t batchColour_ = 0;
  bool oneColourBatch_ = true;  // every vertex of pending_ has batchColour_
  uint32_t vbo_ = 0, ibo_ = 0, white_ = 0;
  int indexCapacity_ = 0;  // quads the index buffer covers
  int drawW_ = 0, drawH_ = 0;
  Viewport viewport_;
  Viewport frameViewport_;  // where this frame's visible area is drawn
  bool surround_ = false;  // between beginSurround() and endSurround()

  // The batch being gathered and its state.
  std::vector<Quad> pending_;
  std::vector<Quad> shown_;  // the quads of one drawQuads() call that are on screen, if not all
  // Its textures by unit, and for each run of quads that use one unit, where the run starts.
  static constexpr int kMaxUnits = 16, kMixedVariants = 4;
  uint32_t batchTex_[kMaxUnits] = {};
  int batchUnits_ = 0;
  struct SlotRun {
    uint32_t first;
    int unit;
  };
  std::vector<SlotRun> slotRuns_;
  float batchArea_ = 0.0f;    // on-screen area of pending_[0, areaCounted_)
  size_t areaCounted_ = 0;
  float visX0_ = 0, visY0_ = 0, visX1_ = 768, visY1_ = 1136;  // the visible rectangle
  // The design rectangle the scissor lets through (the visible one, or the whole drawable while
  // drawing the surround): quads wholly outside it are dropped before they are queued.
  float shownX0_ = 0, shownY0_ = 0, shownX1_ = 768, shownY1_ = 1136;
  bool guardBand_ = true;
  int maxViewportW_ = 0, maxViewportH_ = 0;
  int maxUnits_ = 1;
  Program mixed_[kMixedVariants];      // shaders mixing 2, 4, 8 and 16 textures
  float loadedProj_[16] = {};  // the projection the programs get at their next draw
  uint64_t projGen_ = 1;
  bool opaqueFrame_ = true;            // the frame was cleared with alpha 1
  bool softwareMixing_ = false;        // mixing on a software rasterizer: samples are bounded
  int mixedUnits_[kMixedVariants] = {};  // textures each mixing shader picks among (0: none)
  int programsBuilt_ = 0;
  bool alphaTestFailed_ = false, oneColourFailed_ = false;
  uint32_t unitTex_[kMaxUnits] = {};   // texture bound to each unit, as last set
  int activeUnit_ = 0;
  BlendFunc batchBlend_;
  // Where the last drawQuads() texture lookup landed, so runs of one texture skip the map.
  Texture* lastTex_ = nullptr;
  Upload lastUpload_;
  Upload whiteUpload_;
  std::vector<Page> pages_;
  ProgramCache programs_;
  // The GL texture of the last page that lost its last picture, kept until the end of the next
  // frame drawn (0: none): when a screen ends, its page empties just before the next screen's
  // first frame opens one, and the driver frees a deleted texture only after the next draw, so
  // deleting it there and making a new one held two pages at once (8 MB more at that moment).
  uint32_t sparePage_ = 0;
  int spareFrames_ = 0;
  bool packing_ = true;
  int pageW_ = 0, pageH_ = 0;            // a shared page's size in pixels
  int maxPackedW_ = 0, maxPackedH_ = 0;  // the largest texture that is packed

  // The frame so far: its steps, and the vertex data of its draw calls (with each vertex's
  // texture unit when a call mixes textures), all sent at its end.
  std::vector<Op> ops_;
  std::vector<Quad> frameQuads_;
  std::vector<float> frameSlots_;
  bool frameMixed_ = false;
  uint64_t frameGlCallsStart_ = 0, lastGlCalls_ = 0;
  // GL state as last set (to skip redundant calls).
  GlState gl_;
  uint32_t boundTex_ = 0, usedProgram_ = 0;
  BlendFunc glBlend_{0, 0};

  // Stencil: depth = nesting level (0 = no clipping); drawingStencil_ while the stencil's own
  // quads are being drawn.
  struct StencilLevel {
    bool inverted = false;
    float threshold = 1.0f;
  };
  std::vector<StencilLevel> stencil_;
  bool drawingStencil_ = false;
  bool warnedDepth_ = false;
  bool hasStencil_ = true;  // the framebuffer has stencil bits

  int calls_ = 0, lastCalls_ = 0, quads_ = 0, lastQuads_ = 0;
  // Textures this renderer uploaded: a handle that is not in here belongs to another (dead)
  // context and is uploaded again.
  std::unordered_map<const Texture*, Upload> uploaded_;
};

}  // namespace eng::sdl
