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
#include <thread>

namespace {

namespace app = qs::application;
using qs::test::TempFolder;

// The headless switch belongs to the whole process, so the destructor turns it off again even when
// a test returns early from a failed ASSERT. It sets false and does not restore the earlier value,
// so an inner scope would end the headless mode of an outer one.
struct HeadlessScope {
    explicit HeadlessScope(bool headless) { app::setHeadless(headless); }
    ~HeadlessScope() { app::setHeadless(false); }
};

// A headless openUrl still reports success, so callers behave as they would with a real opener;
// the log line is the evidence that the request arrived.
TEST(Application, HeadlessLinksAreOnlyLogged) {
    HeadlessScope headless(true);
    qs::LogCapture log;
    EXPECT_TRUE(app::openUrl("https://play.google.com/store/apps/details?id=com.quiverstone.sniper"));
    EXPECT_TRUE(
        log.contains("open link: https://play.google.com/store/apps/details?id=com.quiverstone.sniper"));
    EXPECT_TRUE(app::openUrl("market://details?id=x"));
}

TEST(Application, OnlyWebAndStoreAddressesAreOpened) {
    HeadlessScope headless(true);
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "",
                             "ftp://example.com/", "http://a b/",         "http://x/\n--help",
                             "/usr/bin/xterm",     "-e http://x",         "http:"};
    for (const char* url : refused) {
        // A new capture for each address keeps the refusal logged for an earlier one from
        // satisfying this check.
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
    // The script writes the argument count and then each argument on its own line. It writes to a
    // temporary name and renames it at the end, so the loop below cannot read a half-written
    // record.
    std::string script = dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record +
                                                       ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n");
    ::chmod(script.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path() + "/bin:" + savedPath).c_str(), 1);

    // Spaces in an address are refused, so the one inside the command substitution is written as
    // %20.
    std::string url = "https://example.com/?q=$(touch%20" + dir.file("pwned") + ")&x=`id`;echo'\"|";
    EXPECT_TRUE(app::openUrl(url));
    // The opener runs as a separate process, so its record may appear after openUrl returns. The
    // loop waits up to 1000 x 10 ms, about 10 seconds.
    for (int i = 0; i < 1000 && dir.read("args.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::setenv("PATH", savedPath.c_str(), 1);

    // The leading 1 is the argument count: the address arrived whole and with nothing beside it.
    EXPECT_EQ(dir.read("args.txt"), "1\n" + url + "\n");
    struct stat st {};
    EXPECT_NE(::stat(dir.file("pwned").c_str(), &st), 0);
}

TEST(Application, IdentifierQuitAndScreenAwake) {
    qs::Settings::global().set("application-id", "org.example.test");
    EXPECT_EQ(app::identifier(), "org.example.test");
    // The global settings outlive this test, so the identifier is put back for the tests that
    // follow.
    qs::Settings::global().resetToDefaults();

    qs::Runtime rt;
    EXPECT_FALSE(rt.quitRequested());
    // The call is given no Runtime, yet the request must reach the one that is alive.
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
