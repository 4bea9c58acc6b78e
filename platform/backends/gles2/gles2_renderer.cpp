// GLES2 renderer: see the header for what it does. All quads of a batch are copied as they come
// (QuadVertex is exactly the vertex layout the shader reads), so a batch costs one memcpy, one
// buffer upload and one glDrawElements.
#include "gles2_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace eng::sdl {
namespace {
// GL calls sent so far. Every GL function this file calls is counted through a macro of its
// own name (a macro does not expand inside itself, so each still calls the real function), so
// tests can see how many calls a frame costs (lastFrameGlCalls).
uint64_t g_glCalls = 0;
}  // namespace
}  // namespace eng::sdl
#define glActiveTexture(...) (++::eng::sdl::g_glCalls, glActiveTexture(__VA_ARGS__))
#define glAttachShader(...) (++::eng::sdl::g_glCalls, glAttachShader(__VA_ARGS__))
#define glBindAttribLocation(...) (++::eng::sdl::g_glCalls, glBindAttribLocation(__VA_ARGS__))
#define glBindBuffer(...) (++::eng::sdl::g_glCalls, glBindBuffer(__VA_ARGS__))
#define glBindTexture(...) (++::eng::sdl::g_glCalls, glBindTexture(__VA_ARGS__))
#define glBlendFunc(...) (++::eng::sdl::g_glCalls, glBlendFunc(__VA_ARGS__))
#define glBufferData(...) (++::eng::sdl::g_glCalls, glBufferData(__VA_ARGS__))
#define glClear(...) (++::eng::sdl::g_glCalls, glClear(__VA_ARGS__))
#define glClearColor(...) (++::eng::sdl::g_glCalls, glClearColor(__VA_ARGS__))
#define glClearStencil(...) (++::eng::sdl::g_glCalls, glClearStencil(__VA_ARGS__))
#define glColorMask(...) (++::eng::sdl::g_glCalls, glColorMask(__VA_ARGS__))
#define glCompileShader(...) (++::eng::sdl::g_glCalls, glCompileShader(__VA_ARGS__))
#define glCreateProgram(...) (++::eng::sdl::g_glCalls, glCreateProgram(__VA_ARGS__))
#define glCreateShader(...) (++::eng::sdl::g_glCalls, glCreateShader(__VA_ARGS__))
#define glDeleteBuffers(...) (++::eng::sdl::g_glCalls, glDeleteBuffers(__VA_ARGS__))
#define glDeleteProgram(...) (++::eng::sdl::g_glCalls, glDeleteProgram(__VA_ARGS__))
#define glDeleteShader(...) (++::eng::sdl::g_glCalls, glDeleteShader(__VA_ARGS__))
#define glDeleteTextures(...) (++::eng::sdl::g_glCalls, glDeleteTextures(__VA_ARGS__))
#define glDisable(...) (++::eng::sdl::g_glCalls, glDisable(__VA_ARGS__))
#define glDisableVertexAttribArray(...) (++::eng::sdl::g_glCalls, glDisableVertexAttribArray(__VA_ARGS__))
#define glDrawElements(...) (++::eng::sdl::g_glCalls, glDrawElements(__VA_ARGS__))
#define glEnable(...) (++::eng::sdl::g_glCalls, glEnable(__VA_ARGS__))
#define glEnableVertexAttribArray(...) (++::eng::sdl::g_glCalls, glEnableVertexAttribArray(__VA_ARGS__))
#define glGenBuffers(...) (++::eng::sdl::g_glCalls, glGenBuffers(__VA_ARGS__))
#define glGenTextures(...) (++::eng::sdl::g_glCalls, glGenTextures(__VA_ARGS__))
#define glGetIntegerv(...) (++::eng::sdl::g_glCalls, glGetIntegerv(__VA_ARGS__))
#define glGetProgramInfoLog(...) (++::eng::sdl::g_glCalls, glGetProgramInfoLog(__VA_ARGS__))
#define glGetProgramiv(...) (++::eng::sdl::g_glCalls, glGetProgramiv(__VA_ARGS__))
#define glGetShaderInfoLog(...) (++::eng::sdl::g_glCalls, glGetShaderInfoLog(__VA_ARGS__))
#define glGetShaderiv(...) (++::eng::sdl::g_glCalls, glGetShaderiv(__VA_ARGS__))
#define glGetString(...) (++::eng::sdl::g_glCalls, glGetString(__VA_ARGS__))
#define glGetUniformLocation(...) (++::eng::sdl::g_glCalls, glGetUniformLocation(__VA_ARGS__))
#define glLinkProgram(...) (++::eng::sdl::g_glCalls, glLinkProgram(__VA_ARGS__))
#define glPixelStorei(...) (++::eng::sdl::g_glCalls, glPixelStorei(__VA_ARGS__))
#define glScissor(...) (++::eng::sdl::g_glCalls, glScissor(__VA_ARGS__))
#define glShaderSource(...) (++::eng::sdl::g_glCalls, glShaderSource(__VA_ARGS__))
#define glStencilFunc(...) (++::eng::sdl::g_glCalls, glStencilFunc(__VA_ARGS__))
#define glStencilMask(...) (++::eng::sdl::g_glCalls, glStencilMask(__VA_ARGS__))
#define glStencilOp(...) (++::eng::sdl::g_glCalls, glStencilOp(__VA_ARGS__))
#define glTexImage2D(...) (++::eng::sdl::g_glCalls, glTexImage2D(__VA_ARGS__))
#define glTexParameteri(...) (++::eng::sdl::g_glCalls, glTexParameteri(__VA_ARGS__))
#define glTexSubImage2D(...) (++::eng::sdl::g_glCalls, glTexSubImage2D(__VA_ARGS__))
#define glUniform1f(...) (++::eng::sdl::g_glCalls, glUniform1f(__VA_ARGS__))
#define glUniform1i(...) (++::eng::sdl::g_glCalls, glUniform1i(__VA_ARGS__))
#define glUniform4f(...) (++::eng::sdl::g_glCalls, glUniform4f(__VA_ARGS__))
#define glUniformMatrix4fv(...) (++::eng::sdl::g_glCalls, glUniformMatrix4fv(__VA_ARGS__))
#define glUseProgram(...) (++::eng::sdl::g_glCalls, glUseProgram(__VA_ARGS__))
#define glVertexAttribPointer(...) (++::eng::sdl::g_glCalls, glVertexAttribPointer(__VA_ARGS__))
#define glViewport(...) (++::eng::sdl::g_glCalls, glViewport(__VA_ARGS__))

namespace eng::sdl {

namespace {

// Attribute slots, bound before linking.
constexpr GLuint kAttrPos = 0, kAttrUv = 1, kAttrColor = 2, kAttrSlot = 3;
// A batch that mixes textures may cover at most this share of the visible area: a shader
// that picks among k textures costs some fill per pixel (software rasterizers run every branch),
// so mixing is for the many small pictures of a screen (HUD, buttons, badges, labels), not for
// the large ones, which cost one draw call each anyway.
constexpr float kMixedBatchShare = 0.55f;
// On a software rasterizer, a mixing call may cost at most this many screens of texture samples
// (its area times the textures its shader picks among): two shared pages over half the screen,
// or sixteen textures over a fifteenth of it. With most pictures on one or two shared pages, a
// screen rarely mixes more than two.
constexpr float kSoftwareMixedSamples = 1.1f;
// Shared pages are this many pixels wide and tall (less if the driver's textures are smaller):
// the widest sheets (1024) fill a page's width (their borders fall outside it, where clamping
// at the page's edge gives the same), three of 1024 x 512 or one of 1024 x 1024 and one of
// 1024 x 512 fit in its height. A larger page would mostly hold memory no picture uses; a
// height that is not a power of two cost llvmpipe about 5 MB more than this one.
constexpr int kPageWidth = 1024, kPageHeight = 2048;
// Stencil bits available for nesting (we ask the context for 8).
constexpr int kStencilLevels = 8;
// Ceiling for one draw call with 32-bit indices (6 indices x 4 bytes each = 6 MiB at most).
constexpr int kWideMaxQuads = 1 << 18;
// 16-bit indices address 65,536 vertices: 16,383 whole quads (4 vertices each) fit below that.
constexpr int kShortMaxQuads = 16383;

// Every fragment shader starts with this: high precision where the driver has it.
#define SWEETSWAP_FRAGMENT_PRECISION                \
  "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"   \
  "precision highp float;\n"              \
  "#else\n"                               \
  "precision mediump float;\n"            \
  "#endif\n"

const char* kVertexSource = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform mat4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

const char* kPlainFragment = SWEETSWAP_FRAGMENT_PRECISION R"(
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = v_color * texture2D(u_tex, v_uv);
}
)";

