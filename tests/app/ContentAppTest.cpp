// Downloadable content through the program: a chapter downloaded from the real live-ops server on the
// level-selection screen, then a mission of level 4 played in it.

#include "GameRun.h"

#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ContentApp, ADownloadedChapterIsPlayedThroughTheProgram) {
    const std::string source = QS_SOURCE_DIR;
    qs::test::TempFolder liveops, data;
    fs::copy(source + "/data/liveops", liveops.path(), fs::copy_options::recursive);
    qs::test::LiveOpsServerOptions options;
    options.contentDir = liveops.path();
    options.logFile = liveops.file("requests.log");
    qs::test::LiveOpsServer server(options);
    ASSERT_TRUE(server.running()) << server.error();
    liveops.write("dlc/list.txt", "Harbour<url>" + server.url("/dlc/harbour.bundle") + "\nOld Town<url>" +
                                      server.url("/dlc/oldtown.bundle") + "\n");
    GameRun r =
        runGame("--headless --seed 3 --network online --data-dir '" + data.path() + "' --app-data-dir '" +
                source + "/data' --content-list-url " + server.url("/dlc/list.txt") + " --script '" + source +
                "/tests/app/content.scenario'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_regular_file(data.file("DLC/harbour.bundle")));
}

TEST(ContentApp, TheBotCompletesMissionsInEveryChapter) {
    const std::string source = QS_SOURCE_DIR;
    qs::test::TempFolder liveops, data;
    fs::copy(source + "/data/liveops", liveops.path(), fs::copy_options::recursive);
    qs::test::LiveOpsServerOptions options;
    options.contentDir = liveops.path();
    qs::test::LiveOpsServer server(options);
    ASSERT_TRUE(server.running()) << server.error();
    liveops.write("dlc/list.txt", "Harbour<url>" + server.url("/dlc/harbour.bundle") + "\nOld Town<url>" +
                                      server.url("/dlc/oldtown.bundle") + "\nForest Camp<url>" +
                                      server.url("/dlc/forestcamp.bundle") + "\n");
    GameRun r =
        runGame("--headless --seed 3 --network online --data-dir '" + data.path() + "' --app-data-dir '" +
                source + "/data' --content-list-url " + server.url("/dlc/list.txt") + " --script '" + source +
                "/tests/app/chapters.scenario'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
}

} // namespace
