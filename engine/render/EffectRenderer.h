#pragma once
// The scene's short-lived effects (dust, sparks, hits, muzzle flashes, smoke): each effect that the game
// asked for (`VisualEffects`) becomes a few particles that fly, fall, grow and fade, drawn as camera-facing
// round sprites in one instanced call per kind of blending.

#include "mesh/Mat4.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qs {

struct FrameStats;

class EffectRenderer {
public:
    EffectRenderer() = default;
    ~EffectRenderer();
    EffectRenderer(const EffectRenderer&) = delete;
    EffectRenderer& operator=(const EffectRenderer&) = delete;

    /// Builds the shader and the particles' buffer; needs a current OpenGL context.
    bool init(std::string& outError);
    /// Takes the effects asked for since the last frame and moves every particle on by `dt` seconds. An
    /// effect far from `eye` grows so that it stays readable in a view of `fovDegrees`.
    void update(float dt, Vec3 eye, float fovDegrees);
    /// Draws the particles with the camera's right and up directions, over the scene's depth.
    void draw(const Mat4& viewProjection, Vec3 right, Vec3 up, float gain, FrameStats& stats);

private:
    struct Particle {
        Vec3 position, velocity;
        float age, life, size, grow;
        float color[4];
        float gravity;
        bool additive;
    };
    struct ParticleVertex {
        float position[3];
        float size;
        float color[4];
    };
    GLuint program_ = 0, vao_ = 0, buffer_ = 0;
    std::vector<Particle> particles_;
    std::vector<ParticleVertex> vertices_;
    std::uint32_t seed_ = 12345;
};

} // namespace qs
