// The kill cam on the real mission scene: opened after a kill and from the result screen, the bullet drawn
// where it flew at each time of the timeline, an orbit that moves the camera and nothing of the mission, and
// a mission watched in its middle that goes on as it would have without it, and a kill watched by the viewer
// of a recording played back, which the recording waits under and then matches to its end.

#include "game/GameFixture.h"

#include "setup/KillCam.h"
#include "setup/MissionReplay.h"

#include "mission/GamePlay.h"

#include "anim/Animation.h"
#include "core/Random.h"
#include "replay/ReplayFile.h"
#include "shooting/Bullet.h"
#include "shooting/Gun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

class KillCamTest : public qs::test::GameFixture {
protected:
    KillCamTest() : GameFixture("killcam") {}
    /// Runs a scenario that ends in `print-mission-hash`; the hash it printed.
    std::string missionHashAfter(const std::string& script) {
        const qs::ScenarioResult r = qs::runScenario(script + "print-mission-hash\n", options);
        EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\n" << r.output;
        const std::size_t at = r.output.rfind("mission hash = ");
        return at == std::string::npos ? "" : r.output.substr(at, r.output.find('\n', at) - at);
    }
};

/// Level 1, the briefing dismissed, a head shot fired at the first target: the bullet's place after each
/// frame of its flight, by seconds of game time since the shot, as the live mission had it.
std::vector<std::pair<float, qs::Vec3>> killFirstTarget(KillCamTest& t, qs::Runtime& rt,
                                                        const std::function<void(const std::string&)>& run) {
    run("load termandcondition\nframes 5\nmission-level 1\nload MyScene\nframes 2\npress Canvas/Briefing/OK\n"
        "frames 1\naim Level1/Target1 Head\nfire\n");
    (void)t;
    std::vector<std::pair<float, qs::Vec3>> flight;
    const double fired = rt.time().time;
    for (int frame = 0; frame < 2000 && qs::kit::Bullet::inFlight() > 0; ++frame) {
        for (qs::kit::Bullet* b : rt.findObjectsOfType<qs::kit::Bullet>())
            if (!b->landed())
                flight.emplace_back(static_cast<float>(rt.time().time - fired), b->transform().position());
        rt.step(1.0f / 60);
    }
    return flight;
}