// A batch whose every vertex has the same colour (most often untinted, fully opaque): the colour
// is a uniform, so the rasterizer interpolates two values a pixel instead of six. It links with
// the plain vertex shader: the linker drops the colour that no fragment reads.
const char* kOneColourFragment = SWEETSWAP_FRAGMENT_PRECISION R"(
uniform sampler2D u_tex;
uniform vec4 u_color;
varying vec2 v_uv;
void main() {
  gl_FragColor = u_color * texture2D(u_tex, v_uv);
}
)";

// Stencil shapes with an alpha threshold: texels at or below it do not count.
const char* kAlphaTestFragment = SWEETSWAP_FRAGMENT_PRECISION R"(
uniform sampler2D u_tex;
uniform float u_threshold;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  vec4 texel = texture2D(u_tex, v_uv);
  if (texel.a <= u_threshold) discard;
  gl_FragColor = v_color * texel;
}
)";

// The shaders of a batch that mixes `units` textures: each vertex carries the unit of its quad's
// texture, and the fragment shader picks it (GLES2 samplers can only be chosen by constants).
const char* kMixedVertexSource = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute float a_slot;
uniform mat4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
varying float v_slot;
void main() {
  gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
  v_slot = a_slot;
}
)";

std::string mixedFragmentSource(int units) {
  std::string s = SWEETSWAP_FRAGMENT_PRECISION R"(
varying vec2 v_uv;
varying vec4 v_color;
varying float v_slot;
)";
  for (int i = 0; i < units; ++i) s += "uniform sampler2D u_tex" + std::to_string(i) + ";\n";
  s += "vec4 texel() {\n";
  for (int i = 0; i + 1 < units; ++i)
    s += "  if (v_slot < " + std::to_string(i) + ".5) return texture2D(u_tex" + std::to_string(i) +
         ", v_uv);\n";
  s += "  return texture2D(u_tex" + std::to_string(units - 1) + ", v_uv);\n}\n";
  s += "void main() {\n  gl_FragColor = v_color * texel();\n}\n";
  return s;
}

GLuint compileShader(GLenum type, const char* source, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool hasExtension(const char* name) {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!all) return false;
  const size_t len = std::strlen(name);
  for (const char* p = all; (p = std::strstr(p, name)) != nullptr; p += len) {
    bool startOk = p == all || p[-1] == ' ';
    bool endOk = p[len] == ' ' || p[len] == '\0';
    if (startOk && endOk) return true;
  }
  return false;
}

}  // namespace

Gles2Renderer::~Gles2Renderer() { shutdown(); }

bool Gles2Renderer::buildProgram(Program& p, const char* fragmentSource, const char* vertexSource,
                                 int units) {
  if (!vertexSource) vertexSource = kVertexSource;
  // What makes the program: its sources and the attribute slots bound below.
  const std::string sources = std::string(vertexSource) + '\0' + fragmentSource + '\0' +
                              std::to_string(kAttrPos) + std::to_string(kAttrUv) +
                              std::to_string(kAttrColor) +
                              (units > 0 ? std::to_string(kAttrSlot) : std::string());
  p.id = glCreateProgram();
  if (!programs_.load(p.id, sources)) {
    // Not kept from an earlier run (or refused): compiled and linked, then kept.
    std::string error;
    GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource, error);
    GLuint fs = vs ? compileShader(GL_FRAGMENT_SHADER, fragmentSource, error) : 0;
    if (!vs || !fs) {
      if (vs) glDeleteShader(vs);
      glDeleteProgram(p.id);
      p.id = 0;
      logError("renderer: shader does not compile: " + error);
      return false;
    }
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glBindAttribLocation(p.id, kAttrPos, "a_pos");
    glBindAttribLocation(p.id, kAttrUv, "a_uv");
    glBindAttribLocation(p.id, kAttrColor, "a_color");
    if (units > 0) glBindAttribLocation(p.id, kAttrSlot, "a_slot");
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[512] = {};
      glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
      logError(std::string("renderer: shader program does not link: ") + log);
      glDeleteProgram(p.id);
      p.id = 0;
      return false;
    }
    programs_.save(p.id, sources);
  }
  p.uProj = glGetUniformLocation(p.id, "u_proj");
  p.uTex = glGetUniformLocation(p.id, "u_tex");
  p.uThreshold = glGetUniformLocation(p.id, "u_threshold");
  p.uColor = glGetUniformLocation(p.id, "u_color");
  glUseProgram(p.id);
  glUniform1i(p.uTex, 0);
  for (int i = 0; i < units; ++i)
    glUniform1i(glGetUniformLocation(p.id, ("u_tex" + std::to_string(i)).c_str()), i);
  return true;
}

bool Gles2Renderer::init(const Options& options) {
  shutdown();
  if (!glGetString(GL_VERSION)) {
    logError("renderer: no current GL context");
    return false;
  }
  programs_ = ProgramCache(options.programCache, options.procAddress);
  // The plain program now; the others are built by the first draw that needs them (each linked
  // program costs the driver memory, a megabyte or more on llvmpipe, and a screen uses few).
  if (!buildProgram(plain_, kPlainFragment)) {
    shutdown();
    return false;
  }
  programsBuilt_ = 1;
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  maxUnits_ = std::clamp(std::min(int(units), options.maxUnits), 1, kMaxUnits);
  Options::Mixing mixing = options.mixing;
  if (mixing == Options::Mixing::Auto) {
    const char* env = std::getenv("SWEETSWAP_MIX_TEXTURES");
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    bool software = renderer.find("llvmpipe") != std::string::npos ||
                    renderer.find("softpipe") != std::string::npos ||
                    renderer.find("SwiftShader") != std::string::npos;
    softwareMixing_ = software;
    if (env && *env)
      mixing = std::string(env) == "0" ? Options::Mixing::Never : Options::Mixing::Always;
  }
  if (mixing == Options::Mixing::Always) softwareMixing_ = false;
  if (mixing == Options::Mixing::Never) maxUnits_ = 1;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  pageW_ = std::min(kPageWidth, int(maxSize));
  pageH_ = std::min(kPageHeight, int(maxSize));
  maxPackedW_ = pageW_;
  maxPackedH_ = pageH_ - 4;
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  hasStencil_ = stencilBits > 0;
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  maxViewportW_ = dims[0];
  maxViewportH_ = dims[1];
  guardBand_ = options.guardBand;
  const char* packEnv = std::getenv("SWEETSWAP_PACK_TEXTURES");
  packing_ = options.packTextures && pageW_ >= 256 && !(packEnv && std::string(packEnv) == "0");
  for (int v = 0; v < kMixedVariants && (1 << v) < maxUnits_; ++v)
    mixedUnits_[v] = std::min(2 << v, maxUnits_);  // 2, 4, 8, 16 (fewer if the driver has less)
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  bool es3 = version && std::strstr(version, "OpenGL ES 3") != nullptr;
  wideIndices_ = !options.forceShortIndices && (es3 || hasExtension("GL_OES_element_index_uint"));
  maxQuads_ = wideIndices_ ? kWideMaxQuads : kShortMaxQuads;

  forgetGlState();
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  indexCapacity_ = 0;
  ensureIndexCapacity(wideIndices_ ? 4096 : kShortMaxQuads);

  // The solid-colour texture: one white texel.
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = newTexture(1, 1, white);
  whiteUpload_ = {};
  whiteUpload_.name = white_;
  pending_.reserve(1024);
  ready_ = true;
  return true;
}

