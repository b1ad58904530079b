/*
 * Turns the effects the game asks for into particles held on the CPU and draws them as blended,
 * instanced sprites. init() must succeed first, as it makes the program and the buffer that draw()
 * fills. Once a frame update() adds new particles, tops up the dust in the wind, ages and moves
 * the pool and drops what has expired; draw() then copies the survivors into the buffer, one batch
 * per blend mode. Particles refer to their effect by its place in a list of names, through which a
 * camera can hide some effects.
 */
#include "render/EffectRenderer.h"

#include "core/GameObject.h"
#include "graphics/Graphics.h"
#include "render/GlProgram.h"
#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qs {

namespace {

// Caps the pool and sizes the GPU buffer, so a batch from draw() fits even if it holds the whole
// pool.
constexpr std::size_t kMaxParticles = 2048;

// Camera-facing round sprites, one instance per particle.
const char* kParticleVertex = R"(
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vCorner = c;
    vColor = iColor;
    vec3 p = iPositionSize.xyz + (uRight * c.x + uUp * c.y) * iPositionSize.w;
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

// r is the squared distance from the centre, so the square's corners are cut off and the rest
// fades smoothly: halfway out r is 0.25 and the opacity is 0.5625 of the full. The colour is
// multiplied by alpha here, as the blend functions in draw() expect.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
uniform float uGain;
out vec4 fragColor;
void main() {
    float r = dot(vCorner, vCorner);
    if (r > 1.0) discard;
    float a = vColor.a * (1.0 - r) * (1.0 - r);
    fragColor = vec4(vColor.rgb * uGain * a, a);
}
)";

// The base values of one effect, which update() scales and varies per particle. A negative gravity
// makes it rise.
struct EffectLook {
    int count;
    float speed, life, size, grow, gravity;
    float color[4];
    bool additive;
};

EffectLook effectLook(const std::string& name) {
    if (name == "sparks") return {14, 9.0f, 0.35f, 0.05f, 0.0f, 9.8f, {1.0f, 0.8f, 0.35f, 1}, true};
    if (name == "body") return {14, 1.8f, 0.7f, 0.2f, 0.35f, 3.0f, {0.7f, 0.04f, 0.04f, 0.95f}, false};
    if (name == "muzzle") return {6, 2.5f, 0.05f, 0.11f, 0.6f, 0.0f, {1.0f, 0.75f, 0.3f, 1}, true};
    // The shot's smoke: a slow grey cloud drifting up from the muzzle.
    if (name == "smoke") return {8, 0.6f, 1.6f, 0.12f, 0.5f, -0.25f, {0.72f, 0.72f, 0.7f, 0.45f}, false};
    // Powder thrown up from snow: the dust's puff, white.
    if (name == "snow") return {12, 1.4f, 1.3f, 0.28f, 0.9f, -0.3f, {0.94f, 0.96f, 1.0f, 0.85f}, false};
    // Also the answer for a name that is not listed above, so an unknown effect still shows.
    return {12, 1.4f, 1.3f, 0.28f, 0.9f, -0.3f, {0.62f, 0.54f, 0.42f, 0.8f}, false}; // dust
}

void setVec3(GLuint program, const char* name, Vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

} // namespace