TEST_F(KillCamTest, AfterAKillTheTimelineShowsTheBulletWhereItFlewAndWatchingChangesNothing) {
    qs::random::seed(17);
    const auto flight = killFirstTarget(*this, *rt, [this](const std::string& s) { run(s); });
    ASSERT_GT(flight.size(), 3u) << "the bullet flew for a few frames";
    run("seconds 2.5\nexpect-visible KillCamOffer/Watch true\npress KillCamOffer/Watch\nframes 1\n"
        "expect-visible KillCamOffer/Watch false\nexpect-visible Canvas false\nexpect-time-scale 0\n");
    game::KillCam* cam = game::KillCam::current();
    ASSERT_NE(cam, nullptr) << "the button opened the kill cam";
    const game::ShotTrace& shot = game::ShotRecorder::shots().at(static_cast<std::size_t>(cam->shot()));
    EXPECT_EQ(shot.outcome, "kill");
    EXPECT_EQ(shot.struck.rfind("Level1/Target1", 0), 0u) << shot.struck;
    // The timeline goes on after the bullet landed, to see the target fall.
    EXPECT_GE(shot.length(), flight.back().first + game::ShotRecorder::kAfterLanding);

    // Scrubbing to any time of the flight draws the bullet where the live one was then.
    for (std::size_t i : {std::size_t{0}, flight.size() / 3, flight.size() / 2, flight.size() - 1}) {
        cam->seek(flight[i].first);
        const qs::Vec3 shown = cam->bulletShown();
        EXPECT_NEAR(shown.x, flight[i].second.x, 1e-4f) << "at " << flight[i].first << " s";
        EXPECT_NEAR(shown.y, flight[i].second.y, 1e-4f) << "at " << flight[i].first << " s";
        EXPECT_NEAR(shown.z, flight[i].second.z, 1e-4f) << "at " << flight[i].first << " s";
        EXPECT_FLOAT_EQ(cam->time(), flight[i].first);
    }
    // The bullet is shown in the middle of the picture above the panel, not under it, however the camera
    // is turned.
    for (auto [yaw, pitch] : {std::pair{0.0f, 0.0f}, std::pair{120.0f, 30.0f}, std::pair{-90.0f, -40.0f}}) {
        cam->orbit(yaw, pitch);
        const qs::Transform& view = *cam->view();
        const qs::Vec3 to = cam->bulletShown() - view.position();
        const float shownAt = qs::dot(to, view.up()) / qs::dot(to, view.forward()) /
                              std::tan(game::KillCam::kFieldOfView * 0.5f * qs::kDeg2Rad);
        EXPECT_NEAR(shownAt, game::KillCam::kFocusRaise, 0.01f) << "turned " << yaw << ", " << pitch;
    }
    // Between two frames the bullet is drawn between their places.
    const float half = (flight[1].first + flight[2].first) / 2;
    cam->seek(half);
    const qs::Vec3 mid = qs::lerp(flight[1].second, flight[2].second, 0.5f);
    EXPECT_NEAR((cam->bulletShown() - mid).length(), 0, 1e-3f);

    // Orbiting, playing in slow motion and scrubbing move the camera, and the mission stays as it waited.
    const std::string watched = missionHashAfter(
        "keep before print-mission-hash\nkeep view print-killcam camera\nkillcam-orbit 60 -20 0.5\n"
        "keep turned print-killcam camera\ncompare ${view} != ${turned}\n"
        "press KillCam/Panel/Slower\npress KillCam/Panel/Slower\nframes 1\nexpect-killcam speed 0.1\n"
        "press KillCam/Panel/Play\nframes 30\nkeep after print-mission-hash\ncompare ${before} = ${after}\n"
        "press KillCam/Close\nframes 1\nexpect-killcam open false\nexpect-visible Canvas true\n"
        "expect-time-scale 1\nseconds 3\n");
    EXPECT_EQ(game::KillCam::current(), nullptr);
    ASSERT_FALSE(watched.empty());

    // The same mission from the same seed, the kill cam left shut: after as many frames of the mission it
    // is in the same state.
    TearDown();
    SetUp();
    qs::random::seed(17);
    killFirstTarget(*this, *rt, [this](const std::string& s) { run(s); });
    EXPECT_EQ(missionHashAfter("seconds 2.5\nframes 1\nseconds 3\n"), watched);
}

TEST_F(KillCamTest, TheWatchKeyOpensTheKillCamAndNeitherFiresNorZooms) {
    killFirstTarget(*this, *rt, [this](const std::string& s) { run(s); });
    // Before the kill is offered the key does nothing; then the prompt names it, and the key (which a
    // player aiming with the pointer held can reach, where a click would fire) opens the kill cam and
    // neither fires nor zooms.
    run("frames 2\nkey K\nframes 1\nexpect-killcam open false\n"
        "seconds 2.5\nexpect-visible KillCamOffer/Watch true\n"
        "expect-text KillCamOffer/Watch/Label \"Watch the kill (K)\"\n");
    auto rifle = [] {
        GamePlay* mission = GamePlay::instance.get();
        qs::GameObject* gun = mission ? mission->gun() : nullptr;
        return gun ? gun->getComponent<qs::kit::Gun>() : nullptr;
    };
    ASSERT_NE(rifle(), nullptr);
    const int magazine = rifle()->ammoInMagazine, zoom = rifle()->zoomIndex;
    run("keep shots print-killcam shots\nkey K\nframes 1\n"
        "expect-killcam open true\nexpect-visible KillCamOffer/Watch false\nexpect-time-scale 0\n"
        "press KillCam/Close\nframes 1\nexpect-killcam open false\nframes 30\n"
        "expect-killcam shots ${shots}\n");
    EXPECT_EQ(rifle()->ammoInMagazine, magazine);
    EXPECT_EQ(rifle()->zoomIndex, zoom);
}

