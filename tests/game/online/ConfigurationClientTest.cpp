// The configuration client: the answer's text rules as one table, and the start-up against a real live-ops
// server (the wait for the network and the 2 seconds, one request per start, failing and slow servers).

#include "OnlineFixture.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using onlinetest::FirstScene;
using onlinetest::OnlineFixture;
using onlinetest::setOnline;

// The quiz address in force until an answer replaces it; rows that expect it show that the answer
// stopped before reaching that field.
const std::string kDefaultQuiz = "http://127.0.0.1:8765/quiz/";

// A complete entry that turns ads on. The tests expect admob_init in the holder's AdmobIntId and
// admob_banner as the quiz address, and start_ad decides the ads switch.
json entry(const std::string& name) {
    return {{"name", name},
            {"admob_init", "int-unit"},
            {"admob_rewarded", "video-unit"},
            {"admob_banner", "http://quiz.example/"},
            {"start_ad", true}};
}
// The status is a json value and not an int, so a test can send the string "200" or 200.0 and see
// whether the client is strict about the type.
std::string answer(json data, json status = 200) {
    return json{{"status", status}, {"data", std::move(data)}}.dump();
}
// Takes the entry by value and returns the changed copy, so a shared entry stays intact and calls
// can be nested to change several fields.
json with(json e, const std::string& key, json value) {
    e[key] = std::move(value);
    return e;
}
// The counterpart of with(): removes a key altogether, which the client must treat differently
// from a key with an odd value.
json without(json e, const std::string& key) {
    e.erase(key);
    return e;
}

class ConfigurationClient : public OnlineFixture {};