void Gles2Renderer::shutdown() {
  if (!ready_ && plain_.id == 0 && alphaTest_.id == 0 && mixed_[0].id == 0) return;
  for (auto& [tex, up] : uploaded_) {
    GLuint n = up.name;
    if (up.page < 0) glDeleteTextures(1, &n);
  }
  for (Page& page : pages_) {
    GLuint n = page.name;
    if (n) glDeleteTextures(1, &n);
  }
  if (white_) glDeleteTextures(1, &white_);
  if (sparePage_) glDeleteTextures(1, &sparePage_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (plain_.id) glDeleteProgram(plain_.id);
  if (oneColour_.id) glDeleteProgram(oneColour_.id);
  if (alphaTest_.id) glDeleteProgram(alphaTest_.id);
  for (auto& m : mixed_)
    if (m.id) glDeleteProgram(m.id);
  abandonContext();
}

void Gles2Renderer::abandonContext() {
  // No GL call here: the names belong to a context that is gone.
  uploaded_.clear();
  pages_.clear();
  sparePage_ = 0;
  spareFrames_ = 0;
  white_ = vbo_ = ibo_ = 0;
  plain_ = {};
  oneColour_ = {};
  alphaTest_ = {};
  for (auto& m : mixed_) m = {};
  for (auto& k : mixedUnits_) k = 0;
  programsBuilt_ = 0;
  alphaTestFailed_ = oneColourFailed_ = false;
  batchUnits_ = 0;
  std::fill(std::begin(unitTex_), std::end(unitTex_), 0u);
  pending_.clear();
  ops_.clear();
  frameQuads_.clear();
  frameSlots_.clear();
  frameMixed_ = false;
  lastTex_ = nullptr;
  lastUpload_ = {};
  boundTex_ = usedProgram_ = 0;
  forgetGlState();
  ready_ = false;
}

bool Gles2Renderer::ensureBuilt(Program& p, bool& failed, const char* fragment) {
  if (p.id) return true;
  if (failed) return false;
  if (!buildProgram(p, fragment)) {
    failed = true;  // said once; the plain program stands in
    return false;
  }
  usedProgram_ = p.id;
  ++programsBuilt_;
  return true;
}

bool Gles2Renderer::ensureMixed(int v) {
  if (mixed_[v].id) return true;
  const int k = mixedUnits_[v];
  std::string fs = mixedFragmentSource(k);
  if (!buildProgram(mixed_[v], fs.c_str(), kMixedVertexSource, k)) {
    maxUnits_ = v == 0 ? 1 : mixedUnits_[v - 1];  // mix no more than the shaders that built
    return false;
  }
  usedProgram_ = mixed_[v].id;
  ++programsBuilt_;
  return true;
}

void Gles2Renderer::ensureIndexCapacity(int quads) {
  if (quads <= indexCapacity_) return;
  int cap = std::max(indexCapacity_, 1);
  while (cap < quads) cap *= 2;
  cap = std::min(cap, maxQuads_);
  bindElementBuffer(ibo_);
  // Two triangles per quad over bl, br, tl, tr: (bl, br, tl) and (tl, br, tr).
  auto fill = [cap](auto* idx) {
    for (int q = 0; q < cap; ++q) {
      auto base = q * 4;
      idx[q * 6 + 0] = base + 0;
      idx[q * 6 + 1] = base + 1;
      idx[q * 6 + 2] = base + 2;
      idx[q * 6 + 3] = base + 2;
      idx[q * 6 + 4] = base + 1;
      idx[q * 6 + 5] = base + 3;
    }
  };
  if (wideIndices_) {
    std::vector<uint32_t> idx(size_t(cap) * 6);
    fill(idx.data());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
  } else {
    std::vector<uint16_t> idx(size_t(cap) * 6);
    fill(idx.data());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint16_t), idx.data(), GL_STATIC_DRAW);
  }
  indexCapacity_ = cap;
}

void Gles2Renderer::setViewport(int drawableW, int drawableH, Viewport viewport) {
  drawW_ = drawableW;
  drawH_ = drawableH;
  viewport_ = viewport;
}

// Column-major orthographic projection of the rectangle (x, y, w, h) onto clip space.
static void orthographic(float* m, float x, float y, float w, float h) {
  w = w > 0 ? w : 1.0f;
  h = h > 0 ? h : 1.0f;
  std::fill(m, m + 16, 0.0f);
  m[0] = 2.0f / w;
  m[5] = 2.0f / h;
  m[10] = 1.0f;
  m[12] = -1.0f - 2.0f * x / w;
  m[13] = -1.0f - 2.0f * y / h;
  m[15] = 1.0f;
}

// Shows the design rectangle (x, y, w, h) in the drawable's pixel rectangle `pixels`, through a
// viewport that reaches up to one such rectangle further on every side (as far as the driver's
// largest viewport allows), with the scissor cutting the picture back to `pixels`. Quads that
// cross the edge of the area then stay inside clip space: a driver that clips on the CPU
// (llvmpipe does whenever the framebuffer has a stencil buffer, for a whole run of some 170
// quads as soon as one vertex needs it) leaves them to the rasterizer's scissor, which costs
// nothing.
// The same pixels come out: the projection grows with the viewport.
void Gles2Renderer::showArea(Viewport pixels, float x, float y, float w, float h, bool now) {
  auto margin = [this](int size, int most) {
    if (!guardBand_ || size <= 0) return 0;
    return std::clamp((most - size) / 2, 0, size);
  };
  const int mx = margin(pixels.width, maxViewportW_), my = margin(pixels.height, maxViewportH_);
  const float kx = pixels.width > 0 ? w / float(pixels.width) : 1.0f;
  const float ky = pixels.height > 0 ? h / float(pixels.height) : 1.0f;
  Op op;
  op.kind = Op::Area;
  op.area.view = {pixels.x - mx, pixels.y - my, pixels.width + 2 * mx, pixels.height + 2 * my};
  op.area.scissor = pixels;
  orthographic(op.proj, x - float(mx) * kx, y - float(my) * ky, w + float(2 * mx) * kx,
               h + float(2 * my) * ky);
  shownX0_ = x;
  shownY0_ = y;
  shownX1_ = x + w;
  shownY1_ = y + h;
  if (now)
    applyArea(op.area, op.proj);
  else
    ops_.push_back(op);
}

void Gles2Renderer::applyArea(const AreaRects& a, const float* proj) {
  if (!(gl_.viewportKnown && gl_.viewport == a.view)) {
    glViewport(a.view.x, a.view.y, a.view.width, a.view.height);
    gl_.viewport = a.view;
    gl_.viewportKnown = true;
  }
  setCap(GL_SCISSOR_TEST, gl_.scissorTest, true);
  if (!(gl_.scissorKnown && gl_.scissor == a.scissor)) {
    glScissor(a.scissor.x, a.scissor.y, a.scissor.width, a.scissor.height);
    gl_.scissor = a.scissor;
    gl_.scissorKnown = true;
  }
  loadProjection(proj);
}

