// Frame time of a heavy scene in the client at 1280 × 720 on Mesa's software renderer (under Xvfb): N
// characters built from primitives standing on a level of ground and buildings. The draw-call counter must
// stay flat as N grows: identical parts are drawn instanced.
//
// Run: build/<dir>/bench/render/bench_render (starts its own Xvfb).

#include "XvfbDisplay.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "render/Client.h"

#include <benchmark/benchmark.h>

namespace qs {
namespace {

MeshRenderer* part(Runtime& rt, Transform* parent, const char* mesh, Vec3 pos, Vec3 scale, Color color) {
    GameObject* obj = rt.createObject(mesh, parent);
    obj->transform().setLocalPosition(pos);
    obj->transform().setLocalScale(scale);
    auto* r = obj->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    return r;
}

void buildScene(Runtime& rt, int characters) {
    RenderSettings::setSkybox({"day", {0.25f, 0.5f, 0.95f, 1}, {0.75f, 0.85f, 1, 1}, 0.5f});
    GameObject* cam = rt.createObject("Camera");
    cam->addComponent<Camera>();
    cam->transform().setPosition({0, 6, -12});
    cam->transform().setEulerAngles({15, 0, 0});
    GameObject* sun = rt.createObject("Sun");
    sun->addComponent<Light>()->intensity = 1.4f;
    sun->transform().setEulerAngles({50, 30, 0});
    // The level: ground and 60 buildings.
    part(rt, nullptr, "plane", {0, 0, 40}, {12, 1, 12}, {0.4f, 0.5f, 0.3f, 1});
    for (int i = 0; i < 60; ++i) {
        float x = static_cast<float>((i % 10) * 10 - 45), z = static_cast<float>(30 + (i / 10) * 12);
        part(rt, nullptr, "box", {x, 4, z}, {6, 8, 6}, {0.6f, 0.55f, 0.5f, 1});
    }
    // Characters: body, head, two arms, two legs.
    for (int i = 0; i < characters; ++i) {
        GameObject* root = rt.createObject("Character");
        root->transform().setPosition(
            {static_cast<float>(i % 20) * 1.5f - 15, 0, 5 + static_cast<float>(i / 20) * 2});
        Transform* t = &root->transform();
        Color cloth{0.2f, 0.3f, 0.6f, 1}, skin{0.9f, 0.75f, 0.6f, 1};
        part(rt, t, "capsule", {0, 1.2f, 0}, {0.5f, 0.45f, 0.35f}, cloth);
        part(rt, t, "sphere", {0, 1.85f, 0}, {0.3f, 0.3f, 0.3f}, skin);
        part(rt, t, "box", {-0.35f, 1.2f, 0}, {0.12f, 0.6f, 0.12f}, cloth);
        part(rt, t, "box", {0.35f, 1.2f, 0}, {0.12f, 0.6f, 0.12f}, cloth);
        part(rt, t, "box", {-0.12f, 0.45f, 0}, {0.15f, 0.9f, 0.15f}, cloth);
        part(rt, t, "box", {0.12f, 0.45f, 0}, {0.15f, 0.9f, 0.15f}, cloth);
    }
}

test::XvfbDisplay& display() {
    static test::XvfbDisplay d(1280, 720);
    return d;
}

void BM_HeavySceneFrame(benchmark::State& state) {
    if (!display().ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Runtime rt;
    buildScene(rt, static_cast<int>(state.range(0)));
    render::Client client(rt);
    render::ClientOptions o;
    o.fixedStep = true;
    o.vsync = false;
    o.audio = false;
    if (!client.open(o)) {
        state.SkipWithError("no window");
        return;
    }
    client.frame();
    for (auto _ : state)
        client.frame();
    state.counters["drawCalls"] = client.lastStats().scene.drawCalls;
    state.counters["uiDrawCalls"] = client.lastStats().uiDrawCalls;
    state.counters["objects"] = client.lastStats().scene.instances;
    state.counters["triangles"] = static_cast<double>(client.lastStats().scene.triangles);
}
BENCHMARK(BM_HeavySceneFrame)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace qs