TEST_F(KillCamTest, ThePromptNamesTheGamepadButtonWhilePluggedInAndTheButtonOpensIt) {
    killFirstTarget(*this, *rt, [this](const std::string& s) { run(s); });
    qs::gameInput().gamepads = 1;
    run("seconds 2.5\nexpect-text KillCamOffer/Watch/Label \"Watch the kill (K / RB)\"\n"
        "pad-button RB\nframes 1\nexpect-killcam open true\n");
    qs::gameInput().gamepads = 0;
}

/// What a system drawing in the render step (as the window does) sees of the kill cam's picture.
struct Picture final : qs::System {
    qs::Runtime* rt = nullptr;
    bool bodyShown = false, corpseShown = false;
    float fall = -1;
    qs::Vec3 body, civilian;
    void render() override {
        qs::GameObject* b = rt->findByPath("KillCamBody");
        qs::GameObject* c = rt->findByPath("DeadBody(Clone)");
        qs::GameObject* walker = rt->findByPath("Level1/Civilian1");
        bodyShown = b && b->activeInHierarchy();
        corpseShown = c && c->activeInHierarchy();
        fall = b ? b->getComponent<qs::Animation>()->normalizedTime() : -1;
        body = b ? b->transform().position() : qs::Vec3{};
        civilian = walker ? walker->transform().position() : qs::Vec3{};
    }
};

TEST_F(KillCamTest, TheWatchedKillShowsTheTargetStandingUntilTheHitThenFalling) {
    qs::random::seed(17);
    killFirstTarget(*this, *rt, [this](const std::string& s) { run(s); });
    // Drawn in the render step, as the window draws, by a system that was there before the kill cam opened.
    Picture picture;
    picture.rt = rt.get();
    rt->addSystem(&picture);
    const std::unique_ptr<Picture, std::function<void(Picture*)>> drawn(
        &picture, [this](Picture* p) { rt->removeSystem(p); });
    // By the time the kill is offered the target has gone from the scene; its body lies where it fell.
    run("seconds 2.5\nexpect-no-object Level1/Target1\nexpect-visible DeadBody(Clone) true\n"
        "press KillCamOffer/Watch\nframes 1\n");
    game::KillCam* cam = game::KillCam::current();
    ASSERT_NE(cam, nullptr);
    const game::ShotTrace& shot = game::ShotRecorder::shots().at(static_cast<std::size_t>(cam->shot()));
    std::size_t target = 0, walker = 0;
    for (std::size_t k = 0; k < shot.characters.size(); ++k) {
        if (shot.characters[k] == "Level1/Target1") target = k;
        if (shot.characters[k] == "Level1/Civilian1") walker = k;
    }
    ASSERT_EQ(shot.characters.at(target), "Level1/Target1");
    ASSERT_EQ(shot.characters.at(walker), "Level1/Civilian1");
    const float hit = shot.diedAt.at(target);
    ASSERT_GT(hit, 0.0f) << "the target died during the shot";
    EXPECT_LT(hit, shot.length() - 1.0f) << "and the timeline goes on to see it fall";

    cam->setPlaying(false);
    struct Moment {
        float time;
        float fallMin, fallMax;
    };
    for (const Moment m : {Moment{0, 0, 0.01f}, Moment{hit * 0.5f, 0, 0.01f}, Moment{hit + 0.4f, 0.2f, 0.8f},
                           Moment{shot.length(), 1, 1}}) {
        SCOPED_TRACE(m.time);
        cam->seek(m.time);
        rt->step(1.0f / 60);
        float f = 0;
        const std::size_t i = shot.sampleAt(m.time, f);
        const auto& a = shot.samples[i];
        const auto& b = shot.samples[std::min(i + 1, shot.samples.size() - 1)];
        // The picture has the target's body where the trace has the target, upright until the hit and
        // falling after it, and the mission's own body out of the way; the others where they were then.
        EXPECT_TRUE(picture.bodyShown);
        EXPECT_FALSE(picture.corpseShown);
        EXPECT_GE(picture.fall, m.fallMin);
        EXPECT_LE(picture.fall, m.fallMax);
        EXPECT_LT((picture.body - qs::lerp(a.poses[target].position, b.poses[target].position, f)).length(),
                  1e-3f);
        EXPECT_LT(
            (picture.civilian - qs::lerp(a.poses[walker].position, b.poses[walker].position, f)).length(),
            1e-3f);
    }
    // Closed, the mission has its body back and the kill cam's is gone.
    run("press KillCam/Close\nframes 1\nexpect-no-object KillCamBody\nexpect-visible DeadBody(Clone) true\n");
}

