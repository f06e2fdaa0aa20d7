/*
 * Draws a world with OpenGL: first its scene, then its interface on top. DrawScene collects what
 * is shown, works out the camera's matrices and fog, and runs the passes in a fixed order: solids,
 * sky, blob shadows, see-through meshes, particles. The passes share OpenGL state, and later ones
 * rely on blending, depth writes, winding and uniforms set by earlier ones, so they cannot be
 * reordered freely. Meshes, ribbons and pictures stay on the graphics card between frames, while
 * particle and interface vertices are sent anew. The offscreen target gives the renderer a
 * framebuffer whose picture can be read back or copied to the screen. Everything that touches
 * OpenGL needs a current context, destructors included.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/track/Track.h"
#include "engine/ui/Picture.h"
#include "engine/visual/TrackLook.h"
#include "render/Font.h"
#include "render/FrameScene.h"
#include "render/Gl.h"
#include "render/Primitives.h"
#include "render/Shaders.h"
#include "render/TextLayout.h"
#include "render/TrackRibbon.h"
#include "render/UiScene.h"
#include "render/ViewCulling.h"

namespace render {

namespace {

// The look's fixed values (see docs/render.md).
constexpr Vec3 Srgb(int hex) {
  // The bytes are scaled to 0..1 with no conversion to linear light: 0x7EC8F8 gives 126/255,
  // 200/255 and 248/255.
  return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
          static_cast<float>(hex & 0xFF) / 255.0f};
}
constexpr Vec3 kSkyTop = Srgb(0x7EC8F8);
// Also the clear colour and the fog colour, so that distant solids melt into the sky at the
// horizon.
constexpr Vec3 kSkyHorizon = Srgb(0xD8F0FF);
// Towards the light: from the upper front-left of the runner's view.
const Vec3 kLightDirection = glm::normalize(Vec3(-0.45f, 0.8f, -0.4f));
constexpr float kViewDistance = 160;    // fog is complete here
constexpr float kFogStartShare = 0.4f;  // of the view distance
// Distance units per share of the em height: the atlas's distance range (0.5 at the
// glyph's edge, 0 at kSpread baked pixels out) over the baked em.
constexpr float kOutlinePerEm = 0.5f * Font::kBakeSize / Font::kSpread;

// Holds bare OpenGL names and has no destructor, so the owner must call Release before dropping
// it.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;

  // May be called again with new data: the names are made once and their contents replaced. The
  // vertex array records the index buffer and the attribute layout, so Draw has to bind nothing
  // else.
  void Upload(const MeshData& mesh) {
    if (!vao) {
      glGenVertexArrays(1, &vao);
      glGenBuffers(1, &vbo);
      glGenBuffers(1, &ibo);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    // Unbound so that a later index buffer binding does not end up in this vertex array.
    glBindVertexArray(0);
    count = static_cast<GLsizei>(mesh.indices.size());
  }
  void Draw() const {
    // An empty mesh, such as one not uploaded yet, draws nothing.
    if (!count) return;
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
  }
  void Release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
  }
};

// A buffer refilled every frame, with its attribute layout set once.
struct StreamBuffer {
  GLuint vao = 0, vbo = 0;
  // Makes the names only; Renderer::Create sets the layout. It stays valid when the buffer is
  // refilled, because the attributes refer to the buffer's name.
  void Create() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
  }
  void Release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
  }
};

// The field order is free, but each field is tied by offset to an attribute location in
// Renderer::Create. The corner runs from -1 to 1 across the square, and round is 1 for discs and 0
// otherwise.
struct ParticleVertex {
  Vec3 position;
  Vec2 corner;
  Vec4 color;
  float round;
};

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> uniforms;
  // Asks OpenGL once per name and keeps the answer, so id must be set before the first lookup. An
  // unknown name is kept as -1, which the glUniform calls ignore.
  GLint operator[](const char* name) {
    auto it = uniforms.find(name);
    if (it == uniforms.end()) it = uniforms.emplace(name, glGetUniformLocation(id, name)).first;
    return it->second;
  }
};

struct RibbonEntry {
  GpuMesh mesh;
  // The starting values match no track: even one without a length gives 0, not -1. The first use
  // therefore builds the mesh.
  Mat4 placement{0.0f};
  float length = -1;
  std::size_t points = 0;
  std::uint64_t frame = 0;  // the last frame it was drawn in
};

// What every pass of the scene needs of the camera.
struct SceneView {
  Mat4 viewProj{1.0f};
  Vec3 eye{0.0f};
  Quat rotation;
  float fogStart = 0, fogEnd = 0;

  static SceneView Of(const CameraSetup& cam, int width, int height);
};

// Needs a height above 0, which DrawScene checks before calling.
SceneView SceneView::Of(const CameraSetup& cam, int width, int height) {
  // The camera: its object's placement is the eye (local z forward, y up). The view
  // matrix turns that frame into the renderer's (looking down -z).
  SceneView v;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const Mat4 flipZ = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
  // Read from the right: move the eye to the origin, undo the camera's turn, flip z. A point 10
  // units ahead of the camera becomes (0, 0, 10) and then (0, 0, -10), in front for glm's
  // projections.
  const Mat4 view = flipZ * glm::mat4_cast(glm::inverse(cam.rotation)) * glm::translate(Mat4(1.0f), -cam.position);
  v.eye = cam.position;
  v.rotation = cam.rotation;
  if (cam.orthographicSize > 0) {
    // Half the height seen. With size 5 and a 2:1 picture the view is 10 units high and 20 wide.
    const float h = cam.orthographicSize;
    const Mat4 projection = glm::ortho(-h * aspect, h * aspect, -h, h, std::max(0.01f, cam.nearClip),
                                       std::max(cam.farClip, cam.nearClip + 1.0f));
    v.viewProj = projection * view;
    // Distances no scene reaches, which switches the fog off without a separate shader.
    v.fogStart = 1e9f;
    v.fogEnd = 2e9f;
    return v;
  }
  // Nothing shows past complete fog, so the far plane stays within 240 units: a camera set to 1000
  // gets 240. The clamp needs ordered bounds, so nearClip may be at most 239.
  const float farClip = std::clamp(cam.farClip, cam.nearClip + 1.0f, kViewDistance * 1.5f);
  // The angle is the vertical one. Its limits keep the tangent of half the angle above 0 and
  // finite.
  const Mat4 projection = glm::perspective(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)), aspect,
                                           std::max(0.01f, cam.nearClip), farClip);
  v.viewProj = projection * view;
  // Fog is complete no later than the far plane, so solids fade before they are cut off. A far
  // clip of 240 gives fog from 64 to 160; one of 50 gives 20 to 50.
  v.fogEnd = std::min(kViewDistance, farClip);
  v.fogStart = v.fogEnd * kFogStartShare;
  return v;
}

}  // namespace

struct Renderer::Impl {
  Program mesh, sky, shadow, particle, ui;
  // Indexed by the numeric value of PrimitiveShape, both when Create fills it and when meshes are
  // drawn. A new shape needs a larger array and an entry in Create's list.
  GpuMesh primitives[5];
  GpuMesh disc;
  // The core profile refuses to draw without a bound vertex array, even when no attribute is read,
  // as for the sky.
  GLuint emptyVao = 0;
  StreamBuffer particles;
  StreamBuffer uiBuffer;
  GLuint whiteTexture = 0;
  GLuint fontTexture = 0;
  std::unique_ptr<Font> font;
  // One texture per picture, found by its address and uploaded on first use. They are kept until
  // the renderer is destroyed.
  std::map<const engine::ui::PictureData*, GLuint> pictures;
  std::map<const engine::Component*, RibbonEntry> ribbons;
  // Counts DrawScene calls. Ribbon stamps its entry with it, and DropUnusedRibbons removes entries
  // with an older stamp.
  std::uint64_t frame = 0;
  // Both vertex lists are members so that their memory is reused from frame to frame.
  std::vector<ParticleVertex> particleVertices;
  std::vector<UiVertex> uiVertices;

  GLuint PictureTexture(const engine::ui::PictureData* picture);
  const GpuMesh& Ribbon(const TrackItem& item);
  // Sets uniforms of the program in use, so glUseProgram with p must come first.
  void SetFog(Program& p, Vec3 eye, Vec3 fogColor, float start, float end) {
    glUniform3fv(p["uEye"], 1, glm::value_ptr(eye));
    glUniform3fv(p["uFogColor"], 1, glm::value_ptr(fogColor));
    glUniform2f(p["uFog"], start, end);
  }
  // The interface pass: consecutive items with the same texture, mode and outline go
  // in one draw.
  void DrawUi(const std::vector<UiItem>& items, int width, int height, FrameStats& stats);
  // What the pending uiVertices are to be drawn with. Mode 0 is a plain shape, 1 is text from the
  // font atlas and 2 is a shape marked as drawn; -1 matches no item.
  struct UiBatch {
    GLuint texture = 0;
    int mode = -1;
    float outline = 0;
    Vec4 outlineColor{0.0f};
  } uiBatch;
  // Draws the batch so far when `batch` differs from it, and goes on with `batch`.
  void UseUiBatch(const UiBatch& batch, FrameStats& stats);
  void FlushUiBatch(FrameStats& stats);
  void AddUiText(const UiText& text, FrameStats& stats);

  // The scene's passes, in the order DrawScene runs them.
  void ClearFrame(int width, int height);
  // Tracks and opaque meshes near to far; returns the see-through meshes in view.
  std::vector<const MeshItem*> DrawSolids(const FrameScene& scene, const SceneView& view, FrameStats& stats);
  void DrawSky(const SceneView& view, FrameStats& stats);
  void DrawShadows(const std::vector<ShadowItem>& shadows, const SceneView& view, FrameStats& stats);
  // Takes the list by value, as it sorts its own copy.
  void DrawSeeThrough(std::vector<const MeshItem*> transparent, const SceneView& view, FrameStats& stats);
  void DrawParticles(const std::vector<ParticleItem>& items, const SceneView& view, FrameStats& stats);

  // One solid with the mesh program in use (its uniforms looked up by DrawSolids).
  void DrawMesh(const GpuMesh& gpu, const Mat4& model, const Vec4& color, bool unlit, FrameStats& stats);
  void DropUnusedRibbons();
  // Kept apart from the Program's map so that no name is looked up for each mesh. DrawSeeThrough
  // uses the same values later in the frame.
  struct MeshUniforms {
    GLint model = -1, normal = -1, color = -1, unlit = -1;
  } meshUniforms;
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Also runs for a renderer that Create gave up on halfway, so names still 0 are skipped.
Renderer::~Renderer() {
  Impl& r = *impl_;
  for (GLuint p : {r.mesh.id, r.sky.id, r.shadow.id, r.particle.id, r.ui.id}) {
    if (p) glDeleteProgram(p);
  }
  for (GpuMesh& m : r.primitives) m.Release();
  r.disc.Release();
  for (auto& [track, entry] : r.ribbons) entry.mesh.Release();
  r.particles.Release();
  r.uiBuffer.Release();
  if (r.emptyVao) glDeleteVertexArrays(1, &r.emptyVao);
  for (auto& [picture, texture] : r.pictures) glDeleteTextures(1, &texture);
  if (r.whiteTexture) glDeleteTextures(1, &r.whiteTexture);
  if (r.fontTexture) glDeleteTextures(1, &r.fontTexture);
}

// WebGL2 compiles GLSL ES 3.00; desktop OpenGL the 3.30 core dialect.
#ifdef __EMSCRIPTEN__
constexpr ShaderDialect kShaderDialect = ShaderDialect::Es300;
#else
constexpr ShaderDialect kShaderDialect = ShaderDialect::Desktop330;
#endif

// Returns null with error set when a shader program cannot be built. A font that fails to load
// also sets error but still gives a renderer, so callers have to test the pointer to tell whether
// it worked.
std::unique_ptr<Renderer> Renderer::Create(const std::filesystem::path& contentFolder, std::string& error) {
  std::unique_ptr<Renderer> renderer(new Renderer());
  Impl& r = *renderer->impl_;
  const std::pair<Program*, const ShaderSource*> programs[] = {{&r.mesh, &MeshShader()},
                                                               {&r.sky, &SkyShader()},
                                                               {&r.shadow, &ShadowShader()},
                                                               {&r.particle, &ParticleShader()},
                                                               {&r.ui, &UiShader()}};
  for (const auto& [program, source] : programs) {
    program->id = BuildProgram(*source, kShaderDialect, error);
    if (!program->id) return nullptr;
  }
  const engine::PrimitiveShape shapes[5] = {engine::PrimitiveShape::Box, engine::PrimitiveShape::Sphere,
                                            engine::PrimitiveShape::Cylinder, engine::PrimitiveShape::Capsule,
                                            engine::PrimitiveShape::Plane};
  // The list has to follow the numeric order of the enum, because drawing picks the mesh by the
  // shape's value.
  for (int i = 0; i < 5; ++i) r.primitives[i].Upload(BuildPrimitive(shapes[i]));
  r.disc.Upload(BuildDisc(32));
  glGenVertexArrays(1, &r.emptyVao);

  r.particles.Create();
  // The vertex array and the buffer are bound first: each glVertexAttribPointer call records the
  // buffer bound at that moment into the current vertex array.
  glBindVertexArray(r.particles.vao);
  glBindBuffer(GL_ARRAY_BUFFER, r.particles.vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, corner)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, round)));

  r.uiBuffer.Create();
  glBindVertexArray(r.uiBuffer.vao);
  // As for the particles, the layout is recorded once. FlushUiBatch then replaces only the
  // buffer's contents.
  glBindBuffer(GL_ARRAY_BUFFER, r.uiBuffer.vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, shape)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, outline)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, style)));
  glBindVertexArray(0);

  // One white pixel stands in where a shape has no picture, so that shapes with and without one go
  // through the same program.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &r.whiteTexture);
  glBindTexture(GL_TEXTURE_2D, r.whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default filter expects mipmaps, and without them the texture would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  std::string fontError;
  r.font = Font::Load(contentFolder / "fonts" / "DejaVuSans-Bold.ttf", fontError);
  if (r.font) {
    glGenTextures(1, &r.fontTexture);
    glBindTexture(GL_TEXTURE_2D, r.fontTexture);
    // The atlas has one byte per pixel, so a row's length need not be a multiple of the default 4.
    // With that default, OpenGL would skip bytes between rows and skew the glyphs. The default is
    // put back afterwards for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, r.font->atlasWidth(), r.font->atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 r.font->atlas().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    error = fontError + "; texts are not drawn";
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return renderer;
}

// Leaves the new texture bound, which does not disturb a pending batch: FlushUiBatch binds its own
// texture before drawing.
GLuint Renderer::Impl::PictureTexture(const engine::ui::PictureData* picture) {
  if (!picture || picture->rgba.empty()) return whiteTexture;
  if (auto it = pictures.find(picture); it != pictures.end()) return it->second;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               picture->rgba.data());
  // Smaller levels for pictures shown below their own size; the minifying filter set next reads
  // them.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  pictures.emplace(picture, texture);
  return texture;
}

// Gives the track's mesh, rebuilt when its length, point count or placement differs from the last
// build. The reference stays valid while other ribbons are added, since std::map does not move its
// entries.
const GpuMesh& Renderer::Impl::Ribbon(const TrackItem& item) {
  const auto& track = static_cast<const engine::Track&>(*item.track);
  RibbonEntry& entry = ribbons[item.track];
  // Stamped before the early return, or an unchanged ribbon would be dropped at the end of the
  // solids pass.
  entry.frame = frame;
  const Mat4 placement = track.transform().localToWorld();
  // Fewer than two points make no path, so the track is not asked for its length.
  const float length = track.points.size() >= 2 ? track.length() : 0.0f;
  if (entry.length == length && entry.points == track.points.size() && entry.placement == placement) return entry.mesh;
  entry.length = length;
  entry.points = track.points.size();
  entry.placement = placement;
  const engine::TrackLook look = item.look ? *static_cast<const engine::TrackLook*>(item.look) : engine::TrackLook();
  const RibbonSampler sampler = [&track](float distance) {
    // Travel turns a distance along the track into the argument Evaluate takes. The mesh is later
    // drawn with an identity model matrix, so the sampled positions serve as world positions.
    const engine::TrackSample s = track.Evaluate(track.Travel(distance));
    return RibbonFrame{s.position, s.right(), s.up()};
  };
  entry.mesh.Upload(BuildTrackRibbon(sampler, length, look));
  return entry.mesh;
}

FrameStats Renderer::Draw(const engine::World& world, int width, int height) {
  FrameStats stats = DrawScene(world, width, height);
  DrawInterface(world, width, height, stats);
  return stats;
}

// Sets its own viewport and clears nothing, so it can follow DrawScene at another size. The
// statistics are added to those of the scene.
void Renderer::DrawInterface(const engine::World& world, int width, int height, FrameStats& stats) {
  if (width <= 0 || height <= 0) return;
  glViewport(0, 0, width, height);
  impl_->DrawUi(CollectUi(world), width, height, stats);
  // Depth writes are left on, because glClear skips the depth buffer while they are off.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
}

// Solids come first so that their depth hides what lies behind them. The sky then fills only the
// free pixels, and the blended passes follow because they need the finished colours beneath them.
FrameStats Renderer::DrawScene(const engine::World& world, int width, int height) {
  Impl& r = *impl_;
  FrameStats stats;
  ++r.frame;
  if (width <= 0 || height <= 0) return stats;
  const FrameScene scene = CollectFrameScene(world);
  const SceneView view = SceneView::Of(scene.camera, width, height);
  r.ClearFrame(width, height);
  // These pointers lead into scene.meshes, so the scene must stay alive and unchanged until the
  // see-through pass is over.
  const std::vector<const MeshItem*> transparent = r.DrawSolids(scene, view, stats);
  r.DrawSky(view, stats);
  r.DrawShadows(scene.shadows, view, stats);
  r.DrawSeeThrough(transparent, view, stats);
  r.DrawParticles(scene.particles, view, stats);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
  return stats;
}

void Renderer::Impl::ClearFrame(int width, int height) {
  glViewport(0, 0, width, height);
  // A scissor rectangle left on by other code would confine the clear to part of the picture.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(kSkyHorizon.r, kSkyHorizon.g, kSkyHorizon.b, 1.0f);
  // Needed before glClear, which obeys the depth mask. Blending goes off for the solids that
  // follow.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Counts one draw call per mesh. The mesh program must be in use and meshUniforms filled, both of
// which DrawSolids sees to.
void Renderer::Impl::DrawMesh(const GpuMesh& gpu, const Mat4& model, const Vec4& color, bool unlit, FrameStats& stats) {
  // The inverse transpose keeps normals square to stretched surfaces. With scale (2, 1, 1), the
  // slope along (1, -1, 0) becomes (2, -1, 0), and its normal (1, 1, 0) becomes (0.5, 1, 0): their
  // product is still 0.
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  glUniformMatrix4fv(meshUniforms.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(meshUniforms.normal, 1, GL_FALSE, glm::value_ptr(normal));
  glUniform4fv(meshUniforms.color, 1, glm::value_ptr(color));
  glUniform1f(meshUniforms.unlit, unlit ? 1.0f : 0.0f);
  gpu.Draw();
  ++stats.drawCalls;
}

std::vector<const MeshItem*> Renderer::Impl::DrawSolids(const FrameScene& scene, const SceneView& view,
                                                        FrameStats& stats) {
  // Opaque solids: tracks, then meshes.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The z flip of the view mirrors the picture: outward faces wind clockwise on screen.
  glFrontFace(GL_CW);
  glUseProgram(mesh.id);
  glUniformMatrix4fv(mesh["uViewProj"], 1, GL_FALSE, glm::value_ptr(view.viewProj));
  glUniform3fv(mesh["uLightDir"], 1, glm::value_ptr(kLightDirection));
  SetFog(mesh, view.eye, kSkyHorizon, view.fogStart, view.fogEnd);
  // Looked up once per frame, before the first DrawMesh.
  meshUniforms = {mesh["uModel"], mesh["uNormalMatrix"], mesh["uColor"], mesh["uUnlit"]};
  for (const TrackItem& track : scene.tracks) DrawMesh(Ribbon(track), Mat4(1.0f), Vec4(1.0f), false, stats);
  // Solids near to far, so that the depth test spares the shading of hidden ones.
  std::vector<const MeshItem*> transparent;
  std::vector<std::pair<float, const MeshItem*>> opaque;
  opaque.reserve(scene.meshes.size());
  // Built from the same matrix the shader uses, so the test matches what the picture shows.
  const ViewVolume volume(view.viewProj);
  for (const MeshItem& m : scene.meshes) {
    if (!volume.MaySee(Vec3(m.model[3]), BoundingRadius(m.shape, m.model))) continue;  // wholly out of view
    if (m.color.a <= 0) continue;                                                      // faded out
    // Alpha a hair below 1 counts as opaque: 0.9995 is drawn with depth writes, 0.99 is blended.
    if (m.color.a < 0.999f) {
      transparent.push_back(&m);
    } else {
      // The distance is measured to the mesh's origin. This order affects speed, not the picture,
      // as the depth test settles which surface wins.
      opaque.emplace_back(glm::distance(Vec3(m.model[3]), view.eye), &m);
    }
  }
  std::sort(opaque.begin(), opaque.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [distance, item] : opaque) {
    const MeshItem& m = *item;
    // A mirrored placement (negative scale) turns faces inside out.
    const bool mirrored = glm::determinant(glm::mat3(m.model)) < 0;
    // Switched for this mesh and put back after it, since the next one expects clockwise faces.
    if (mirrored) glFrontFace(GL_CCW);
    DrawMesh(primitives[static_cast<int>(m.shape)], m.model, m.color, m.unlit, stats);
    if (mirrored) glFrontFace(GL_CW);
  }
  // Counts the meshes collected, including those out of view or faded out; drawCalls counts what
  // was drawn.
  stats.meshes = static_cast<int>(scene.meshes.size());
  // Has to come after the track loop, which stamps the ribbons still in use.
  DropUnusedRibbons();
  return transparent;
}

void Renderer::Impl::DropUnusedRibbons() {
  // Ribbons of tracks that are gone are dropped.
  for (auto it = ribbons.begin(); it != ribbons.end();) {
    if (it->second.frame == frame) {
      ++it;
    } else {
      // Released by hand, since erasing the entry would not free its OpenGL objects.
      it->second.mesh.Release();
      it = ribbons.erase(it);
    }
  }
}

void Renderer::Impl::DrawSky(const SceneView& view, FrameStats& stats) {
  // Sky, where no solid is: at the far plane, behind everything drawn so far.
  glDepthFunc(GL_LEQUAL);
  // The sky leaves the depth buffer alone, so later passes are still tested against the solids'
  // depth.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glUseProgram(sky.id);
  // Takes positions on the screen back into the world.
  const Mat4 inverseViewProj = glm::inverse(view.viewProj);
  glUniformMatrix4fv(sky["uInverseViewProj"], 1, GL_FALSE, glm::value_ptr(inverseViewProj));
  glUniform3fv(sky["uEye"], 1, glm::value_ptr(view.eye));
  glUniform3fv(sky["uSkyTop"], 1, glm::value_ptr(kSkyTop));
  glUniform3fv(sky["uSkyHorizon"], 1, glm::value_ptr(kSkyHorizon));
  glBindVertexArray(emptyVao);
  // Three vertices without any buffer: the vertex shader has to make their positions from the
  // vertex number.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  // The sky needed LEQUAL to pass at the far plane, where the depth equals the cleared value. The
  // passes after it go back to LESS.
  glDepthFunc(GL_LESS);
}

// Turns on blending and turns off depth writes for the see-through and particle passes too, so
// this state has to be set even when there are no shadows.
void Renderer::Impl::DrawShadows(const std::vector<ShadowItem>& shadows, const SceneView& view, FrameStats& stats) {
  // Blob shadows, over the ground and under everything see-through.
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque picture stays opaque. Drawing alpha 0.5 over 1
  // gives 0.5 + 1 * 0.5 = 1; with the colour's factors it would give 0.25 + 0.5 = 0.75, which
  // would show in a saved picture.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pulls the disc's depth towards the viewer. Lying exactly on the ground, it would otherwise
  // flicker or fail the depth test.
  glPolygonOffset(-2.0f, -2.0f);
  glDisable(GL_CULL_FACE);
  glUseProgram(shadow.id);
  glUniformMatrix4fv(shadow["uViewProj"], 1, GL_FALSE, glm::value_ptr(view.viewProj));
  SetFog(shadow, view.eye, kSkyHorizon, view.fogStart, view.fogEnd);
  for (const ShadowItem& s : shadows) {
    // The disc has radius 1, so the scale is the shadow's radius itself. It is flat, and y stays
    // at 1.
    const Mat4 model = glm::scale(glm::translate(Mat4(1.0f), s.center), Vec3(s.radius, 1.0f, s.radius));
    glUniformMatrix4fv(shadow["uModel"], 1, GL_FALSE, glm::value_ptr(model));
    glUniform1f(shadow["uOpacity"], s.opacity);
    disc.Draw();
    ++stats.drawCalls;
  }
  stats.shadows = static_cast<int>(shadows.size());
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::DrawSeeThrough(std::vector<const MeshItem*> transparent, const SceneView& view,
                                    FrameStats& stats) {
  // See-through solids, far to near, with the mesh program's view, light and fog of
  // the solids' pass.
  if (transparent.empty()) return;
  // Blending depends on order: a nearer surface must be mixed over the farther ones. Depth is not
  // written in this pass, so the sort alone decides how they overlap.
  std::sort(transparent.begin(), transparent.end(), [&](const MeshItem* a, const MeshItem* b) {
    return glm::distance(Vec3(a->model[3]), view.eye) > glm::distance(Vec3(b->model[3]), view.eye);
  });
  // The sky and shadow passes turned culling off. The clockwise winding is still the one
  // DrawSolids left.
  glEnable(GL_CULL_FACE);
  glUseProgram(mesh.id);
  for (const MeshItem* m : transparent)
    DrawMesh(primitives[static_cast<int>(m->shape)], m->model, m->color, m->unlit, stats);
}

// Uses the blending and the switched-off depth writes of the shadow pass, while the depth test
// still hides particles behind solids. All particles go into one buffer and one draw, in the order
// they were collected.
void Renderer::Impl::DrawParticles(const std::vector<ParticleItem>& items, const SceneView& view, FrameStats& stats) {
  // Particles: billboards facing the camera.
  stats.particles = static_cast<int>(items.size());
  if (items.empty()) return;
  // The camera's own right and up in the world; squares spanned by them lie parallel to the
  // picture.
  const Vec3 right = view.rotation * Vec3(1, 0, 0);
  const Vec3 up = view.rotation * Vec3(0, 1, 0);
  particleVertices.clear();
  particleVertices.reserve(items.size() * 6);
  for (const ParticleItem& p : items) {
    const float a = glm::radians(p.angle);
    const float c = std::cos(a), s = std::sin(a);
    // A disc keeps its full width. Other looks swing between 0.35 and 1 of it: at size 0.2 the
    // half width goes from 0.035 to 0.1, while the half height stays 0.1.
    const bool round = p.look == engine::ParticleLook::Disc;
    // Confetti tumbles: its width swings with its turn.
    const float sx = p.size * 0.5f * (round ? 1.0f : 0.35f + 0.65f * std::abs(std::cos(a * 1.7f)));
    const float sy = p.size * 0.5f;
    // The particle's angle turns both axes within the picture plane. At 90 degrees, ax points
    // along up and ay along minus right.
    const Vec3 ax = (right * c + up * s) * sx;
    const Vec3 ay = (up * c - right * s) * sy;
    const ParticleVertex corners[4] = {{p.position - ax - ay, {-1, -1}, p.color, round ? 1.0f : 0.0f},
                                       {p.position + ax - ay, {1, -1}, p.color, round ? 1.0f : 0.0f},
                                       {p.position + ax + ay, {1, 1}, p.color, round ? 1.0f : 0.0f},
                                       {p.position - ax + ay, {-1, 1}, p.color, round ? 1.0f : 0.0f}};
    for (int i : {0, 1, 2, 0, 2, 3}) particleVertices.push_back(corners[i]);
  }
  glDisable(GL_CULL_FACE);
  glUseProgram(particle.id);
  glUniformMatrix4fv(particle["uViewProj"], 1, GL_FALSE, glm::value_ptr(view.viewProj));
  SetFog(particle, view.eye, kSkyHorizon, view.fogStart, view.fogEnd);
  glBindVertexArray(particles.vao);
  // Binding the vertex array does not bind the buffer for glBufferData, so it is bound separately.
  glBindBuffer(GL_ARRAY_BUFFER, particles.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVertices.size() * sizeof(ParticleVertex)),
               particleVertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVertices.size()));
  ++stats.drawCalls;
}

void Renderer::Impl::DrawUi(const std::vector<UiItem>& items, int width, int height, FrameStats& stats) {
  stats.uiItems = static_cast<int>(items.size());
  if (items.empty()) return;
  // Without a depth test, later items cover earlier ones, so the list's order is the stacking
  // order. DrawSolids turns the test on again next frame.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui.id);
  glUniform2f(ui["uScreen"], static_cast<float>(width), static_cast<float>(height));
  // Matches the texture unit made active next, where the batches bind their textures.
  glUniform1i(ui["uTexture"], 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiBuffer.vao);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer.vbo);

  // Starts from a batch no item matches, so the first item sets its own values.
  uiBatch = UiBatch{};
  uiVertices.clear();
  for (const UiItem& item : items) {
    if (item.kind == UiItem::Kind::Shape) {
      UseUiBatch({PictureTexture(item.shape.picture), item.shape.drawn ? 2 : 0, 0.0f, Vec4(0.0f)}, stats);
      uiVertices.insert(uiVertices.end(), item.shape.triangles.begin(), item.shape.triangles.end());
    } else if (font) {
      // Texts are left out when no font was loaded; shapes are still drawn.
      AddUiText(item.text, stats);
    }
  }
  // Draws the last batch, which no following item would push out.
  FlushUiBatch(stats);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Must be called before an item's vertices are added, as the pending ones belong to the old batch.
// Three shapes without a picture and of the same mode, followed by a text without a shadow, make
// two draws.
void Renderer::Impl::UseUiBatch(const UiBatch& batch, FrameStats& stats) {
  if (batch.texture == uiBatch.texture && batch.mode == uiBatch.mode && batch.outline == uiBatch.outline &&
      batch.outlineColor == uiBatch.outlineColor) {
    return;
  }
  FlushUiBatch(stats);
  uiBatch = batch;
}

void Renderer::Impl::FlushUiBatch(FrameStats& stats) {
  // Nothing is pending before the first item, so its change of batch costs no draw.
  if (uiVertices.empty()) return;
  glBindTexture(GL_TEXTURE_2D, uiBatch.texture);
  glUniform1i(ui["uMode"], uiBatch.mode);
  glUniform1f(ui["uOutlineWidth"], uiBatch.outline);
  glUniform4fv(ui["uOutline"], 1, glm::value_ptr(uiBatch.outlineColor));
  // Each batch replaces the whole buffer. Draws already issued keep the data they were given.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVertices.size()));
  ++stats.drawCalls;
  uiVertices.clear();
}

// Adds the glyphs to the pending vertices, once for the shadow if there is one and once for the
// face. Needs a loaded font, which DrawUi checks.
void Renderer::Impl::AddUiText(const UiText& text, FrameStats& stats) {
  // Turns a share of the em height into the atlas's distance units. These fall from 0.5 at the
  // glyph's edge to 0 at the end of the baked range, so the limit of 0.45 stays just inside it.
  const float outline = std::clamp(text.outlineWidth * kOutlinePerEm, 0.0f, 0.45f);
  const Vec4 outlineColor(text.outlineColor.r, text.outlineColor.g, text.outlineColor.b, text.outlineColor.a);
  const TextBlock block =
      FitText(*font, ParseRichText(text.text, text.color), text.pixelSize, text.minPixelSize, text.boxMin, text.boxMax);
  // Adds two triangles per glyph, moved by offset. A given colour replaces the glyphs' own, so
  // coloured parts of a rich text still cast a shadow of one colour.
  const auto emit = [&](Vec2 offset, const engine::Color* only) {
    for (const GlyphQuad& q : block.quads) {
      const engine::Color& k = only ? *only : q.color;
      const Vec4 c(k.r, k.g, k.b, k.a);
      const Vec2 lo = q.min + offset;
      const Vec2 hi = q.max + offset;
      // The lower edge takes the larger v, because the atlas's rows run opposite to the
      // interface's y.
      const UiVertex v[4] = {{lo, {q.uvMin.x, q.uvMax.y}, c},
                             {{hi.x, lo.y}, {q.uvMax.x, q.uvMax.y}, c},
                             {hi, {q.uvMax.x, q.uvMin.y}, c},
                             {{lo.x, hi.y}, {q.uvMin.x, q.uvMin.y}, c}};
      for (int i : {0, 1, 2, 0, 2, 3}) uiVertices.push_back(v[i]);
    }
  };
  if (text.shadowColor.a > 0) {
    // The shadow: the glyphs and their outline in the shadow's colour, offset.
    const Vec4 shadow(text.shadowColor.r, text.shadowColor.g, text.shadowColor.b, text.shadowColor.a);
    // Added before the face so that it lies beneath. The outline takes the shadow's colour too,
    // which starts a batch of its own unless the face's outline has that same colour.
    UseUiBatch({fontTexture, 1, outline, shadow}, stats);
    emit(text.shadowOffset, &text.shadowColor);
  }
  UseUiBatch({fontTexture, 1, outline, outlineColor}, stats);
  emit(Vec2(0.0f), nullptr);
}

// Reads from the framebuffer currently bound for reading and returns the top row first, as
// WritePng expects.
std::vector<std::uint8_t> ReadPixels(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL's rows run bottom up.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  // Swaps rows from both ends inwards. With a height of 5, rows 0 and 4 and rows 1 and 3 change
  // places, and the middle row stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::copy_n(a, row, swap.data());
    std::copy_n(b, row, a);
    std::copy_n(swap.data(), row, b);
  }
  return rgba;
}

// Makes a framebuffer with colour and depth and leaves it bound for drawing. With more than one
// sample, it gets a second, single-sample one. On failure it returns null with error set, and the
// destructor frees what was made so far.
std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height, int samples, std::string& error) {
  std::unique_ptr<OffscreenTarget> target(new OffscreenTarget());
  target->width_ = width;
  target->height_ = height;
  target->multisampled_ = samples > 1;
  glGenFramebuffers(1, &target->draw_);
  glBindFramebuffer(GL_FRAMEBUFFER, target->draw_);
  glGenRenderbuffers(1, &target->color_);
  glBindRenderbuffer(GL_RENDERBUFFER, target->color_);
  if (target->multisampled_) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->color_);
  glGenRenderbuffers(1, &target->depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, target->depth_);
  if (target->multisampled_) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the offscreen framebuffer is not complete";
    return nullptr;
  }
  // Pixels cannot be read straight from a multisampled framebuffer, so the picture is first
  // averaged into this one. It needs no depth, since only colour is copied.
  if (target->multisampled_) {
    glGenFramebuffers(1, &target->resolve_);
    glBindFramebuffer(GL_FRAMEBUFFER, target->resolve_);
    glGenRenderbuffers(1, &target->resolvedColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, target->resolvedColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->resolvedColor_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "the offscreen resolve framebuffer is not complete";
      return nullptr;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target->draw_);
  return target;
}

OffscreenTarget::~OffscreenTarget() {
  const GLuint buffers[] = {color_, depth_, resolvedColor_};
  for (GLuint b : buffers) {
    if (b) glDeleteRenderbuffers(1, &b);
  }
  if (draw_) glDeleteFramebuffers(1, &draw_);
  if (resolve_) glDeleteFramebuffers(1, &resolve_);
}

void OffscreenTarget::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, draw_); }

// The rectangles must have the same size when the source is multisampled. Leaves the screen bound,
// so Bind is needed before drawing to this target again.
void OffscreenTarget::BlitToScreen() const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OffscreenTarget::BlitScaledToScreen(int width, int height) const {
  // A multisampled picture cannot be scaled while it is copied, so it is resolved at its own size
  // first and stretched in a second copy.
  if (multisampled_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled_ ? resolve_ : draw_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool IsSoftwareRenderer() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // A null name, as without a current context, becomes an empty string and gives false.
  const std::string renderer = name ? name : "";
  return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
         renderer.find("Software") != std::string::npos;
}

// Resolves first when multisampled, then reads. Afterwards this target is bound for drawing,
// whatever was bound before.
std::vector<std::uint8_t> OffscreenTarget::Read() const {
  if (multisampled_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
  }
  std::vector<std::uint8_t> pixels = ReadPixels(width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, draw_);
  return pixels;
}

}  // namespace render
