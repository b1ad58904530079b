// The cost of a frame in the client at 1280 × 720 on Mesa's software renderer (under Xvfb), on a level built
// from the game's own art (data/meshes): terrain, buildings, vehicles, trees and clutter, the player's perch
// and rifle, and N characters (body, head and the target marker). Measured: the main thread's CPU time per
// frame (what building and sending the frame costs; llvmpipe's rasteriser threads are not in it), the wall
// time, and the draw calls, which must stay flat as identical objects are added, because identical meshes
// are drawn instanced. A second case turns the camera away from everything: culling must cut the cost.
//
// Run: build/<dir>/bench/render/bench_render (starts its own Xvfb).

#include "XvfbDisplay.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "render/Client.h"

#include "support/BenchData.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qs {
namespace {

MeshRenderer* part(Runtime& rt, Transform* parent, const std::string& mesh, Vec3 pos, Vec3 scale = {1, 1, 1},
                   Color color = {1, 1, 1, 1}, float yaw = 0) {
    GameObject* obj = rt.createObject(mesh, parent);
    obj->transform().setLocalPosition(pos);
    obj->transform().setLocalScale(scale);
    obj->transform().setLocalEulerAngles({0, yaw, 0});
    auto* r = obj->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    return r;
}

// A level like the busiest of the game: `props` scenery objects spread over 100 to 400 m in front of the
// player and to the sides, `characters` people 45 to 250 m away.
Transform& buildLevel(Runtime& rt, int characters, int props) {
    RenderSettings::setSkybox({"day", {0.23f, 0.44f, 0.85f, 1}, {0.75f, 0.85f, 0.95f, 1}, 0.45f});
    GameObject* cam = rt.createObject("Camera");
    cam->addComponent<Camera>();
    cam->transform().setPosition({0, 3.6f, 0});
    cam->transform().setEulerAngles({2, 0, 0});
    part(rt, &cam->transform(), "rifle2", {0.19f, -0.25f, 0.55f});
    GameObject* sun = rt.createObject("Sun");
    sun->addComponent<Light>()->intensity = 1.4f;
    sun->transform().setEulerAngles({50, -30, 0});
    part(rt, nullptr, "terrain_city_rooftops", {});
    part(rt, nullptr, "perch_rooftop", {0, 0, 0});
    const std::array<const char*, 8> kinds{"tower_block", "house_brick", "house_ochre", "car_red",
                                           "car_white",   "truck",       "tree_broad",  "crate"};
    for (int i = 0; i < props; ++i) {
        // A fixed spiral of places: the same level in every run.
        float angle = static_cast<float>(i) * 137.5f, dist = 100 + static_cast<float>(i % 30) * 10;
        Vec3 at{dist * std::sin(angle * kDeg2Rad), 0, dist * std::cos(angle * kDeg2Rad)};
        part(rt, nullptr, kinds[static_cast<std::size_t>(i) % kinds.size()], at, {1, 1, 1}, {1, 1, 1, 1},
             angle);
    }
    for (int i = 0; i < characters; ++i) {
        GameObject* root = rt.createObject("Character");
        float angle = static_cast<float>(i % 21 - 10) * 2.5f, dist = 45 + static_cast<float>(i / 21) * 20;
        root->transform().setPosition(
            {dist * std::sin(angle * kDeg2Rad), 0, dist * std::cos(angle * kDeg2Rad)});
        Transform* t = &root->transform();
        part(rt, t, "capsule", {0, 0.9f, 0}, {0.5f, 0.9f, 0.5f}, {0.55f, 0.23f, 0.23f, 1});
        part(rt, t, "sphere", {0, 1.65f, 0}, {0.25f, 0.25f, 0.25f}, {0.9f, 0.75f, 0.6f, 1});
        part(rt, t, "target_marker", {0, 2.2f, 0});
    }
    return cam->transform();
}

test::XvfbDisplay& display() {
    // Mesa's software renderer rasterises on threads of its own unless it sees one core only (as under
    // `taskset -c 14`): keep two, so that what is measured on the main thread is the building of the frame.
    setenv("LP_NUM_THREADS", "2", 0);
    static test::XvfbDisplay d(1280, 720);
    return d;
}

void frameOf(benchmark::State& state, bool lookAway) {
    if (!display().ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Runtime rt;
    Transform& camera = buildLevel(rt, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    render::Client client(rt);
    render::ClientOptions o;
    o.fixedStep = true;
    o.vsync = false;
    o.audio = false;
    o.appDataDir = bench::gameData();
    o.antiAliasing = static_cast<AntiAliasing>(state.range(2));
    if (!client.open(o)) {
        state.SkipWithError("no window");
        return;
    }
    if (lookAway) camera.setEulerAngles({-80, 0, 0}); // at the empty sky
    client.frame();                                   // loads meshes and pictures
    for (auto _ : state)
        client.frame();
    const FrameStats& s = client.lastStats().scene;
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["shadowDrawCalls"] = s.shadowDrawCalls;
    state.counters["uiDrawCalls"] = client.lastStats().uiDrawCalls;
    state.counters["drawn"] = s.instances;
    state.counters["culled"] = s.culled;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    if (client.antiAliasing() != o.antiAliasing)
        state.SkipWithError("the anti-aliasing asked for is not there");
}

void BM_LevelFrame(benchmark::State& state) {
    frameOf(state, false);
}
void BM_LevelFrameLookingAway(benchmark::State& state) {
    frameOf(state, true);
}
// Arguments: characters, scenery objects, anti-aliasing (0 off, 1 FXAA, 2 MSAA, the game's own). The first
// rows are the busiest level of the game (8 targets and 8 civilians, some 50 scenery objects) without and
// with each anti-aliasing; the others grow one count at a time.
BENCHMARK(BM_LevelFrame)
    ->Args({16, 50, 0})
    ->Args({16, 50, 1})
    ->Args({16, 50, 2})
    ->Args({64, 50, 2})
    ->Args({256, 50, 2})
    ->Args({16, 200, 2})
    ->Args({16, 800, 2})
    ->Args({256, 800, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_LevelFrameLookingAway)->Args({256, 800, 2})->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
} // namespace qs
