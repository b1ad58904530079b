// The live-ops server's routes without the HTTP layer: the configuration and probe answers from the settings
// file, faults, and the settings file kept out of the served content. Then faults through the real process.

#include "Routes.h"

#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

using nlohmann::json;
using qs::test::TempFolder;

// Checks how the live-ops server picks its answers by calling its routes directly, without a
// socket, and ends with one test through the real process. The fixture holds a content folder, an
// install store in a folder of its own and the captured log lines; its get() builds new routes for
// each call, so a test can rewrite liveops.json between two requests. Faults come either from that
// file or from parsed command-line text, and the tests compare the resulting status, delay and
// body. The web page test keeps one set of routes of its own, because it sends a validator back to
// it.
struct RoutesFixture : ::testing::Test {
    TempFolder content;
    TempFolder db;
    // Declared after db, so it is destroyed first, while the folder holding its file still exists.
    std::unique_ptr<liveops::InstallStore> installs;
    std::vector<std::string> logged;

    void SetUp() override {
        std::string error;
        installs = liveops::openInstallStore(db.file("installs.sqlite"), error);
        // A fatal failure in SetUp skips the test body, so get() can rely on the store being
        // there.
        ASSERT_TRUE(installs) << error;
        content.write("page.html", "<p>hi</p>");
    }
    // The faults given here stand for those of the command line; without them only the settings
    // file's faults apply. The log lines of successive calls gather in logged until a test clears
    // it.
    liveops::RouteResponse get(const std::string& path, std::vector<liveops::Fault> faults = {}) {
        liveops::ContentFolder folder(content.path());
        liveops::RoutesConfig config;
        config.faults = std::move(faults);
        liveops::Routes routes(config, folder, *installs,
                               [this](const std::string& l) { logged.push_back(l); });
        return routes.handle({"GET", path, "", ""});
    }
};

TEST_F(RoutesFixture, AnswersFromTheSettingsFilePerProject) {
    // A sets each field and B leaves out the optional ones, to show the mapping:
    // admob_interstitial is answered as admob_init, quiz_url as admob_banner and ads as start_ad.
    content.write("liveops.json", R"({
        "projects": [
          {"name": "A", "ads": true, "admob_interstitial": "a-int", "admob_rewarded": "a-vid", "quiz_url": "http://a/"},
          {"name": "B", "ads": false}],
        "probe": {"hide_ads": true}})");
    liveops::RouteResponse config = get("/appdata");
    EXPECT_EQ(config.status, 200);
    json answer = json::parse(config.body);
    EXPECT_EQ(answer["status"], 200);
    // Absent settings come back as empty strings, not as missing keys. Key order within an object
    // does not matter to this comparison, but the order of the projects does.
    EXPECT_EQ(answer["data"], json::parse(R"([{"name": "A", "admob_init": "a-int", "admob_rewarded": "a-vid",
                               "admob_banner": "http://a/", "start_ad": true},
                              {"name": "B", "admob_init": "", "admob_rewarded": "", "admob_banner": "",
                               "start_ad": false}])"));
    EXPECT_EQ(json::parse(get("/game/adshide.json").body), json::parse(R"({"Items": [{"IsHide": true}]})"));

    EXPECT_EQ(get("/liveops.json").status, 404) << "the server's own settings are not content";
    EXPECT_EQ(get("/page.html").status, 200);

    // A damaged file: both answers fail with a log line, the content is still served.
    for (const char* damaged :
         {"{", R"({"projects": [{"ads": true}]})", R"({"projects": [], "faults": [{}]})"}) {
        SCOPED_TRACE(damaged);
        // One file is cut off, one has a project without a name and one has an empty fault. The
        // last has nothing wrong in its projects, and still both answers fail: the file is
        // accepted or refused as a whole.
        content.write("liveops.json", damaged);
        // Cleared for each file, so the count of 2 below means one line for each of the two failed
        // answers.
        logged.clear();
        EXPECT_EQ(get("/appdata").status, 500);
        EXPECT_EQ(get("/game/adshide.json").status, 500);
        EXPECT_EQ(logged.size(), 2u);
        EXPECT_EQ(get("/page.html").status, 200);
    }
}