// Feeds answers straight to the client's handler, without a server. The fields are applied in
// turn, not as a whole: the name, then the ad unit, the quiz address and last the ads switch. A
// missing field stops the rest but keeps what was already set, so an entry without admob_banner
// still delivers its ad unit while the quiz address and the switch keep their old values.
TEST_F(ConfigurationClient, AnswerRules) {
    struct Case {
        const char* name;
        std::string body;
        // What the game holds afterwards.
        std::string gameName, admobIntId, quizUrl;
        // 1 when the answer switched ads on. Only the JSON value false switches them off; the
        // string "false" and the number 0 count as on, and a missing start_ad leaves the 0 of the
        // start.
        int isads;
        // Log texts that tell how far the client got: a number for the entries in data, then the
        // name, then a row of ones or zeros for the ads switch, and "Dataset" once the entry is
        // fully applied.
        std::vector<std::string> logged, notLogged;
        // Expected for text that isn't valid JSON, for an answer that isn't an object and for a
        // missing status. A wrong status or unusable data is passed over without an error line.
        bool error = false; // an error line in the log
    };
    const json good = entry("Quiverstone");
    // 1 << 20 is 1048576 characters, far over the 8192 allowed for a log line, yet the ad unit
    // must reach the holder at full length.
    const std::string huge(1 << 20, 'x');
    // Entries are read in order until the name matches exactly, including letter case. That makes
    // position matter: an entry without a name ends the search when it comes ahead of this game's
    // entry, but is never reached when it comes after. Extra quotes around a value are stripped,
    // so "\"\"u\"" becomes u, and a bare number is taken as its text.
    const Case cases[] = {
        {"a valid answer",
         answer({good}),
         "Quiverstone",
         "int-unit",
         "http://quiz.example/",
         1,
         {"1", "name==>Quiverstone", "1111111111111", "Dataset"},
         {}},
        {"status as the string \"200\"",
         answer({good}, "200"),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {"name==>Quiverstone", "Dataset"}},
        {"status as 200.0",
         answer({good}, 200.0),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {"Dataset"}},
        {"status 500", answer({good}, 500), "scene name", "scene unit", kDefaultQuiz, 0, {}, {"Dataset"}},
        {"start_ad false",
         answer({with(good, "start_ad", false)}),
         "Quiverstone",
         "int-unit",
         "http://quiz.example/",
         0,
         {"0000000000000", "Dataset"},
         {"1111111111111"}},
        {"start_ad as the string \"false\"",
         answer({with(good, "start_ad", "false")}),
         "Quiverstone",
         "int-unit",
         "http://quiz.example/",
         1,
         {"1111111111111", "Dataset"},
         {}},
        {"start_ad 0",
         answer({with(good, "start_ad", 0)}),
         "Quiverstone",
         "int-unit",
         "http://quiz.example/",
         1,
         {"1111111111111"},
         {}},
        {"start_ad missing",
         answer({without(good, "start_ad")}),
         "Quiverstone",
         "int-unit",
         "http://quiz.example/",
         0,
         {"name==>Quiverstone"},
         {"Dataset", "0000000000000", "1111111111111"}},
        {"strings with extra quotes",
         answer({with(with(good, "name", "\"Quiverstone\""), "admob_init", "\"\"u\"")}),
         "Quiverstone",
         "u",
         "http://quiz.example/",
         1,
         {"Dataset"},
         {}},
        {"an unquoted number as ad unit",
         answer({with(good, "admob_init", 12345)}),
         "Quiverstone",
         "12345",
         "http://quiz.example/",
         1,
         {"Dataset"},
         {}},
        {"admob_init missing",
         answer({without(good, "admob_init")}),
         "Quiverstone",
         "scene unit",
         kDefaultQuiz,
         0,
         {"name==>Quiverstone"},
         {"Dataset"}},
        {"admob_banner missing",
         answer({without(good, "admob_banner")}),
         "Quiverstone",
         "int-unit",
         kDefaultQuiz,
         0,
         {},
         {"Dataset"}},
        {"this project absent",
         answer({entry("Other game")}),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {"1"},
         {"name==>Other game"}},
        {"the name in other letter case",
         answer({entry("quiverstone")}),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {"Dataset"}},
        {"two entries with the name: the first counts",
         answer({entry("Other"), with(good, "admob_init", "first"), with(good, "admob_init", "second")}),
         "Quiverstone",
         "first",
         "http://quiz.example/",
         1,
         {"3"},
         {}},
        {"an entry without a name ahead of this game's",
         answer({without(entry("Other"), "name"), good}),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {"2"},
         {"name==>Quiverstone"}},
        {"an entry without a name after this game's",
         answer({good, json::object()}),
         "Quiverstone",
         "int-unit",
         "http://quiz.example/",
         1,
         {"Dataset"},
         {}},
        {"an entry that is not an object",
         answer({42, good}),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {"Dataset"}},
        {"empty data", answer(json::array()), "scene name", "scene unit", kDefaultQuiz, 0, {"0"}, {}},
        {"no data", R"({"status": 200})", "scene name", "scene unit", kDefaultQuiz, 0, {}, {"0"}},
        {"data not an array",
         R"({"status": 200, "data": {"name": "Quiverstone"}})",
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {"Dataset"}},
        {"an HTML page",
         "<html><body>500 Internal Server Error</body></html>",
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {},
         true},
        {"a JSON array", "[1, 2]", "scene name", "scene unit", kDefaultQuiz, 0, {}, {}, true},
        {"no status",
         json{{"data", {good}}}.dump(),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {},
         true},
        {"an empty body", "", "scene name", "scene unit", kDefaultQuiz, 0, {}, {}, true},
        {"nested deeper than any answer",
         std::string(100000, '[') + std::string(100000, ']'),
         "scene name",
         "scene unit",
         kDefaultQuiz,
         0,
         {},
         {},
         true},
        {"a huge ad unit",
         answer({with(good, "admob_init", huge)}),
         "Quiverstone",
         huge,
         "http://quiz.example/",
         1,
         {"Dataset"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a fresh start; otherwise the name, ad unit and quiz address set by one
        // row would pass for the result of the next.
        startGame();
        // This matters after a row that switched ads on: the start itself has to put the value
        // back to 0.
        ASSERT_EQ(Datamanager::isads(), 0) << "every start begins with ads off";
        // Capturing begins after the start, so lines logged while the scene came up can't satisfy
        // or break a row's expectations.
        qs::LogCapture log;
        APIManager* client = runtime->findObjectOfType<APIManager>();
        ASSERT_NE(client, nullptr);
        client->GetSucssesResponse(c.body);
        ASSERT_TRUE(ServerDataManager::Instance);
        EXPECT_EQ(ServerDataManager::Instance->GameName, c.gameName);
        EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, c.admobIntId);
        EXPECT_EQ(QurekaManager::Instance->url, c.quizUrl);
        EXPECT_EQ(Datamanager::isads(), c.isads);
        if (c.isads == 1) {
            // The fixed identifiers of the video network come with every applied answer, never from it.
            EXPECT_EQ(ServerDataManager::Instance->UnityAppID, "1234567");
            EXPECT_EQ(ServerDataManager::Instance->UnityIntID, "Interstitial_Android");
            EXPECT_EQ(ServerDataManager::Instance->UnityVideoID, "Rewarded_Android");
        }
        for (const std::string& line : c.logged)
            EXPECT_TRUE(log.contains(line)) << line;
        // The absent texts prove that the client stopped early, which the stored values alone
        // can't show when they equal the scene's defaults.
        for (const std::string& line : c.notLogged)
            EXPECT_FALSE(log.contains(line)) << line;
        bool error = false;
        for (const qs::LogLine& line : log.lines()) {
            // A single error line anywhere in the capture is enough; the flag is then compared
            // both ways, so an unexpected error fails a row as surely as a missing one.
            error = error || line.level == qs::LogLevel::Error;
            EXPECT_LE(line.text.size(), 8192u) << "a log line stays short";
        }
        EXPECT_EQ(error, c.error);
    }
}

// The answer is written to two objects of the first scene, and either may be absent. The handler
// has to cope with that and leave ads off, even though the entry asks for them.
TEST_F(ConfigurationClient, AnAnswerBeforeTheQuizManagerExistsSetsOnlyTheHolder) {
    struct Case {
        const char* name;
        FirstScene scene;
        std::string gameName;
    };
    // Each row leaves out one of the two objects by a flag of FirstScene: the first flag stands
    // for the holder, the second for the quiz-ad manager.
    for (const Case& c : {Case{"no quiz-ad manager", {true, false, true}, "Quiverstone"},
                          Case{"no holder", {false, true, true}, ""}}) {
        SCOPED_TRACE(c.name);
        // Both instances are static, so one from an earlier start has to be dropped or the missing
        // object would seem to be there.
        ServerDataManager::Instance.reset();
        QurekaManager::Instance.reset();
        startGame(c.scene);
        runtime->findObjectOfType<APIManager>()->GetSucssesResponse(answer({entry("Quiverstone")}));
        EXPECT_EQ(Datamanager::isads(), 0);
        // Without the quiz-ad manager the holder still receives the name and the ad unit, because
        // those come before the quiz address. In the row without a holder this block is skipped.
        if (ServerDataManager::Instance) {
            EXPECT_EQ(ServerDataManager::Instance->GameName, c.gameName);
            EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, "int-unit");
        }
        if (QurekaManager::Instance) {
            // With no holder the client doesn't get as far as the quiz address, so the manager
            // keeps its default.
            EXPECT_EQ(QurekaManager::Instance->url, kDefaultQuiz);
        }
    }
}

