// One frame of the level 1 mission with 50 bullets in flight, and the cost of one bullet flight step (a swept
// raycast against the level's colliders).

#include "mission/GamePlay.h"
#include "setup/GameSetup.h"

#include "shooting/Bullet.h"

#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"
#include "physics/PhysicsWorld.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

struct Mission {
    qs::Runtime rt;
    game::Session session{rt, qs::Settings::global()};
    qs::GameObject* bulletTemplate = nullptr;

    Mission() {
        qs::log::setQuiet(true);
        qs::folders::setPersistentDataPath(
            (std::filesystem::temp_directory_path() / "qs-bench-mission").string());
        game::registerTypes();
        game::registerScenes(rt, std::string(QS_SOURCE_DIR) + "/data");
        rt.loadSceneNow("MyScene");
        rt.step(1.0f / 60);
        rt.setTimeScale(1); // the briefing dismissed
        GamePlay::instance->IsPause = false;
        bulletTemplate = rt.findByPath("Templates/Bullet2", true);
    }
    /// A bullet fired from the player's nest toward a random point of the level, slow enough to stay up.
    void fire() {
        qs::GameObject* shot = rt.instantiate(*bulletTemplate);
        shot->setActive(true);
        auto* b = shot->getComponent<qs::kit::Bullet>();
        b->lifeTime = 1e6f;
        qs::Vec3 aim{qs::random::range(-40.0f, 40.0f), qs::random::range(2.0f, 30.0f), 120};
        qs::Vec3 from{0, 3.6f, 0};
        b->launch(from, (aim - from).normalized() * 40.0f);
    }
};

void BM_MissionFrameWith50BulletsInFlight(benchmark::State& state) {
    Mission m;
    for (auto _ : state) {
        state.PauseTiming();
        while (qs::kit::Bullet::inFlight() < 50)
            m.fire();
        state.ResumeTiming();
        m.rt.step(1.0f / 60);
    }
    state.counters["colliders"] = static_cast<double>(m.session.physics().colliderCount());
}
BENCHMARK(BM_MissionFrameWith50BulletsInFlight)->Unit(benchmark::kMicrosecond);

void BM_BulletFlightStep(benchmark::State& state) {
    Mission m;
    m.fire();
    qs::kit::Bullet* b = m.rt.findObjectOfType<qs::kit::Bullet>();
    for (auto _ : state) {
        // Keep it in the air: back to the nest whenever it struck something.
        if (b->landed() || !b->gameObject().activeInHierarchy()) {
            state.PauseTiming();
            m.fire();
            m.rt.step(0); // removes the landed one
            b = m.rt.findObjectsOfType<qs::kit::Bullet>().back();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(b->advance(1.0f / 60));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulletFlightStep);

} // namespace