TEST_F(RoutesFixture, FaultsMakeAPathSlowFailingOrGarbled) {
    // Both paths already have a fault here, so the cases can show which source wins. With
    // /appdata=garbage the status is 200, not 418: a command-line fault replaces the file's fault
    // for that path and is not merged with it.
    content.write("liveops.json", R"({"projects": [],
        "faults": [{"path": "/page.html", "status": 502}, {"path": "/appdata", "status": 418}]})");
    struct Case {
        const char* fault; // as on the command line
        const char* path;
        int status;
        // Seconds, compared exactly; 0.5 and 2.5 have exact binary forms.
        double delay;
        bool garbage;
    };
    const Case cases[] = {
        {"/appdata=status:503", "/appdata", 503, 0, false},
        {"/appdata=garbage", "/appdata", 200, 0, true},
        {"/appdata=slow:2.5", "/appdata", 200, 2.5, false},
        {"/appdata=slow:1,status:500,garbage", "/appdata", 500, 1, true},
        {"/page.html=slow:0.5", "/page.html", 200, 0.5, false},
        {"/other=garbage", "/page.html", 502, 0, false}, // the settings file's fault for this path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        liveops::Fault fault;
        std::string error;
        ASSERT_TRUE(liveops::parseFault(c.fault, fault, error)) << error;
        liveops::RouteResponse r = get(c.path, {fault});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.delaySeconds, c.delay);
        // Compared as two booleans, so the rows with false also prove that the body is not the
        // garbage one.
        EXPECT_EQ(r.body == liveops::garbageBody(), c.garbage);
        if (c.garbage) {
            // Garbage has to fail as JSON, or a client's parser would not notice it.
            EXPECT_TRUE(json::parse(r.body, nullptr, false).is_discarded());
        }
    }
    liveops::Fault trickle;
    std::string error;
    ASSERT_TRUE(liveops::parseFault("/page.html=trickle:500", trickle, error)) << error;
    EXPECT_EQ(get("/page.html", {trickle}).trickleBytesPerSecond, 500u);
    // Refused for their form: no leading slash, no equals sign, nothing after it, an unknown kind.
    // Refused for their value: a negative or non-numeric delay, 601 seconds, statuses just outside
    // 100 to 599, and a trickle rate of zero, with a fraction, or of 2^30 + 1.
    for (const char* bad : {"appdata=garbage", "/appdata", "/appdata=", "/a=slow:-1", "/a=slow:x",
                            "/a=slow:601", "/a=status:99", "/a=status:600", "/a=fast", "/a=trickle:0",
                            "/a=trickle:1.5", "/a=trickle:1073741825"}) {
        liveops::Fault fault;
        std::string error;
        EXPECT_FALSE(liveops::parseFault(bad, fault, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST_F(RoutesFixture, ServesTheWebPageWithItsTypesCodingAndValidators) {
    TempFolder web;
    web.write("index.html", "<!doctype html>");
    web.write("quiverstone.js", "var Module;");
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and be empty.
    web.write("quiverstone.wasm", std::string("\0asm", 4));
    // Not real gzip data: the routes are expected to choose the packed file by its name, without
    // looking inside.
    web.write("quiverstone.wasm.gz", "packed");
    web.write("quiverstone.data", "data");
    liveops::ContentFolder folder(content.path());
    liveops::RoutesConfig config;
    config.webDir = web.path();
    liveops::Routes routes(config, folder, *installs, [](const std::string&) {});
    // Gives an empty string for an absent header, so a row with an empty coding expects no
    // Content-Encoding.
    auto header = [](const liveops::RouteResponse& r, const std::string& name) {
        for (const auto& [n, v] : r.headers)
            if (n == name) return v;
        return std::string();
    };
    struct Case {
        const char* path;
        const char* acceptEncoding;
        int status;
        // Null skips the check of the type, as for the 404 rows.
        const char* type;
        const char* servedFile; // empty: no file
        const char* coding;
    };
    // The packed file is chosen only when it exists and the client accepts gzip: the script has no
    // .gz beside it and goes out plain, and gzip;q=0 is an explicit refusal although the word gzip
    // appears.
    for (const Case& c : std::initializer_list<Case>{
             {"/play/", "", 200, "text/html; charset=utf-8", "index.html", ""},
             {"/play/quiverstone.js", "gzip", 200, "text/javascript; charset=utf-8", "quiverstone.js", ""},
             {"/play/quiverstone.wasm", "gzip, deflate, br", 200, "application/wasm", "quiverstone.wasm.gz",
              "gzip"},
             {"/play/quiverstone.wasm", "deflate, gzip;q=0", 200, "application/wasm", "quiverstone.wasm", ""},
             {"/play/quiverstone.wasm", "", 200, "application/wasm", "quiverstone.wasm", ""},
             {"/play/quiverstone.data", "*", 200, "application/octet-stream", "quiverstone.data", ""},
             {"/play/../liveops.json", "", 404, nullptr, "", ""},
             {"/play/missing.js", "gzip", 404, nullptr, "", ""},
             {"/page.html", "gzip", 200, "text/html; charset=utf-8", "", ""}, // the content folder's own
         }) {
        SCOPED_TRACE(std::string(c.path) + " with Accept-Encoding: " + c.acceptEncoding);
        liveops::RouteRequest request{"GET", c.path, "", ""};
        request.acceptEncoding = c.acceptEncoding;
        liveops::RouteResponse r = routes.handle(request);
        EXPECT_EQ(r.status, c.status);
        if (c.type) EXPECT_EQ(r.contentType, c.type);
        if (*c.servedFile) {
            ASSERT_TRUE(r.file);
            EXPECT_EQ(r.file->filename(), c.servedFile);
            EXPECT_EQ(header(r, "Content-Encoding"), c.coding);
            EXPECT_EQ(header(r, "Cache-Control"), "no-cache");
            // Expected on plain files too, because a cache must not hand a packed copy to a client
            // that cannot unpack it.
            EXPECT_EQ(header(r, "Vary"), "Accept-Encoding");
            EXPECT_FALSE(header(r, "ETag").empty());
        }
    }

    // The validator: the same file answers 304 without a body; a changed one (or the other coding) does not.
    liveops::RouteRequest request{"GET", "/play/quiverstone.wasm", "", ""};
    request.acceptEncoding = "gzip";
    // The tag of the packed file, since gzip is accepted here. It stays in ifNoneMatch for all the
    // requests that follow.
    const std::string tag = header(routes.handle(request), "ETag");
    request.ifNoneMatch = tag;
    liveops::RouteResponse again = routes.handle(request);
    EXPECT_EQ(again.status, 304);
    EXPECT_FALSE(again.file);
    request.acceptEncoding = "";
    EXPECT_EQ(routes.handle(request).status, 200) << "the plain file has a validator of its own";
    // The new text has another length as well, so the change does not show in the file's time
    // alone.
    web.write("quiverstone.wasm.gz", "packed again, longer");
    request.acceptEncoding = "gzip";
    EXPECT_EQ(routes.handle(request).status, 200) << "a rebuilt file is sent again";

    // Without the closing slash a browser would resolve the page's relative links against the
    // root, not against /play/.
    liveops::RouteResponse bare = routes.handle({"GET", "/play", "", ""});
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(header(bare, "Location"), "/play/");
}

TEST(LiveOpsServerFaults, TheProcessTakesFaultsFromItsCommandLine) {
    qs::test::LiveOpsServerOptions options;
    // --fault may be repeated, and one fault can join several effects with commas. --fail-path
    // takes just a path, which then answers 500.
    options.extraArgs = {
        "--quiet",     "--fault", "/appdata=garbage", "--fault", "/game/adshide.json=slow:0.2,status:503",
        "--fail-path", "/quiz/"};
    qs::test::LiveOpsServer server(options);
    ASSERT_TRUE(server.running()) << server.error();
    httplib::Client client("127.0.0.1", server.port());
    auto garbage = client.Get("/appdata");
    ASSERT_TRUE(garbage);
    EXPECT_TRUE(json::parse(garbage->body, nullptr, false).is_discarded());
    auto slow = client.Get("/game/adshide.json");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->status, 503);
    auto failing = client.Get("/quiz/");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 500);
    // A path without a fault still answers normally beside the faulty ones.
    EXPECT_EQ(client.Get("/privacy-policy.html")->status, 200);

    // std::system waits for the command to end, so the check relies on the server refusing the
    // unknown kind "fast" and exiting instead of starting to serve.
    std::string cmd = qs::test::liveOpsServerBinary() + " --fault /x=fast --quiet >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << "a bad fault is a bad option";
}

} // namespace
