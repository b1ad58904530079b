// One frame of the level 1 mission with 0, 50, 200 and 800 bullets in flight (drag and the level's wind):
// the frame without bullets is the baseline, and the cost per bullet, (frame - baseline) / bullets, shows
// whether it stays flat; the cost of one bullet flight step (the ballistics and a swept raycast against the
// level's colliders); and the busiest mission frame: 25 to 400 characters on the move with 50 bullets in
// flight. The game's data is found where the game finds it; a run whose level did not load whole (no
// navigation mesh, a missing model or controller) fails.

#include "characters/NavController.h"
#include "characters/PatrolBehavior.h"
#include "mission/DamageManager.h"
#include "mission/GamePlay.h"
#include "mission/MissionTriggers.h"
#include "setup/GameSetup.h"
#include "setup/MissionReplay.h"

#include "support/BenchData.h"
#include "support/OursAgainstRaw.h"

#include "shooting/Bullet.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"
#include "shooting/Wind.h"

#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "nav/NavWorld.h"
#include "physics/PhysicsWorld.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/InputState.h"
#include "replay/ReplaySession.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

/// One measured frame, on its own so that a profiler can count the measured frames alone
/// (`valgrind --tool=callgrind --toggle-collect='*measuredFrame*'`).
[[gnu::noinline]] void measuredFrame(qs::Runtime& rt) {
    rt.step(1.0f / 60);
}

struct Mission {
    qs::Runtime rt;
    game::Session session{rt, qs::Settings::global()};
    qs::GameObject* bulletTemplate = nullptr;

    explicit Mission(int level = 1) {
        qs::log::setQuiet(true);
        qs::folders::setPersistentDataPath(
            (std::filesystem::temp_directory_path() / "qs-bench-mission").string());
        // A mission whose navigation mesh, models or animation controllers did not load still runs, on a
        // cheaper frame than the game's: any error while it loads ends the run.
        const qs::bench::NoErrorsLogged loading("level " + std::to_string(level));
        game::registerTypes();
        game::registerScenes(rt, qs::bench::gameData());
        game::chooseLevel(rt, level);
        rt.loadSceneNow("MyScene");
        rt.step(1.0f / 60);
        loading.check();
        rt.setTimeScale(1); // the briefing dismissed
        GamePlay::instance->IsPause = false;
        // The bullets are those of the gun the player holds (the gun templates are prefabs shared with the
        // shop).
        auto* control = rt.findObjectOfType<qs::kit::FireControl>();
        qs::kit::Gun* gun = control ? control->currentGun() : nullptr;
        bulletTemplate = gun ? gun->bullet.get() : nullptr;
        if (!bulletTemplate) {
            std::fprintf(stderr, "bench_mission: the player's gun has no bullet template\n");
            std::exit(1);
        }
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

void BM_MissionFrameWithBulletsInFlight(benchmark::State& state) {
    Mission m;
    const int n = static_cast<int>(state.range(0));
    if (!qs::kit::Wind::active()) {
        state.SkipWithError("level 1 has no wind");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        while (qs::kit::Bullet::inFlight() < n)
            m.fire();
        state.ResumeTiming();
        m.rt.step(1.0f / 60);
    }
    // The cost per bullet is this frame's time less the time of the frame with no bullet (the first
    // argument), over the bullets.
    state.counters["bullets"] = n;
    state.counters["colliders"] = static_cast<double>(m.session.physics().colliderCount());
}
BENCHMARK(BM_MissionFrameWithBulletsInFlight)
    ->Arg(0)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMicrosecond);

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

/// Points that circle the square, for fleeing civilians to chase: their paths are renewed all the time.
struct Lures {
    std::vector<qs::Ref<qs::GameObject>> points;
    explicit Lures(qs::Runtime& rt) {
        for (int i = 0; i < 4; ++i)
            points.emplace_back(rt.createObject("Lure"));
        move(0);
    }
    /// False once the points are gone (the mission scene was left).
    bool move(double t) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            qs::GameObject* p = points[i].get();
            if (!p) return false;
            const double a = t * 0.1 + static_cast<double>(i) * 1.57;
            p->transform().setPosition(
                {static_cast<float>(30 * std::cos(a)), 0, static_cast<float>(20 + 30 * std::sin(a))});
        }
        return true;
    }
};

