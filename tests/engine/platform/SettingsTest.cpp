// The settings: built-in defaults, the settings file, the command line.

#include "platform/Settings.h"

#include "core/Log.h"
#include "platform/Folders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qs::Settings;
using qs::test::TempFolder;

/// argv for loadFromCommandLine.
struct Args {
    explicit Args(std::vector<std::string> list) : strings(std::move(list)) {
        strings.insert(strings.begin(), "quiverstone");
        for (auto& s : strings)
            pointers.push_back(s.data());
    }
    int argc() { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

TEST(Settings, DefaultsPointAtTheLiveOpsServerOnLoopback) {
    Settings s;
    EXPECT_EQ(s.getString("config-server"), "http://127.0.0.1:8765");
    EXPECT_EQ(s.getString("install-server"), "http://127.0.0.1:8080");
    EXPECT_EQ(s.getString("network"), "auto");
    EXPECT_EQ(s.getInt("http-max-body-bytes"), 64 << 20);
    EXPECT_EQ(s.origin("probe-url"), "default");
    for (const qs::SettingDef& d : Settings::definitions()) {
        if (d.type != qs::SettingType::Url && d.type != qs::SettingType::BaseUrl) continue;
        if (d.key == "store-host") continue; // the real store: not ours to serve
        EXPECT_EQ(s.getString(d.key).rfind("http://127.0.0.1:", 0), 0u) << d.key;
    }
}

TEST(Settings, TheFileReplacesDefaultsKeyByKey) {
    TempFolder dir;
    std::string path = dir.write("quiverstone.json", R"({
        "config-server": "http://10.0.0.5:8765/",
        "application-id": "org.example.game",
        "http-max-body-bytes": 1024,
        "network": "offline"
    })");
    Settings s;
    qs::LogCapture log;
    EXPECT_TRUE(s.loadFile(path));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(s.getString("config-server"), "http://10.0.0.5:8765") << "a base address loses its trailing /";
    EXPECT_EQ(s.getString("application-id"), "org.example.game");
    EXPECT_EQ(s.getInt("http-max-body-bytes"), 1024);
    EXPECT_EQ(s.getString("network"), "offline");
    EXPECT_EQ(s.getString("install-server"), "http://127.0.0.1:8080");
    EXPECT_EQ(s.origin("application-id"), path);
}

TEST(Settings, ABadFileKeepsTheDefaultsWithAWarning) {
    struct Case {
        const char* content;
        const char* warning;
    };
    const Case cases[] = {
        {"{ not json", " is not a JSON object"},
        {"[1, 2]", " is not a JSON object"},
        {"", " is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        TempFolder dir;
        std::string path = dir.write("quiverstone.json", c.content);
        Settings s;
        qs::LogCapture log;
        EXPECT_FALSE(s.loadFile(path));
        EXPECT_TRUE(log.containsPrefix("settings: " + path + std::string(c.warning)));
        EXPECT_EQ(s.getString("config-server"), "http://127.0.0.1:8765");
    }
    Settings s;
    qs::LogCapture log;
    EXPECT_FALSE(s.loadFile("/nonexistent/quiverstone.json"));
    EXPECT_TRUE(log.containsPrefix("settings: no file /nonexistent/quiverstone.json"));
}

TEST(Settings, ABadValueKeepsThatKeysDefault) {
    TempFolder dir;
    std::string path = dir.write("quiverstone.json", R"({
        "config-server": "file:///etc/passwd",
        "probe-url": "http://host with space/x",
        "network": "sometimes",
        "http-max-body-bytes": "lots",
        "store-host": 42,
        "no-such-key": 1,
        "settings": "/elsewhere.json",
        "application-id": "still.read"
    })");
    Settings s;
    qs::LogCapture log;
    EXPECT_TRUE(s.loadFile(path));
    EXPECT_EQ(s.getString("config-server"), "http://127.0.0.1:8765");
    EXPECT_EQ(s.getString("probe-url"), "http://127.0.0.1:8765/game/adshide.json");
    EXPECT_EQ(s.getString("network"), "auto");
    EXPECT_EQ(s.getInt("http-max-body-bytes"), 64 << 20);
    EXPECT_EQ(s.getString("store-host"), "https://play.google.com");
    EXPECT_EQ(s.getString("settings"), "");
    EXPECT_EQ(s.getString("application-id"), "still.read");
    EXPECT_EQ(log.lines().size(), 7u);
}

TEST(Settings, CommandLineFormsAndWhatIsLeftForTheApp) {
    Settings s;
    std::vector<std::string> args = {"--headless",
                                     "--set",
                                     "application-id=a.b",
                                     "--network",
                                     "online",
                                     "--frames",
                                     "10",
                                     "--probe-url=http://127.0.0.1:1/p",
                                     "--seed",
                                     "3"};
    std::string error;
    ASSERT_TRUE(s.applyArguments(args, &error)) << error;
    EXPECT_EQ(args, (std::vector<std::string>{"--headless", "--frames", "10", "--seed", "3"}));
    EXPECT_EQ(s.getString("application-id"), "a.b");
    EXPECT_EQ(s.getString("network"), "online");
    EXPECT_EQ(s.getString("probe-url"), "http://127.0.0.1:1/p");
    EXPECT_EQ(s.origin("network"), "command line");
}

TEST(Settings, BadCommandLinesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"--set", "nosuchkey=1"}, "--set: unknown setting \"nosuchkey\""},
        {{"--set"}, "--set needs key=value"},
        {{"--set", "novalue"}, "--set needs key=value"},
        {{"--network"}, "--network needs a value"},
        {{"--network", "maybe"}, "setting network: expected one of auto|online|offline"},
        {{"--http-max-body-bytes", "12x"}, "setting http-max-body-bytes: expected a whole number"},
        {{"--config-server", "ftp://x"}, "setting config-server: expected an http:// or https:// address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Settings s;
        auto args = c.args;
        std::string error;
        EXPECT_FALSE(s.applyArguments(args, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(s.getString("network"), "auto");
    }
}

TEST(Settings, LoadFromCommandLineFindsTheFileAndLetsTheCommandLineWin) {
    TempFolder appData, data;
    appData.write("quiverstone.json",
                  R"({"application-id": "from.file", "store-host": "https://store.example"})");
    Settings s;
    Args args({"--app-data-dir", appData.path(), "--set", "application-id=from.args", "--data-dir",
               data.path(), "--headless"});
    std::vector<std::string> rest;
    ASSERT_TRUE(s.loadFromCommandLine(args.argc(), args.argv(), rest));
    EXPECT_EQ(rest, std::vector<std::string>{"--headless"});
    EXPECT_EQ(s.filePath(), appData.path() + "/quiverstone.json");
    EXPECT_EQ(s.getString("application-id"), "from.args");
    EXPECT_EQ(s.getString("store-host"), "https://store.example");
    EXPECT_EQ(qs::folders::applicationDataPath(), appData.path());
    EXPECT_EQ(qs::folders::persistentDataPath(), data.path());

    // --settings names another file.
    TempFolder other;
    std::string file = other.write("mine.json", R"({"application-id": "other.file"})");
    Args second({"--settings", file});
    ASSERT_TRUE(s.loadFromCommandLine(second.argc(), second.argv(), rest));
    EXPECT_EQ(s.getString("application-id"), "other.file");
    EXPECT_EQ(s.getString("store-host"), "https://play.google.com") << "every load starts from the defaults";
}

TEST(Settings, TheShippedFileIsCleanAndEveryKeyIsDocumented) {
    Settings s;
    qs::LogCapture log;
    EXPECT_TRUE(s.loadFile(QS_SOURCE_DIR "/data/quiverstone.json"));
    for (const auto& line : log.lines())
        ADD_FAILURE() << line.text;
    std::ifstream doc(QS_SOURCE_DIR "/docs/settings.md");
    std::stringstream text;
    text << doc.rdbuf();
    for (const qs::SettingDef& d : Settings::definitions())
        EXPECT_NE(text.str().find("`" + std::string(d.key) + "`"), std::string::npos)
            << d.key << " is missing from docs/settings.md";
}

TEST(Settings, SplitHttpAddress) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8765", true, "127.0.0.1", 8765},
        {"http://127.0.0.1:8080/game/adddetails", true, "127.0.0.1", 8080},
        {"https://play.google.com", true, "play.google.com", 443},
        {"HTTP://example.com/x?y", true, "example.com", 80},
        {"http://[::1]:9000/", true, "::1", 9000},
        {"http://user@evil.example/", false, "", 0},
        {"http://:80", false, "", 0},
        {"http://host:0", false, "", 0},
        {"http://host:70000", false, "", 0},
        {"ftp://host", false, "", 0},
        {"127.0.0.1:8765", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(qs::splitHttpAddress(c.url, host, port), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
        }
    }
}

} // namespace
