// quiverstone-server as a real process: the shipped content, the install upload, paths, ports, shutdown.

#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

using nlohmann::json;
using qs::test::LiveOpsServer;
using qs::test::LiveOpsServerOptions;
using qs::test::TempFolder;

// Runs the live-ops server as a real process and checks it from outside: by its HTTP answers, its
// exit code and output, its log file and its database. Tests that use LiveOpsServer build their
// options first, stop early if running() is false, and then send requests to the port the helper
// reports. The two tests of bad options start the binary through a shell instead, because they
// need both its message and its exit code. Stored uploads are counted with a separate SQLite
// connection while the server is still up.
long long installCount(const std::string& db) {
    sqlite3* conn = nullptr;
    // Stays -1 when the open, the prepare or the step fails, so a failed read cannot pass for an
    // empty table, which gives 0.
    long long n = -1;
    // Read-only without the create flag: a missing file is an error instead of a new empty
    // database, and counting cannot change the running server's data.
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT COUNT(*) FROM installs", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        // Also reached when the prepare failed; st is then null, which sqlite3_finalize accepts.
        // It has to come before the close, since sqlite3_close refuses while a statement is still
        // open.
        sqlite3_finalize(st);
    }
    // Outside the if, because SQLite usually hands back a connection even when opening fails, and
    // that one needs closing too.
    sqlite3_close(conn);
    return n;
}

// Takes the options by value, so the caller's copy is unchanged. The flag is appended, which keeps
// arguments set earlier, such as --max-upload-bytes 1024.
LiveOpsServerOptions quiet(LiveOpsServerOptions o = {}) {
    o.extraArgs.push_back("--quiet");
    return o;
}