// Follows one client through being offline, its first request, a scene load and a second start.
// One capture spans the whole test, so the count of "Dataset" lines equals the number of answers
// applied so far.
TEST_F(ConfigurationClient, WaitsForTheNetworkAndTwoSecondsThenAsksOncePerStart) {
    startServer();
    // Set before the start, so that the client never sees a network in its first frames.
    setOnline(false);
    qs::LogCapture log;
    startGame();
    frames(100); // 10 s offline: nothing is sent
    EXPECT_EQ(http->inFlight(), 0u);
    EXPECT_FALSE(log.contains("Dataset"));

    setOnline(true);
    // The network is seen on the next frame; the 2 seconds count from there.
    frames(20);
    // A frame is 0.1 seconds, so 20 frames make 2.0. As the first of them is spent noticing the
    // network, the wait isn't over yet; two more frames take it past the limit.
    EXPECT_EQ(http->inFlight(), 0u) << "no request before 2 seconds";
    EXPECT_FALSE(log.contains("Dataset"));
    frames(2);
    // The server is real and may answer within the same frames, so either a request under way or
    // an answer already applied proves that it was sent.
    EXPECT_TRUE(http->inFlight() == 1u || log.contains("Dataset")) << "the request is out after 2 seconds";
    waitForAnswers();
    EXPECT_TRUE(log.contains("Dataset"));
    EXPECT_EQ(Datamanager::isads(), 1);
    EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, "ca-app-pub-3940256099942544/1033173712");

    // The client survives scene loads and never asks again in this run.
    ASSERT_TRUE(runtime->loadSceneNow("menu"));
    // 10 more seconds, well beyond the 2 second wait, so a client that began again after the scene
    // load would be caught here.
    frames(100);
    EXPECT_NE(runtime->findObjectOfType<APIManager>(), nullptr);
    EXPECT_EQ(http->inFlight(), 0u);
    EXPECT_EQ(log.count("Dataset"), 1u);

    // The next start asks once more, and turns ads off first.
    startGame();
    // The first run left the value at 1, so the 0 comes from the new start and not from a lack of
    // answers.
    EXPECT_EQ(Datamanager::isads(), 0);
    // 2.5 seconds cover the 2 second wait with some frames to spare.
    frames(25);
    waitForAnswers();
    // Another 5 seconds give a repeated request time to show up in the counts below.
    frames(50);
    EXPECT_EQ(log.count("Dataset"), 2u);
    endGame(); // closes the client's kept-alive connection, which the server would wait for
    EXPECT_EQ(server->stop(), 0);
    // The server's own count confirms the two starts: it would also reveal a request whose answer
    // the client had ignored and never logged.
    EXPECT_EQ(requestsFor("/appdata"), 2);
}

