/*
 * Holds the GLSL for five drawing programs and turns a source pair into a linked GL program.
 * BuildProgram picks the dialect's opening lines, has each stage compiled by Compile, links the
 * two and gives the caller a program to own, or 0 with the reason in `error`. Each fragment body
 * is compiled behind the shared fog block, so it may use uEye, uFogColor and FogAmount without
 * declaring them. Nothing is cached: each build makes new GL objects and needs a current context.
 */
#include "render/Shaders.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

// Gives 0 up to the start distance and 1 from the end distance, with a smooth curve between: with
// uFog = (50, 150), a point 100 away is half fogged. GLSL leaves smoothstep undefined unless the
// start lies below the end.
constexpr std::string_view kFogFunction = R"(
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start and end distance
float FogAmount(vec3 world) {
  return smoothstep(uFog.x, uFog.y, distance(world, uEye));
}
)";

// The light factor runs from 0.66 for a normal pointing straight down, away from a light overhead,
// to 1.08 for one pointing straight up at it. uLightDir must have unit length for wrap to stay
// within 0..1. uUnlit = 1 bypasses the light but not the fog, which is mixed in last and leaves
// alpha alone.
const ShaderSource kMesh{"mesh", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)",
                         R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uLightDir;  // towards the light
uniform float uUnlit;
out vec4 fragColor;
void main() {
  vec4 base = uColor * vColor;
  vec3 n = normalize(vNormal);
  // Half-Lambert: the dark side still shows its colour, softly.
  float wrap = dot(n, uLightDir) * 0.5 + 0.5;
  wrap *= wrap;
  float sky = 0.5 + 0.5 * n.y;
  float light = 0.66 + 0.38 * wrap + 0.04 * sky;
  vec3 lit = mix(base.rgb * light, base.rgb, uUnlit);
  fragColor = vec4(mix(lit, uFogColor, FogAmount(vWorld)), base.a);
}
)"};

// Needs no vertex attributes: vertex ids 0, 1, 2 give NDC corners (-1,-1), (3,-1), (-1,3), which
// cover the screen. Depth lands on the far plane, so against a depth buffer cleared to 1 a "less"
// test would reject it. The fragment stage unprojects its pixel to a far point and takes the
// direction from uEye; the horizon colour holds for dir.y <= 0 and the top colour from 0.55 up.
const ShaderSource kSky{"sky", R"(
out vec2 vNdc;
void main() {
  // One triangle over the whole screen.
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vNdc = corner * 2.0 - 1.0;
  gl_Position = vec4(vNdc, 1.0, 1.0);
}
)",
                        R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uEye);
  float t = smoothstep(0.0, 0.55, dir.y);
  fragColor = vec4(mix(uSkyHorizon, uSkyTop, t), 1.0);
}
)"};

// vRadius is taken in model space, before uModel, so scaling the blob keeps its fade in
// proportion. Full opacity holds out to 0.35 and reaches zero at 1, which suits a disc of radius 1
// in the XZ plane. The radius is computed per vertex and interpolated, so the disc needs a vertex
// at its centre. Fog thins the alpha here instead of tinting the colour.
const ShaderSource kShadow{"shadow", R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vWorld;
out float vRadius;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vRadius = length(aPosition.xz);
  gl_Position = uViewProj * world;
}
)",
                           R"(
in vec3 vWorld;
in float vRadius;
uniform float uOpacity;
out vec4 fragColor;
void main() {
  float a = uOpacity * (1.0 - smoothstep(0.35, 1.0, vRadius));
  a *= 1.0 - FogAmount(vWorld);
  fragColor = vec4(0.10, 0.12, 0.22, a);
}
)"};

// Positions arrive in world space with the billboard already spread out; aCorner only serves the
// round mask. With vRound = 1 the alpha falls from full at r = 0.8 to zero at r = 1, so the quad's
// corners (r about 1.41) vanish; with 0 the whole square is kept.
const ShaderSource kParticle{"particle", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;  // -1..1 across the billboard
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aRound;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vCorner;
out vec4 vColor;
out float vRound;
void main() {
  vWorld = aPosition;
  vCorner = aCorner;
  vColor = aColor;
  vRound = aRound;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)",
                             R"(
in vec3 vWorld;
in vec2 vCorner;
in vec4 vColor;
in float vRound;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float a = vColor.a * mix(1.0, 1.0 - smoothstep(0.8, 1.0, r), vRound);
  if (a < 0.01) discard;
  fragColor = vec4(mix(vColor.rgb, uFogColor, FogAmount(vWorld)), a);
}
)"};