TEST(LiveOpsServer, ServesTheShippedContentInTheShapesTheGameReads) {
    LiveOpsServer server(quiet());
    ASSERT_TRUE(server.running()) << server.error();
    httplib::Client client("127.0.0.1", server.port());

    auto appdata = client.Get("/appdata");
    // The result is false when no answer arrived at all. This must stop the test, as the next line
    // reads through it.
    ASSERT_TRUE(appdata);
    EXPECT_EQ(appdata->status, 200);
    json config = json::parse(appdata->body);
    // The type has its own check because the json library compares numbers across types: 200.0
    // would equal 200 on the next line.
    EXPECT_TRUE(config["status"].is_number_integer());
    EXPECT_EQ(config["status"], 200);
    ASSERT_TRUE(config["data"].is_array());
    // Indexing a non-const json array past its end adds null elements, so an empty list is caught
    // here and not by the lookups below.
    ASSERT_FALSE(config["data"].empty());
    for (const char* key : {"name", "admob_init", "admob_rewarded", "admob_banner"})
        EXPECT_TRUE(config["data"][0][key].is_string()) << key;
    EXPECT_TRUE(config["data"][0]["start_ad"].is_boolean());

    auto catalogue = client.Get("/game/creature.json");
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->status, 200);
    EXPECT_EQ(catalogue->get_header_value("Content-Type"), "application/json");
    json guns = json::parse(catalogue->body);
    // Counted before the first lookup of Items, because looking up an absent key on a non-const
    // json object would add it.
    ASSERT_EQ(guns.size(), 1u) << "one key, Items";
    ASSERT_EQ(guns["Items"].size(), 5u);
    // Base value, value table (and the entries it needs), cash prices, diamond prices.
    struct Attribute {
        const char* base;
        const char* values;
        // Least length of the value table. 0 means it must be an array but may be empty.
        std::size_t valueEntries;
        const char* cash;
        const char* diamonds;
    };
    const Attribute attributes[] = {
        {"Damage", "Damageupgrdes", 4, "DamageUpgradeprice", "DamageUpgradeDiamond"},
        {"clipsize", "clipsizeupgrdes", 4, "ClipSizeUpgradeprice", "ClipSizeUpgradeDiamond"},
        {"AmmoPack", "AmmoPackupgrdes", 4, "AmmoPackUpgradeprice", "AmmoPackUpgradeDiamond"},
        {"zoomLenth", "ZoomLengthValues", 4, "ZoomUpgradeprice", "ZoomUpgradeDiamond"},
        {"Stability", "Stabilityupgrdes", 5, "StabilityUpgradeprice", "StabilityUpgradeDiamond"},
        {"Range", "Rangeupgrdes", 0, "RangeUpgradeprice", "RangeUpgradeDiamond"},
        {"Reloadtime", "Reloadtimeupgrdes", 0, "ReloadtimeUpgradeprice", "ReloadtimeUpgradeDiamond"},
    };
    for (const json& gun : guns["Items"]) {
        EXPECT_TRUE(gun["n"].is_boolean());
        // 1 + 4 * 7 = 29 keys: n, plus base, values, cash and diamonds for each of the seven
        // attributes. A new field in the catalogue needs a new row or a new count here.
        EXPECT_EQ(gun.size(), 1u + 4u * 7u) << "no keys beyond the catalogue entry's fields";
        for (const Attribute& a : attributes) {
            EXPECT_TRUE(gun[a.base].is_number_integer()) << a.base;
            for (const char* table : {a.values, a.cash, a.diamonds}) {
                ASSERT_TRUE(gun[table].is_array()) << table;
                for (const json& v : gun[table])
                    EXPECT_TRUE(v.is_number_integer()) << table;
            }
            // Lower bounds, so longer tables pass. Stability needs five values but, like the
            // others, only four entries in each price table.
            EXPECT_GE(gun[a.values].size(), a.valueEntries) << a.values;
            EXPECT_GE(gun[a.cash].size(), 4u) << a.cash;
            EXPECT_GE(gun[a.diamonds].size(), 4u) << a.diamonds;
        }
    }

    auto probe = client.Get("/game/adshide.json");
    ASSERT_TRUE(probe);
    json hide = json::parse(probe->body);
    ASSERT_TRUE(hide["Items"].is_array());
    ASSERT_FALSE(hide["Items"].empty());
    // Only the type is fixed here; the shipped content may hold either value.
    EXPECT_TRUE(hide["Items"][0]["IsHide"].is_boolean());

    auto list = client.Get("/dlc/list.txt");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    // Every chapter of the content list is served, as a zip archive.
    std::istringstream lines(list->body);
    int chapters = 0;
    for (std::string line; std::getline(lines, line);) {
        // The list names a fixed host and port, while this server has its own. The text after the
        // marker is therefore taken as the path and asked of the test's port: a line ending in
        // 8765/dlc/a.zip requests /dlc/a.zip. Everything up to the end of the line is used, so the
        // address must come last on it, and a line without the marker fails.
        const std::string marker = "<url>http://127.0.0.1:8765";
        std::size_t at = line.find(marker);
        ASSERT_NE(at, std::string::npos) << line;
        auto bundle = client.Get(line.substr(at + marker.size()));
        ASSERT_TRUE(bundle) << line;
        EXPECT_EQ(bundle->status, 200) << line;
        // Zip archives begin with the letters PK. A body shorter than two bytes simply gives a
        // shorter string and fails the comparison.
        EXPECT_EQ(bundle->body.substr(0, 2), "PK") << line;
        ++chapters;
    }
    // Also catches an empty list, for which the loop would have checked nothing.
    EXPECT_GE(chapters, 3);
    for (const char* page : {"/privacy-policy.html", "/quiz/"}) {
        auto res = client.Get(page);
        ASSERT_TRUE(res) << page;
        EXPECT_EQ(res->status, 200) << page;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8") << page;
    }
}

