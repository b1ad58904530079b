// The settings: built-in defaults and the settings file (the command line: CommandLineTest.cpp).

#include "platform/Settings.h"

#include "core/Log.h"
#include "platform/Folders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using qs::Settings;
using qs::test::TempFolder;

TEST(Settings, DefaultsPointAtTheLiveOpsServerOnLoopback) {
    Settings s;
    EXPECT_EQ(s.getString("config-server"), "http://127.0.0.1:8765");
    EXPECT_EQ(s.getString("install-server"), "http://127.0.0.1:8080");
    EXPECT_EQ(s.getString("network"), "auto");
    // 64 << 20 is 67108864, that is 64 MiB in bytes.
    EXPECT_EQ(s.getInt("http-max-body-bytes"), 64 << 20);
    EXPECT_EQ(s.origin("probe-url"), "default");
    // Walks the table of definitions, so an address setting added later is checked without a
    // change here. Its default must be on loopback with an explicit port, unless it is exempted by
    // key as store-host is.
    for (const qs::SettingDef& d : Settings::definitions()) {
        if (d.type != qs::SettingType::Url && d.type != qs::SettingType::BaseUrl) continue;
        if (d.key == "store-host") continue; // the real store: not ours to serve
        EXPECT_EQ(s.getString(d.key).rfind("http://127.0.0.1:", 0), 0u) << d.key;
    }
}

// The file sets four keys and leaves out install-server, which must therefore keep its default.
TEST(Settings, TheFileReplacesDefaultsKeyByKey) {
    TempFolder dir;
    std::string path = dir.write("quiverstone.json", R"({
        "config-server": "http://10.0.0.5:8765/",
        "application-id": "org.example.game",
        "http-max-body-bytes": 1024,
        "network": "offline"
    })");
    Settings s;
    // Capturing starts before the load, so the check that a good file logs nothing covers the
    // whole reading.
    qs::LogCapture log;
    EXPECT_TRUE(s.loadFile(path));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(s.getString("config-server"), "http://10.0.0.5:8765") << "a base address loses its trailing /";
    EXPECT_EQ(s.getString("application-id"), "org.example.game");
    EXPECT_EQ(s.getInt("http-max-body-bytes"), 1024);
    EXPECT_EQ(s.getString("network"), "offline");
    EXPECT_EQ(s.getString("install-server"), "http://127.0.0.1:8080");
    // The origin of a value read from a file is that file's path, where an untouched key says
    // "default".
    EXPECT_EQ(s.origin("application-id"), path);
}

/// Files that are not a settings file, each with the reason the reader gives. `path` makes the file in `dir`.
struct BadFile {
    // Names the case in a failure report.
    const char* what;
    // A function and not a plain path, because each test run makes its own temporary folder and
    // the file can only be written once that exists.
    std::function<std::string(TempFolder& dir)> path;
    // The start of the reason text, without the path that the reader puts before it.
    const char* reason;
};

