#include "graphics/Graphics.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

namespace qs {

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth);
}

Camera* Camera::main() {
    Runtime* rt = Runtime::currentOrNull();
    if (!rt) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : rt->findObjectsOfType<Camera>())
        if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

void Light::describe(TypeBuilder<Light>& t) {
    t.field("type", &Light::type).field("intensity", &Light::intensity).field("color", &Light::color);
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh).field("color", &MeshRenderer::color);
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

void VisualEffects::spawn(std::string name, Vec3 point, Vec3 normal) {
    auto& q = pendingEffects();
    if (q.size() >= kMaxPending) q.pop_front();
    q.push_back({std::move(name), point, normal});
}

std::deque<VisualEffect> VisualEffects::take() {
    std::deque<VisualEffect> out;
    out.swap(pendingEffects());
    return out;
}

SkyMaterial& RenderSettings::skybox() {
    static SkyMaterial sky;
    return sky;
}

void registerGraphicsTypes() {
    auto& r = TypeRegistry::global();
    r.add<Camera>();
    r.add<Light>();
    r.add<MeshRenderer>();
    r.add<SkyMaterial>();
    r.add<SceneSky>();
}

void SceneSky::describe(TypeBuilder<SceneSky>& t) {
    t.field("material", &SceneSky::material);
}

} // namespace qs