// However the request fails, the game keeps the values of its first scene and ads stay off. The
// slow server is the opposite case: its late answer still has to be applied.
TEST_F(ConfigurationClient, AFailingOrSlowServerLeavesTheSceneValues) {
    struct Case {
        const char* name;
        // Faults for the server to play, each tied to a request path; an empty list leaves the
        // server answering normally.
        std::vector<std::string> faults;
        bool serverDown = false;
        std::string path = ""; // the config-server address below the server
        bool applied = false;
        // A body that can't be parsed logs an error, with or without an error status. An error
        // status with a JSON body and an unreachable server both end without one.
        bool error = false;
    };
    const Case cases[] = {
        {"an error status with a JSON body", {"/appdata=status:500"}},
        {"an error status with a page that is not JSON", {}, false, "/missing", false, true},
        {"garbage", {"/appdata=garbage"}, false, "", false, true},
        {"garbage with an error status", {"/appdata=status:503,garbage"}, false, "", false, true},
        {"the server is down", {}, true},
        {"a slow server: no time-out", {"/appdata=slow:1.5"}, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer("", c.faults);
        // The address is known once the server runs, and has to be set before startGame so that
        // the client asks this server.
        ASSERT_TRUE(qs::Settings::global().set("config-server", server->url(c.path)));
        // Stopped after its address was taken, so the client is given a well-formed address where
        // nothing answers.
        if (c.serverDown) server->stop();
        qs::LogCapture log;
        startGame();
        frames(25);
        // The slow answer takes 1.5 seconds, so the checks have to wait for it instead of relying
        // on the frames already run.
        waitForAnswers();
        EXPECT_EQ(log.contains("Dataset"), c.applied);
        EXPECT_EQ(Datamanager::isads(), c.applied ? 1 : 0);
        // "scene unit" is the value the first scene gives the holder, so finding it means that
        // nothing was overwritten.
        EXPECT_EQ(ServerDataManager::Instance->AdmobIntId,
                  c.applied ? "ca-app-pub-3940256099942544/1033173712" : "scene unit");
        bool error = false;
        for (const qs::LogLine& line : log.lines())
            error = error || line.level == qs::LogLevel::Error;
        EXPECT_EQ(error, c.error);
        // The game ends before the server goes, because the client keeps its connection open and a
        // stopping server would wait for it.
        endGame();
        server.reset();
    }
}

// Checks the server and the client together: the server turns its own project file into the
// answer's fields, and the client picks its entry from a list where another game comes first.
TEST_F(ConfigurationClient, TheServerAnswersForEachOfItsProjects) {
    qs::test::TempFolder content;
    // The two projects differ in the ads switch and the ad unit, so taking the wrong entry would
    // show in the checks: the other one has ads on and "other-unit".
    content.write("liveops.json", R"({"projects": [
        {"name": "Other", "ads": true, "admob_interstitial": "other-unit"},
        {"name": "Quiverstone", "ads": false, "admob_interstitial": "off-unit", "quiz_url": "http://q/"}]})");
    startServer(content.path());
    qs::LogCapture log;
    startGame();
    frames(25);
    waitForAnswers();
    // Ads off is still a fully applied answer: the zeros are logged and the ad unit and quiz
    // address are replaced, while the switch stays at 0.
    EXPECT_TRUE(log.contains("0000000000000"));
    EXPECT_EQ(Datamanager::isads(), 0);
    EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, "off-unit");
    EXPECT_EQ(QurekaManager::Instance->url, "http://q/");
}

} // namespace
