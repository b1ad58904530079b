// Animation cost per frame for N characters of the committed 20-joint human (data/meshes/characters):
//   BM_SampleOneClip  one clip sampled, joints to model space, skinning matrices (the floor)
//   BM_SampleBlended  two clips cross-fading: both sampled and blended, then the same matrices
//   BM_AnimationFrame the whole animation part of a runtime frame: controllers with transitions, the blend,
//                     the skinned meshes posed and seven hit boxes per body moved onto their joints
// Run: build/rel/bench/anim/bench_anim (release build), see docs/anim.md.

#include "anim/AnimAssets.h"
#include "anim/Animator.h"
#include "anim/ClipMixer.h"
#include "anim/FollowJoint.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"
#include "core/Runtime.h"

#include "support/BenchData.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace qs {
namespace {

std::shared_ptr<const anim::SkinnedModel> human() {
    bench::gameData();
    const bench::NoErrorsLogged loading("the character model");
    auto m = anim::model("characters/target");
    loading.check();
    if (!m) bench::fail("no character model in " + bench::gameData());
    return m;
}

struct Body {
    anim::ClipMixer mixer;
    std::vector<anim::JointPose> pose, scratch;
    std::vector<Mat4> model, skin;
};

void run(benchmark::State& state, bool blended) {
    auto m = human();
    std::vector<anim::ClipSlot> slots;
    for (const char* name : {"Walk", "Run"}) {
        const anim::Clip* c = m->clip(name);
        slots.push_back({name, c, c->length, true, 1});
    }
    std::vector<Body> bodies(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        Body& b = bodies[i];
        b.mixer.play(0, 0.01f * static_cast<float>(i));
        if (blended) b.mixer.crossFade(1, 1e9f); // a fade that stays half-way: both clips every frame
        b.pose.resize(m->joints.size());
        b.model.resize(m->joints.size());
        b.skin.resize(m->joints.size());
    }
    for (Body& b : bodies)
        b.mixer.advance(0.5f, slots);
    for (auto _ : state) {
        for (Body& b : bodies) {
            b.mixer.advance(1.0f / 60.0f, slots);
            b.mixer.sample(*m, slots, b.pose, b.scratch);
            anim::modelSpace(*m, b.pose, b.model);
            anim::skinMatrices(*m, b.model, b.skin);
        }
        benchmark::DoNotOptimize(bodies.back().skin.data());
    }
    state.counters["joints"] = static_cast<double>(m->joints.size());
    state.counters["per_character_ns"] =
        benchmark::Counter(static_cast<double>(bodies.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SampleOneClip(benchmark::State& state) {
    run(state, false);
}
void BM_SampleBlended(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_SampleOneClip)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleBlended)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_AnimationFrame(benchmark::State& state) {
    if (!human()) {
        state.SkipWithError("no character model");
        return;
    }
    anim::registerTypes();
    Runtime rt;
    std::vector<Animator*> animators;
    const char* joints[] = {"Head", "Chest", "UpperArmL", "UpperArmR", "Hips", "UpperLegL", "UpperLegR"};
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* root = rt.createObject("Body");
        root->setActive(false);
        root->transform().setPosition({static_cast<float>(i % 10) * 2, 0, static_cast<float>(i / 10) * 2});
        rt.createObject("Look", &root->transform())->addComponent<SkinnedMeshRenderer>()->mesh =
            "characters/target";
        auto* a = root->addComponent<Animator>();
        a->controller = "Human";
        for (const char* j : joints) {
            GameObject* part = rt.createObject(j, &root->transform());
            part->transform().setLocalPosition({0, 1, 0});
            part->addComponent<FollowJoint>()->joint = j;
        }
        root->setActive(true);
        animators.push_back(a);
    }
    rt.step(1.0f / 60.0f);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        // Every 20th frame a tenth of the bodies change what they do, so fades run all the time.
        if (++frame % 20 == 0)
            for (std::size_t i = frame / 20 % 10; i < animators.size(); i += 10)
                animators[i]->setBool("IsRun", !animators[i]->getBool("IsRun"));
        rt.step(1.0f / 60.0f);
    }
    state.counters["per_character_ns"] =
        benchmark::Counter(static_cast<double>(animators.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimationFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qs
