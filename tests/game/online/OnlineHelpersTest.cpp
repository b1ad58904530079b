// The three small online helpers: the ad-availability probe against a real live-ops server, the quiz-ad page
// manager, and the timed-reward claims that are logged.

#include "OnlineFixture.h"

#include "online/IntegrationTimedRewards.h"
#include "online/Testadshude.h"
#include "rewards/TimedRewards.h"
#include "support/RawHttp.h"

namespace {

using onlinetest::OnlineFixture;
using onlinetest::setOnline;

// Each test builds its own small scene on the fixture, steps frames and then reads the settings
// key, the log or the scene objects. The probe cases share one route for this, runProbe, which
// runs a whole game until the answer is in, while the quiz and reward tests drive their components
// directly. The settings store, the static Instance holders and the reward clock live outside the
// runtime, so they carry state from one run to the next within a test.
class OnlineHelpers : public OnlineFixture {
protected:
    /// One start of a scene with a probe asking `path`, run until its answer is in.
    Testadshude& runProbe(const std::string& path) {
        // The probe returned by an earlier call dies with its runtime here, so a reference from
        // this method is good only until the next call or endGame.
        endGame();
        runtime = std::make_unique<qs::Runtime>();
        http = std::make_unique<qs::net::HttpClient>(*runtime);
        runtime->defineScene("probe", [path](qs::Runtime& rt) {
            rt.createObject("Testadshude")->addComponent<Testadshude>()->path = path;
            return true;
        });
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // this method must return a reference.
        EXPECT_TRUE(runtime->loadSceneNow("probe"));
        frames(1); // the scene starts: the request goes out
        waitForAnswers();
        frames(2);
        return *runtime->findObjectOfType<Testadshude>();
    }
};

// The stored key is 0 when ads are to be hidden and 1 when they may show. Among the files written
// here only a first item whose IsHide is the boolean true gives 0; empty lists, missing or
// mistyped flags and unreadable bodies give 1.
TEST_F(OnlineHelpers, TheProbeKeepsTheAdsKeyUpToDate) {
    qs::test::TempFolder content;
    content.write("liveops.json", R"({"projects": [], "probe": {"hide_ads": true}})");
    content.write("probe/empty.json", R"({"Items": []})");
    content.write("probe/first-counts.json", R"({"Items": [{"IsHide": true}, {"IsHide": false}]})");
    content.write("probe/later-ignored.json", R"({"Items": [{"IsHide": false}, {"IsHide": true}]})");
    content.write("probe/no-items.json", R"({"Other": 1})");
    content.write("probe/missing-flag.json", R"({"Items": [{"Other": true}]})");
    content.write("probe/flag-as-text.json", R"({"Items": [{"IsHide": "true"}]})");
    content.write("probe/not-json.txt", "<html>down for maintenance</html>");
    // The garbage fault arrives as a successful response with an unreadable body, status:503 as a
    // failed request, so the probe's two kinds of error are told apart.
    startServer(content.path(), {"/probe/failing.json=status:503", "/probe/garbage.json=garbage"});
    struct Case {
        const char* path;
        int ads;
        const char* logPrefix;
        bool serverError = false;
        bool readError = false;
    };
    const Case cases[] = {
        {"/game/adshide.json", 0, "WWW Ok!: "}, // the server's own answer, from its settings file
        {"/probe/first-counts.json", 0, "WWW Ok!: "},
        {"/probe/later-ignored.json", 1, "WWW Ok!: "},
        {"/probe/empty.json", 1, "WWW Ok!: "},
        {"/probe/no-items.json", 1, "WWW Ok!: "},
        {"/probe/missing-flag.json", 1, "WWW Ok!: "},
        {"/probe/flag-as-text.json", 1, "WWW Ok!: "},
        {"/probe/not-json.txt", 1, "WWW Ok!: ", false, true},
        {"/probe/garbage.json", 1, "WWW Ok!: ", false, true},
        {"/probe/failing.json", 1, "WWW Error: ", true},
        {"/probe/no-such-file.json", 1, "WWW Error: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // 7 is neither outcome, so a probe that left the key untouched fails the check below
        // instead of passing on the previous case's value.
        store().setInt(Testadshude::kAdsKey, 7);
        qs::LogCapture log;
        Testadshude& probe = runProbe(server->url(c.path));
        EXPECT_EQ(store().getInt(Testadshude::kAdsKey), c.ads);
        EXPECT_EQ(probe.internalservererror, c.serverError);
        EXPECT_TRUE(log.containsPrefix(c.logPrefix));
        bool error = false;
        // A failed request logs its own WWW Error line, which is skipped here, so what remains is
        // an error about reading the body. garbage.json gives WWW Ok! plus such an error,
        // failing.json gives none.
        for (const qs::LogLine& line : log.lines())
            error = error || (line.level == qs::LogLevel::Error && line.text.rfind("WWW Error: ", 0) != 0);
        EXPECT_EQ(error, c.readError);
    }

    // The server down: the request fails and ads may show.
    endGame();
    server.reset();
    qs::LogCapture log;
    store().setInt(Testadshude::kAdsKey, 0);
    Testadshude& probe = runProbe("http://127.0.0.1:" + std::to_string(qs::test::closedPort()) + "/x.json");
    EXPECT_TRUE(probe.internalservererror);
    EXPECT_TRUE(log.containsPrefix("WWW Error: "));
    EXPECT_EQ(store().getInt(Testadshude::kAdsKey), 1);
}

TEST_F(OnlineHelpers, TheQuizPageOpensOnlyWithAdsOnAndOnline) {
    runtime = std::make_unique<qs::Runtime>();
    runtime->defineScene("menu", [](qs::Runtime& rt) {
        qs::GameObject* badge = rt.createObject("QuizBadge");
        badge->setActive(false);
        auto* quiz = rt.createObject("QurekaManager")->addComponent<QurekaManager>();
        quiz->qurekaList = {badge};
        rt.createObject("Datamanager")->addComponent<Datamanager>();
        return true;
    });
    ASSERT_TRUE(runtime->loadSceneNow("menu"));
    QurekaManager& quiz = *QurekaManager::Instance;
    EXPECT_EQ(quiz.url, "http://127.0.0.1:8765/quiz/") << "the quiz-ad-url setting by default";
    frames(5);
    EXPECT_FALSE(runtime->findByPath("QuizBadge", true)->activeSelf()) << "hidden while ads are off";

    struct Case {
        bool online;
        int isads;
        bool opens;
    };
    // Opening needs both a connection and the value exactly 1; 2 does not count as on. The opening
    // case has to stay last, since it leaves the switch at 1 for the badge check after the loop.
    for (const Case& c :
         {Case{true, 0, false}, Case{false, 1, false}, Case{true, 2, false}, Case{true, 1, true}}) {
        SCOPED_TRACE("online " + std::to_string(c.online) + ", isads " + std::to_string(c.isads));
        setOnline(c.online);
        Datamanager::isads(c.isads);
        qs::LogCapture log;
        quiz.ShowQurekaAds();
        EXPECT_EQ(log.contains("open link: http://127.0.0.1:8765/quiz/"), c.opens);
        if (!c.opens) {
            EXPECT_TRUE(log.lines().empty()) << "nothing is reported";
        }
    }
    frames(1);
    EXPECT_TRUE(runtime->findByPath("QuizBadge")->activeSelf()) << "shown in the frame the switch is seen on";
    Datamanager::isads(0);
    frames(2);
    EXPECT_TRUE(runtime->findByPath("QuizBadge")->activeSelf()) << "never hidden again";

    // The manager's scene is gone: the configuration answer still reaches its address.
    runtime->defineScene("next", [](qs::Runtime&) { return true; });
    ASSERT_TRUE(runtime->loadSceneNow("next"));
    // The holder stays non-empty after its object went with the old scene, and writes through it
    // can still be read back.
    ASSERT_TRUE(QurekaManager::Instance);
    QurekaManager::Instance->url = "http://from.the.answer/";
    EXPECT_EQ(QurekaManager::Instance->url, "http://from.the.answer/");
}

TEST_F(OnlineHelpers, AClaimedTimedRewardIsLoggedAndItsTimerOutlivesARestart) {
    std::int64_t clock = 1'800'000'000;
    qs::kit::TimedRewards::setClock([&clock] { return clock; });
    auto start = [this] {
        endGame();
        runtime = std::make_unique<qs::Runtime>();
        runtime->defineScene("menu", [](qs::Runtime& rt) {
            qs::GameObject* obj = rt.createObject("Rewards");
            auto* rewards = obj->addComponent<qs::kit::TimedRewards>();
            rewards->rewards = {{"Coins", 500, 3600}, {"Diamonds", 5, 60}};
            obj->addComponent<IntegrationTimedRewards>();
            return true;
        });
        ASSERT_TRUE(runtime->loadSceneNow("menu"));
    };
    start();
    auto* rewards = qs::kit::TimedRewards::Instance();
    ASSERT_NE(rewards, nullptr);
    {
        qs::LogCapture log;
        rewards->ClaimPrize(0);
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(log.lines()[0].text, "Coins");
        EXPECT_EQ(log.lines()[1].text, "500");
    }
    // A restart of the game: the timer of reward 0 still runs, reward 1 was never claimed.
    start();
    // The earlier pointer died with the first runtime and must be fetched anew. All 3600 seconds
    // are left because the clock has not moved since the claim.
    rewards = qs::kit::TimedRewards::Instance();
    EXPECT_FALSE(rewards->isAvailable(0));
    EXPECT_EQ(rewards->secondsLeft(0), 3600);
    EXPECT_TRUE(rewards->isAvailable(1));
    {
        qs::LogCapture log;
        rewards->ClaimPrize(0);
        EXPECT_FALSE(log.contains("Coins")) << "not before its timer has run out";
        clock += 3600;
        rewards->ClaimPrize(0);
        EXPECT_TRUE(log.contains("Coins"));
        rewards->ClaimPrize(7);
        // The successful claim has just logged 500 into the same capture, so this check relies on
        // contains matching whole lines, not parts of them.
        EXPECT_FALSE(log.contains("0")) << "a reward outside the list gives nothing";
    }
    // Inactive, the listener hears nothing.
    qs::GameObject* holder = runtime->createObject("Listener");
    // A second listener beside the one on Rewards: if it heard claims while inactive, Diamonds
    // would be counted twice.
    holder->addComponent<IntegrationTimedRewards>();
    holder->setActive(false);
    {
        qs::LogCapture log;
        rewards->ClaimPrize(1);
        EXPECT_EQ(log.count("Diamonds"), 1u) << "one line from the one active listener";
    }
    // The callback refers to the local clock, so it must be removed before the test returns.
    qs::kit::TimedRewards::setClock(nullptr);
}

} // namespace