TEST_F(KillCamTest, WatchAgainFromTheResultScreenAndBackToTheSameResult) {
    killFirstTarget(*this, *rt, [this](const std::string& s) { run(s); });
    run("autoplay-mission\nframes 2\nexpect-scene GameOver\nexpect-visible Canvas/WatchAgain true\n"
        "keep shots print-text Canvas/Summary/Shots\nkeep balance print-text Canvas/Summary/Balance\n"
        "keep last print-killcam shots\n"
        "press Canvas/WatchAgain\nframes 3\nexpect-scene MyScene\nexpect-killcam open true\n"
        "expect-killcam shot ${last}\nexpect-killcam outcome \"kill\"\nexpect-visible Canvas/Briefing false\n"
        "killcam-seek 0\nkeep start print-killcam bullet\nkeep recorded print-killcam recorded\n"
        "compare ${start} = ${recorded}\n"
        "press KillCam/Panel/Previous\nexpect-killcam shot 1\n"
        "press KillCam/Close\nframes 3\nexpect-scene GameOver\n"
        "expect-text Canvas/Summary/Shots ${shots}\nexpect-text Canvas/Summary/Balance ${balance}\n");
    // Watching again recorded nothing: the mission's own recording is still the latest.
    EXPECT_NE(session->recorder().lastFile().find("000001-level01"), std::string::npos)
        << session->recorder().lastFile();
}

TEST_F(KillCamTest, AViewerWatchesTheKillOverAPlaybackAndItStillMatches) {
    // The bot's mission on level 1 (it aims through the input, so its recording plays back).
    run("load termandcondition\nframes 5\nmission-level 1\nload MyScene\nframes 2\nautoplay-mission\nframes "
        "2\n"
        "expect-scene GameOver\n");
    qs::replay::Replay replay;
    std::string why;
    ASSERT_TRUE(qs::replay::readFile(session->recorder().lastFile(), replay, why)) << why;

    game::MissionPlayback playback(*rt, replay);
    ASSERT_TRUE(playback.begin(why)) << why;
    // Played up to where the mission offers its kill (the recording never took the offer).
    qs::GameObject* offer = nullptr;
    bool more = true;
    while (more && !((offer = rt->findByPath("KillCamOffer/Watch")) && offer->activeInHierarchy()))
        more = playback.step();
    ASSERT_TRUE(more) << "the kill was offered; " << playback.result().message << " after "
                      << playback.result().frames << " of " << replay.frames.size();
    // The viewer clicks it in the window: the window's widgets post the click, which runs in the next frame.
    rt->post([offer] { offer->getComponent<qs::Button>()->click(qs::Button::By::Outside); });
    ASSERT_TRUE(playback.step());
    ASSERT_TRUE(playback.watching());
    game::KillCam* cam = game::KillCam::current();
    ASSERT_NE(cam, nullptr);
    const std::size_t at = playback.result().frames;
    cam->orbit(90, -10, 0.5f);
    cam->slower();
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(playback.step(1.0f / 60));
    EXPECT_EQ(playback.result().frames, at) << "the recording waits while the viewer watches";
    EXPECT_GT(cam->time(), 0.0f) << "the kill cam plays in the viewer's time";
    rt->post([cam] { cam->close(); });
    while (playback.step(1.0f / 60)) {
    }
    EXPECT_FALSE(playback.watching());
    const game::ReplayRun played = playback.result();
    EXPECT_TRUE(played.matched) << played.message;
    EXPECT_EQ(played.frames, replay.frames.size());
}

} // namespace