// The projection is handed to a program only when a draw uses it (most frames use two or three
// of the six programs), and only when it changed since that program last had it.
void Gles2Renderer::loadProjection(const float* m) {
  if (std::equal(m, m + 16, loadedProj_)) return;
  std::copy(m, m + 16, loadedProj_);
  ++projGen_;
}

bool Gles2Renderer::drawsSurround() const {
  if (!ready_ || surround_) return false;
  const Viewport vp = viewport_;
  if (vp.width <= 0 || vp.height <= 0 || drawW_ <= 0 || drawH_ <= 0) return false;
  // Nothing but the visible area to draw in?
  return !(vp.x <= 0 && vp.y <= 0 && vp.x + vp.width >= drawW_ && vp.y + vp.height >= drawH_);
}

bool Gles2Renderer::beginSurround() {
  if (!drawsSurround()) return false;
  const Viewport vp = viewport_;
  flush();
  Director* d = Director::get();
  const Size vis = d->getVisibleSize();
  const Vec2 org = d->getVisibleOrigin();
  // The same design units per pixel as inside the viewport, carried on to the drawable's edges.
  const float kx = vis.width / float(vp.width), ky = vis.height / float(vp.height);
  showArea({0, 0, drawW_, drawH_}, org.x - float(vp.x) * kx, org.y - float(vp.y) * ky,
           float(drawW_) * kx, float(drawH_) * ky, false);
  surround_ = true;
  return true;
}

void Gles2Renderer::endSurround() {
  if (!surround_) return;
  flush();
  surround_ = false;
  showArea(frameViewport_, visX0_, visY0_, visX1_ - visX0_, visY1_ - visY0_, false);
}

void Gles2Renderer::setClearColour(float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  if (gl_.clearColourKnown && std::equal(c, c + 4, gl_.clearColour)) return;
  glClearColor(r, g, b, a);
  std::copy(c, c + 4, gl_.clearColour);
  gl_.clearColourKnown = true;
}

void Gles2Renderer::beginFrame(Color4F clear) {
  if (!ready_) return;
  // A frame left without endFrame: what it queued is drawn, its open batch dropped.
  runQueued();
  resetBatch();
  frameGlCallsStart_ = g_glCalls;
  Director* d = Director::get();
  Size frame = d->getFrameSize();
  Size vis = d->getVisibleSize();
  Vec2 org = d->getVisibleOrigin();
  surround_ = false;

  Viewport vp = viewport_;
  if (vp.width <= 0 || vp.height <= 0)
    vp = {0, 0, int(std::lround(frame.width)), int(std::lround(frame.height))};
  frameViewport_ = vp;
  if (!gl_.known) {
    // A new context, or one another GL user touched (forgetGlState): everything this renderer
    // relies on is set once, then kept track of.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    activeUnit_ = 0;
    boundTex_ = usedProgram_ = 0;
    std::fill(std::begin(unitTex_), std::end(unitTex_), 0u);
    glBlend_ = {0, 0};
    bindArrayBuffer(vbo_);
    glEnableVertexAttribArray(kAttrPos);
    glEnableVertexAttribArray(kAttrUv);
    glEnableVertexAttribArray(kAttrColor);
    const GLsizei stride = sizeof(QuadVertex);
    glVertexAttribPointer(kAttrPos, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, x)));
    glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, u)));
    glVertexAttribPointer(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, rgba)));
    glDisableVertexAttribArray(kAttrSlot);
    gl_.slotArray = 0;
    for (Program* p : {&plain_, &oneColour_, &alphaTest_, &mixed_[0], &mixed_[1], &mixed_[2],
                       &mixed_[3]}) {
      p->projGen = 0;
      p->colourSet = false;
      p->threshold = -1.0f;
    }
    gl_.known = true;
  }
  setCap(GL_STENCIL_TEST, gl_.stencilTest, false);
  setCap(GL_BLEND, gl_.blend, true);
  setColorMask(true);
  if (vp.x > 0 || vp.y > 0 || vp.x + vp.width < drawW_ || vp.y + vp.height < drawH_) {
    // Letterboxed: black bars, then everything (clears included) stays inside the viewport.
    setCap(GL_SCISSOR_TEST, gl_.scissorTest, false);
    setClearColour(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  showArea(vp, org.x, org.y, vis.width, vis.height, true);
  setClearColour(clear.r, clear.g, clear.b, clear.a);
  // Colour only: depth is never used, and each clip level clears its own stencil bit when it
  // begins (beginStencil), so what the last frame left there is never read. Not clearing them
  // saves a software rasterizer a pass over the depth-stencil buffer every frame.
  glClear(GL_COLOR_BUFFER_BIT);

  // Additive quads can join normal batches only over an opaque frame (see drawQuads).
  opaqueFrame_ = clear.a >= 1.0f;
  visX0_ = org.x;
  visY0_ = org.y;
  visX1_ = org.x + vis.width;
  visY1_ = org.y + vis.height;

  stencil_.clear();
  drawingStencil_ = false;
  calls_ = 0;
  quads_ = 0;
}

uint32_t Gles2Renderer::glTextureOf(const Texture* texture) const {
  auto it = uploaded_.find(texture);
  return it == uploaded_.end() ? 0 : it->second.name;
}

bool Gles2Renderer::isPacked(const Texture* texture) const {
  auto it = uploaded_.find(texture);
  return it != uploaded_.end() && it->second.page >= 0;
}

int Gles2Renderer::pageCount() const {
  int n = 0;
  for (const Page& p : pages_) n += p.name != 0;
  return n;
}

namespace {
// Premultiplied colours multiplied channel by channel (bytes r, g, b, a in memory order).
uint32_t multiplyColours(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t x = (a >> (8 * i)) & 0xFF, y = (b >> (8 * i)) & 0xFF;
    out |= ((x * y + 127) / 255) << (8 * i);
  }
  return out;
}

bool isOneColour(const uint8_t* px, size_t count, uint32_t& colour) {
  uint32_t first;
  std::memcpy(&first, px, 4);
  for (size_t i = 1; i < count; ++i) {
    uint32_t c;
    std::memcpy(&c, px + i * 4, 4);
    if (c != first) return false;
  }
  colour = first;
  return true;
}

// Whether every texel is fully opaque: a photograph-like picture (a background, a map scene).
bool isOpaque(const uint8_t* px, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (px[i * 4 + 3] != 255) return false;
  return true;
}
}  // namespace

const Gles2Renderer::Page* Gles2Renderer::pageNamed(uint32_t name) const {
  if (name == 0 || name == white_) return nullptr;
  for (const Page& p : pages_)
    if (p.name == name) return &p;
  return nullptr;
}

// A w x h RGBA texture (pixels may be null: contents to come), linear filtering, clamped at its
// edges, bound on the active unit.
uint32_t Gles2Renderer::newTexture(int w, int h, const void* pixels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  boundTex_ = name;
  unitTex_[activeUnit_] = name;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return name;
}

bool Gles2Renderer::packable(const Texture* tex) const {
  const int w = tex->getWidth(), h = tex->getHeight();
  // A picture of more than a quarter of a page (a background, a panel's sheet) is mostly drawn
  // alone and gains little from sharing, while the room it takes makes the screen's small
  // pictures open a second page: packing those cost 8 MB more at the peak of a level.
  return packing_ && w > 0 && h > 0 && w <= maxPackedW_ && h <= maxPackedH_ &&
         int64_t(w + 2) * (h + 2) * 4 <= int64_t(pageW_ + 2) * (pageH_ + 2);
}

