// [SECTION] shaders   [SECTION] meshes and textures   [SECTION] sky   [SECTION] frame

#include "render/SceneRenderer.h"

#include "core/AssetFiles.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "render/EffectRenderer.h"
#include "render/GlProgram.h"
#include "render/SceneShading.h"
#include "render/SkinnedRenderer.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <filesystem>

namespace qs {

namespace {

// [SECTION] shaders ----------------------------------------------------------------------------------------

constexpr int kShadowSize = 2048;
// The shadow map covers a square of twice this many metres around the part of the world the camera looks at.
constexpr float kShadowReach = 130;

// Per vertex: position, normal, texture coordinates, tangent. Per instance: the model matrix and the colour.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 8) in vec4 aTangent;
layout(location = 3) in vec4 iColumn0;
layout(location = 4) in vec4 iColumn1;
layout(location = 5) in vec4 iColumn2;
layout(location = 6) in vec4 iColumn3;
layout(location = 7) in vec4 iColor;
out vec3 vNormal;
out vec4 vTangent;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec3 vShadow;
out float vHeight;
uniform vec3 uWind;
uniform float uSway;
uniform float uTime;
void main() {
    mat4 model = mat4(iColumn0, iColumn1, iColumn2, iColumn3);
    vec4 world = model * vec4(aPosition, 1.0);
    vHeight = world.y - iColumn3.y;
    if (uSway > 0.0) {
        // Grass and the like lean downwind, the more the higher above their root, and sway in gusts that
        // roll across the field with the wind.
        float speed = length(uWind.xz);
        if (speed > 0.01) {
            vec2 along = uWind.xz / speed;
            float roll = dot(iColumn3.xz, along) * 0.35 - uTime * (1.6 + 0.3 * speed);
            float lean = clamp(0.05 * speed + 0.035 * speed * sin(roll) + 0.01 * sin(uTime * 7.0 + iColumn3.x),
                               0.0, 0.7);
            float h = max(vHeight, 0.0);
            world.xz += along * (uSway * lean * h);
            world.y -= uSway * 0.5 * lean * lean * h;
        }
    }
    mat3 m = mat3(model);
    vec3 n = worldNormal(m, aNormal);
    vNormal = n;
    // Tangents lie in the surface: they follow the model matrix itself.
    vTangent = vec4(m * aTangent.xyz, aTangent.w);
    vWorld = world.xyz;
    vUv = aUv;
    vColor = iColor;
    vShadow = shadowCoords(world.xyz, n, 0.12);
    gl_Position = uViewProjection * world;
}
)";

// The lit surface, in order: the base picture; a normal map or, without one, close-up grain;
// large-scale variation on surfaces that face up; sun, sky and shadow; gloss; haze. Grain is full
// within 6 m and gone at 30 m. Level 12 of the base picture is its smallest mipmap, as sides are
// at most 4096 = 2^12 texels, so the variation is measured against the picture's mean colour and a
// plain white picture stays as it is. The mirror's share is 0.04 seen straight on and nears 1 at
// grazing angles, times uGloss.
const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vTangent;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in vec3 vShadow;
in float vHeight;
uniform sampler2D uBaseTexture;
uniform sampler2D uNormalTexture;
uniform bool uNormalMapped;
uniform vec4 uBaseColor;
uniform vec3 uEmissive;
uniform float uGlow;
uniform float uGloss;
uniform float uTime;
out vec4 fragColor;
// Waves on a glossy surface that faces up: the slope of a few travelling swells and a finer chop, fading
// with distance (where they would only flicker).
vec3 waves(vec3 n, vec2 p, float distance) {
    float fade = 1.0 - smoothstep(60.0, 600.0, distance);
    vec2 slope = vec2(0.0);
    slope += 0.10 * cos(dot(p, vec2(0.21, 0.13)) + uTime * 1.3) * vec2(0.21, 0.13);
    slope += 0.06 * cos(dot(p, vec2(-0.17, 0.31)) + uTime * 1.7) * vec2(-0.17, 0.31);
    slope += 0.02 * cos(dot(p, vec2(0.93, -0.61)) + uTime * 2.9) * vec2(0.93, -0.61);
    slope += 0.012 * cos(dot(p, vec2(-1.7, -1.1)) + uTime * 3.7) * vec2(-1.7, -1.1);
    return normalize(n + vec3(-slope.x, 0.0, -slope.y) * (8.0 * fade));
}
void main() {
    vec3 surface = normalize(vNormal);
    vec3 n = surface;
    vec3 base = texture(uBaseTexture, vUv).rgb;
    float distance = length(vWorld - uCameraPosition);
    if (uNormalMapped) {
        // The normal map, in the frame of the tangent (growing u), the bitangent (the picture's top) and
        // the surface normal.
        vec3 t = vTangent.xyz - surface * dot(surface, vTangent.xyz);
        if (dot(t, t) > 1e-10) {
            t = normalize(t);
            vec3 b = cross(surface, t) * vTangent.w;
            vec3 bent = texture(uNormalTexture, vUv).xyz * 2.0 - 1.0;
            n = normalize(t * bent.x + b * bent.y + surface * bent.z);
        }
    } else {
        // Detail: close up, the same picture at a finer scale adds grain that the base texels are too big
        // for.
        float near = 1.0 - smoothstep(6.0, 30.0, distance);
        if (near > 0.0) {
            vec3 fine = texture(uBaseTexture, vUv * 4.7).rgb;
            base *= 1.0 + (dot(fine - base, vec3(0.333)) * 0.7) * near;
        }
    }
    // Far ground: the picture at a scale of about 80 m breaks up the repeat of its tiles.
    if (surface.y > 0.7) {
        float macro = dot(texture(uBaseTexture, vWorld.xz * 0.0123).rgb - textureLod(uBaseTexture, vUv, 12.0).rgb,
                          vec3(0.333));
        base *= 1.0 + macro * 1.2;
    }
    vec3 albedo = base * uBaseColor.rgb * vColor.rgb;
    float shadow = softShadow(uShadowMap, vShadow);
    vec3 color = albedo * sunAndSky(n, surface, vHeight, shadow) + uEmissive * (0.15 + 0.85 * uGlow);
    if (uGloss > 0.0) {
        // A mirror of the sky (its gradient along the reflected ray) and of the sun, more of it at grazing
        // angles (Schlick's Fresnel term); water ripples.
        vec3 g = surface.y > 0.9 ? waves(n, vWorld.xz, distance) : n;
        vec3 v = normalize(vWorld - uCameraPosition);
        vec3 r = reflect(v, g);
        vec3 skyColor = mix(uSkyHorizon, uSkyTop, pow(clamp(r.y, 0.0, 1.0), 0.6));
        float fresnel = 0.04 + 0.96 * pow(1.0 - clamp(dot(-v, g), 0.0, 1.0), 5.0);
        vec3 glint = uLightColor * pow(max(dot(r, -uLightDirection), 0.0), 300.0) * 6.0 * shadow;
        color = mix(color, skyColor, fresnel * uGloss) + glint * uGloss;
    }
    fragColor = hazed(color, distance);
}
)";

