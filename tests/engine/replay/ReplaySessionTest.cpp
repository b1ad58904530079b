// Recording a few seconds of a small scene and playing them back: the same input gives the same state at
// every checkpoint, and a run that drifts is stopped at the first frame and object that differ.

#include "replay/ReplaySession.h"

#include "core/Behaviour.h"
#include "core/Random.h"
#include "core/Transform.h"
#include "net/HttpClient.h"
#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

namespace qs::replay {
namespace {

/// Turns with the aim input, jitters by a random draw, and speeds up once `driftAfter` frames have run.
class Walker : public Behaviour {
public:
    int frames = 0;
    int driftAfter = 1 << 30;
    int clicks = 0;
    void update() override {
        ++frames;
        const float speed = frames > driftAfter ? 1.01f : 1.0f;
        Vec3 p = transform().position();
        p.x += gameInput().aimYaw * speed + random::range(-0.01f, 0.01f);
        p.z += gameInput().held(actions::kFire1) ? 0.5f : 0;
        transform().setPosition(p);
    }
};

struct Scene {
    Runtime rt;
    Walker* first;
    Walker* second;
    Scene() {
        TypeRegistry::global().add<Walker>();
        TypeRegistry::global().add<Button>();
        first = rt.createObject("first")->addComponent<Walker>();
        second = rt.createObject("second")->addComponent<Walker>();
        GameObject* canvas = rt.createObject("Canvas");
        GameObject* ok = rt.createObject("OK", &canvas->transform());
        Button* button = ok->addComponent<Button>();
        button->onClick.addListener(*first, [this] { ++first->clicks; });
        // Game code that clicks another button: the click on OK follows from the one on Next, in the
        // recording and in the playback alike.
        Button* next = rt.createObject("Next", &canvas->transform())->addComponent<Button>();
        next->onClick.addListener(*first, [button] { button->click(); });
    }
    StateHash hash() {
        return [this](std::vector<ObjectHash>& out) {
            for (Walker* w : {first, second}) {
                Hasher h;
                h.add(w->transform().position().x), h.add(w->transform().position().z), h.add(w->clicks);
                out.push_back({w->gameObject().name(), h.value});
            }
        };
    }
};

Replay record(int frames) {
    Scene s;
    Recorder recorder(s.rt, s.hash());
    recorder.begin({{"what", "two walkers"}});
    for (int i = 0; i < frames; ++i) {
        gameInput().beginFrame();
        gameInput().aimYaw = 0.1f * static_cast<float>(i % 9);
        gameInput().setHeld(actions::kFire1, i % 40 < 10);
        for (auto [frame, path] : {std::pair{30, "Canvas/OK"}, std::pair{60, "Canvas/Next"}})
            if (i == frame)
                s.rt.post([&s, path] {
                    s.rt.findByPath(path)->getComponent<Button>()->click(Button::By::Outside);
                });
        s.rt.step(i % 3 ? 1.0f / 60 : 1.0f / 50);
    }
    return recorder.finish({{"clicks", std::to_string(s.first->clicks)}});
}

TEST(ReplaySession, TheSameInputReachesTheSameStateAtEveryCheckpoint) {
    const Replay r = record(400);
    ASSERT_EQ(r.frames.size(), 400u);
    // Only the clicks from outside: the click that Next's listener makes is not one.
    ASSERT_EQ(r.clicks, (std::vector<Click>{{30, "Canvas/OK"}, {60, "Canvas/Next"}}));
    ASSERT_EQ(Replay::value(r.outcome, "clicks"), "2");
    EXPECT_GE(r.checkpoints.size(), 6u);

    Replay back;
    std::string why;
    ASSERT_TRUE(decode(encode(r), back, why)) << why;
    random::seed(99); // whatever the generator held, the playback starts from the recorded seed
    Scene s;
    Player player(s.rt, back, s.hash());
    player.prepare();
    while (player.stepFrame()) {
    }
    EXPECT_EQ(player.mismatch(), "");
    EXPECT_TRUE(player.done());
    EXPECT_EQ(player.checkpointsCompared(), r.checkpoints.size());
    EXPECT_EQ(s.first->clicks, 2) << "each click applied once";
}

TEST(ReplaySession, ADriftIsNamedByItsFirstFrameAndObject) {
    const Replay r = record(400);
    Scene s;
    s.second->driftAfter = 130;
    Player player(s.rt, r, s.hash());
    player.prepare();
    while (player.stepFrame()) {
    }
    // The first checkpoint after frame 130 is the first to see it; the first walker is unaffected.
    std::uint32_t expected = 0;
    for (const Checkpoint& c : r.checkpoints)
        if (c.frame >= 130) {
            expected = c.frame;
            break;
        }
    EXPECT_EQ(player.mismatch(),
              "frame " + std::to_string(expected) + ": object second differs from the recording");
    EXPECT_FALSE(player.done());
}

/// Asks the server for a page at frame 20 and for one it does not have at frame 40, and keeps what came back.
class Fetcher : public Behaviour {
public:
    std::string server;
    int frames = 0;
    std::vector<std::string> got;
    void update() override {
        ++frames;
        if (frames == 20) startCoroutine(fetch("/hello.txt"));
        if (frames == 40) startCoroutine(fetch("/missing.txt"));
        // Where the answers came matters to the state: the walker moves by what has come so far.
        transform().setPosition({static_cast<float>(got.size()), 0, 0});
    }
    Coroutine fetch(std::string path) {
        auto request = net::get(server + path);
        co_await request;
        got.push_back(std::to_string(request->responseCode()) + " " + request->text() +
                      (request->failed() ? " (failed)" : ""));
    }
};

struct FetchScene {
    Runtime rt;
    net::HttpClient http{rt};
    Fetcher* fetcher;
    explicit FetchScene(std::string server) {
        TypeRegistry::global().add<Fetcher>();
        fetcher = rt.createObject("fetcher")->addComponent<Fetcher>();
        fetcher->server = std::move(server);
    }
    StateHash hash() {
        return [this](std::vector<ObjectHash>& out) {
            Hasher h;
            h.add(fetcher->transform().position().x);
            for (const std::string& g : fetcher->got)
                h.text(g);
            out.push_back({"fetcher", h.value});
        };
    }
};

TEST(ReplaySession, RecordedHttpAnswersPlayBackWithTheServerDown) {
    Replay r;
    std::vector<std::string> live;
    std::string server;
    {
        test::TempFolder content;
        content.write("hello.txt", "hello from the live-ops server\n");
        test::LiveOpsServerOptions options;
        options.contentDir = content.path();
        options.extraArgs = {"--quiet"};
        test::LiveOpsServer liveOps(options);
        ASSERT_TRUE(liveOps.running()) << liveOps.error();
        server = liveOps.url();
        FetchScene s(server);
        Recorder recorder(s.rt, s.hash());
        recorder.begin({});
        // A frame waits for the network a little, so that the answers come within the recording.
        for (int i = 0; i < 240; ++i) {
            s.http.waitForActivity(s.http.inFlight() > 0 ? 20 : 0);
            gameInput().beginFrame();
            s.rt.step(1.0f / 60);
        }
        r = recorder.finish({});
        live = s.fetcher->got;
    } // the server stops here
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0], "200 hello from the live-ops server\n");
    EXPECT_EQ(live[1].substr(0, 4), "404 ");
    ASSERT_EQ(r.answers.size(), 2u);
    Replay back;
    std::string why;
    ASSERT_TRUE(decode(encode(r), back, why)) << why;

