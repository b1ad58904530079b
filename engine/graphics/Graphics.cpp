/*
 * Describes the graphics components' fields for the type registry and holds the logic behind them.
 * Enabled cameras sit in one list shared by all runtimes, from which the main one is chosen. A
 * moving part has its rest pose taken at start, and later updates pose it relative to that.
 * Scattered copies are computed afresh from fields and transform, with a hash that shows when
 * those inputs changed. Visual effects wait in a shared queue until a caller takes them all.
 */
#include "graphics/Graphics.h"

#include "core/GameObject.h"
#include "core/Handle.h"
#include "core/Log.h"
#include "core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qs {

// Scene files are checked against these field names, so renaming a string breaks the files that
// use it.
void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth)
        .field("hiddenEffects", &Camera::hiddenEffects);
}

namespace {
// The running cameras of every runtime, in the order they started running; a camera removed without its
// calls (a runtime torn down) reads as gone.
std::vector<Ref<Camera>> g_cameras;
} // namespace

Camera* Camera::main() {
    Runtime* rt = Runtime::currentOrNull();
    if (!rt) return nullptr;
    Camera* best = nullptr;
    for (const Ref<Camera>& ref : g_cameras) {
        Camera* c = ref.get();
        if (!c) continue;
        const GameObject& obj = c->gameObject();
        // The list mixes cameras of several runtimes, so those of other runtimes are passed over,
        // as are objects on their way out.
        if (&obj.runtime() != rt || obj.isBeingDestroyed()) continue;
        // The highest depth wins; on a tie the object created first does, so enabling a camera
        // again, which moves it to the end of the list, does not change the choice.
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && obj.creationSerial() < best->gameObject().creationSerial()))
            best = c;
    }
    return best;
}

void Camera::onEnable() {
    // Entries whose camera went away without onDisable are dropped here, so they do not pile up.
    std::erase_if(g_cameras, [](const Ref<Camera>& c) { return !c; });
    g_cameras.push_back(Ref<Camera>(this));
}

void Camera::onDisable() {
    std::erase_if(g_cameras, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

void Light::describe(TypeBuilder<Light>& t) {
    t.field("type", &Light::type).field("intensity", &Light::intensity).field("color", &Light::color);
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh).field("color", &MeshRenderer::color);
}

void PartPose::describe(TypeBuilder<PartPose>& t) {
    t.field("at", &PartPose::at).field("offset", &PartPose::offset).field("rotation", &PartPose::rotation);
}

void PartMotion::describe(TypeBuilder<PartMotion>& t) {
    t.field("part", &PartMotion::part).field("poses", &PartMotion::poses).field("phase", &PartMotion::phase);
}

// Blends linearly between the two poses around `at`; before the first or past the last it holds
// that pose. With poses at 0.2 and 0.6, `at` 0.3 gives f = 0.25. The poses must be in ascending
// order of `at`; two with the same `at` make a jump, the first of them holding at that exact
// value.
PartPose PartMotion::poseAt(float at) const {
    if (poses.empty()) return {};
    if (at <= poses.front().at) return poses.front();
    for (std::size_t i = 1; i < poses.size(); ++i) {
        const PartPose &a = poses[i - 1], &b = poses[i];
        if (at > b.at) continue;
        const float span = b.at - a.at;
        const float f = span > 0 ? (at - a.at) / span : 1.0f;
        return {at, a.offset + (b.offset - a.offset) * f, a.rotation + (b.rotation - a.rotation) * f};
    }
    return poses.back();
}

// The rest pose is read only here: a part assigned after a start without one stays unmoved.
void PartMotion::start() {
    if (!part) {
        log::warning("PartMotion on '" + gameObject().name() + "': no part to move");
        return;
    }
    restPosition_ = part->localPosition();
    restRotation_ = part->localRotation();
    rested_ = true;
}

void PartMotion::lateUpdate() {
    // An unchanged phase writes nothing, so a part moved by other code stays there until the phase
    // changes.
    if (!rested_ || !part || phase == applied_) return;
    applied_ = phase;
    const PartPose pose = poseAt(std::clamp(phase, 0.0f, 1.0f));
    // Always worked out from the rest pose, not the current one, so offsets do not add up from
    // frame to frame.
    part->setLocalPosition(restPosition_ + pose.offset);
    part->setLocalRotation(restRotation_ * Quat::euler(pose.rotation));
}

void Scatter::describe(TypeBuilder<Scatter>& t) {
    t.field("mesh", &Scatter::mesh)
        .field("sway", &Scatter::sway)
        .field("count", &Scatter::count)
        .field("seed", &Scatter::seed)
        .field("size", &Scatter::size)
        .field("minScale", &Scatter::minScale)
        .field("maxScale", &Scatter::maxScale)
        .field("color", &Scatter::color)
        .field("colorSpread", &Scatter::colorSpread)
        .field("drawDistance", &Scatter::drawDistance)
        .field("castShadows", &Scatter::castShadows)
        .field("clearCircles", &Scatter::clearCircles)
        .field("clearBands", &Scatter::clearBands);
}

namespace {
/// A small generator of its own (not the game's seeded one): the copies must not change the game's draws.
struct ScatterRandom {
    std::uint64_t state;
    float next() {
        // The unsigned overflow is intended: the state wraps modulo 2^64.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
        return static_cast<float>(state >> 40) / static_cast<float>(1ull << 24);
    }
};

// Hashes raw bytes, so what is passed must have no padding, whose bytes could differ between equal
// values.
void mix(std::uint64_t& h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}
} // namespace

// The same fields and transform give the same copies. There may be fewer than `count`, since a
// copy that finds no free spot is left out.
std::vector<ScatterCopy> Scatter::place() const {
    std::vector<ScatterCopy> out;
    if (count <= 0) return out;
    int n = count;
    if (n > kMaxCount) {
        log::error("Scatter: " + std::to_string(count) + " copies of '" + mesh + "' asked for; placing " +
                   std::to_string(kMaxCount));
        n = kMaxCount;
    }
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Vec3 forward = t.forward();
    // Only the heading is used; a tilted transform still scatters on a level plane.
    const float turn = std::atan2(forward.x, forward.z);
    const float c = std::cos(turn), s = std::sin(turn);
    const float lo = std::min(minScale, maxScale), hi = std::max(minScale, maxScale);
    ScatterRandom rng{static_cast<std::uint64_t>(seed) * 2654435761ull + 12345};
    // Tests world coordinates. A circle holds centre x, centre z and radius; a point exactly on an
    // edge counts as free.
    auto free = [&](float x, float z) {
        for (const Vec3& k : clearCircles)
            if ((x - k.x) * (x - k.x) + (z - k.y) * (z - k.y) < k.z * k.z) return false;
        // A band holds axis, centre and half width: {0, 10, 3} clears z between 7 and 13, and an
        // axis value of 0.5 or more clears x instead.
        for (const Vec3& b : clearBands)
            if (std::abs((b.x < 0.5f ? z : x) - b.y) < b.z) return false;
        return true;
    };
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const float lx = (rng.next() - 0.5f) * size.x, lz = (rng.next() - 0.5f) * size.z;
            // Turns the local offset to the heading: facing +x (c = 0, s = 1), lx 2 and lz 5 land
            // at origin.x + 5, origin.z - 2.
            const float x = origin.x + lx * c + lz * s, z = origin.z - lx * s + lz * c;
            const float yaw = rng.next() * 360.0f, scale = lo + (hi - lo) * rng.next();
            const float brightness = 1.0f + (rng.next() * 2 - 1) * std::clamp(colorSpread, 0.0f, 1.0f);
            // Tested after all five draws, so each attempt uses up the same amount of the random
            // sequence.
            if (!free(x, z)) continue;
            out.push_back({{x, origin.y, z}, yaw, scale, brightness});
            break;
        }
    }
    return out;
}