// The shadow pass: depth only, the same instanced vertex layout.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iColumn0;
layout(location = 4) in vec4 iColumn1;
layout(location = 5) in vec4 iColumn2;
layout(location = 6) in vec4 iColumn3;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * mat4(iColumn0, iColumn1, iColumn2, iColumn3) * vec4(aPosition, 1.0);
}
)";

// The sky: each pixel of the screen's triangle looks up the sky along its view ray.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform float uGain;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0)), u.x), u.y);
}
void main() {
    vec3 d = normalize(uForward + uRight * vNdc.x * uTan.x + uUp * vNdc.y * uTan.y);
    if (d.y < 0.0) discard;
    vec3 sky = mix(uHorizon, uTop, pow(d.y, 0.6));
    // The sun's (or the moon's) disc, half a degree across with a soft rim, in its glow.
    float toward = dot(d, -uSunDirection);
    float sun = pow(max(toward, 0.0), 400.0) + 6.0 * smoothstep(0.99993, 0.99997, toward);
    // Clouds: noise on a layer high above, thinning towards the horizon; lit by the sun and the sky.
    if (d.y > 0.02) {
        vec2 p = d.xz / d.y * 1.6;
        float c = noise(p) * 0.5 + noise(p * 2.03 + 7.1) * 0.3 + noise(p * 4.1 + 3.7) * 0.2;
        c = smoothstep(0.5, 0.8, c) * smoothstep(0.02, 0.25, d.y);
        vec3 cloud = min(uHorizon * 1.6 + uSunColor * 0.25, vec3(1.0));
        sky = mix(sky, cloud, c * 0.8);
    }
    fragColor = vec4((sky + sun * uSunColor) * uGain, 1.0);
}
)";

Vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

// Sets a uniform of the program in use, so glUseProgram(program) must come first. A name that the
// linker dropped has location −1, which OpenGL ignores.
void setVec3(GLuint program, const char* name, Vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

// Lets refreshLentTextures() see whether a picture's bytes have changed since they were last
// decoded. Each byte is XORed in before the multiplication, which wraps at 64 bits, so order
// counts as well as content. A result of 0 becomes 1, so 0 cannot stand for real content.
std::uint64_t bytesHash(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h ? h : 1;
}

/// Fills the bound texture with one white pixel, drawn unfiltered.
void fillWhite() {
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // This texture has a single level, while OpenGL's default minifying filter expects mipmaps and
    // would make it incomplete. It also matters when white replaces a mipmapped picture in the
    // same texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

/// Fills the bound texture with a decoded RGBA picture, mipmapped and repeating.
void fillPicture(const unsigned char* pixels, int w, int h) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The mesh shader needs the repeat: it looks the picture up at 4.7 times its coordinates and
    // by world position, far outside 0 to 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

} // namespace

// [SECTION] meshes and textures
// ------------------------------------------------------------------------------

SceneRenderer::SceneRenderer() = default;

// The context that init() used must still be current. Deleting the name 0 does nothing in OpenGL,
// so an init() that stopped half way can be undone here too.
SceneRenderer::~SceneRenderer() {
    if (!meshProgram_) return; // never initialised: no context to free anything in
    for (auto& [name, m] : meshes_) {
        if (!m.ok) continue;
        glDeleteBuffers(1, &m.vertexBuffer);
        glDeleteBuffers(1, &m.indexBuffer);
        glDeleteBuffers(1, &m.instanceBuffer);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& [path, t] : textures_)
        if (t) glDeleteTextures(1, &t);
    for (auto& [name, t] : lentTextures_)
        glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &shadowMap_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteVertexArrays(1, &emptyVao_);
    skinned_.reset();
    effects_.reset();
    target_.reset();
    for (GLuint p : {meshProgram_, depthProgram_, skyProgram_})
        glDeleteProgram(p);
}

// Stops at the first part that cannot be made, with the reason in outError; draw() needs all of
// them. The mesh program comes first because the destructor takes it as the sign that there is
// something to free.
bool SceneRenderer::init(std::string& outError) {
    meshProgram_ = gl::buildLitProgram(kMeshVertex, kMeshFragment, outError);
    if (!meshProgram_) return false;
    depthProgram_ = gl::buildDepthProgram(kDepthVertex, outError);
    if (!depthProgram_) return false;
    skyProgram_ = gl::buildProgram(gl::kScreenTriangleVertex, kSkyFragment, outError);
    if (!skyProgram_) return false;
    glGenVertexArrays(1, &emptyVao_);

    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    fillWhite();

    glGenTextures(1, &shadowMap_);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Linear filtering of the comparison gives each lookup a 2 × 2 soft edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the comparison on, a shadow sampler's lookup returns whether the given depth is at most
    // the stored one, 1 for lit and 0 for shadowed, rather than the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
    // A framebuffer with depth alone has to say that it draws and reads no colour, or some drivers
    // call it incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        outError = "the shadow map's framebuffer is not complete";
        return false;
    }

    glUseProgram(meshProgram_);
    // Sampler units stay with the program once set, so this is done once: the base picture on unit
    // 0, the normal map on unit 2. draw() binds its textures to the same units.
    glUniform1i(glGetUniformLocation(meshProgram_, "uBaseTexture"), 0);
    glUniform1i(glGetUniformLocation(meshProgram_, "uNormalTexture"), 2);
    target_ = std::make_unique<PictureTarget>();
    if (!target_->init(outError)) return false;
    effects_ = std::make_unique<EffectRenderer>();
    if (!effects_->init(outError)) return false;
    skinned_ = std::make_unique<SkinnedRenderer>();
    return skinned_->init(outError);
}

