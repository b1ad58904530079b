#pragma once
// What a scene says about how it looks: cameras, lights, meshes and the sky. Plain components that headless
// runs, tests and scene files use; the desktop renderer (engine/render) draws them.

#include "core/Behaviour.h"
#include "core/Color.h"
#include "core/Component.h"
#include "core/Math.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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
    /// Short-lived effects by these names (`VisualEffect::name`) are not drawn through this camera: a camera
    /// that rides beside the muzzle leaves out the flash that would fill its view.
    std::vector<std::string> hiddenEffects;
    static void describe(TypeBuilder<Camera>& t);
    /// The active camera of highest depth (the first made among equals), or nullptr. It looks through the
    /// running cameras only, so asking it for every sound or bullet costs nothing like a walk of the scene.
    static Camera* main();
    void onEnable() override;
    void onDisable() override;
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

/// One pose of a `PartMotion`: at `at` (0 to 1 of the motion) the part stands `offset` away from its rest (in
/// its parent's frame) and turned by `rotation` (Euler degrees) from it.
struct PartPose {
    float at = 0;
    Vec3 offset;
    Vec3 rotation;
    static void describe(TypeBuilder<PartPose>& t);
};

/// Moves a part of a model (a child object: a rifle's bolt, a lever) through keyed poses as `phase` goes from
/// 0 to 1, blending between the two poses around it; before the first pose and after the last it holds them.
/// The part's rest is where the scene put it. Whoever owns the motion sets `phase` (a gun: how far its bolt
/// has been worked); the part moves in the late update, so a phase set in an update shows in that frame.
class PartMotion : public Behaviour {
public:
    Ref<Transform> part;
    /// In order of `at`.
    std::vector<PartPose> poses;
    float phase = 0;

    void start() override;
    void lateUpdate() override;
    /// The pose at `at`: offset and Euler rotation, blended between the poses around it.
    PartPose poseAt(float at) const;
    static void describe(TypeBuilder<PartMotion>& t);

private:
    bool rested_ = false;
    Vec3 restPosition_;
    Quat restRotation_;
    float applied_ = -1;
};

/// One copy that a `Scatter` places: where, turned how far about Y, how big and how bright.
struct ScatterCopy {
    Vec3 position;
    float yaw = 0, scale = 1, brightness = 1;
};

/// Many copies of one mesh scattered over a rectangle around its object (grass, rocks, litter, trees), drawn
/// instanced: a draw call per material of the mesh however many copies there are. Looks only: no colliders.
/// The ground must be flat under the rectangle, at the object's height.
class Scatter : public Component {
public:
    std::string mesh = "box";
    int count = 100;
    /// The same seed and fields place the same copies on every run.
    int seed = 1;
    /// The rectangle, in metres along X and Z (Y unused), centred on the object.
    Vec3 size{100, 0, 100};
    float minScale = 0.8f;
    float maxScale = 1.2f;
    Color color{};
    /// How much the copies' brightness varies: 0.2 draws each between 0.8 and 1.2 of `color`.
    float colorSpread = 0.15f;
    /// Copies farther than this from the camera are not drawn.
    float drawDistance = 250;
    bool castShadows = false;
    /// How far the copies bend in the scene's wind (`RenderSettings::wind`): 1 leans the top of a copy by
    /// about a third of its height in a 7 m/s wind, swaying in the gusts; 0 (rocks, litter) stands still.
    float sway = 0;
    /// Circles left free, in the world: (x, z, radius) — a perch, a doorway.
    std::vector<Vec3> clearCircles;
    /// Bands left free, in the world: (axis, at, half width), axis 0 along X at z = at, 1 along Z at x = at
    /// (roads).
    std::vector<Vec3> clearBands;

    /// The copies, in the world (the object's position and turn about Y applied). A place that falls in a
    /// free circle or band is drawn again, up to a few times, so that the count stays close to `count`.
    std::vector<ScatterCopy> place() const;
    /// Changes whenever a field or the object's place does: the renderer places the copies again.
    std::uint64_t revision() const;
    static void describe(TypeBuilder<Scatter>& t);
    /// More than this many copies are not placed (logged once).
    static constexpr int kMaxCount = 200000;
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
    /// The air's velocity over the scene now, m/s (zero in still air): scattered grass leans and sways with
    /// it and dust drifts with it. Whatever drives the weather sets it every frame.
    static Vec3& wind();
};

/// Sets the scene-wide sky when its object is created, for a scene that brings its own (a showcase scene).
class SceneSky : public Behaviour {
public:
    SkyMaterial material;
    void awake() override { RenderSettings::setSkybox(material); }
    static void describe(TypeBuilder<SceneSky>& t);
};

/// A short-lived effect the renderer shows at a point: "dust", "snow" (white powder), "sparks", "body" (a hit
/// on a character), "muzzle" (a muzzle flash), "smoke" (the shot's smoke); other names show as dust. Far from
/// the camera an effect grows so that it stays readable through a scope.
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
