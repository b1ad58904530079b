// The server configuration holder: its values outlive its scene, and the one-time install upload reaches a
// real live-ops server on a loopback port.

#include "online/ServerDataManager.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "net/Reachability.h"
#include "online/OnlineTypes.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks against a real server process that the install upload is tried only once, and that the
// holder's values stay readable after its scene is gone. runOneStart plays one run of the game
// with its own runtime and HTTP client, and stored reads what arrived straight from the server's
// SQLite file into Sent records. The settings store is shared by all runs of a test, and its
// first-time key is what keeps later runs silent. startServer must come before the run it serves,
// as it writes the install-server setting.
struct Sent {
    std::string name, packageName, tokenNo;
    bool operator==(const Sent&) const = default;
};

class ServerData : public ::testing::Test {
protected:
    void SetUp() override {
        qs::log::setQuiet(true);
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folder.
        folder =
            fs::temp_directory_path() / ("qs-online-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        qs::folders::setPersistentDataPath((folder / "data").string());
        registerOnlineTypes();
        ServerDataManager::Instance.reset();
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
    }
    void TearDown() override {
        // The server goes first because its database and log lie in the folder removed at the end.
        if (server) server->stop();
        server.reset();
        qs::net::clearReachabilityOverride();
        qs::Settings::global().resetToDefaults();
        fs::remove_all(folder);
    }

    /// A live-ops server on a free loopback port, and the install-server setting pointing at it.
    /// The live-ops server on free loopback ports, and the install-server setting pointing at its upload
    /// port. A `maxUploadBytes` small enough makes it refuse the upload with an error status.
    void startServer(std::size_t maxUploadBytes = 16 * 1024) {
        qs::test::LiveOpsServerOptions options;
        options.databasePath = database();
        options.uploadPort = true;
        options.logFile = (folder / "server.log").string();
        options.extraArgs = {"--max-upload-bytes", std::to_string(maxUploadBytes)};
        server = std::make_unique<qs::test::LiveOpsServer>(options);
        ASSERT_TRUE(server->running()) << server->error();
        ASSERT_TRUE(qs::Settings::global().set("install-server", server->uploadUrl()));
    }
    std::string database() const { return (folder / "installs.sqlite").string(); }

    /// What the server has stored, oldest first.
    std::vector<Sent> stored() {
        std::vector<Sent> out;
        sqlite3* db = nullptr;
        // Read-only opening creates no file, so a database that does not exist yet ends as an
        // empty list. The handle is closed on this path too, since SQLite may allocate one even
        // when opening fails.
        if (sqlite3_open_v2((folder / "installs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db);
            return out;
        }
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, package_name, token_no FROM installs ORDER BY id", -1, &q,
                               nullptr) == SQLITE_OK) {
            auto col = [&](int i) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, i)));
            };
            while (sqlite3_step(q) == SQLITE_ROW)
                out.push_back({col(0), col(1), col(2)});
        }
        sqlite3_finalize(q);
        sqlite3_close(db);
        return out;
    }

    /// One start of the game: a scene with a holder, run until the upload (if any) is done or 200 frames
    /// passed. `afterStart` runs on the holder right after its scene started.
    void runOneStart(const std::function<void(ServerDataManager&)>& afterStart = {}) {
        qs::Runtime runtime;
        qs::net::HttpClient http(runtime);
        runtime.defineScene("first", [](qs::Runtime& rt) {
            auto* holder = rt.createObject("ServerDataManager")->addComponent<ServerDataManager>();
            holder->GameName = "Quiverstone";
            holder->PkgName = "com.quiverstone.sniper";
            holder->TokenNum = "token & 42";
            return true;
        });
        ASSERT_TRUE(runtime.loadSceneNow("first"));
        // The first step starts the holder and sends the upload, so changes made by afterStart
        // come too late to be part of it.
        runtime.step(0.02f);
        if (afterStart) afterStart(*ServerDataManager::Instance);
        // At most 200 waits of up to 50 ms each, so a hanging upload is given up after about 10
        // seconds and the check below fails.
        for (int i = 0; i < 200 && http.inFlight() > 0; ++i) {
            http.waitForActivity(50);
            runtime.step(0.02f);
        }
        runtime.step(0.02f);
        EXPECT_EQ(http.inFlight(), 0u);
    }

    int firstTime() { return qs::SettingsStore::global().getInt(ServerDataManager::kFirstTimeKey); }

    fs::path folder;
    std::unique_ptr<qs::test::LiveOpsServer> server;
};