// Lets through names relative to the mesh folder: "props/crate.glb#Lid" passes, while an absolute
// path, a drive letter or two dots in a row do not. mesh() asks this before it joins a name to a
// path.
bool SceneRenderer::validMeshName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    // As unsigned char, bytes from 0x80 up pass, so UTF-8 names work; as signed values they would
    // be negative and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == ':' || c == 0x7f) return false;
    return true;
}

// Gives 0 where texture() falls back to white, so that a caller can tell that there is no picture
// to show.
GLuint SceneRenderer::picture(const std::string& path) {
    GLuint t = texture(path);
    return t == whiteTexture_ ? 0 : t;
}

// Caches by path, failures included: the entry stays 0 after a failed load, and later calls return
// white without going to the disk again. A first load binds the new texture to the active unit, so
// callers must bind what they need afterwards.
GLuint SceneRenderer::texture(const std::string& path) {
    if (path.empty()) return whiteTexture_;
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second ? it->second : whiteTexture_;
    // Each picture is decoded once; one that cannot be read is logged once and drawn white.
    GLuint& slot = textures_[path];
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb_image expand each picture to RGBA, whatever number of
    // channels the file holds.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!pixels || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        log::error("renderer: picture '" + path + "' not loaded: " +
                   (pixels ? std::string("larger than 4096 pixels") : std::string(stbi_failure_reason())));
        stbi_image_free(pixels);
        return whiteTexture_;
    }
    glGenTextures(1, &slot);
    glBindTexture(GL_TEXTURE_2D, slot);
    fillPicture(pixels, w, h);
    stbi_image_free(pixels);
    return slot;
}

// Mesh parts store the id returned here, and it stays the same when the content changes: new bytes
// under the same name are filled into the same texture and show up without uploading the mesh
// again.
GLuint SceneRenderer::lentTexture(const std::string& name) {
    auto it = lentTextures_.find(name);
    if (it != lentTextures_.end()) return it->second.id;
    LentTexture& t = lentTextures_[name];
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    fillWhite();
    lentGeneration_ = 0; // fill it at the next refresh
    refreshLentTextures();
    return t.id;
}

// Runs at the start of each draw() and returns at once while assetfiles::generation() stands
// still. When it moves, the bytes of each lent texture are looked up and hashed, and just those
// whose hash differs are decoded again.
void SceneRenderer::refreshLentTextures() {
    if (lentGeneration_ == assetfiles::generation() && lentGeneration_ != 0) return;
    lentGeneration_ = assetfiles::generation();
    for (auto& [name, t] : lentTextures_) {
        const std::string* bytes = assetfiles::find("texture", name);
        if (!bytes) continue; // unloaded: kept for the copies still drawn
        const std::uint64_t hash = bytesHash(*bytes);
        if (hash == t.hash) continue;
        // Noted before decoding, so that bytes that fail to decode are tried and logged once, not
        // again at each new generation.
        t.hash = hash;
        // The bytes are outside input: decoded with limits, and a bad picture is logged and drawn white.
        int w = 0, h = 0, n = 0;
        // stb_image takes the length as an int; a larger size would not survive the cast, so such
        // a picture is not decoded at all.
        unsigned char* pixels = bytes->size() > static_cast<std::size_t>(INT_MAX)
                                    ? nullptr
                                    : stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                                            static_cast<int>(bytes->size()), &w, &h, &n, 4);
        glBindTexture(GL_TEXTURE_2D, t.id);
        if (!pixels || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
            log::error(
                "renderer: picture '" + name + "' of loaded content not drawn: " +
                (pixels ? std::string("larger than 4096 pixels") : std::string(stbi_failure_reason())));
            stbi_image_free(pixels);
            fillWhite();
            continue;
        }
        fillPicture(pixels, w, h);
        stbi_image_free(pixels);
    }
}

