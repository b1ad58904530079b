// A mission on a downloaded chapter: its recording carries the chapter, so that it plays back on a machine
// that has neither the chapter nor the content server.

#include "game/GameFixture.h"

#include "content/UnityDLC.h"
#include "setup/MissionReplay.h"

#include "assets/AssetBundle.h"
#include "replay/ReplayFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ChapterReplayTest : public qs::test::GameFixture {
protected:
    ChapterReplayTest() : GameFixture("chapter-replay") {}
    void TearDown() override {
        for (const auto& bundle : UnityDLC::assetbundless)
            if (bundle) bundle->unload(true);
        UnityDLC::assetbundless.clear();
        UnityDLC::sceneNames.clear();
        GameFixture::TearDown();
    }
};

TEST_F(ChapterReplayTest, AMissionOnADownloadedChapterPlaysBackWithoutIt) {
    // The harbour as the content loader leaves it after a download: stored in the content folder, loaded.
    const std::string stored = UnityDLC::contentFolder() + "/harbour.bundle";
    std::filesystem::create_directories(UnityDLC::contentFolder());
    std::filesystem::copy_file(std::string(QS_SOURCE_DIR) + "/data/liveops/dlc/harbour.bundle", stored);
    std::string why;
    std::shared_ptr<qs::AssetBundle> harbour = qs::AssetBundle::loadFromFile(stored, why);
    ASSERT_TRUE(harbour) << why;
    UnityDLC::assetbundless = {harbour};
    UnityDLC::sceneNames = harbour->assetNames();
    UnityDLC::EnviornmentID = 0;
    run("load termandcondition\nframes 5\nmission-level 3\nload MyScene\nframes 2\n"
        "expect-count name Harbour(Clone) 1\nautoplay-mission\nframes 2\nexpect-scene GameOver\n");

    qs::replay::Replay replay;
    ASSERT_TRUE(qs::replay::readFile(session->recorder().lastFile(), replay, why)) << why;
    ASSERT_EQ(replay.files.size(), 1u);
    EXPECT_EQ(replay.files[0].first, "chapter " + harbour->assetNames().front());

    // The player's chapter is gone, and nothing is loaded: the recording brings its own.
    harbour->unload(true);
    harbour.reset();
    UnityDLC::assetbundless.clear();
    UnityDLC::sceneNames.clear();
    std::filesystem::remove(stored);
    const game::ReplayRun played = game::playMissionReplay(*rt, replay);
    EXPECT_TRUE(played.matched) << played.message;
    EXPECT_TRUE(UnityDLC::assetbundless.empty()) << "the game's own content is as it was";

    // Without it the level's own scenery stands in the chapter's place, and the playback differs.
    replay.files.clear();
    EXPECT_FALSE(game::playMissionReplay(*rt, replay).matched);
}

} // namespace