EffectRenderer::~EffectRenderer() {
    if (!program_) return; // never initialised: no context to free anything in
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

bool EffectRenderer::init(std::string& outError) {
    program_ = gl::buildProgram(kParticleVertex, kParticleFragment, outError);
    if (!program_) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxParticles * sizeof(ParticleVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    // Reads position and size as one vec4, so size must stay right behind position in
    // ParticleVertex. The divisor of 1 steps the attribute once per particle, not once per corner.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), nullptr);
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
    glVertexAttribDivisor(1, 1);
    glBindVertexArray(0);
    return true;
}

float EffectRenderer::random() {
    seed_ = seed_ * 1664525u + 1013904223u; // a fixed sequence: screenshots stay repeatable
    // The top 24 of the 32 bits fit a float exactly, which gives 0 up to but not including 1.
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

// Names are appended and not removed here, so an index kept in a particle stays valid.
int EffectRenderer::effectIndex(const std::string& name) {
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) it = names_.insert(names_.end(), name);
    return static_cast<int>(it - names_.begin());
}

void EffectRenderer::spawnWindDust(float dt, const Mat4& cameraWorld, float fovDegrees, float aspect) {
    const Vec3 wind = RenderSettings::wind();
    const float speed = wind.length();
    if (speed < 0.5f || dt <= 0) {
        dustOwed_ = 0;
        return;
    }
    // A few dozen motes a second in a strong wind, where a mote is readable: about where the view is 12 m
    // high, so that the scope shows them drift past the target as well.
    dustOwed_ = std::min(dustOwed_ + dt * 5.0f * std::min(speed, 12.0f), 32.0f);
    // The view's height at one metre's distance. At 60 degrees it is 1.155, which puts the reach
    // at 10.4 m; at 5 degrees it is 0.087 and the reach grows to about 137 m.
    const float perMetre = 2 * std::tan(fovDegrees * 0.5f * 3.14159265f / 180);
    const float reach = std::clamp(12.0f / perMetre, 6.0f, 600.0f);
    const Vec3 eye = cameraWorld.transformPoint({0, 0, 0});
    const Vec3 right = cameraWorld.transformDirection({1, 0, 0}),
               up = cameraWorld.transformDirection({0, 1, 0}),
               ahead = cameraWorld.transformDirection({0, 0, 1});
    const int effect = effectIndex("wind dust");
    // The fraction of a mote still owed carries over to the next frame: a wind of 6 m/s owes 30 a
    // second, so at 60 frames a second one appears every other frame. Stopping 128 short of the
    // cap leaves room for the game's own effects.
    for (; dustOwed_ >= 1 && particles_.size() < kMaxParticles - 128; dustOwed_ -= 1) {
        const float d = reach * (0.35f + 0.9f * random());
        const float half = 0.5f * d * perMetre;
        Particle p{};
        // Spread across the view's width, and started upwind by 0.6 of half its height so that the
        // wind carries the motes into the picture.
        p.position = eye + ahead * d + right * ((random() * 2 - 1) * half * aspect) +
                     up * ((random() * 1.6f - 1) * half) - wind.normalized() * (half * 0.6f);
        p.velocity = Vec3{random() - 0.5f, (random() - 0.5f) * 0.6f, random() - 0.5f} * (0.15f * speed);
        p.life = 2.0f + 1.5f * random();
        p.size = 0.004f * d * perMetre * (0.6f + 0.8f * random());
        p.effect = effect;
        p.drifts = true;
        const float c[4] = {0.86f, 0.8f, 0.68f, 0.32f};
        std::copy(std::begin(c), std::end(c), p.color);
        particles_.push_back(p);
    }
}

void EffectRenderer::update(float dt, const Mat4& cameraWorld, float fovDegrees, float aspect) {
    // A puff far away through the scope would be a pixel: effects grow so that each stays about a
    // hundredth of the view's height across (a miss shows where it struck even at 300 m).
    const Vec3 eye = cameraWorld.transformPoint({0, 0, 0});
    const float viewHeightPerMetre = 2 * std::tan(fovDegrees * 0.5f * 3.14159265f / 180);
    for (const VisualEffect& e : VisualEffects::take()) {
        EffectLook look = effectLook(e.name);
        const int effect = effectIndex(e.name);
        // At 300 m in a 5 degree view the picture is 26.2 m high, so readable is 0.31 m and sparks
        // of 0.05 m are scaled by 6.3. Speed and growth take the same factor below, which keeps
        // the puff's proportions; close up the factor stays 1.
        const float readable = 0.012f * distance(eye, e.point) * viewHeightPerMetre;
        const float grow = std::max(1.0f, readable / look.size);
        Vec3 n = e.normal.sqrLength() > 1e-6f ? e.normal.normalized() : Vec3{0, 1, 0};
        for (int i = 0; i < look.count && particles_.size() < kMaxParticles; ++i) {
            Vec3 jitter{random() * 2 - 1, random() * 2 - 1, random() * 2 - 1};
            Particle p{};
            p.position = e.point + n * 0.05f;
            p.velocity = (n + jitter * 0.7f).normalized() * (look.speed * grow * (0.4f + random()));
            if (e.name == "muzzle") p.position = e.point + n * (0.05f * static_cast<float>(i));
            p.life = look.life * (0.7f + 0.6f * random());
            p.size = look.size * grow * (0.7f + 0.6f * random());
            p.grow = look.grow * grow;
            p.gravity = look.gravity;
            p.additive = look.additive;
            p.effect = effect;
            std::copy(std::begin(look.color), std::end(look.color), p.color);
            particles_.push_back(p);
        }
    }
    spawnWindDust(dt, cameraWorld, fovDegrees, aspect);
    const Vec3 wind = RenderSettings::wind();
    for (Particle& p : particles_) {
        p.age += dt;
        if (p.drifts) {
            p.position = p.position + (wind + p.velocity) * dt;
            continue;
        }
        p.velocity.y -= p.gravity * dt;
        // Drag, about 2.5 % of the speed per frame at 60 frames a second. The clamp makes a long
        // frame stop the particle instead of reversing it.
        p.velocity = p.velocity * (1.0f - std::min(dt * 1.5f, 1.0f));
        p.position = p.position + p.velocity * dt;
        p.size += p.grow * dt;
    }
    // Done after ageing, so the fade that draw() computes stays above zero.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void EffectRenderer::draw(const Mat4& viewProjection, Vec3 right, Vec3 up, float gain, const Camera& camera,
                          bool scoped, FrameStats& stats) {
    if (particles_.empty()) return;
    std::vector<bool> hidden(names_.size(), false);
    for (const std::string& name : camera.hiddenEffects)
        if (auto it = std::find(names_.begin(), names_.end(), name); it != names_.end())
            hidden[static_cast<std::size_t>(it - names_.begin())] = true;
    const Vec3 eye = camera.transform().position();
    // Through the scope, particles within 3 m of the eye are left out, where they would fill the
    // magnified view.
    const float nearest = scoped ? 3.0f : 0.0f;
    glUseProgram(program_);
    glUniformMatrix4fv(glGetUniformLocation(program_, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
    setVec3(program_, "uRight", right);
    setVec3(program_, "uUp", up);
    glUniform1f(glGetUniformLocation(program_, "uGain"), gain);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnable(GL_BLEND);
    // Without depth writes, overlapping particles do not cut one another off.
    glDepthMask(GL_FALSE);
    // Two kinds: glowing ones add light (premultiplied, one to one), smoke and blood cover what is behind.
    for (bool additive : {false, true}) {
        vertices_.clear();
        for (const Particle& p : particles_) {
            if (p.additive != additive || hidden[static_cast<std::size_t>(p.effect)]) continue;
            if (nearest > 0 && (p.position - eye).sqrLength() < nearest * nearest) continue;
            float fade = 1.0f - p.age / p.life;
            vertices_.push_back({{p.position.x, p.position.y, p.position.z},
                                 p.size,
                                 {p.color[0], p.color[1], p.color[2], p.color[3] * fade}});
        }
        if (vertices_.empty()) continue;
        glBlendFunc(GL_ONE, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(vertices_.size() * sizeof(ParticleVertex)), vertices_.data());
        // The strip has no vertex data of its own: the shader makes the corners from gl_VertexID 0
        // to 3, as (-1,-1), (1,-1), (-1,1) and (1,1).
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(vertices_.size()));
        ++stats.drawCalls;
        stats.particles += static_cast<int>(vertices_.size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace qs
