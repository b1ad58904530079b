#pragma once
// What a scene says about how it looks: cameras, lights, meshes and the sky. Plain components that headless
// runs, tests and scene files use; the desktop renderer (engine/render) draws them.

#include "core/Behaviour.h"
#include "core/Color.h"
#include "core/Component.h"
#include "core/Math.h"

#include <cstddef>
#include <deque>
#include <string>

namespace qs {

/// A camera looking along its object's forward axis.
class Camera : public Component {
public:
    /// Vertical field of view in degrees; a rifle's zoom narrows it.
    float fieldOfView = 60;
    float nearClip = 0.1f;
    float farClip = 2000;
    /// Higher depth draws later (on top); the highest active camera is the main one.
    int depth = 0;
    static void describe(TypeBuilder<Camera>& t);
    /// The active camera of highest depth, or nullptr.
    static Camera* main();
};

enum class LightType { Directional = 0, Point = 1 };

class Light : public Component {
public:
    LightType type = LightType::Directional;
    float intensity = 1;
    Color color{};
    static void describe(TypeBuilder<Light>& t);
};

/// A mesh drawn at its object's transform: a primitive ("box", "sphere", "capsule", "plane") or a mesh asset
/// by name.
class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    Color color{};
    static void describe(TypeBuilder<MeshRenderer>& t);
};

/// A sky material: the colours of the sky's top and horizon, the ambient light it gives, and how it colours
/// the rest of the picture.
struct SkyMaterial {
    std::string name;
    Color top{0.25f, 0.45f, 0.85f, 1};
    Color horizon{0.7f, 0.8f, 0.95f, 1};
    float ambient = 0.4f;
    /// Multiplies the sun's colour: warm by day, a pale blue for moonlight.
    Color lightTint{1, 1, 1, 1};
    /// How strongly self-lit surfaces (lit windows, lamps, markers) shine: 0 by day, 1 at night.
    float glow = 0;
    /// Brightness gain of the picture seen through a scope (a night scope gathers light).
    float scopeGain = 1;
    /// Density of the distance haze: 1 fades to the horizon colour over the camera's far clip.
    float haze = 1;
    bool operator==(const SkyMaterial&) const = default;
    static void describe(TypeBuilder<SkyMaterial>& t);
};

/// The scene-wide rendering settings.
struct RenderSettings {
    static SkyMaterial& skybox();
    static void setSkybox(const SkyMaterial& sky) { skybox() = sky; }
};

/// Sets the scene-wide sky when its object is created, for a scene that brings its own (a showcase scene).
class SceneSky : public Behaviour {
public:
    SkyMaterial material;
    void awake() override { RenderSettings::setSkybox(material); }
    static void describe(TypeBuilder<SceneSky>& t);
};

/// A short-lived effect the renderer shows at a point: "dust", "sparks", "body" (a hit on a character),
/// "muzzle" (a muzzle flash); other names show as dust.
struct VisualEffect {
    std::string name;
    Vec3 point;
    Vec3 normal;
};

/// The effects spawned since the renderer last took them; bounded, the oldest go first.
class VisualEffects {
public:
    static void spawn(std::string name, Vec3 point, Vec3 normal = {0, 1, 0});
    /// Takes everything spawned so far (the renderer, once a frame).
    static std::deque<VisualEffect> take();
    static constexpr std::size_t kMaxPending = 64;
};

/// Registers the types of this module.
void registerGraphicsTypes();

} // namespace qs
