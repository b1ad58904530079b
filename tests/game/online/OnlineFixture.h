#pragma once
// A first scene with the online holders (ServerDataManager, QurekaManager, the ads switch and the
// configuration client), a settings store in a fresh temporary folder, and the live-ops server as a real
// process when a test needs one.

#include "ads/Datamanager.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "net/Reachability.h"
#include "online/APIManager.h"
#include "online/OnlineTypes.h"
#include "online/QurekaManager.h"
#include "online/ServerDataManager.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace onlinetest {

inline void setOnline(bool online) {
    qs::net::setReachabilityOverride(online ? qs::net::Reachability::LocalNetwork
                                            : qs::net::Reachability::NotReachable);
}

struct FirstScene {
    bool holder = true;
    bool quiz = true;
    bool client = true;
};

class OnlineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qs::log::setQuiet(true);
        qs::application::setHeadless(true);
        qs::folders::setPersistentDataPath(folder.path());
        registerOnlineTypes();
        qs::TypeRegistry::global().add<Datamanager>();
        ServerDataManager::Instance.reset();
        QurekaManager::Instance.reset();
        APIManager::instance.reset();
        // These tests are not about the install upload.
        store().setInt(ServerDataManager::kFirstTimeKey, 1);
        setOnline(true);
    }
    void TearDown() override {
        endGame();
        server.reset();
        qs::net::clearReachabilityOverride();
        qs::Settings::global().resetToDefaults();
    }

    static qs::SettingsStore& store() { return qs::SettingsStore::global(); }

    /// A live-ops server serving `content` (empty: the shipped data/liveops), with `faults` ("PATH=FAULT").
    void startServer(std::string content = "", std::vector<std::string> faults = {}) {
        qs::test::LiveOpsServerOptions options;
        options.contentDir = std::move(content);
        options.logFile = folder.file("server.log");
        for (auto& f : faults) {
            options.extraArgs.push_back("--fault");
            options.extraArgs.push_back(f);
        }
        server = std::make_unique<qs::test::LiveOpsServer>(options);
        ASSERT_TRUE(server->running()) << server->error();
        ASSERT_TRUE(qs::Settings::global().set("config-server", server->url()));
    }
    /// How many times the server was asked for `path` (it writes one line per answer).
    int requestsFor(const std::string& path) {
        std::ifstream log(folder.file("server.log"));
        int n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.find(" GET " + path + " ") != std::string::npos;
        return n;
    }

    /// A new run of the game: a runtime with its HTTP client, and the first scene as `scene` says.
    void startGame(FirstScene scene = {}) {
        endGame();
        runtime = std::make_unique<qs::Runtime>();
        http = std::make_unique<qs::net::HttpClient>(*runtime);
        runtime->defineScene("first", [scene](qs::Runtime& rt) {
            rt.createObject("Datamanager")->addComponent<Datamanager>();
            if (scene.holder) {
                auto* holder = rt.createObject("ServerDataManager")->addComponent<ServerDataManager>();
                holder->GameName = "scene name";
                holder->AdmobIntId = "scene unit";
                holder->AdmobVideoId = "scene video";
            }
            if (scene.quiz) rt.createObject("QurekaManager")->addComponent<QurekaManager>();
            if (scene.client)
                rt.createObject("APIManager")->addComponent<APIManager>()->projectName = "Quiverstone";
            return true;
        });
        runtime->defineScene("menu", [](qs::Runtime&) { return true; });
        ASSERT_TRUE(runtime->loadSceneNow("first"));
    }
    /// Ends the run: the runtime and its HTTP client go (and with it every connection kept alive).
    void endGame() {
        runtime.reset();
        http.reset();
    }
    /// Runs frames of 0.1 s of game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime->step(0.1f);
    }
    /// Runs frames until no request is in flight, for at most 30 s of real time.
    void waitForAnswers() {
        for (int i = 0; i < 600 && http->inFlight() > 0; ++i) {
            http->waitForActivity(50);
            runtime->step(0.1f);
        }
        ASSERT_EQ(http->inFlight(), 0u);
    }

    qs::test::TempFolder folder;
    std::unique_ptr<qs::test::LiveOpsServer> server;
    std::unique_ptr<qs::Runtime> runtime;
    std::unique_ptr<qs::net::HttpClient> http;
};

} // namespace onlinetest