// The secret lies right beside the served folder, so one step up is enough to reach it, and its
// text in an answer proves an escape.
TEST(LiveOpsServer, NeverServesAPathOutsideItsFolder) {
    TempFolder dir;
    dir.write("secret.txt", "TOP SECRET");
    dir.write("content/hello.txt", "hello");
    // A link inside the folder whose target is outside. Its request path has no dots, so a check
    // of the path text alone would let it through.
    std::filesystem::create_symlink(dir.file("secret.txt"), dir.file("content/link-out"));
    LiveOpsServerOptions options;
    options.contentDir = dir.file("content");
    LiveOpsServer server(quiet(options));
    ASSERT_TRUE(server.running()) << server.error();

    // The same step upwards in several spellings: plain dots, dots and slashes percent-encoded in
    // either letter case, backslashes (%5c), and a detour through a file that exists. %00 puts a
    // zero byte before a harmless-looking ending.
    const char* paths[] = {"/../secret.txt",       "/%2e%2e/secret.txt", "/hello.txt/../../secret.txt",
                           "/%2E%2E%2Fsecret.txt", "/..%2fsecret.txt",   "/link-out",
                           "/%5c..%5csecret.txt",  "/hello.txt%00.json", "/./../secret.txt"};
    for (const char* path : paths) {
        // Sent as raw text so that the path reaches the server exactly as spelled; a client
        // library might tidy or re-encode it first.
        std::string answer = qs::test::rawHttp(
            server.port(), std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // Any error status will do, since the spellings may be refused at different stages.
        EXPECT_GE(qs::test::rawStatus(answer), 400) << path << "\n" << answer;
        EXPECT_EQ(answer.find("TOP SECRET"), std::string::npos) << path;
    }
    // The counter-check: a server that refused everything would pass the loop above.
    std::string ok =
        qs::test::rawHttp(server.port(), "GET /hello.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(qs::test::rawStatus(ok), 200);
}

TEST(LiveOpsServer, TheInstallUploadChecksItsForm) {
    LiveOpsServerOptions options;
    // Assigned before quiet() adds its flag. The limit of 1024 bytes lies well above the ordinary
    // forms below and under the one with 4096 letters.
    options.extraArgs = {"--max-upload-bytes", "1024"};
    LiveOpsServer server(quiet(options));
    ASSERT_TRUE(server.running()) << server.error();
    httplib::Client client("127.0.0.1", server.port());
    const std::string form = "application/x-www-form-urlencoded";

    struct Case {
        std::string body;
        std::string type;
        // Expected twice: as the HTTP status and as the status field in the JSON answer.
        int status;
        std::string message;
    };
    // The first three each leave out one field, and %zz is not a valid percent escape. The JSON
    // body holds all the fields but has the wrong type. The complete form comes last and is the
    // one accepted.
    const std::vector<Case> cases = {
        {"package_name=p&token_no=t", form, 400, "missing field: name"},
        {"name=n&token_no=t", form, 400, "missing field: package_name"},
        {"name=n&package_name=p", form, 400, "missing field: token_no"},
        {"name=%zz&package_name=p&token_no=t", form, 400, "malformed form body"},
        {R"({"name":"n","package_name":"p","token_no":"t"})", "application/json", 415,
         "expected a URL-encoded form"},
        {"name=" + std::string(4096, 'x') + "&package_name=p&token_no=t", form, 413,
         "request body too large"},
        {"name=n&package_name=p&token_no=t", form, 200, "details saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto res = client.Post("/game/adddetails", c.body, c.type.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // With exceptions off, a body that is not JSON gives a discarded value, which the next
        // check reports together with the text instead of ending the test by a throw.
        json answer = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << res->body;
        EXPECT_EQ(answer["status"], c.status);
        EXPECT_EQ(answer["message"], c.message);
    }
    // Counted after all the cases, so a row left behind by any refused form would raise the number
    // above 1.
    EXPECT_EQ(installCount(server.databasePath()), 1) << "only the complete form is stored";
}

TEST(LiveOpsServer, BothPortsServeEveryRoute) {
    LiveOpsServerOptions options;
    options.uploadPort = true;
    LiveOpsServer server(quiet(options));
    ASSERT_TRUE(server.running()) << server.error();
    // With equal numbers the loop would test one port twice and prove nothing about the other.
    ASSERT_NE(server.port(), server.uploadPort());
    for (int port : {server.port(), server.uploadPort()}) {
        httplib::Client client("127.0.0.1", port);
        auto get = client.Get("/appdata");
        ASSERT_TRUE(get) << port;
        EXPECT_EQ(get->status, 200) << port;
        auto post = client.Post("/game/adddetails", "name=n&package_name=p&token_no=t",
                                "application/x-www-form-urlencoded");
        ASSERT_TRUE(post) << port;
        EXPECT_EQ(post->status, 200) << port;
    }
    // One upload per port, both into the same database. The two forms are identical and still make
    // two rows, so repeats are not merged.
    EXPECT_EQ(installCount(server.databasePath()), 2);
}

TEST(LiveOpsServer, LogsOneLinePerRequestAndStopsCleanlyOnSigterm) {
    TempFolder dir;
    LiveOpsServerOptions options;
    options.logFile = dir.file("server.log");
    // The options are passed without quiet(), as this test reads the request lines.
    LiveOpsServer server(options);
    ASSERT_TRUE(server.running()) << server.error();
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/appdata"));
    ASSERT_TRUE(client.Get("/no/such/file"));
    ASSERT_TRUE(client.Post("/game/adddetails", "name=n", "application/x-www-form-urlencoded"));
    // Stopping comes before reading: a line is written after its answer is sent, so the last one
    // could still be missing while the server runs.
    EXPECT_EQ(server.stop(), 0);

    std::ifstream log(dir.file("server.log"));
    std::vector<std::string> requests;
    // rfind with position 0 matches only at the start of the line, so other output in the log is
    // ignored.
    for (std::string line; std::getline(log, line);)
        if (line.rfind("liveops: ", 0) == 0) requests.push_back(line);
    // Each line is written once its answer is sent, by the worker that served it: the order may vary.
    std::sort(requests.begin(), requests.end());
    // Keep this list in sorted order, as the lines read were sorted. The whole list is compared,
    // so an extra or doubled request line fails as well. The upload gets 400 because it sends only
    // the name.
    EXPECT_EQ(requests, (std::vector<std::string>{"liveops: 127.0.0.1 GET /appdata 200",
                                                  "liveops: 127.0.0.1 GET /no/such/file 404",
                                                  "liveops: 127.0.0.1 POST /game/adddetails 400"}));
}

TEST(LiveOpsServer, BadLimitsOnTheCommandLineOrInItsSettingsFileExitTwoNamingThem) {
    TempFolder dir;
    struct Case {
        std::string args; // or the "server" object of the settings file, when it starts with {
        // Searched for anywhere in the output, so a row may give just the part of the message that
        // matters.
        std::string says;
    };
    // Several rows sit just outside a range: 0 and 3601 for 1 to 3600, 65536 for a port.
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit number holds, so it tests
    // overflow while reading. In the settings file a number in quotes, a fraction and a misspelt
    // name are refused too.
    const std::vector<Case> cases = {
        {"--write-timeout 0",
         "quiverstone-server: --write-timeout: expected a whole number from 1 to 3600, found \"0\""},
        {"--write-timeout 3601", "--write-timeout: expected a whole number from 1 to 3600, found \"3601\""},
        {"--worker-queue 0", "--worker-queue: expected a whole number from 1 to 1000000, found \"0\""},
        {"--worker-queue lots", "--worker-queue: expected a whole number from 1 to 1000000, found \"lots\""},
        {"--header-timeout 18446744073709551616", "--header-timeout: expected a whole number from 1 to 3600"},
        {"--max-upload-bytes 0", "--max-upload-bytes: expected a whole number from 1 to 1073741824"},
        {"--port 65536", "--port: expected a port from 0 to 65535, found \"65536\""},
        {"--write-timeout", "--write-timeout: needs a value"},
        {"--bogus", "unknown option --bogus"},
        {R"({"write-timeout": 0})",
         "liveops.json: /server/write-timeout: expected a whole number from 1 to 3600, found \"0\""},
        {R"({"worker-queue": "64"})",
         "liveops.json: /server/worker-queue: expected a whole number from 1 to 1000000, found \"64\""},
        {R"({"worker-queue": 1.5})",
         "/server/worker-queue: expected a whole number from 1 to 1000000, found 1.5"},
        {R"({"body-timeout": -1})", "/server/body-timeout: expected a whole number from 1 to 3600, found -1"},
        {R"({"write-timout": 5})", "liveops.json: /server/write-timout: unknown setting"},
        {"[]", "liveops.json: /server: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string args = c.args;
        // An opening [ counts as well, for the row whose server value is not an object. The
        // fragment is wrapped into a full file, so [] becomes {"projects": [], "server": []}. The
        // file name matters, because the expected messages quote it.
        if (c.args[0] == '{' || c.args[0] == '[')
            args = "--liveops-settings " +
                   dir.write("liveops.json", R"({"projects": [], "server": )" + c.args + "}");
        // Bounded, should it start after all.
        std::string command = "timeout 20 " + qs::test::liveOpsServerBinary() + " --content-dir " +
                              std::string(QS_SOURCE_DIR) + "/data/liveops --db " +
                              dir.file("installs.sqlite") + " --port 0 --upload-port none --quiet " + args +
                              " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char chunk[512];
        // Reads to the end before pclose. The chunk has no terminating zero, so exactly n bytes
        // are appended.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            output.append(chunk, n);
        int status = ::pclose(pipe);
        // pclose gives a wait status, not an exit code; WEXITSTATUS means something only after
        // WIFEXITED, as a process ended by a signal has no exit code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

TEST(LiveOpsServer, ASettingsFileOrADatabaseFolderThatIsNotThereStopsItWithExitTwo) {
    TempFolder dir;
    const std::string content = std::string(QS_SOURCE_DIR) + "/data/liveops";
    std::filesystem::create_directories(dir.file("folder"));
    // Each row breaks the settings at a different stage: the file is absent, is a folder, is a
    // device, is cut off, holds the wrong kind of JSON, or nests 2000 arrays. /dev/zero has no
    // end, so reading it through would last until the time limit.
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"--settings " + dir.file("missing.json"), "no such file"},
        {"--settings " + dir.file("folder"), "a folder, not a file"},
        {"--settings /dev/zero", "not a regular file"},
        {"--settings " + dir.write("cut.json", R"({"config-server": )"), "not JSON"},
        {"--settings " + dir.write("array.json", "[]"), "not an object"},
        {"--settings " +
             dir.write("deep.json", "{\"network\": " + std::string(2000, '[') + std::string(2000, ']') + "}"),
         "nested deeper than"},
        // --db makes the file, never the folders on its way.
        {"--db " + dir.file("no/such/folder/installs.sqlite"), "--db: the folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // The row that tests --db brings its own; the others get a usable path, so that only their
        // settings file can be at fault.
        const std::string db = c.args.rfind("--db", 0) == 0 ? "" : " --db " + dir.file("installs.sqlite");
        const std::string command = "timeout 20 " + qs::test::liveOpsServerBinary() + " --content-dir " +
                                    content + db + " --port 0 --upload-port none --quiet " + c.args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char chunk[512];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            output.append(chunk, n);
        int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    // Checks the topmost of the absent folders, so creating even part of the path would show.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no"))) << "no folder was made for --db";
}

TEST(LiveOpsServer, RefusesToStartWithoutItsContentFolder) {
    LiveOpsServerOptions options;
    options.contentDir = "/nonexistent/liveops";
    // A failed start does not throw: the object is still built and reports the failure through
    // running().
    LiveOpsServer server(quiet(options));
    EXPECT_FALSE(server.running());
}

} // namespace
