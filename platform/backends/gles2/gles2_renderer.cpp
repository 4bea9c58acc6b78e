// GLES2 renderer: see the header for what it does. All quads of a batch are copied as they come
// (QuadVertex is exactly the vertex layout the shader reads), so a batch costs one memcpy, one
// buffer upload and one glDrawElements.
#include "gles2_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace eng::sdl {

namespace {

// Attribute slots, bound before linking.
constexpr GLuint kAttrPos = 0, kAttrUv = 1, kAttrColor = 2;
// Stencil bits available for nesting (we ask the context for 8).
constexpr int kStencilLevels = 8;
// Ceiling for one draw call with 32-bit indices (6 indices x 4 bytes each = 6 MiB at most).
constexpr int kWideMaxQuads = 1 << 18;
// 16-bit indices address 65,536 vertices: 16,383 whole quads (4 vertices each) fit below that.
constexpr int kShortMaxQuads = 16383;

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

const char* kPlainFragment = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = v_color * texture2D(u_tex, v_uv);
}
)";

// Stencil shapes with an alpha threshold: texels at or below it do not count.
const char* kAlphaTestFragment = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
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

bool Gles2Renderer::buildProgram(Program& p, const char* fragmentSource) {
  std::string error;
  GLuint vs = compileShader(GL_VERTEX_SHADER, kVertexSource, error);
  GLuint fs = vs ? compileShader(GL_FRAGMENT_SHADER, fragmentSource, error) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    logError("renderer: shader does not compile: " + error);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glBindAttribLocation(p.id, kAttrPos, "a_pos");
  glBindAttribLocation(p.id, kAttrUv, "a_uv");
  glBindAttribLocation(p.id, kAttrColor, "a_color");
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
  p.uProj = glGetUniformLocation(p.id, "u_proj");
  p.uTex = glGetUniformLocation(p.id, "u_tex");
  p.uThreshold = glGetUniformLocation(p.id, "u_threshold");
  glUseProgram(p.id);
  glUniform1i(p.uTex, 0);
  return true;
}

bool Gles2Renderer::init(const Options& options) {
  shutdown();
  if (!glGetString(GL_VERSION)) {
    logError("renderer: no current GL context");
    return false;
  }
  if (!buildProgram(plain_, kPlainFragment) || !buildProgram(alphaTest_, kAlphaTestFragment)) {
    shutdown();
    return false;
  }
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  bool es3 = version && std::strstr(version, "OpenGL ES 3") != nullptr;
  wideIndices_ = !options.forceShortIndices && (es3 || hasExtension("GL_OES_element_index_uint"));
  maxQuads_ = wideIndices_ ? kWideMaxQuads : kShortMaxQuads;

  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  indexCapacity_ = 0;
  ensureIndexCapacity(wideIndices_ ? 4096 : kShortMaxQuads);

  // The solid-colour texture: one white texel.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  boundTex_ = white_;
  pending_.reserve(1024);
  ready_ = true;
  return true;
}

void Gles2Renderer::shutdown() {
  if (!ready_ && plain_.id == 0 && alphaTest_.id == 0) return;
  for (auto& [tex, name] : uploaded_) {
    GLuint n = name;
    glDeleteTextures(1, &n);
  }
  uploaded_.clear();
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (plain_.id) glDeleteProgram(plain_.id);
  if (alphaTest_.id) glDeleteProgram(alphaTest_.id);
  white_ = vbo_ = ibo_ = 0;
  plain_ = {};
  alphaTest_ = {};
  pending_.clear();
  lastTex_ = nullptr;
  lastTexName_ = boundTex_ = usedProgram_ = 0;
  ready_ = false;
}