// Covers what place() reads, plus the colour. Changing sway, drawDistance or castShadows leaves
// the value as it was.
std::uint64_t Scatter::revision() const {
    std::uint64_t h = 1469598103934665603ull;
    mix(h, mesh.data(), mesh.size());
    for (float f : {static_cast<float>(count), static_cast<float>(seed), size.x, size.z, minScale, maxScale,
                    colorSpread, color.r, color.g, color.b, color.a})
        mix(h, &f, sizeof f);
    for (const auto* list : {&clearCircles, &clearBands})
        for (const Vec3& v : *list)
            mix(h, &v, sizeof v);
    const Vec3 p = transform().position(), f = transform().forward();
    mix(h, &p, sizeof p);
    mix(h, &f, sizeof f);
    return h;
}

void SkyMaterial::describe(TypeBuilder<SkyMaterial>& t) {
    t.field("name", &SkyMaterial::name)
        .field("top", &SkyMaterial::top)
        .field("horizon", &SkyMaterial::horizon)
        .field("ambient", &SkyMaterial::ambient)
        .field("lightTint", &SkyMaterial::lightTint)
        .field("glow", &SkyMaterial::glow)
        .field("scopeGain", &SkyMaterial::scopeGain)
        .field("haze", &SkyMaterial::haze);
}

namespace {
std::deque<VisualEffect>& pendingEffects() {
    static std::deque<VisualEffect> effects;
    return effects;
}
} // namespace

// When the queue is full the oldest effect gives way, which bounds it even if nobody calls take().
void VisualEffects::spawn(std::string name, Vec3 point, Vec3 normal) {
    auto& q = pendingEffects();
    if (q.size() >= kMaxPending) q.pop_front();
    q.push_back({std::move(name), point, normal});
}

std::deque<VisualEffect> VisualEffects::take() {
    std::deque<VisualEffect> out;
    // The swap empties the queue, so each effect is handed out once, in spawn order.
    out.swap(pendingEffects());
    return out;
}

SkyMaterial& RenderSettings::skybox() {
    static SkyMaterial sky;
    return sky;
}

Vec3& RenderSettings::wind() {
    static Vec3 wind;
    return wind;
}

void registerGraphicsTypes() {
    auto& r = TypeRegistry::global();
    r.add<Camera>();
    r.add<Light>();
    r.add<MeshRenderer>();
    r.add<PartPose>();
    r.add<PartMotion>();
    r.add<Scatter>();
    r.add<SkyMaterial>();
    r.add<SceneSky>();
}

void SceneSky::describe(TypeBuilder<SceneSky>& t) {
    t.field("material", &SceneSky::material);
}

} // namespace qs