// Records the vertex layout in a vertex array, then turns the material runs into parts. Locations
// 0 to 2 and 8 read the static vertex buffer, 3 to 7 the instance buffer, whose storage draw()
// allocates. The bounds must already be computed, as the culling sphere comes from them. A mesh
// without a single drawable part is logged and not ok.
SceneRenderer::GpuMesh SceneRenderer::upload(const MeshData& data, const std::string& path) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The shader reads the tangent and its sign as one vec4, so the sign must directly follow the
    // three floats.
    static_assert(offsetof(MeshVertex, tangentSign) == offsetof(MeshVertex, tangent) + 3 * sizeof(float));
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, tangent)));
    glGenBuffers(1, &m.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceBuffer);
    // Four matrix columns and the colour, stepping once per instance. Their pointers are left to
    // bindInstances(), because visible instances and casters start at different places in the
    // buffer.
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());

    std::vector<SubMesh> runs = data.subMeshes;
    // A mesh without runs becomes one run over all its indices; material −1 leaves it white.
    if (runs.empty()) runs.push_back({0, static_cast<std::uint32_t>(data.indices.size()), -1});
    for (const SubMesh& run : runs) {
        if (run.indexCount == 0 || run.firstIndex + run.indexCount > data.indices.size()) continue;
        GpuPart part;
        part.firstIndex = static_cast<GLsizei>(run.firstIndex);
        part.indexCount = static_cast<GLsizei>(run.indexCount);
        part.texture = whiteTexture_;
        if (run.material >= 0 && run.material < static_cast<int>(data.materials.size())) {
            const MeshMaterial& mat = data.materials[static_cast<std::size_t>(run.material)];
            part.texture =
                mat.baseColorLent ? lentTexture(mat.baseColorTexture) : texture(mat.baseColorTexture);
            if (!mat.normalTexture.empty()) {
                part.normalTexture = texture(mat.normalTexture);
                if (part.normalTexture == whiteTexture_) part.normalTexture = 0; // unreadable: not bent
            }
            part.color[0] = mat.baseColor.r;
            part.color[1] = mat.baseColor.g;
            part.color[2] = mat.baseColor.b;
            part.color[3] = mat.baseColor.a;
            part.emissive[0] = mat.emissive.x;
            part.emissive[1] = mat.emissive.y;
            part.emissive[2] = mat.emissive.z;
            part.gloss = std::clamp(mat.gloss, 0.0f, 1.0f);
        }
        m.parts.push_back(part);
    }
    // The sphere around the bounding box: its middle and half its diagonal. For the box primitive,
    // from −0.5 to 0.5, the radius is 0.5 * √3 ≈ 0.87.
    m.center = (data.boundsMin + data.boundsMax) * 0.5f;
    m.radius = (data.boundsMax - data.boundsMin).length() * 0.5f;
    m.ok = !m.parts.empty();
    if (!m.ok) log::error("renderer: mesh '" + path + "' has no triangles to draw");
    return m;
}

void SceneRenderer::placeScatter(const Scatter& scatter, ScatterSet& set) {
    constexpr float kCell = 16; // metres: small enough to cull, large enough to keep the cells few
    // draw() compares these two with the Scatter to decide whether the cells still hold.
    set.revision = scatter.revision();
    set.mesh = scatter.mesh;
    set.cells.clear();
    const GpuMesh* m = mesh(scatter.mesh);
    if (!m) return;
    // Maps a grid square to its index in set.cells; an index stays valid while the vector grows,
    // where a pointer would not.
    std::map<std::pair<int, int>, std::size_t> cellOf;
    float largest = 0;
    for (const ScatterCopy& copy : scatter.place()) {
        // floor, not a plain cast, so that the squares on both sides of zero have the same size: x
        // = −3 lies in square −1 (−16 to 0, centre −8), where a cast would give square 0.
        const auto key = std::make_pair(static_cast<int>(std::floor(copy.position.x / kCell)),
                                        static_cast<int>(std::floor(copy.position.z / kCell)));
        auto [it, added] = cellOf.emplace(key, set.cells.size());
        if (added) {
            ScatterCell cell;
            cell.center = {(static_cast<float>(key.first) + 0.5f) * kCell, copy.position.y,
                           (static_cast<float>(key.second) + 0.5f) * kCell};
            set.cells.push_back(std::move(cell));
        }
        Mat4 model =
            Mat4::trs(copy.position, Quat::euler({0, copy.yaw, 0}), {copy.scale, copy.scale, copy.scale});
        Instance instance{};
        std::copy(std::begin(model.m), std::end(model.m), instance.model);
        const Color& c = scatter.color;
        instance.color[0] = c.r * copy.brightness;
        instance.color[1] = c.g * copy.brightness;
        instance.color[2] = c.b * copy.brightness;
        instance.color[3] = c.a;
        set.cells[it->second].instances.push_back(instance);
        largest = std::max(largest, copy.scale);
    }
    // A cell's sphere holds its square and the mesh at its largest copy, lifted to the mesh's middle.
    for (ScatterCell& cell : set.cells) {
        cell.center.y += m->center.y * largest;
        cell.radius = kCell * 0.7072f + (m->radius + m->center.length()) * largest;
    }
}

// Finds a mesh by name and loads it on first use: a primitive, else lent content, else a file. The
// result is null for a mesh that cannot be drawn, and that outcome is kept in meshes_ just like a
// good one, so callers can ask for the same name several times a frame, as draw() does.
SceneRenderer::GpuMesh* SceneRenderer::mesh(const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second.ok ? &it->second : nullptr;
    // Each name is resolved once; a missing or bad mesh is logged once and then drawn as nothing.
    GpuMesh& slot = meshes_[name];
    MeshData data;
    if (meshes::isPrimitive(name)) {
        data = meshes::primitive(name);
    } else if (!validMeshName(name)) {
        log::error("renderer: mesh name '" + name + "' is not a valid asset name");
    } else {
        // "file#Node" is one node of the file, in its own frame (a part that its object moves).
        const std::size_t hash = name.find('#');
        const std::string file = name.substr(0, hash);
        const std::string node = hash == std::string::npos ? std::string() : name.substr(hash + 1);
        std::string err;
        bool loaded = false;
        if (const std::string* lent = assetfiles::find("mesh", file)) {
            loaded = loadGltfMeshFromMemory(*lent, "mesh '" + file + "'", data, err, {}, node);
        } else {
            std::string base = (meshFolder_.empty() ? std::string("meshes") : meshFolder_) + "/" + file;
            // The name is tried as given, then with each ending: "crate" looks for meshes/crate,
            // meshes/crate.glb and meshes/crate.gltf. The first regular file found settles it,
            // even if it then fails to load.
            for (const char* ext : {"", ".glb", ".gltf"}) {
                std::string path = base + ext;
                std::error_code ec;
                if (!std::filesystem::is_regular_file(path, ec)) continue;
                loaded = loadGltfMesh(path, data, err, {}, node);
                break;
            }
        }
        if (!loaded)
            log::error("renderer: mesh '" + name + "' not loaded: " + (err.empty() ? "no such file" : err));
    }
    if (!data.empty()) slot = upload(data, name);
    return slot.ok ? &slot : nullptr;
}