// Finds room for a w x h picture (and its one-pixel border) on a shared page, opening a page
// when none has room. The packer's page is two pixels larger than the GL page: a border that
// would fall outside the GL page is not needed, since clamping at the page's edge gives the same.
bool Gles2Renderer::placeOnPage(int w, int h, Room& out) {
  // The pages of the batch being gathered first: pictures a screen first draws together are
  // likely to be drawn together again, and then they share a call.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < pages_.size(); ++i) {
      bool inBatch = false;
      for (int u = 0; u < batchUnits_ && !pending_.empty(); ++u)
        inBatch |= batchTex_[u] == pages_[i].name;
      if (pages_[i].name && inBatch == (pass == 0) &&
          pages_[i].packer.insert(w + 2, h + 2, out.rect)) {
        out.page = int(i);
        return true;
      }
    }
  // A new page is opened for small pictures only: a large one (a sheet) that finds no room keeps
  // a texture of its own rather than open a page it would leave mostly empty (the first level's
  // font sheet did, for 7 MB).
  if (int64_t(w + 2) * (h + 2) * 16 > int64_t(pageW_ + 2) * (pageH_ + 2) && pageCount() > 0)
    return false;
  // A page opened beside another holds what the screen's first page had no room for, mostly a
  // few pictures: a quarter of the rows (2 MB, not 8). A picture taller than that keeps a
  // texture of its own. The page a screen just left is whole, and is taken as it is.
  const int height = sparePage_ || pageCount() == 0 ? pageH_ : pageH_ / 4;
  if (h > height) return false;
  size_t slot = 0;
  while (slot < pages_.size() && pages_[slot].name) ++slot;
  if (slot == pages_.size()) pages_.emplace_back();
  Page& p = pages_[slot];
  p.packer.reset(pageW_ + 2, height + 2);
  p.fixed = 0;
  p.height = height;
  if (!p.packer.insert(w + 2, h + 2, out.rect)) return false;
  if (sparePage_) {
    // The page a screen just left: what it still holds lies outside every room handed out now,
    // and each room is written whole (border included) before anything samples it.
    p.name = sparePage_;
    sparePage_ = 0;
  } else {
    p.name = newTexture(pageW_, height, nullptr);
  }
  out.page = int(slot);
  // A white texel of its own, for solid colours drawn in the same call as the page's pictures.
  PackRect white;
  if (p.packer.insert(3, 3, white)) {
    const uint8_t px[4] = {255, 255, 255, 255};
    uploadIntoPage(px, 1, 1, {int(slot), white});
    p.whiteU = (float(white.x) + 0.5f) / float(pageW_);
    p.whiteV = (float(white.y) + 0.5f) / float(height);
    p.fixed = 1;
  }
  return true;
}

// Uploads a w x h picture into its room on a page, bordered by a copy of its edge pixels.
Gles2Renderer::Upload Gles2Renderer::uploadIntoPage(const uint8_t* pixels, int w, int h,
                                                    const Room& room) {
  const Page& p = pages_[size_t(room.page)];
  const PackRect r = room.rect;
  // The bordered picture's top-left corner on the GL page, and the part of it on the page.
  const int x0 = r.x - 1, y0 = r.y - 1;
  const int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0);
  const int cx1 = std::min(x0 + w + 2, pageW_), cy1 = std::min(y0 + h + 2, p.height);
  const int cw = cx1 - cx0, ch = cy1 - cy0;
  std::vector<uint8_t> buf(size_t(cw) * size_t(ch) * 4);
  for (int y = cy0; y < cy1; ++y) {
    const int sy = std::clamp(y - y0 - 1, 0, h - 1);
    const uint8_t* src = pixels + size_t(sy) * size_t(w) * 4;
    uint8_t* dst = buf.data() + size_t(y - cy0) * size_t(cw) * 4;
    const int inner0 = std::max(cx0, r.x), inner1 = std::min(cx1, r.x + w);
    for (int x = cx0; x < inner0; ++x) std::memcpy(dst + size_t(x - cx0) * 4, src, 4);
    std::memcpy(dst + size_t(inner0 - cx0) * 4, src + size_t(inner0 - r.x) * 4,
                size_t(inner1 - inner0) * 4);
    for (int x = inner1; x < cx1; ++x)
      std::memcpy(dst + size_t(x - cx0) * 4, src + size_t(w - 1) * 4, 4);
  }
  glBindTexture(GL_TEXTURE_2D, p.name);
  boundTex_ = p.name;
  unitTex_[activeUnit_] = p.name;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, cx0, cy0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
  Upload out;
  out.name = p.name;
  out.page = room.page;
  out.rect = r;
  out.u0 = float(r.x) / float(pageW_);
  out.v0 = float(r.y) / float(p.height);
  out.su = float(w) / float(pageW_);
  out.sv = float(h) / float(p.height);
  return out;
}

const Gles2Renderer::Upload& Gles2Renderer::resolveTexture(Texture* tex) {
  if (tex == lastTex_ && tex->backendHandle == lastUpload_.name && lastUpload_.name != 0)
    return lastUpload_;
  auto it = uploaded_.find(tex);
  if (it != uploaded_.end() && it->second.name == tex->backendHandle && it->second.name != 0) {
    lastTex_ = tex;
    lastUpload_ = it->second;
    return lastUpload_;
  }
  // First use in this context (a handle from an earlier context is stale: upload again).
  const int w = tex->getWidth(), h = tex->getHeight();
  if (w <= 0 || h <= 0) return whiteUpload_;
  // A picture that gets a texture of its own whatever its pixels are (too large for a page, or
  // opaque by its header) goes up band by band as it decodes: it is never whole in memory
  // beside the GPU's copy.
  if (!tex->hasPixels() && tex->canDecode() && (!packable(tex) || tex->opaqueByHeader())) {
    if (it != uploaded_.end()) releaseTexture(tex);
    Upload up;
    if (!uploadBands(tex, up)) return whiteUpload_;
    tex->backendHandle = up.name;
    uploaded_[tex] = up;
    lastTex_ = tex;
    lastUpload_ = up;
    return lastUpload_;
  }
  tex->ensurePixels();
  const auto& px = tex->getPixels();
  if (px.size() < size_t(w) * size_t(h) * 4) return whiteUpload_;
  if (it != uploaded_.end()) {
    releaseTexture(tex);
    it = uploaded_.end();
  }
  Upload up;
  Room room;
  if (packing_ && isOneColour(px.data(), size_t(w) * size_t(h), up.colour)) {
    // Every texel the same (a dimmer, a plain panel): drawn as that colour, nothing uploaded.
    up.name = white_;
    up.solid = true;
  } else if (packable(tex) && !isOpaque(px.data(), size_t(w) * size_t(h)) &&
             placeOnPage(w, h, room)) {
    // Opaque pictures (backgrounds, the map's scenes) keep textures of their own: they are
    // drawn alone, a screen shows few of them, and their sizes pack poorly (the level map's
    // thirteen scenes took three pages, 12 MB more than on their own).
    up = uploadIntoPage(px.data(), w, h, room);
  } else {
    // Row 0 is the top of the image and v = 0 samples the first row uploaded: no flip needed.
    up.name = newTexture(w, h, px.data());
  }
  tex->backendHandle = up.name;
  uploaded_[tex] = up;
  // The GPU has the picture now; a file-backed texture need not keep its CPU copy.
  tex->dropPixels();
  lastTex_ = tex;
  lastUpload_ = up;
  return lastUpload_;
}

