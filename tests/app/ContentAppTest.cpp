// Downloadable content through the program: chapters downloaded from the real live-ops server on the
// level-selection screen, then missions played in them by a scenario.

#include "GameRun.h"

#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// Runs `scenario` (of tests/app) headless against a live-ops server whose content list holds `chapters`
/// (name and bundle file), with `data` as the player's data folder.
GameRun playWithChapters(const std::string& scenario,
                         const std::vector<std::pair<std::string, std::string>>& chapters,
                         const qs::test::TempFolder& data) {
    const std::string source = QS_SOURCE_DIR;
    qs::test::TempFolder liveops;
    fs::copy(source + "/data/liveops", liveops.path(), fs::copy_options::recursive);
    qs::test::LiveOpsServerOptions options;
    options.contentDir = liveops.path();
    options.logFile = liveops.file("requests.log");
    qs::test::LiveOpsServer server(options);
    if (!server.running()) return {1, "the live-ops server did not start: " + server.error()};
    std::string list;
    for (const auto& [name, file] : chapters)
        list += name + "<url>" + server.url("/dlc/" + file) + "\n";
    liveops.write("dlc/list.txt", list);
    return runGame("--headless --seed 3 --network online --data-dir '" + data.path() + "' --app-data-dir '" +
                   source + "/data' --content-list-url " + server.url("/dlc/list.txt") + " --script '" +
                   source + "/tests/app/" + scenario + "'");
}

TEST(ContentApp, ADownloadedChapterIsPlayedThroughTheProgram) {
    qs::test::TempFolder data;
    GameRun r = playWithChapters("content.scenario",
                                 {{"Harbour", "harbour.bundle"}, {"Old Town", "oldtown.bundle"}}, data);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_regular_file(data.file("DLC/harbour.bundle")));
}

TEST(ContentApp, TheBotCompletesMissionsInEveryChapter) {
    qs::test::TempFolder data;
    GameRun r = playWithChapters(
        "chapters.scenario",
        {{"Harbour", "harbour.bundle"}, {"Old Town", "oldtown.bundle"}, {"Forest Camp", "forestcamp.bundle"}},
        data);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
}

} // namespace