    FetchScene s(server);
    Player player(s.rt, back, s.hash());
    player.prepare();
    while (player.stepFrame()) {
    }
    EXPECT_EQ(player.mismatch(), "");
    EXPECT_TRUE(player.done());
    EXPECT_EQ(s.fetcher->got, live) << "the same answers, in the same frames, without the server";
    EXPECT_EQ(s.http.inFlight(), 0u) << "nothing was sent";
}

TEST(ReplaySession, ARequestIsAnsweredOnlyByAnAnswerToItsAddress) {
    Replay r;
    r.frames.resize(60);
    for (Frame& f : r.frames)
        f.dt = 1.0f / 60;
    // An answer for someone who is not in the playback, and the one for the fetcher's page, later.
    r.answers = {{0, 25, false, false, "http://127.0.0.1:1/appdata", 200, false, false, "", "{}"},
                 {1, 30, false, false, "http://127.0.0.1:1/hello.txt", 200, false, false, "", "hi"}};
    FetchScene s("http://127.0.0.1:1");
    Player player(s.rt, r, s.hash());
    player.prepare();
    while (player.stepFrame()) {
    }
    EXPECT_EQ(player.mismatch(), "");
    ASSERT_EQ(s.fetcher->got.size(), 1u) << "the missing page was never answered while recording";
    EXPECT_EQ(s.fetcher->got[0], "200 hi");
}

} // namespace
} // namespace qs::replay