// The list is built on the first call and kept; only the functions in it touch the disk, when a
// test calls them.
const std::vector<BadFile>& badFiles() {
    static const std::vector<BadFile> list = {
        {"missing", [](TempFolder& d) { return d.file("none.json"); }, "no such file"},
        {"a folder",
         [](TempFolder& d) {
             std::filesystem::create_directories(d.file("folder.json"));
             return d.file("folder.json");
         },
         "a folder, not a file"},
        {"an endless device", [](TempFolder&) { return std::string("/dev/zero"); }, "not a regular file"},
        {"truncated", [](TempFolder& d) { return d.write("cut.json", R"({"network": "offl)"); }, "not JSON"},
        {"empty", [](TempFolder& d) { return d.write("empty.json", ""); }, "not JSON"},
        {"an array", [](TempFolder& d) { return d.write("array.json", "[1, 2]"); },
         "a JSON array, not an object"},
        {"too deep",
         [](TempFolder& d) {
             // Valid JSON apart from its depth: 100000 arrays inside each other, against a limit
             // of 16. A parser that recursed without a limit could run out of stack here.
             return d.write("deep.json",
                            "{\"network\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
         },
         "nested deeper than 16"},
        {"larger than 1 MiB",
         [](TempFolder& d) {
             // 2 << 20 is 2097152 characters, twice the limit of 1048576 bytes, in a file that is
             // otherwise well formed.
             return d.write("big.json", "{\"application-id\": \"" + std::string(2 << 20, 'x') + "\"}");
         },
         "larger than 1048576 bytes"},
    };
    return list;
}

TEST(Settings, AFileThatIsNotASettingsFileChangesNothingAndSaysWhy) {
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        TempFolder dir;
        const std::string path = bad.path(dir);
        Settings s;
        // Asked for the reason, the reader gives it.
        std::string error;
        // With somewhere to put the reason, the text starts with "settings file" and the path,
        // ready to be shown as an error.
        EXPECT_FALSE(s.loadFile(path, &error));
        EXPECT_EQ(error.rfind("settings file " + path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
        // Otherwise it warns with it.
        qs::LogCapture log;
        // The same file again without an error string: the reason now goes to the log, in a
        // different form, directly after "settings: " and the path.
        EXPECT_FALSE(s.loadFile(path));
        EXPECT_TRUE(log.containsPrefix("settings: " + path + ": " + bad.reason)) << bad.reason;
        EXPECT_EQ(s.getString("config-server"), "http://127.0.0.1:8765");
        // The truncated and the too deep file both mention network, so this shows that nothing was
        // taken from a file before it was refused.
        EXPECT_EQ(s.getString("network"), "auto");
    }
}

// Bad values are judged one key at a time: the load still succeeds, and application-id, placed
// last, is read although the entries before it were refused.
TEST(Settings, ABadValueKeepsThatKeysDefault) {
    TempFolder dir;
    std::string path = dir.write("quiverstone.json", R"({
        "config-server": "file:///etc/passwd",
        "probe-url": "http://host with space/x",
        "network": "sometimes",
        "http-max-body-bytes": "lots",
        "ad-close-seconds": "nan",
        "video-ad-game-id": "123456789012345678901234567890",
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
    // A settings file cannot name another settings file, so this key stays empty.
    EXPECT_EQ(s.getString("settings"), "");
    EXPECT_EQ(s.getString("application-id"), "still.read");
    EXPECT_EQ(s.getString("ad-close-seconds"), "3");
    EXPECT_EQ(s.getString("video-ad-game-id"), "1234567");
    // Ten keys are in the file and only application-id is acceptable, which leaves one warning for
    // each of the other nine, the unknown key and "settings" included.
    EXPECT_EQ(log.lines().size(), 9u);
}

TEST(Settings, TheShippedFileIsCleanAndEveryKeyIsDocumented) {
    Settings s;
    qs::LogCapture log;
    EXPECT_TRUE(s.loadFile(QS_SOURCE_DIR "/data/quiverstone.json"));
    // Each warning becomes a failure of its own that carries its text, so one run shows all that
    // is wrong with the shipped file.
    for (const auto& line : log.lines())
        ADD_FAILURE() << line.text;
    std::ifstream doc(QS_SOURCE_DIR "/docs/settings.md");
    std::stringstream text;
    text << doc.rdbuf();
    // The key is searched with its backquotes, so a plain word such as network in the prose does
    // not count as documentation. If the document cannot be opened the text is empty and the keys
    // are reported as missing.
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
    // Without a port the scheme decides, 443 for https and 80 for http, and its letter case does
    // not matter. An IPv6 host loses its brackets. Refused are a user name, an empty host, another
    // or no scheme, and the ports 0 and 70000, the latter above the highest port, 65535.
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
        // After a refusal only the return value is checked; what `host` and `port` then hold is
        // not part of the contract tested here.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
        }
    }
}

} // namespace

TEST(Settings, ANumberOutsideItsRangeInTheFileWarnsAndKeepsTheDefault) {
    // The allowed range is 1 to 1073741824, which is 2 to the power 30. The values lie below its
    // lower end and one above its upper end.
    for (const char* value : {"-1", "0", "1073741825"}) {
        SCOPED_TRACE(value);
        TempFolder dir;
        std::string path =
            dir.write("quiverstone.json", std::string(R"({"http-max-body-bytes": )") + value + "}");
        Settings s;
        qs::LogCapture log;
        // As with other bad values, the file itself still counts as loaded; the number only costs
        // its own key a warning.
        EXPECT_TRUE(s.loadFile(path));
        EXPECT_TRUE(log.containsPrefix("settings: " + path +
                                       ": setting http-max-body-bytes: expected a whole number from 1 to "
                                       "1073741824, found " +
                                       value))
            << (log.lines().empty() ? "" : log.lines().front().text);
        EXPECT_EQ(s.getInt("http-max-body-bytes"), 64 << 20);
    }
}