/// After the first shot on level 25: a third of the characters wander (character controller, clip player),
/// a third flee through the navigation mesh after moving points (agent, animation controller, patrol held),
/// a third walk patrol loops without pausing (animation controller); 50 bullets fly over them.
void BM_MissionFrameWithMovingCharacters(benchmark::State& state) {
    Mission m(25);
    // The escapes are closed: a character that reached one would end the mission in the middle of the
    // measurement (and so would the last kill, below).
    for (levelfailed* escape : m.rt.findObjectsOfType<levelfailed>(true))
        m.rt.destroy(escape);
    const int n = static_cast<int>(state.range(0));
    const qs::bench::NoErrorsLogged placing("the characters");
    Lures lures(m.rt);
    auto& prefabs = qs::data::Prefabs::shared();
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * 2.4f;
        const qs::Vec3 at{20 * std::cos(a) * (0.3f + 0.7f * static_cast<float>(i % 7) / 7), 0,
                          10 + 20 * std::sin(a) * (0.3f + 0.7f * static_cast<float>(i % 5) / 5)};
        const int pick = state.range(1) < 0 ? i % 3 : static_cast<int>(state.range(1));
        const char* kind = pick == 0 ? "Target" : pick == 1 ? "Civilian" : "PatrolTarget";
        qs::GameObject* c = prefabs.instantiate(m.rt, kind, at, qs::Quat::identity());
        c->setActive(true);
        if (auto* patrol = c->getComponent<PatrolBehavior>()) {
            for (int k = 0; k < 3; ++k) {
                qs::GameObject* p = m.rt.createObject("Waypoint");
                p->transform().setPosition(
                    at + qs::Vec3{4.0f * static_cast<float>(k % 2), 0, 4.0f * static_cast<float>(k / 2)});
                patrol->walkPoints.push_back(&p->transform());
            }
            patrol->delayAtPatrolPointMin = patrol->delayAtPatrolPointMax = 0;
        }
        if (auto* nav = c->getComponent<NavController>())
            nav->target = &lures.points[static_cast<std::size_t>(i) % lures.points.size()]->transform();
    }
    // The characters take the bullets' hits but do not die: the last kill would end the mission in the middle
    // of the measurement.
    for (DamageManager* d : m.rt.findObjectsOfType<DamageManager>(true))
        d->hp = 1 << 30;
    GamePlay::instance->FirstFire = true;
    for (int i = 0; i < 60; ++i) { // everyone on the way
        lures.move(m.rt.time().time);
        m.rt.step(1.0f / 60);
    }
    placing.check();
    if (n > 0 && !m.session.navigation().hasMesh()) qs::bench::fail("level 25 has no navigation mesh");
    for (auto _ : state) {
        state.PauseTiming();
        while (qs::kit::Bullet::inFlight() < 50)
            m.fire();
        const bool inMission = lures.move(m.rt.time().time);
        state.ResumeTiming();
        if (!inMission) {
            state.SkipWithError("the mission ended during the measurement");
            break;
        }
        measuredFrame(m.rt);
    }
    state.counters["characters"] = n;
}
BENCHMARK(BM_MissionFrameWithMovingCharacters)
    ->Args({25, -1})
    ->Args({50, -1})
    ->Args({100, -1})
    ->Args({200, -1})
    ->Args({400, -1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({100, 2})
    ->Args({0, -1})
    ->Unit(benchmark::kMillisecond);

} // namespace

// [SECTION] recording ---------------------------------------------------------------------------------------

/// What recording adds to a mission frame (the frame's input and length taken, a state hash once a second)
/// against the mission frame itself, in the same run: the budget is 1 %.
void BM_RecordingAgainstMissionFrame(benchmark::State& state) {
    game::MissionRecorder::enabled = false; // the frames measured as raw carry no recording
    Mission m;
    game::MissionRecorder::enabled = true;
    qs::replay::Recorder recorder(m.rt, [&m](auto& out) { game::missionState(m.rt, out); });
    m.rt.removeSystem(&recorder); // driven by hand below
    recorder.begin({});
    int frame = 0;
    qs::bench::oursAgainstRaw(
        state, 60,
        [&] {
            for (int i = 0; i < 60; ++i) {
                qs::gameInput().aimYaw = 0.01f * static_cast<float>(++frame % 13);
                recorder.input(1.0f / 60);
                recorder.render();
            }
        },
        [&] {
            for (int i = 0; i < 60; ++i)
                m.rt.step(1.0f / 60);
        },
        "frame", [] {});
    if (m.rt.activeSceneName() != "MyScene") state.SkipWithError("the mission ended during the measurement");
}
BENCHMARK(BM_RecordingAgainstMissionFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The file of a five-minute mission played in a window: a frame length that varies in every frame, the
/// mouse aiming in most frames, the breath held and shots fired now and then. The budget is 200 KiB.
void BM_FiveMinuteReplayFile(benchmark::State& state) {
    std::size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        game::MissionRecorder::enabled = false;
        Mission m;
        game::MissionRecorder::enabled = true;
        // The characters do not die nor get away: the mission must last the five minutes.
        for (levelfailed* escape : m.rt.findObjectsOfType<levelfailed>(true))
            m.rt.destroy(escape);
        for (DamageManager* d : m.rt.findObjectsOfType<DamageManager>(true))
            d->hp = 1 << 30;
        qs::replay::Recorder recorder(m.rt, [&m](auto& out) { game::missionState(m.rt, out); });
        recorder.begin({{"scene", "MyScene"}, {"level", "1"}});
        double t = 0;
        while (t < 300) {
            const float dt = 1.0f / 60 + qs::random::range(-0.002f, 0.002f);
            qs::InputState& in = qs::gameInput();
            in.beginFrame();
            // Mouse look: whole pixels of movement times the degrees per pixel; the pointer held in the
            // middle.
            if (qs::random::value() < 0.7f) {
                in.aimYaw = 0.12f * static_cast<float>(qs::random::range(-6, 7));
                in.aimPitch = 0.12f * static_cast<float>(qs::random::range(-3, 4));
            }
            in.pointerX = 640;
            in.pointerY = 360;
            in.pointerInside = true;
            in.setHeld(qs::actions::kHoldBreath, static_cast<int>(t) % 10 < 4);
            if (static_cast<int>(t * 60) % 600 == 0) in.tap(qs::actions::kFire1);
            m.rt.step(dt);
            t += dt;
        }
        const qs::replay::Replay r = recorder.finish({});
        frames = r.frames.size();
        bytes = qs::replay::encode(r).size();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
    state.counters["budget_share"] = static_cast<double>(bytes) / (200 * 1024);
    if (frames < 17000) state.SkipWithError("the recording stopped before five minutes");
}
BENCHMARK(BM_FiveMinuteReplayFile)->Iterations(1)->Unit(benchmark::kMillisecond);
