// Application services: links, identifier, quit, keeping the screen awake.

#include "platform/Application.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "platform/Settings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace app = qs::application;
using qs::test::TempFolder;

struct HeadlessScope {
    explicit HeadlessScope(bool headless) { app::setHeadless(headless); }
    ~HeadlessScope() { app::setHeadless(false); }
};

TEST(Application, HeadlessLinksAreOnlyLogged) {
    HeadlessScope headless(true);
    qs::LogCapture log;
    EXPECT_TRUE(app::openUrl("https://play.google.com/store/apps/details?id=com.quiverstone.sniper"));
    EXPECT_TRUE(
        log.contains("open link: https://play.google.com/store/apps/details?id=com.quiverstone.sniper"));
}

TEST(Application, OnlyWebAddressesAreOpened) {
    HeadlessScope headless(true);
    // Refused here are other schemes, an empty string, a space or newline inside the address, a
    // plain path, text starting like an option, and a scheme with nothing after it.
    const char* refused[] = {"file:///etc/passwd",   "javascript:alert(1)", "",
                             "ftp://example.com/",   "http://a b/",         "http://x/\n--help",
                             "/usr/bin/xterm",       "-e http://x",         "http:",
                             "market://details?id=x"};
    for (const char* url : refused) {
        qs::LogCapture log;
        EXPECT_FALSE(app::openUrl(url)) << url;
        EXPECT_TRUE(log.containsPrefix("open link: refused")) << url;
    }
    // The scheme is matched without regard to case.
    EXPECT_TRUE(app::isOpenableUrl("HTTPS://Example.com/"));
}

TEST(Application, TheOpenerGetsTheAddressAsItsOneArgumentWithoutAShell) {
    // A stand-in xdg-open first on PATH records its arguments; shell syntax inside the address must reach it
    // untouched and run nothing.
    TempFolder dir;
    std::string record = dir.file("args.txt");
    // The argument count goes on the first line and each argument on its own line after it.
    // Writing to a .tmp file and renaming it keeps the polling loop below from reading a
    // half-written record.
    std::string script = dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record +
                                                       ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n");
    ::chmod(script.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path() + "/bin:" + savedPath).c_str(), 1);

    std::string url = "https://example.com/?q=$(touch%20" + dir.file("pwned") + ")&x=`id`;echo'\"|";
    EXPECT_TRUE(app::openUrl(url));
    for (int i = 0; i < 1000 && dir.read("args.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::setenv("PATH", savedPath.c_str(), 1);

    EXPECT_EQ(dir.read("args.txt"), "1\n" + url + "\n");
    struct stat st {};
    EXPECT_NE(::stat(dir.file("pwned").c_str(), &st), 0);
}

TEST(Application, AnAddressTheDesktopCannotOpenIsHandedToTheFailureHandler) {
    // Openers first on PATH: one that opens, one that ends as xdg-open does without a browser (status 3),
    // and none at all. The failed ones reach the handler, in a frame of the running runtime.
    TempFolder dir;
    for (auto [name, status] : {std::pair{"opens", 0}, std::pair{"fails", 3}}) {
        std::string script =
            dir.write(std::string(name) + "/xdg-open", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        ::chmod(script.c_str(), 0755);
    }
    // An empty folder, so that no opener is found at all.
    std::filesystem::create_directories(dir.path() + "/none");
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    std::vector<std::string> failed;
    app::setLinkFailedHandler([&failed](const std::string& url) { failed.push_back(url); });
    qs::Runtime rt;
    struct Case {
        const char* folder;
        bool handedOn;
        bool fails;
    };
    // A script that exits with 3 still started, so openUrl returns true and only the handler tells
    // of the failure. With no opener, openUrl returns false and the handler hears of it too.
    for (const Case& c : {Case{"opens", true, false}, Case{"fails", true, true}, Case{"none", false, true}}) {
        SCOPED_TRACE(c.folder);
        failed.clear();
        ::setenv("PATH", (dir.path() + "/" + c.folder).c_str(), 1);
        const std::string url = std::string("https://example.com/") + c.folder;
        EXPECT_EQ(app::openUrl(url), c.handedOn);
        ::setenv("PATH", savedPath.c_str(), 1);
        // Stops at the first failure. The "opens" case runs all 500 rounds, at least a second, to
        // show that no call comes.
        for (int i = 0; i < 500 && failed.empty(); ++i) {
            rt.step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(failed, c.fails ? std::vector<std::string>{url} : std::vector<std::string>{});
    }
    // The handler holds a reference to the local list, so it must go before the list does.
    app::setLinkFailedHandler(nullptr);

    // Without a window the clipboard keeps the text here.
    app::copyToClipboard("https://example.com/copied");
    EXPECT_EQ(app::clipboardText(), "https://example.com/copied");
}

TEST(Application, IdentifierQuitAndScreenAwake) {
    qs::Settings::global().set("application-id", "org.example.test");
    EXPECT_EQ(app::identifier(), "org.example.test");
    // Keeps the test identifier out of later tests.
    qs::Settings::global().resetToDefaults();

    qs::Runtime rt;
    EXPECT_FALSE(rt.quitRequested());
    // No runtime is passed in; the request must still reach the one alive here.
    app::quit();
    EXPECT_TRUE(rt.quitRequested());

    HeadlessScope headless(true);
    qs::LogCapture log;
    app::setKeepScreenAwake(true);
    EXPECT_TRUE(app::keepScreenAwake());
    EXPECT_TRUE(log.contains("keep screen awake: on"));
    app::setKeepScreenAwake(false);
    EXPECT_FALSE(app::keepScreenAwake());
}

} // namespace