TEST_F(ServerData, InstallIsUploadedOnceWithTheValuesAtSceneStart) {
    startServer();
    qs::LogCapture log;
    runOneStart([](ServerDataManager& holder) {
        // The configuration answer arriving now does not change what was sent.
        holder.GameName = "Renamed by the server";
    });
    EXPECT_EQ(log.count("Token Success!"), 1u);
    EXPECT_EQ(firstTime(), 1);
    // The space and the ampersand in the token must come back unchanged, which shows that such
    // characters survive the trip to the database.
    EXPECT_EQ(stored(), (std::vector<Sent>{{"Quiverstone", "com.quiverstone.sniper", "token & 42"}}));

    runOneStart();
    runOneStart();
    // The capture has been open since before the first start, so the count would reach 2 if a
    // later start uploaded again.
    EXPECT_EQ(log.count("Token Success!"), 1u) << "later starts send nothing";
    EXPECT_EQ(stored().size(), 1u);
}

// The first-time key is set to 1 whatever becomes of the upload, so even a first start without a
// connection uses up the only attempt.
TEST_F(ServerData, FailedUploadIsLoggedAndNeverRetried) {
    struct Case {
        const char* name;
        bool online;
        bool serverUp;
        bool serverRefuses;
    };
    const Case cases[] = {
        {"first start offline", false, true, false},
        {"server down", true, false, false},
        {"server answers with an error status", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the key left by the previous case would stop the upload, and the expected
        // error line would not appear.
        qs::SettingsStore::global().deleteAll();
        if (server) server->stop();
        server.reset();
        // SQLite may keep recent rows in the -wal file, with -shm as its index, so these go
        // together with the database; a leftover could carry rows into the next case.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(database() + suffix);
        if (c.serverUp) {
            // A limit of 8 bytes is below the game name alone, Quiverstone having 11 letters, so
            // the request is refused; 16 * 1024 leaves ample room.
            startServer(c.serverRefuses ? 8 : 16 * 1024);
        } else {
            // A port nothing listens on: bind one, then let it go.
            startServer();
            // The install-server setting keeps pointing at this address after the stop, so the
            // upload goes to a port where nobody answers.
            server->stop();
            server.reset();
        }
        qs::net::setReachabilityOverride(c.online ? qs::net::Reachability::LocalNetwork
                                                  : qs::net::Reachability::NotReachable);
        qs::LogCapture log;
        runOneStart();
        EXPECT_EQ(firstTime(), 1);
        EXPECT_FALSE(log.contains("Token Success!"));
        std::size_t errors = 0;
        for (const qs::LogLine& line : log.lines())
            if (line.level == qs::LogLevel::Error && !line.text.empty()) ++errors;
        EXPECT_EQ(errors, 1u) << "the client's error text is logged";

        // The next start, online with a working server, sends nothing.
        if (!server) startServer();
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        runOneStart();
        EXPECT_FALSE(log.contains("Token Success!"));
        EXPECT_TRUE(stored().empty());
    }
}

TEST_F(ServerData, ValuesStayReadableAfterTheSceneIsGone) {
    // With the key at 1 the holder sends nothing, so this runtime needs no HTTP client.
    qs::SettingsStore::global().setInt(ServerDataManager::kFirstTimeKey, 1);
    qs::Runtime runtime;
    runtime.defineScene("first", [](qs::Runtime& rt) {
        auto* holder = rt.createObject("ServerDataManager")->addComponent<ServerDataManager>();
        holder->AdmobIntId = "scene unit";
        holder->UnityVideoID = "Rewarded_Android";
        return true;
    });
    runtime.defineScene("menu", [](qs::Runtime&) { return true; });
    runtime.defineScene("other", [](qs::Runtime& rt) {
        rt.createObject("ServerDataManager")->addComponent<ServerDataManager>()->AdmobIntId = "other unit";
        return true;
    });
    EXPECT_FALSE(ServerDataManager::Instance) << "empty before any holder was created";
    ASSERT_TRUE(runtime.loadSceneNow("first"));
    runtime.step(0.1f);
    ASSERT_TRUE(runtime.loadSceneNow("menu"));
    runtime.step(0.1f);
    EXPECT_EQ(runtime.findObjectOfType<ServerDataManager>(), nullptr);

    ASSERT_TRUE(ServerDataManager::Instance);
    EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, "scene unit");
    EXPECT_EQ(ServerDataManager::Instance->UnityVideoID, "Rewarded_Android");
    ServerDataManager::Instance->AdmobIntId = "from the server";
    runtime.step(0.1f);
    EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, "from the server");

    ASSERT_TRUE(runtime.loadSceneNow("other"));
    // No frame was stepped since loading, so the new holder must take over Instance while its
    // scene loads, not in its first frame.
    EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, "other unit") << "a later holder takes over";
    ASSERT_TRUE(runtime.loadSceneNow("menu"));
    runtime.step(0.1f);
    EXPECT_EQ(ServerDataManager::Instance->AdmobIntId, "other unit");
}

} // namespace