// Uploads a picture into a texture of its own as it decodes, band by band. A picture of one
// colour (found as the bands come; with shared pages on) is drawn as that colour, as from
// memory: its texture is only made at the first band that is not all that colour, and the rows
// before it are filled with the colour then. False when the picture cannot be decoded (nothing
// is kept; it draws white).
bool Gles2Renderer::uploadBands(Texture* tex, Upload& up) {
  const int w = tex->getWidth();
  GLuint name = 0;
  uint32_t colour = 0;
  bool one = true, first = true;
  auto sameColour = [&](const uint8_t* px, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (std::memcmp(px + i * 4, &colour, 4) != 0) return false;
    return true;
  };
  const bool ok = tex->decodeBands([&](int row, int rows, const uint8_t* px) {
    const size_t count = size_t(w) * size_t(rows);
    if (first) std::memcpy(&colour, px, 4);
    first = false;
    if (packing_ && one && sameColour(px, count)) return;
    if (!name) {
      name = newTexture(w, tex->getHeight(), nullptr);
      if (one && row > 0) {
        // The rows so far were all one colour.
        std::vector<uint32_t> fill(size_t(w) * size_t(std::min(row, 64)), colour);
        for (int y = 0; y < row; y += 64) {
          const int n = std::min(64, row - y);
          glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, n, GL_RGBA, GL_UNSIGNED_BYTE, fill.data());
        }
      }
      one = false;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, px);
  });
  if (!ok || first) {
    if (name) deleteTexture(name);
    return false;
  }
  up = {};
  if (!name) {
    // Every texel the same (a dimmer, a plain panel): drawn as that colour, nothing uploaded.
    up.name = white_;
    up.solid = true;
    up.colour = colour;
  } else {
    up.name = name;
  }
  return true;
}

// The on-screen area of quads (bounding boxes clipped to the visible rectangle), design units.
float Gles2Renderer::visibleArea(const Quad* quads, int count) const {
  float area = 0.0f;
  for (int i = 0; i < count; ++i) {
    const Quad& q = quads[i];
    float x0 = std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x));
    float x1 = std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x));
    float y0 = std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y));
    float y1 = std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y));
    float w = std::min(x1, visX1_) - std::max(x0, visX0_);
    float h = std::min(y1, visY1_) - std::max(y0, visY0_);
    if (w > 0.0f && h > 0.0f) area += w * h;
  }
  return area;
}

// Whether the batch, mixing `units` textures, may take these quads too: a mixing call covers at
// most its share of the screen, and on a software rasterizer at most its budget of samples.
bool Gles2Renderer::mixingAllows(const Quad* quads, int count, int units) {
  if (areaCounted_ < pending_.size()) {
    batchArea_ += visibleArea(pending_.data() + areaCounted_, int(pending_.size() - areaCounted_));
    areaCounted_ = pending_.size();
  }
  const float screen = (visX1_ - visX0_) * (visY1_ - visY0_);
  const float area = batchArea_ + visibleArea(quads, count);
  if (area > kMixedBatchShare * screen) return false;
  if (softwareMixing_) {
    // Every texture the shader can pick is sampled for every pixel: bound that work.
    int shaderUnits = 2;
    while (shaderUnits < units) shaderUnits *= 2;
    if (area * float(shaderUnits) > kSoftwareMixedSamples * screen) return false;
  }
  return true;
}

// The unit of the current batch that holds texture `name`, adding it to the batch when the batch
// may take one more texture; -1 when the batch must be drawn first.
int Gles2Renderer::unitInBatch(uint32_t name, const Quad* quads, int count) {
  for (int u = 0; u < batchUnits_; ++u)
    if (batchTex_[u] == name) {
      // A mixing batch stays within its bounds whichever of its textures the quads use.
      if (batchUnits_ > 1 && !mixingAllows(quads, count, batchUnits_)) return -1;
      return u;
    }
  if (pending_.empty()) {
    batchTex_[0] = name;
    batchUnits_ = 1;
    return 0;
  }
  // Stencil shapes (the alpha-test shader) and the surround keep one texture a batch.
  if (drawingStencil_ || surround_ || batchUnits_ >= maxUnits_) return -1;
  if (!mixingAllows(quads, count, batchUnits_ + 1)) return -1;
  batchTex_[batchUnits_] = name;
  return batchUnits_++;
}

void Gles2Renderer::drawQuads(Texture* texture, BlendFunc blend, const Quad* quads, int count) {
  if (!ready_ || !quads || count <= 0) return;
  // Stencil shapes beyond the levels we have are dropped (their content draws unclipped).
  if (drawingStencil_ && int(stencil_.size()) > kStencilLevels) return;
  // Quads wholly outside the area the scissor lets through draw nothing: they are dropped here,
  // before their texture is looked up, so they neither upload it nor end the batch.
  while (count > 0 && !onScreen(*quads)) {
    ++quads;
    --count;
  }
  if (count == 0) return;
  for (int i = 1; i < count; ++i) {
    if (onScreen(quads[i])) continue;
    shown_.assign(quads, quads + i);
    for (int j = i + 1; j < count; ++j)
      if (onScreen(quads[j])) shown_.push_back(quads[j]);
    quads = shown_.data();
    count = int(shown_.size());
    break;
  }
  quads_ += count;
  const Upload& up = texture ? resolveTexture(texture) : whiteUpload_;
  uint32_t name = up.name;
  const bool mapped = up.page >= 0;
  const float u0 = up.u0, v0 = up.v0, su = up.su, sv = up.sv;
  // A solid colour (no texture, or a picture of one colour) is drawn from the white texel of the
  // page the batch already uses, so dimmers and colour layers do not start a call of their own.
  const bool solid = !texture || up.solid;
  if (up.solid && drawingStencil_ && !stencil_.empty() && stencil_.back().threshold < 1.0f &&
      float(up.colour >> 24) / 255.0f <= stencil_.back().threshold)
    return;  // a stencil shape of one colour at or below the threshold: every texel is discarded
  const uint32_t tint = up.solid ? up.colour : 0xFFFFFFFFu;
  float whiteU = 0, whiteV = 0;
  bool whiteOnPage = false;
  // With premultiplied colours, additive blending (one, one) is normal blending (one, one minus
  // source alpha) of the same colours with their alpha set to 0: the same colour comes out, bit
  // for bit. Only the frame's alpha would differ, and over a frame cleared opaque it stays 1 either
  // way. So additive quads (particles) join the normal batches around them.
  const bool additiveAsNormal =
      opaqueFrame_ && !drawingStencil_ && blend == BlendFunc::additive();
  if (additiveAsNormal) blend = BlendFunc::normal();
  if (!pending_.empty() && blend != batchBlend_) flush();
  if (solid && !pending_.empty()) {
    for (int u = 0; u < batchUnits_ && !whiteOnPage; ++u)
      if (const Page* pg = pageNamed(batchTex_[u])) {
        name = pg->name;
        whiteU = pg->whiteU;
        whiteV = pg->whiteV;
        whiteOnPage = true;
      }
  } else if (mapped && batchUnits_ == 1 && batchTex_[0] == white_ && !pending_.empty()) {
    // Solid quads so far: they move onto this page's white texel and the batch goes on.
    const Page& pg = pages_[size_t(up.page)];
    for (Quad& q : pending_)
      for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        v->u = pg.whiteU;
        v->v = pg.whiteV;
      }
    batchTex_[0] = name;
  }
  int unit = unitInBatch(name, quads, count);
  if (unit < 0) {
    flush();
    unit = unitInBatch(name, quads, count);
  }
  batchBlend_ = blend;
  while (count > 0) {
    int room = maxQuads_ - int(pending_.size());
    if (room == 0) {
      flush();
      unit = unitInBatch(name, quads, count);
      room = maxQuads_;
    }
    int n = std::min(room, count);
    if (slotRuns_.empty() || slotRuns_.back().unit != unit)
      slotRuns_.push_back({uint32_t(pending_.size()), unit});
    const size_t first = pending_.size();
    pending_.insert(pending_.end(), quads, quads + n);
    // Each new vertex as the batch draws it (a one-colour picture's colour, additive quads'
    // alpha, its place on the page), and whether the batch still has a single colour.
    for (size_t i = first; i < pending_.size(); ++i) {
      Quad& q = pending_[i];
      for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        if (tint != 0xFFFFFFFFu) v->rgba = multiplyColours(v->rgba, tint);
        if (additiveAsNormal) reinterpret_cast<uint8_t*>(&v->rgba)[3] = 0;  // bytes r, g, b, a
        if (whiteOnPage) {
          v->u = whiteU;
          v->v = whiteV;
        } else if (mapped) {
          v->u = u0 + v->u * su;
          v->v = v0 + v->v * sv;
        }
      }
      if (i == 0) batchColour_ = q.bl.rgba;
      oneColourBatch_ = oneColourBatch_ && q.bl.rgba == batchColour_ &&
                        q.br.rgba == batchColour_ && q.tl.rgba == batchColour_ &&
                        q.tr.rgba == batchColour_;
    }
    quads += n;
    count -= n;
  }
}

