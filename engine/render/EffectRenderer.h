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
class Camera;

class EffectRenderer {
public:
    EffectRenderer() = default;
    ~EffectRenderer();
    EffectRenderer(const EffectRenderer&) = delete;
    EffectRenderer& operator=(const EffectRenderer&) = delete;

    /// Builds the shader and the particles' buffer; needs a current OpenGL context.
    bool init(std::string& outError);
    /// Takes the effects asked for since the last frame, adds the dust the scene's wind carries, and moves
    /// every particle on by `dt` seconds. An effect far from the camera grows so that it stays readable in a
    /// view of `fovDegrees`.
    void update(float dt, const Mat4& cameraWorld, float fovDegrees, float aspect);
    /// Draws the particles with the camera's right and up directions, over the scene's depth, but the
    /// effects the camera leaves out (`Camera::hiddenEffects`); through a scope (`scoped`), nothing within
    /// arm's reach of the lens (the shot's own flash and smoke would cover the picture).
    void draw(const Mat4& viewProjection, Vec3 right, Vec3 up, float gain, const Camera& camera, bool scoped,
              FrameStats& stats);

private:
    struct Particle {
        Vec3 position, velocity;
        float age, life, size, grow;
        float color[4];
        float gravity;
        bool additive;
        /// The effect's name, as an index into `names_`.
        int effect;
        /// Carried by the wind: `velocity` is its own stir on top of the scene's wind, and nothing slows it.
        bool drifts;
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
    float dustOwed_ = 0; // motes of wind dust due but not yet spawned
    // The names of the effects spawned so far, for the cameras that leave some out.
    std::vector<std::string> names_;
    float random();
    int effectIndex(const std::string& name);
    void spawnWindDust(float dt, const Mat4& cameraWorld, float fovDegrees, float aspect);
};

} // namespace qs
