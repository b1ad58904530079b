// The cost of a frame in the client at 1280 × 720 on Mesa's software renderer (under Xvfb), on a level built
// from the game's own art (data/meshes): terrain, buildings, vehicles, trees and clutter, the player's perch
// and rifle, and N characters (the game's skinned people in their looks, a marker over every third).
// Measured: the main thread's CPU time per frame (what building and sending the frame costs; llvmpipe's
// rasteriser threads are not in it), the wall time, and the draw calls, which must stay flat as identical
// objects are added, because identical meshes are drawn instanced. A second case turns the camera away from
// everything: culling must cut the cost. A third scatters 1,000 to 100,000 copies of grass, stones and trees:
// drawn instanced too, their draw calls flat.
//
// Run: build/<dir>/bench/render/bench_render (starts its own Xvfb).

#include "XvfbDisplay.h"

#include "anim/SkinnedMeshRenderer.h"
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
        root->transform().setEulerAngles({0, static_cast<float>(i * 47 % 360), 0});
        // The looks in turn, as a level dresses its people: a target, then two civilians.
        static const std::array<const char*, 3> outfits{"characters/target", "characters/civilian_coat",
                                                        "characters/civilian_dress"};
        const int look = i / 3 % 6;
        GameObject* body = rt.createObject("Look", &root->transform());
        body->addComponent<SkinnedMeshRenderer>()->mesh =
            std::string(outfits[static_cast<std::size_t>(i % 3)]) + (look ? "_" + std::to_string(look) : "");
        if (i % 3 == 0) part(rt, &root->transform(), "target_marker", {0, 2.2f, 0});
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

/// Scattered copies as the levels have them (the forest's, the thickest): grass and stones thick on the
/// ground in front of the player, thinner over the play area beyond, drawn to 35 and 110 m; trees behind.
/// `copies` is shared out in the proportions of the forest's 17,000.
void scatter(Runtime& rt, int copies) {
    struct Kind {
        const char* mesh;
        Vec3 centre, size;
        double share;
        float drawDistance;
    };
    const Kind kinds[] = {{"grass_tuft", {0, 0, 75}, {90, 0, 150}, 0.40, 35},
                          {"grass_tuft", {0, 0, 350}, {300, 0, 400}, 0.53, 35},
                          {"rock_small", {0, 0, 75}, {90, 0, 150}, 0.02, 110},
                          {"rock_small", {0, 0, 350}, {300, 0, 400}, 0.03, 110},
                          {"tree_pine", {0, 0, -40}, {88, 0, 60}, 0.02, 700}};
    int seed = 1;
    for (const Kind& k : kinds) {
        GameObject* obj = rt.createObject(k.mesh);
        obj->transform().setPosition(k.centre);
        auto* s = obj->addComponent<Scatter>();
        s->mesh = k.mesh;
        s->count = static_cast<int>(copies * k.share);
        s->seed = seed++;
        s->size = k.size;
        s->color = {0.4f, 0.6f, 0.25f, 1};
        s->drawDistance = k.drawDistance;
        s->castShadows = k.mesh == std::string("tree_pine");
    }
}

void frameOf(benchmark::State& state, bool lookAway, int copies, float fieldOfView = 60) {
    if (!display().ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Runtime rt;
    Transform& camera = buildLevel(rt, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (copies > 0) scatter(rt, copies);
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
    camera.gameObject().getComponent<Camera>()->fieldOfView = fieldOfView;
    client.frame(); // loads meshes and pictures, places the copies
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
    frameOf(state, false, 0);
}
void BM_LevelFrameLookingAway(benchmark::State& state) {
    frameOf(state, true, 0);
}
void BM_ScatteredFrame(benchmark::State& state) {
    frameOf(state, false, static_cast<int>(state.range(3)));
}
// Through the scope at about 5× (a 12° view): the people near the middle drawn at their full detail.
void BM_ScopeFrame(benchmark::State& state) {
    frameOf(state, false, static_cast<int>(state.range(3)), 12);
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
// The same level with scattered copies (grass, stones, trees): characters, scenery objects, anti-aliasing,
// copies. The busiest level of the game scatters about 17,000 (the forest's).
BENCHMARK(BM_ScatteredFrame)
    ->Args({16, 50, 2, 1000})
    ->Args({16, 50, 2, 10000})
    ->Args({16, 50, 2, 17000})
    ->Args({16, 50, 2, 100000})
    ->Args({64, 50, 2, 10000})
    ->Args({256, 50, 2, 10000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ScopeFrame)->Args({16, 50, 2, 17000})->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
} // namespace qs