void Gles2Renderer::resetBatch() {
  pending_.clear();
  oneColourBatch_ = true;
  slotRuns_.clear();
  batchUnits_ = 0;
  batchArea_ = 0.0f;
  areaCounted_ = 0;
}

// Ends the batch: its quads join the frame's vertex data and its draw call is queued (see
// runQueued). Nothing is sent to GL here, but a shader built for the first time.
void Gles2Renderer::flush() {
  if (pending_.empty()) {
    resetBatch();
    return;
  }
  const int n = int(pending_.size());
  // The frame's quads are drawn by offset into one index buffer: they must fit in it.
  if (int(frameQuads_.size()) + n > maxQuads_) runQueued();
  float threshold = drawingStencil_ && !stencil_.empty() ? stencil_.back().threshold : 1.0f;
  Program* p = &plain_;
  if (threshold < 1.0f) {
    if (ensureBuilt(alphaTest_, alphaTestFailed_, kAlphaTestFragment)) p = &alphaTest_;
  } else if (oneColourBatch_ && ensureBuilt(oneColour_, oneColourFailed_, kOneColourFragment)) {
    p = &oneColour_;
  }
  // A batch gathered for a mixing shader that will not build is drawn one texture run a call.
  bool unmixed = false;
  if (batchUnits_ > 1) {
    int v = 0;
    while (v + 1 < kMixedVariants && mixedUnits_[v] < batchUnits_) ++v;
    if (ensureMixed(v))
      p = &mixed_[v];
    else
      unmixed = true;
  }
  const uint32_t base = uint32_t(frameQuads_.size());
  Op op;
  op.kind = Op::Draw;
  op.program = p;
  op.blend = batchBlend_;
  op.threshold = threshold;
  op.colour = batchColour_;
  if (unmixed) {
    for (size_t r = 0; r < slotRuns_.size(); ++r) {
      const uint32_t from = slotRuns_[r].first;
      const uint32_t to = r + 1 < slotRuns_.size() ? slotRuns_[r + 1].first : uint32_t(n);
      op.units = 1;
      op.tex[0] = batchTex_[slotRuns_[r].unit];
      op.first = base + from;
      op.count = to - from;
      ops_.push_back(op);
      ++calls_;
    }
  } else {
    op.units = batchUnits_;
    std::copy(batchTex_, batchTex_ + batchUnits_, op.tex);
    op.first = base;
    op.count = uint32_t(n);
    ops_.push_back(op);
    ++calls_;
  }
  if (batchUnits_ > 1 && !unmixed) {
    // The unit of every vertex, from the runs of quads that share one (quads of unmixed
    // batches before it read unit 0, which their shaders do not look at).
    frameSlots_.resize(size_t(base) * 4, 0.0f);
    for (size_t r = 0; r < slotRuns_.size(); ++r) {
      const size_t from = slotRuns_[r].first;
      const size_t to = r + 1 < slotRuns_.size() ? slotRuns_[r + 1].first : size_t(n);
      frameSlots_.insert(frameSlots_.end(), (to - from) * 4, float(slotRuns_[r].unit));
    }
    frameMixed_ = true;
  }
  frameQuads_.insert(frameQuads_.end(), pending_.begin(), pending_.end());
  resetBatch();
}

// Sends the queued part of the frame to GL: every quad in one upload (when a call mixes
// textures, with every vertex's unit after the quads in the same upload), then each step in
// order, with the state each needs set only where it differs from what GL already has. A frame
// is sent once, at its end (or earlier when its quads outgrow the index buffer or a texture it
// draws is let go). In the browser every GL call costs the page's main thread some
// microseconds, so a frame like the last one costs a clear, one upload and its draw calls.
void Gles2Renderer::runQueued() {
  const size_t total = frameQuads_.size();
  if (total > 0) {
    ensureIndexCapacity(int(total));
    bindArrayBuffer(vbo_);
    size_t bytes = total * sizeof(Quad);
    if (frameMixed_) {
      // The units go where the quads end (whole quads' room, so the vector holds them).
      frameSlots_.resize(total * 4, 0.0f);
      const size_t slotBytes = frameSlots_.size() * sizeof(float);
      frameQuads_.resize(total + (slotBytes + sizeof(Quad) - 1) / sizeof(Quad));
      std::memcpy(reinterpret_cast<uint8_t*>(frameQuads_.data()) + bytes, frameSlots_.data(),
                  slotBytes);
      if (gl_.slotOffset != int64_t(bytes)) {
        glVertexAttribPointer(kAttrSlot, 1, GL_FLOAT, GL_FALSE, sizeof(float),
                              reinterpret_cast<void*>(bytes));
        gl_.slotOffset = int64_t(bytes);
      }
      bytes += slotBytes;
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), frameQuads_.data(), GL_STREAM_DRAW);
    // The units array covers every vertex of this upload, or is off (an enabled array is
    // checked against every draw).
    if (gl_.slotArray != int(frameMixed_)) {
      if (frameMixed_)
        glEnableVertexAttribArray(kAttrSlot);
      else
        glDisableVertexAttribArray(kAttrSlot);
      gl_.slotArray = int(frameMixed_);
    }
    bindElementBuffer(ibo_);
  }
  const GLenum indexType = wideIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  const size_t indexBytes = wideIndices_ ? sizeof(uint32_t) : sizeof(uint16_t);
  for (const Op& op : ops_) {
    switch (op.kind) {
      case Op::Draw: {
        Program* p = op.program;
        if (usedProgram_ != p->id) {
          glUseProgram(p->id);
          usedProgram_ = p->id;
        }
        if (p->projGen != projGen_) {
          glUniformMatrix4fv(p->uProj, 1, GL_FALSE, loadedProj_);
          p->projGen = projGen_;
        }
        if (p == &alphaTest_ && p->threshold != op.threshold) {
          glUniform1f(p->uThreshold, op.threshold);
          p->threshold = op.threshold;
        }
        if (p == &oneColour_ && (!p->colourSet || p->colour != op.colour)) {
          const uint8_t* c = reinterpret_cast<const uint8_t*>(&op.colour);
          glUniform4f(p->uColor, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
          p->colour = op.colour;
          p->colourSet = true;
        }
        // The call's textures on units 0..k-1 (unit 0 bound last, so it stays the active one).
        for (int u = op.units - 1; u >= 0; --u) {
          if (unitTex_[u] == op.tex[u]) continue;
          if (activeUnit_ != u) {
            glActiveTexture(GLenum(GL_TEXTURE0 + u));
            activeUnit_ = u;
          }
          glBindTexture(GL_TEXTURE_2D, op.tex[u]);
          unitTex_[u] = op.tex[u];
        }
        if (activeUnit_ != 0) {
          glActiveTexture(GL_TEXTURE0);
          activeUnit_ = 0;
        }
        boundTex_ = unitTex_[0];
        if (glBlend_ != op.blend) {
          glBlendFunc(op.blend.src, op.blend.dst);
          glBlend_ = op.blend;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(op.count * 6), indexType,
                       reinterpret_cast<void*>(size_t(op.first) * 6 * indexBytes));
        break;
      }
      case Op::Area:
        applyArea(op.area, op.proj);
        break;
      case Op::Stencil: {
        // Start this level's bit at "outside", then let the shape's texels flip it.
        const GLuint bit = op.bits;
        setCap(GL_STENCIL_TEST, gl_.stencilTest, true);
        setStencilMask(bit);
        if (gl_.clearStencil != (op.inverted ? 0xFF : 0)) {
          gl_.clearStencil = op.inverted ? 0xFF : 0;
          glClearStencil(gl_.clearStencil);
        }
        glClear(GL_STENCIL_BUFFER_BIT);
        // Every fragment of the shape fails the test, so none reaches the colours and each one
        // the alpha test keeps flips the bit. Without a stencil buffer the test passes
        // everything: only the colour mask keeps the shape from showing.
        setStencilFunc(GL_NEVER, GLint(bit), bit);
        setStencilFail(op.inverted ? GL_ZERO : GL_REPLACE);
        if (!hasStencil_) setColorMask(false);
        break;
      }
      case Op::Content:
        setColorMask(true);
        // Content at depth d draws where the bits of levels 1..d are all set. Its fragments that
        // fail the test must not set a bit: the write mask goes to 0, and the fail operation is
        // left as the shape set it (a frame like the last one sets it again for nothing). After
        // an inverted shape the operation zeroes, and the mask can stay too: it holds this
        // level's bit or a deeper level's, and a fragment that fails zeroes it only where this
        // level's bit is 0 already or an enclosing level's is, which no test of the levels it
        // encloses reads before the bit is cleared again. A frame with one inverted clip, as the
        // game screen has, then sets no mask at all.
        if (op.bits == 0) {
          setCap(GL_STENCIL_TEST, gl_.stencilTest, false);
        } else {
          setCap(GL_STENCIL_TEST, gl_.stencilTest, true);
          setStencilFunc(GL_EQUAL, GLint(op.bits), op.bits);
          if (!(gl_.stencilFail == int(GL_ZERO) && gl_.stencilMaskKnown)) setStencilMask(0);
        }
        break;
    }
  }
  ops_.clear();
  frameQuads_.clear();
  frameSlots_.clear();
  frameMixed_ = false;
}