void Gles2Renderer::ensureIndexCapacity(int quads) {
  if (quads <= indexCapacity_) return;
  int cap = std::max(indexCapacity_, 1);
  while (cap < quads) cap *= 2;
  cap = std::min(cap, maxQuads_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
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

void Gles2Renderer::loadProjection(const float* m) {
  for (Program* p : {&plain_, &alphaTest_}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(p->uProj, 1, GL_FALSE, m);
  }
  glUseProgram(0);
  usedProgram_ = 0;
}

bool Gles2Renderer::beginSurround() {
  if (!ready_ || surround_) return false;
  const Viewport vp = viewport_;
  if (vp.width <= 0 || vp.height <= 0 || drawW_ <= 0 || drawH_ <= 0) return false;
  if (vp.x <= 0 && vp.y <= 0 && vp.x + vp.width >= drawW_ && vp.y + vp.height >= drawH_)
    return false;  // nothing but the visible area to draw in
  flush();
  Director* d = Director::get();
  const Size vis = d->getVisibleSize();
  const Vec2 org = d->getVisibleOrigin();
  // The same design units per pixel as inside the viewport, carried on to the drawable's edges.
  const float kx = vis.width / float(vp.width), ky = vis.height / float(vp.height);
  float m[16];
  orthographic(m, org.x - float(vp.x) * kx, org.y - float(vp.y) * ky, float(drawW_) * kx,
               float(drawH_) * ky);
  loadProjection(m);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, drawW_, drawH_);
  surround_ = true;
  return true;
}

void Gles2Renderer::endSurround() {
  if (!surround_) return;
  flush();
  surround_ = false;
  const Viewport vp = viewport_;
  glViewport(vp.x, vp.y, vp.width, vp.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vp.x, vp.y, vp.width, vp.height);
  loadProjection(proj_);
}

void Gles2Renderer::beginFrame(Color4F clear) {
  if (!ready_) return;
  Director* d = Director::get();
  Size frame = d->getFrameSize();
  Size vis = d->getVisibleSize();
  Vec2 org = d->getVisibleOrigin();
  orthographic(proj_, org.x, org.y, vis.width, vis.height);
  surround_ = false;

  Viewport vp = viewport_;
  if (vp.width <= 0 || vp.height <= 0)
    vp = {0, 0, int(std::lround(frame.width)), int(std::lround(frame.height))};
  glViewport(vp.x, vp.y, vp.width, vp.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  if (vp.x > 0 || vp.y > 0 || vp.x + vp.width < drawW_ || vp.y + vp.height < drawH_) {
    // Letterboxed: black bars, then everything (clears included) stays inside the viewport.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.width, vp.height);
  }
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearStencil(0);
  // Depth is never read, but depth and stencil share one buffer: clearing both is the fast clear.
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Another GL user (or a lost state) may have changed these between frames: set them again.
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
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
  glBlend_ = {0, 0};
  boundTex_ = 0;
  loadProjection(proj_);

  stencil_.clear();
  drawingStencil_ = false;
  pending_.clear();
  calls_ = 0;
  quads_ = 0;
}

uint32_t Gles2Renderer::glTextureOf(const Texture* texture) const {
  auto it = uploaded_.find(texture);
  return it == uploaded_.end() ? 0 : it->second;
}

uint32_t Gles2Renderer::resolveTexture(Texture* tex) {
  if (tex == lastTex_ && tex->backendHandle == lastTexName_ && lastTexName_ != 0)
    return lastTexName_;
  auto it = uploaded_.find(tex);
  if (it != uploaded_.end() && it->second == tex->backendHandle && it->second != 0) {
    lastTex_ = tex;
    lastTexName_ = it->second;
    return it->second;
  }
  // First use in this context (a handle from an earlier context is stale: upload again).
  tex->ensurePixels();
  const auto& px = tex->getPixels();
  int w = tex->getWidth(), h = tex->getHeight();
  if (w <= 0 || h <= 0 || px.size() < size_t(w) * size_t(h) * 4) return white_;
  if (it != uploaded_.end()) {
    GLuint old = it->second;
    glDeleteTextures(1, &old);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  boundTex_ = name;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Row 0 is the top of the image and v = 0 samples the first row uploaded: no flip needed.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  tex->backendHandle = name;
  uploaded_[tex] = name;
  // The GPU has the picture now; a file-backed texture need not keep its CPU copy.
  tex->dropPixels();
  lastTex_ = tex;
  lastTexName_ = name;
  return name;
}

void Gles2Renderer::drawQuads(Texture* texture, BlendFunc blend, const Quad* quads, int count) {
  if (!ready_ || !quads || count <= 0) return;
  // Stencil shapes beyond the levels we have are dropped (their content draws unclipped).
  if (drawingStencil_ && int(stencil_.size()) > kStencilLevels) return;
  quads_ += count;
  uint32_t name = texture ? resolveTexture(texture) : white_;
  if (!pending_.empty() && (name != batchTex_ || blend != batchBlend_)) flush();
  batchTex_ = name;
  batchBlend_ = blend;
  while (count > 0) {
    int room = maxQuads_ - int(pending_.size());
    if (room == 0) {
      flush();
      room = maxQuads_;
    }
    int n = std::min(room, count);
    pending_.insert(pending_.end(), quads, quads + n);
    quads += n;
    count -= n;
  }
}

void Gles2Renderer::flush() {
  if (pending_.empty()) return;
  const int n = int(pending_.size());
  float threshold = drawingStencil_ && !stencil_.empty() ? stencil_.back().threshold : 1.0f;
  const Program& p = threshold < 1.0f ? alphaTest_ : plain_;
  if (usedProgram_ != p.id) {
    glUseProgram(p.id);
    usedProgram_ = p.id;
  }
  if (&p == &alphaTest_) glUniform1f(p.uThreshold, threshold);
  if (boundTex_ != batchTex_) {
    glBindTexture(GL_TEXTURE_2D, batchTex_);
    boundTex_ = batchTex_;
  }
  if (glBlend_ != batchBlend_) {
    glBlendFunc(batchBlend_.src, batchBlend_.dst);
    glBlend_ = batchBlend_;
  }
  ensureIndexCapacity(n);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * sizeof(Quad), pending_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glDrawElements(GL_TRIANGLES, n * 6, wideIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
  ++calls_;
  pending_.clear();
}

// Each nesting level owns one stencil bit. Content at depth d draws where the bits of levels
// 1..d are all set: level bits are 1 inside a plain stencil's shape and 1 outside an inverted
// one's, so an inner clip also stays inside every outer clip.
void Gles2Renderer::applyContentStencil() {
  int depth = std::min(int(stencil_.size()), kStencilLevels);
  if (depth == 0) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  GLuint levels = (1u << depth) - 1u;
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, GLint(levels), levels);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glStencilMask(0);
}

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
  GLuint bit = 1u << (depth - 1);
  glEnable(GL_STENCIL_TEST);
  // Start this level's bit at "outside", then let the shape's texels flip it.
  glStencilMask(bit);
  glClearStencil(inverted ? 0xFF : 0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glStencilFunc(GL_NEVER, GLint(bit), bit);
  glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

void Gles2Renderer::beginClippedContent() {
  if (!ready_) return;
  flush();
  drawingStencil_ = false;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  applyContentStencil();
}

void Gles2Renderer::endStencil() {
  if (!ready_ || stencil_.empty()) return;
  flush();
  stencil_.pop_back();
  drawingStencil_ = false;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  applyContentStencil();
}

void Gles2Renderer::endFrame() {
  if (!ready_) return;
  flush();
  if (!stencil_.empty()) {
    // An unbalanced clip: do not let it leak into the next frame.
    stencil_.clear();
    drawingStencil_ = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
  }
  lastCalls_ = calls_;
  lastQuads_ = quads_;
  calls_ = 0;
  quads_ = 0;
}

void Gles2Renderer::releaseTexture(Texture* texture) {
  if (!texture) return;
  auto it = uploaded_.find(texture);
  if (it == uploaded_.end()) return;
  GLuint name = it->second;
  if (ready_) {
    if (!pending_.empty() && batchTex_ == name) flush();
    glDeleteTextures(1, &name);
  }
  if (boundTex_ == name) boundTex_ = 0;
  if (texture->backendHandle == name) texture->backendHandle = 0;
  if (lastTex_ == texture) {
    lastTex_ = nullptr;
    lastTexName_ = 0;
  }
  uploaded_.erase(it);
}

}  // namespace eng::sdl