// In mode 2, vUv holds the pixel offset from the shape's centre. Kind 1 is a rounded box, 2 an
// ellipse, 3 a star. The outline grows inwards: with width 3, a pixel at d = -1 takes the outline
// colour and one at d = -10 the fill. The star spans 0.951r to each side, r up and 0.809r down,
// hence the fit by 1.809 and the 0.0955r shift that centres it. In text mode, an outline width of
// 0.1 shows the outline from a field value of about 0.4.
const ShaderSource kUi{"ui", R"(
layout(location = 0) in vec2 aPosition;  // screen pixels, origin bottom left
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;    // drawn shapes: half width, half height, corner radius, outline (pixels)
layout(location = 4) in vec4 aOutline;  // the outline's colour
layout(location = 5) in vec2 aStyle;    // the shape's kind, the edge's softness (pixels)
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vOutline;
out vec2 vStyle;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vOutline = aOutline;
  vStyle = aStyle;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)",
                       R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vOutline;
in vec2 vStyle;
uniform sampler2D uTexture;
uniform int uMode;  // 0 picture or plain colour, 1 distance-field text, 2 drawn shape
uniform vec4 uOutline;
uniform float uOutlineWidth;  // in distance units (0.5 is the glyph's edge)
out vec4 fragColor;
float RoundedBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Star(vec2 p, float r, float inner) {
  const vec2 k1 = vec2(0.809016994, -0.587785252);
  const vec2 k2 = vec2(-0.809016994, -0.587785252);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = inner * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
// Signed distance in pixels from the shape's edge, negative inside.
float ShapeDistance(vec2 p) {
  vec2 half_ = max(vShape.xy, vec2(0.5));
  float radius = min(vShape.z, min(half_.x, half_.y));
  if (vStyle.x < 1.5) return RoundedBox(p, half_, radius);
  if (vStyle.x < 2.5) {
    float k = length(p / half_);
    return (k - 1.0) * min(half_.x, half_.y);
  }
  // A five-pointed star fitted to the box, its points rounded by the radius.
  float r = min(half_.x / 0.951057, 2.0 * half_.y / 1.809017);
  p.y += 0.095492 * r;
  float round_ = min(radius, r * 0.3);
  return Star(p, r - round_, 0.5) - round_;
}
void main() {
  if (uMode == 0) {
    fragColor = texture(uTexture, vUv) * vColor;
    return;
  }
  if (uMode == 2) {
    float d = ShapeDistance(vUv);
    float aa = max(fwidth(d) * 0.5, 0.5) + vStyle.y * 0.5;
    float coverage = 1.0 - smoothstep(-aa, aa, d);
    float inner = vShape.w > 0.0 ? 1.0 - smoothstep(-vShape.w - aa, -vShape.w + aa, d) : 1.0;
    vec4 color = mix(vOutline, vColor, inner);
    float alpha = coverage * color.a;
    if (alpha < 0.003) discard;
    fragColor = vec4(color.rgb, alpha);
    return;
  }
  float d = texture(uTexture, vUv).r;
  float w = max(fwidth(d) * 0.75, 0.004);
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  float edge = smoothstep(0.5 - uOutlineWidth - w, 0.5 - uOutlineWidth + w, d);
  vec4 outline = vec4(uOutline.rgb, uOutline.a * vColor.a);
  vec4 color = mix(outline, vColor, fill);
  float alpha = mix(edge * outline.a, vColor.a, fill);
  if (alpha < 0.003) discard;
  fragColor = vec4(color.rgb, alpha);
}
)"};

GLuint Compile(GLenum kind, std::string_view prefix, std::string_view body, std::string& error) {
  // The prefix must come first, since GLSL allows nothing but comments and white space before
  // #version.
  const std::string withFog =
      std::string(prefix) + (kind == GL_FRAGMENT_SHADER ? std::string(kFogFunction) : "") + std::string(body);
  const char* text = withFog.c_str();
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so that log.data() is still a terminated string when the driver
    // reports a length of 0.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Each line ends in a newline because the source is appended directly after it. GLSL ES gives
// fragment shaders no default float precision, so the ES prefix must set one.
std::string_view ShaderPrefix(ShaderDialect dialect) {
  return dialect == ShaderDialect::Desktop330 ? "#version 330 core\n"
                                              : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

const ShaderSource& MeshShader() { return kMesh; }
const ShaderSource& SkyShader() { return kSky; }
const ShaderSource& ShadowShader() { return kShadow; }
const ShaderSource& ParticleShader() { return kParticle; }
const ShaderSource& UiShader() { return kUi; }

GLuint BuildProgram(const ShaderSource& source, ShaderDialect dialect, std::string& error) {
  const std::string_view prefix = ShaderPrefix(dialect);
  const GLuint vs = Compile(GL_VERTEX_SHADER, prefix, source.vertex, error);
  if (!vs) {
    // Compile has already written the stage and the log; the program's name goes in front, as in
    // "mesh vertex shader: ...".
    error = std::string(source.name) + " " + error;
    return 0;
  }
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix, source.fragment, error);
  if (!fs) {
    // The vertex shader is not attached to a program yet, so it has to be released here.
    glDeleteShader(vs);
    error = std::string(source.name) + " " + error;
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it along with the program. Doing it before
  // the link check covers both outcomes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    // A longer log is cut to 2047 characters and a terminator.
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string(source.name) + " program: " + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace render