// GL state setters that skip what GL already has (gl_ holds it; -1: not known).
void Gles2Renderer::setCap(unsigned cap, int& known, bool on) {
  if (known == int(on)) return;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  known = int(on);
}

void Gles2Renderer::setColorMask(bool on) {
  if (gl_.colorMask == int(on)) return;
  const GLboolean b = on ? GL_TRUE : GL_FALSE;
  glColorMask(b, b, b, b);
  gl_.colorMask = int(on);
}

void Gles2Renderer::setStencilMask(uint32_t mask) {
  if (gl_.stencilMaskKnown && gl_.stencilMask == mask) return;
  glStencilMask(mask);
  gl_.stencilMask = mask;
  gl_.stencilMaskKnown = true;
}

void Gles2Renderer::setStencilFunc(unsigned func, int ref, uint32_t mask) {
  if (gl_.stencilFunc == int(func) && gl_.stencilRef == ref && gl_.stencilFuncMask == mask) return;
  glStencilFunc(func, ref, mask);
  gl_.stencilFunc = int(func);
  gl_.stencilRef = ref;
  gl_.stencilFuncMask = mask;
}

void Gles2Renderer::setStencilFail(unsigned fail) {
  if (gl_.stencilFail == int(fail)) return;
  glStencilOp(fail, GL_KEEP, GL_KEEP);
  gl_.stencilFail = int(fail);
}

void Gles2Renderer::bindArrayBuffer(uint32_t name) {
  if (gl_.arrayBuffer == int64_t(name)) return;
  glBindBuffer(GL_ARRAY_BUFFER, name);
  gl_.arrayBuffer = name;
}

void Gles2Renderer::bindElementBuffer(uint32_t name) {
  if (gl_.elementBuffer == int64_t(name)) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  gl_.elementBuffer = name;
}

void Gles2Renderer::forgetGlState() { gl_ = {}; }

void Gles2Renderer::beginStencil(bool inverted, float alphaThreshold) {
  if (!ready_) return;
  flush();
  stencil_.push_back({inverted, alphaThreshold});
  drawingStencil_ = true;
  int depth = int(stencil_.size());
  if (depth > kStencilLevels) {
    if (!warnedDepth_) {
      logError("renderer: clipping nested deeper than 8 levels; the inner clips are ignored");
      warnedDepth_ = true;
    }
    return;
  }
  Op op;
  op.kind = Op::Stencil;
  op.inverted = inverted;
  op.bits = 1u << (depth - 1);
  ops_.push_back(op);
}

// Each nesting level owns one stencil bit. Content at depth d draws where the bits of levels
// 1..d are all set: level bits are 1 inside a plain stencil's shape and 1 outside an inverted
// one's, so an inner clip also stays inside every outer clip.
void Gles2Renderer::queueContent() {
  const int depth = std::min(int(stencil_.size()), kStencilLevels);
  Op op;
  op.kind = Op::Content;
  op.bits = depth == 0 ? 0u : (1u << depth) - 1u;
  ops_.push_back(op);
}

void Gles2Renderer::beginClippedContent() {
  if (!ready_) return;
  flush();
  drawingStencil_ = false;
  queueContent();
}

void Gles2Renderer::endStencil() {
  if (!ready_ || stencil_.empty()) return;
  flush();
  stencil_.pop_back();
  drawingStencil_ = false;
  queueContent();
}

void Gles2Renderer::endFrame() {
  if (!ready_) return;
  flush();
  if (!stencil_.empty()) {
    // An unbalanced clip: do not let it leak into the next frame.
    stencil_.clear();
    drawingStencil_ = false;
    queueContent();
  }
  runQueued();
  // A spare page no picture took in the frame after it was left goes now.
  if (sparePage_ && ++spareFrames_ >= 2) {
    deleteTexture(sparePage_);
    sparePage_ = 0;
  }
  lastCalls_ = calls_;
  lastQuads_ = quads_;
  lastGlCalls_ = g_glCalls - frameGlCallsStart_;
  calls_ = 0;
  quads_ = 0;
}

void Gles2Renderer::releaseTexture(Texture* texture) {
  if (!texture) return;
  auto it = uploaded_.find(texture);
  if (it == uploaded_.end()) return;
  const Upload up = it->second;
  uploaded_.erase(it);
  if (texture->backendHandle == up.name && up.name) texture->backendHandle = 0;
  if (lastTex_ == texture) {
    lastTex_ = nullptr;
    lastUpload_ = {};
  }
  // A picture of one colour was drawn from the shared white texture: nothing of its own to free.
  if (up.solid) return;
  GLuint name = up.name;
  // Queued draws may sample it (or its room on a page, which another picture may take next):
  // they are drawn first.
  if (ready_) {
    for (int u = 0; u < batchUnits_; ++u)
      if (batchTex_[u] == name) {
        flush();
        break;
      }
    if (!ops_.empty()) runQueued();
  }
  if (up.page >= 0) {
    // Its room on the page is free again; the page itself goes with its last picture.
    Page& page = pages_[size_t(up.page)];
    page.packer.release(up.rect);
    if (page.packer.used() > page.fixed) return;
    page.name = 0;
    if (ready_ && !sparePage_ && page.height == pageH_) {
      sparePage_ = name;  // for the next screen's first page (see sparePage_)
      spareFrames_ = 0;
      return;
    }
  }
  deleteTexture(name);
}

void Gles2Renderer::deleteTexture(uint32_t name) {
  if (ready_) glDeleteTextures(1, &name);
  // GL may hand the name out again: no binding we remember may still point at it.
  if (boundTex_ == name) boundTex_ = 0;
  for (auto& t : unitTex_)
    if (t == name) t = 0;
}

}  // namespace eng::sdl