// Points the instance attributes at the stretch of the buffer that starts at firstInstance, which
// gives the draw a base instance. The pointers are stored in the bound vertex array, so m.vao must
// be bound before the call. Within an instance the matrix columns start at bytes 0, 16, 32 and 48
// and the colour at 64.
void SceneRenderer::bindInstances(GpuMesh& m, std::size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceBuffer);
    std::size_t base = firstInstance * sizeof(Instance);
    for (GLuint i = 0; i < 5; ++i)
        glVertexAttribPointer(
            3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(base + i * 4 * sizeof(float))));
}

// [SECTION] sky
// ----------------------------------------------------------------------------------------------

void SceneRenderer::drawSky(const Mat4& cam, float fov, float aspect, Vec3 lightDir, Vec3 lightColor,
                            float gain) {
    const SkyMaterial& sky = RenderSettings::skybox();
    glUseProgram(skyProgram_);
    setVec3(skyProgram_, "uRight", cam.transformDirection({1, 0, 0}));
    setVec3(skyProgram_, "uUp", cam.transformDirection({0, 1, 0}));
    setVec3(skyProgram_, "uForward", cam.transformDirection({0, 0, 1}));
    // Half the view's height at distance 1 and, times the aspect, half its width: 60° at 16:9
    // gives 0.577 and 1.026. The shader scales the camera's axes by these to get each pixel's ray.
    float t = std::tan(fov * kDeg2Rad * 0.5f);
    glUniform2f(glGetUniformLocation(skyProgram_, "uTan"), t * aspect, t);
    setVec3(skyProgram_, "uTop", rgb(sky.top));
    setVec3(skyProgram_, "uHorizon", rgb(sky.horizon));
    setVec3(skyProgram_, "uSunDirection", lightDir);
    setVec3(skyProgram_, "uSunColor", lightColor);
    glUniform1f(glGetUniformLocation(skyProgram_, "uGain"), gain);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// [SECTION] frame
// --------------------------------------------------------------------------------------------

FrameStats SceneRenderer::draw(Runtime& runtime, int width, int height) {
    // The steps of a frame, in the order their results are needed: choose camera and light; gather
    // instances by mesh, for the view and for the shadows; upload them; draw the shadow map; draw
    // sky, meshes, bodies and effects into the target; present it. Meshes and their pictures are
    // loaded on the way, when a renderer first names them.
    FrameStats stats;
    refreshLentTextures();
    width = std::max(width, 1);
    height = std::max(height, 1);
    float aspect = static_cast<float>(width) / static_cast<float>(height);

    // The main camera: the active, enabled camera of highest depth.
    Camera* camera = nullptr;
    for (Camera* c : runtime.findObjectsOfType<Camera>())
        if (c->enabled() && (!camera || c->depth > camera->depth)) camera = c;
    // The projection uses the tangent of half this angle, which is 0 at 0° and has no finite value
    // at 180°.
    float fov = camera ? std::clamp(camera->fieldOfView, 1.0f, 179.0f) : 60.0f;
    view_ = {camera != nullptr, fov};
    // The camera's own scale is left out: it must not stretch the picture, and rigidInverse() is
    // applied to this matrix below.
    Mat4 camWorld = camera
                        ? Mat4::trs(camera->transform().position(), camera->transform().rotation(), {1, 1, 1})
                        : Mat4::identity();
    const SkyMaterial& sky = RenderSettings::skybox();
    // Below scopeFieldOfView_, that is through a scope, the sky's scopeGain brightens or darkens
    // the picture; otherwise the gain is 1. The same value goes to the sky, the lighting of meshes
    // and bodies, and the effects, so that they match.
    const float gain = camera && fov < scopeFieldOfView_ ? std::clamp(sky.scopeGain, 0.0f, 8.0f) : 1.0f;

    // The sun (or the moon): the first active directional light, tinted by the sky.
    Vec3 lightDir{0, -1, 0}, lightColor{0, 0, 0};
    // Without such a light the colour stays black: lit is false below, and the shadow pass draws
    // nothing.
    for (Light* l : runtime.findObjectsOfType<Light>()) {
        if (!l->enabled() || l->type != LightType::Directional) continue;
        lightDir = l->transform().forward().normalized();
        Vec3 tint = rgb(sky.lightTint);
        Vec3 c = rgb(l->color) * std::max(l->intensity, 0.0f);
        lightColor = {c.x * tint.x, c.y * tint.y, c.z * tint.z};
        break;
    }

    // A near plane at 0, or one that meets the far plane, would make the projection divide by
    // zero.
    float nearClip = camera ? std::max(camera->nearClip, 0.001f) : 0.1f;
    float farClip = camera ? std::max(camera->farClip, nearClip * 2) : 1000.0f;
    Mat4 flipZ;
    flipZ.at(2, 2) = -1; // the engine's eye space looks along +Z, OpenGL's along −Z
    Mat4 viewProjection = Mat4::perspective(fov, aspect, nearClip, farClip) * flipZ * camWorld.rigidInverse();
    view_.viewProjection = viewProjection;

    // The light's view: an orthographic box around the stretch of world in front of the camera, snapped to
    // whole shadow texels so that shadow edges do not crawl as the camera turns.
    Vec3 camPos = camWorld.transformPoint({0, 0, 0}), camForward = camWorld.transformDirection({0, 0, 1});
    // Distances for levels of detail as a 60° view would show them: through a scope things look nearer.
    const float detailScale = std::tan(fov * 0.5f * kDeg2Rad) / std::tan(30.0f * kDeg2Rad);
    // The middle of the shadow map's square: 0.8 * 130 = 104 m ahead, or half way to the far plane
    // if that is nearer. The square reaches 130 m each way, so the camera's own place stays inside
    // it.
    Vec3 focus = camPos + camForward * std::min(kShadowReach * 0.8f, farClip * 0.5f);
    // A light from straight above or below is parallel to the usual up vector, which would leave
    // lookRotation() no sideways direction to build from.
    Vec3 up = std::abs(lightDir.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    Mat4 lightRotation = Mat4::trs({0, 0, 0}, Quat::lookRotation(lightDir, up), {1, 1, 1}).rigidInverse();
    Vec3 f = lightRotation.transformPoint(focus);
    // A texel covers 260 m / 2048 ≈ 0.127 m. A focus at x = 10 lies 78.77 texels out and is moved
    // back to texel 78, at 9.902 m, so the map moves over the world in whole texels. Depth is not
    // snapped; the box reaches 400 m before and behind the focus along the light.
    const float texel = 2 * kShadowReach / static_cast<float>(kShadowSize), depth = 400.0f;
    f.x = std::floor(f.x / texel) * texel;
    f.y = std::floor(f.y / texel) * texel;
    Mat4 ortho;
    ortho.at(0, 0) = 1 / kShadowReach;
    ortho.at(0, 3) = -f.x / kShadowReach;
    ortho.at(1, 1) = 1 / kShadowReach;
    ortho.at(1, 3) = -f.y / kShadowReach;
    ortho.at(2, 2) = 1 / depth;
    ortho.at(2, 3) = -f.z / depth;
    Mat4 lightViewProjection = ortho * lightRotation;

    // Gather the instances: those in view, and those that cast shadows onto what is in view. A caster
    // counts when it lies in the shadow map's box and, seen from the light, overlaps the part of the view
    // that the visible objects cover, without lying wholly beyond it: with the camera on the empty sky
    // the shadow pass draws nothing.
    for (auto& [name, b] : batches_) {
        // Batches outlive the frame and are emptied rather than erased, so that their vectors keep
        // their memory. A mesh no longer in use has an empty batch, which the passes below skip.
        b.visible.clear();
        b.casters.clear();
        b.sway = 0;
    }
    const bool lit = camera && (lightColor.x + lightColor.y + lightColor.z) > 0;
    candidates_.clear();
    // The box starts inside out; with nothing in view it stays so, and no candidate can overlap
    // it.
    float rx0 = 1e30f, ry0 = 1e30f, rx1 = -1e30f, ry1 = -1e30f; // the receivers' box, light space
    // The view as far as shadows reach, in light space: its corners' box.
    float vx0 = 1e30f, vy0 = 1e30f, vx1 = -1e30f, vy1 = -1e30f, vz1 = -1e30f;
    {
        // The view is cut at 260 m, twice the shadow map's reach, so that a far plane at 5000 m
        // does not stretch the box.
        float reach = std::min(farClip, 2 * kShadowReach), ty = std::tan(fov * kDeg2Rad * 0.5f),
              tx = ty * aspect;
        Vec3 right = camWorld.transformDirection({1, 0, 0}), upward = camWorld.transformDirection({0, 1, 0});
        for (float d : {nearClip, reach})
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    Vec3 corner = camPos + (camForward + right * (sx * tx) + upward * (sy * ty)) * d;
                    Vec3 l = lightRotation.transformPoint(corner);
                    vx0 = std::min(vx0, l.x);
                    vx1 = std::max(vx1, l.x);
                    vy0 = std::min(vy0, l.y);
                    vy1 = std::max(vy1, l.y);
                    // Along the light just the far end is kept: a caster nearer to the light than
                    // the view can still throw its shadow into it.
                    vz1 = std::max(vz1, l.z);
                }
    }
    if (camera) {
        const ViewVolume viewPlanes(viewProjection), lightPlanes(lightViewProjection);
        for (MeshRenderer* r : runtime.findObjectsOfType<MeshRenderer>()) {
            if (!r->enabled()) continue;
            GpuMesh* m = mesh(r->mesh);
            if (!m) continue;
            const Transform& t = r->transform();
            Vec3 scale = t.lossyScale();
            Mat4 model = Mat4::trs(t.position(), t.rotation(), scale);
            Vec3 center = model.transformPoint(m->center);
            // The sphere must hold the mesh at its largest stretch, and a mirrored axis has a
            // negative scale: (1, −3, 2) multiplies the radius by 3.
            float radius = m->radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
            bool inView = viewPlanes.touches(center, radius);
            bool inBox = lit && lightPlanes.touches(center, radius);
            if (!inView) ++stats.culled;
            if (!inView && !inBox) continue;
            // Points at the renderer's own mesh name instead of copying it, so a candidate is good
            // only while that renderer lives; the list is read further down in this call and
            // cleared in the next. Casters cannot be chosen yet, because the receivers' box is
            // complete only after the loop.
            Candidate c{{}, &r->mesh, lightRotation.transformPoint(center), radius, inView, inBox};
            std::copy(std::begin(model.m), std::end(model.m), c.instance.model);
            c.instance.color[0] = r->color.r;
            c.instance.color[1] = r->color.g;
            c.instance.color[2] = r->color.b;
            c.instance.color[3] = r->color.a;
            if (inView) {
                rx0 = std::min(rx0, c.lightCenter.x - radius);
                rx1 = std::max(rx1, c.lightCenter.x + radius);
                ry0 = std::min(ry0, c.lightCenter.y - radius);
                ry1 = std::max(ry1, c.lightCenter.y + radius);
            }
            candidates_.push_back(c);
        }
    }
    // Narrowed to the overlap of both boxes: a large ground mesh in view has a huge sphere, and
    // without the view's own box nearly everything around would count as a caster.
    rx0 = std::max(rx0, vx0);
    rx1 = std::min(rx1, vx1);
    ry0 = std::max(ry0, vy0);
    ry1 = std::min(ry1, vy1);
    for (const Candidate& c : candidates_) {
        // The sphere's extent against the box on x and y, and its side nearest to the light
        // against the view's far end. With the box from 0 to 50 on x, a sphere at 54 with radius 5
        // reaches back to 49 and counts; one at 56 does not.
        bool casts = c.inShadowBox && c.lightCenter.x + c.radius >= rx0 &&
                     c.lightCenter.x - c.radius <= rx1 && c.lightCenter.y + c.radius >= ry0 &&
                     c.lightCenter.y - c.radius <= ry1 && c.lightCenter.z - c.radius <= vz1;
        if (!c.inView && !casts) continue;
        auto it = batches_.find(*c.mesh);
        if (it == batches_.end()) it = batches_.emplace(*c.mesh, Batch{}).first;
        if (c.inView) it->second.visible.push_back(c.instance);
        if (casts) it->second.casters.push_back(c.instance);
    }
    // Scattered copies: whole cells in view and within their draw distance join their mesh's batch.
    if (camera) {
        const ViewVolume viewPlanes(viewProjection);
        // The marks are cleared here and set again for each enabled Scatter met; sets left
        // unmarked are erased after the loop, so that none outlives its Scatter.
        for (auto& [key, set] : scatters_)
            set.seen = false;
        for (Scatter* sc : runtime.findObjectsOfType<Scatter>()) {
            if (!sc->enabled() || !mesh(sc->mesh)) continue;
            ScatterSet& set = scatters_[sc];
            set.seen = true;
            if (set.revision != sc->revision() || set.mesh != sc->mesh) placeScatter(*sc, set);
            set.drawDistance = sc->drawDistance;
            set.castShadows = sc->castShadows;
            Batch* batch = nullptr;
            const float far2 = set.drawDistance * set.drawDistance;
            for (const ScatterCell& cell : set.cells) {
                const float d = (cell.center - camPos).length();
                // With a draw distance of 100 and a radius of 12, a cell is dropped beyond 112,
                // taken whole up to 88 and sorted copy by copy in between.
                if (d > set.drawDistance + cell.radius || !viewPlanes.touches(cell.center, cell.radius)) {
                    stats.culled += static_cast<int>(cell.instances.size());
                    continue;
                }
                if (!batch) {
                    batch = &batches_[set.mesh];
                    // The batch is shared with whatever else uses this mesh, and sway is one
                    // uniform per batch, so the largest sway holds for all of it.
                    batch->sway = std::max(batch->sway, std::clamp(sc->sway, 0.0f, 4.0f));
                }
                // Marks where this cell's copies begin in the batch, to count them and to copy
                // them to the casters below.
                const std::size_t before = batch->visible.size();
                if (d + cell.radius <= set.drawDistance) {
                    batch->visible.insert(batch->visible.end(), cell.instances.begin(), cell.instances.end());
                } else {
                    // A cell across the draw distance: copy by copy.
                    for (const Instance& i : cell.instances) {
                        const Vec3 at{i.model[12], i.model[13], i.model[14]};
                        if ((at - camPos).sqrLength() <= far2) batch->visible.push_back(i);
                    }
                    stats.culled +=
                        static_cast<int>(cell.instances.size() - (batch->visible.size() - before));
                }
                // Scattered copies cast shadows when they are drawn themselves; those in culled
                // cells or past the draw distance cast none.
                if (set.castShadows && lit)
                    batch->casters.insert(batch->casters.end(), batch->visible.begin() + before,
                                          batch->visible.end());
            }
        }
        std::erase_if(scatters_, [](const auto& entry) { return !entry.second.seen; });
    }
    // One upload per mesh: the visible instances, then the casters.
    std::vector<Instance> staging;
    for (auto& [name, b] : batches_) {
        if (b.visible.empty() && b.casters.empty()) continue;
        GpuMesh* m = mesh(name);
        if (!m) continue;
        // The casters start at b.visible.size() in the buffer. The shadow pass computes its offset
        // from this order, so the two places must change together.
        staging.assign(b.visible.begin(), b.visible.end());
        staging.insert(staging.end(), b.casters.begin(), b.casters.end());
        glBindBuffer(GL_ARRAY_BUFFER, m->instanceBuffer);
        // Grows to at least double, so that a slowly rising count does not reallocate each frame:
        // from 100, a need of 120 gives 200 and a need of 500 gives 500. The new storage has no
        // content until glBufferSubData fills it.
        if (staging.size() > m->instanceCapacity) {
            m->instanceCapacity = std::max(staging.size(), m->instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->instanceCapacity * sizeof(Instance)),
                         nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staging.size() * sizeof(Instance)),
                        staging.data());
    }

    // The shadow pass.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (lit) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE); // thin parts (walls of one face, leaves) cast from either side
        // Pushes the stored depth a little away from the light, more on slopes, so that a lit
        // surface does not shadow itself.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram_);
        glUniformMatrix4fv(glGetUniformLocation(depthProgram_, "uLightViewProjection"), 1, GL_FALSE,
                           lightViewProjection.m);
        for (auto& [name, b] : batches_) {
            if (b.casters.empty()) continue;
            GpuMesh* m = mesh(name);
            if (!m) continue;
            glBindVertexArray(m->vao);
            // Starts past the visible instances. One draw then covers the whole index buffer,
            // since depth needs no materials.
            bindInstances(*m, b.visible.size());
            glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.casters.size()));
            ++stats.drawCalls;
            ++stats.shadowDrawCalls;
        }
        skinned_->drawShadows(runtime, lightViewProjection, stats);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // The shadow pass works with its own framebuffer and viewport; both are set to the picture
    // here, before anything visible is drawn.
    target_->bind(width, height, wantedAntiAliasing_);

    glViewport(0, 0, width, height);
    // Below the horizon the sky draws nothing: the ground and the horizon's land should cover it all.
    const Vec3 below = rgb(sky.horizon) * (0.55f * gain);
    const Color clear = clearColor_.value_or(Color{below.x, below.y, below.z, 1});
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The sky is drawn first and writes no depth, so that what follows covers it, however far away
    // it is.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    drawSky(camWorld, fov, aspect, lightDir, lightColor, gain);
    ++stats.drawCalls;
    // Comes before the camera check, so that effects move on even in frames without a camera.
    effects_->update(runtime.time().deltaTime, camWorld, fov, aspect);
    // Without a camera the picture is the sky alone, seen from the identity pose, and must still
    // be presented.
    if (!camera) {
        target_->present(width, height);
        return stats;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // outward cross(b − a, c − a) in a left-handed frame turns clockwise on screen
    // Density times distance comes to twice the haze at the far plane, wherever that lies: haze 1
    // and a far plane at 1000 m give 0.002 per metre.
    const float fogDensity = 2.0f * std::clamp(sky.haze, 0.0f, 10.0f) / farClip;
    const SceneLighting lighting{viewProjection,      lightDir,    lightColor, rgb(sky.top),
                                 rgb(sky.horizon),    sky.ambient, camPos,     fogDensity,
                                 lightViewProjection, shadowMap_,  gain};
    glUseProgram(meshProgram_);
    gl::setSceneLighting(meshProgram_, lighting);
    glUniform1f(glGetUniformLocation(meshProgram_, "uGlow"), std::clamp(sky.glow, 0.0f, 4.0f));
    GLint baseColor = glGetUniformLocation(meshProgram_, "uBaseColor");
    GLint emissive = glGetUniformLocation(meshProgram_, "uEmissive");
    GLint normalMapped = glGetUniformLocation(meshProgram_, "uNormalMapped");
    GLint gloss = glGetUniformLocation(meshProgram_, "uGloss");
    glUniform1f(glGetUniformLocation(meshProgram_, "uTime"), static_cast<float>(runtime.time().time));
    glUniform3f(glGetUniformLocation(meshProgram_, "uWind"), RenderSettings::wind().x,
                RenderSettings::wind().y, RenderSettings::wind().z);
    GLint sway = glGetUniformLocation(meshProgram_, "uSway");

    for (auto& [name, b] : batches_) {
        if (b.visible.empty()) continue;
        GpuMesh* m = mesh(name);
        if (!m) continue;
        glBindVertexArray(m->vao);
        // The shadow pass may have left this vertex array pointing at the casters, so it is
        // pointed back to the start.
        bindInstances(*m, 0);
        glUniform1f(sway, b.sway);
        for (const GpuPart& part : m->parts) {
            // Goes to unit 0, which must be the active one; that is why the branch below switches
            // back after binding the normal map.
            glBindTexture(GL_TEXTURE_2D, part.texture);
            glUniform1i(normalMapped, part.normalTexture != 0);
            if (part.normalTexture) {
                glActiveTexture(GL_TEXTURE2);
                glBindTexture(GL_TEXTURE_2D, part.normalTexture);
                glActiveTexture(GL_TEXTURE0);
            }
            glUniform4fv(baseColor, 1, part.color);
            glUniform3fv(emissive, 1, part.emissive);
            glUniform1f(gloss, part.gloss);
            // The offset is in bytes: a part that starts at index 300 begins 1200 bytes into the
            // index buffer.
            glDrawElementsInstanced(
                GL_TRIANGLES, part.indexCount, GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(part.firstIndex) * sizeof(std::uint32_t)),
                static_cast<GLsizei>(b.visible.size()));
            ++stats.drawCalls;
            stats.triangles += static_cast<std::uint64_t>(part.indexCount / 3) * b.visible.size();
        }
        // Counted per batch, not per part: ten visible copies of a mesh with three parts are ten
        // instances in three draw calls.
        stats.instances += static_cast<int>(b.visible.size());
    }
    // Skinned bodies: the same camera, light, shadows, haze and gain, skinned on the GPU.
    const ViewVolume bodiesVolume(viewProjection);
    // detailScale is 1 at a 60° view and about 0.09 at 6°, so for levels of detail a body 500 m
    // away then counts as one at about 45 m.
    skinned_->draw(runtime, lighting, {camPos, detailScale, &bodiesVolume}, stats);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    // Effects come after the solid meshes and bodies but still go into the target, so that
    // present() carries them to the window with the rest.
    effects_->draw(viewProjection, camWorld.transformDirection({1, 0, 0}),
                   camWorld.transformDirection({0, 1, 0}), gain, *camera, fov < scopeFieldOfView_, stats);
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    target_->present(width, height);
    return stats;
}

} // namespace qs
