// Recorded missions through the program: the bot's thirty levels are recorded and each plays again headless
// with the same checkpoints and outcome; a drifted or damaged recording is refused with what went wrong.

#include "GameRun.h"

#include "replay/ReplaySession.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Lists the paths in a folder in name order. Directory iteration has no defined order, so the sort
// is what lets a caller find a level by its position. A folder that cannot be opened sets the
// error code instead of throwing and gives an empty list, which the tests assert against before
// they use an entry.
std::vector<std::string> recordings(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

/// The bot's missions, played once into a folder of their own for the tests of a suite: the thirty levels, or
/// the first one alone.
template <bool Thirty>
class BotRecordings : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the slow play of the
    // missions is shared by its tests. The exit code is only kept here; a test that depends on it
    // checks it.
    static void SetUpTestSuite() {
        data_ = new qs::test::TempFolder;
        played_ = new GameRun(runGame(std::string("--headless --level ") + (Thirty ? "all" : "1") +
                                      " --seed 5 --data-dir " + data_->path()));
    }
    static void TearDownTestSuite() {
        delete played_;
        delete data_;
    }
    static std::vector<std::string> files() { return recordings(data_->file("replays")); }
    // Each instantiation of the template has its own statics, so the thirty-level suite and the
    // one-level suite never share a folder or a run.
    static inline qs::test::TempFolder* data_ = nullptr;
    static inline GameRun* played_ = nullptr;
};
using ReplayApp = BotRecordings<true>;
using ReplayFaults = BotRecordings<false>;

TEST_F(ReplayApp, EachOfTheThirtyLevelsPlaysAgainIdentically) {
    ASSERT_EQ(played_->code, 0) << played_->output;
    const std::vector<std::string> all = files();
    // Fatal on a mismatch, because the loop below indexes entries 0 to 29.
    ASSERT_EQ(all.size(), 30u) << played_->output;
    for (int level = 1; level <= 30; ++level) {
        // Level 7 is looked up at index 6 and must carry the tag "level07". The leading zero
        // matters to the sorted order: without it "level10" would come before "level2".
        const std::string& file = all[static_cast<std::size_t>(level - 1)];
        const std::string tag = std::string("level") + (level < 10 ? "0" : "") + std::to_string(level);
        EXPECT_NE(file.find(tag), std::string::npos) << file;
        qs::replay::Replay recorded;
        std::string why;
        ASSERT_TRUE(qs::replay::readFile(file, recorded, why)) << why;
        EXPECT_EQ(qs::replay::Replay::value(recorded.outcome, "result"), "complete") << file;
        EXPECT_FALSE(recorded.checkpoints.empty()) << file;
        const GameRun again = runGame("--replay " + file + " --headless --check");
        EXPECT_EQ(again.code, 0) << file << "\n" << again.output;
        // The kills and score come from the recording itself, so the replayed run has to print the
        // same numbers; the result was compared with "complete" above.
        EXPECT_NE(again.output.find("kills " + qs::replay::Replay::value(recorded.outcome, "kills") +
                                    ", score " + qs::replay::Replay::value(recorded.outcome, "score") +
                                    ", result complete"),
                  std::string::npos)
            << again.output;
        EXPECT_NE(again.output.find("matches the recording"), std::string::npos) << again.output;
    }
}

TEST_F(ReplayFaults, ADriftedRecordingNamesItsFrameAndObjectAndFailsTheCheck) {
    ASSERT_FALSE(files().empty());
    qs::replay::Replay r;
    std::string why;
    ASSERT_TRUE(qs::replay::readFile(files().front(), r, why)) << why;
    ASSERT_GE(r.checkpoints.size(), 2u);
    // As if the second checkpoint had seen the first character elsewhere.
    qs::replay::Checkpoint& c = r.checkpoints[1];
    // Flipping one bit gives a different hash whatever its value was.
    c.objects.front().hash ^= 1;
    // Since c refers into r, this replaces the checkpoint that is written below, made again from
    // the changed objects. The file then still loads, and the run fails with code 1 for the drift,
    // not code 2 for a refused file.
    c = qs::replay::makeCheckpoint(c.frame, c.objects);
    qs::test::TempFolder dir;
    ASSERT_TRUE(qs::replay::writeFile(dir.file("drift.qsreplay"), r, why)) << why;
    const std::string expected = "frame " + std::to_string(c.frame) + ": object " + c.objects.front().name +
                                 " differs from the recording";
    const GameRun checked = runGame("--replay " + dir.file("drift.qsreplay") + " --headless --check");
    EXPECT_EQ(checked.code, 1) << checked.output;
    EXPECT_NE(checked.output.find(expected), std::string::npos) << checked.output;
    // Without --check a player watching it is told, and the run does not fail.
    EXPECT_EQ(runGame("--replay " + dir.file("drift.qsreplay") + " --headless").code, 0);
}

TEST_F(ReplayFaults, ADamagedOrCutOffRecordingIsRefusedClearly) {
    ASSERT_FALSE(files().empty());
    const std::vector<std::uint8_t> good = qs::replay::encode([] {
        qs::replay::Replay r;
        std::string why;
        qs::replay::readFile(files().front(), r, why);
        return r;
    }());
    // The first keep bytes are written, then the byte at index flip is changed, where 0 means
    // none. For a recording of 1000 bytes the cases keep 500, change byte 970 of all 1000, and
    // write an empty file.
    struct Case {
        const char* name;
        std::size_t keep;
        std::size_t flip;
        const char* says;
    } cases[] = {
        {"cut.qsreplay", good.size() / 2, 0, "cut off"},
        {"flipped.qsreplay", good.size(), good.size() - 30, "damaged"},
        {"empty.qsreplay", 0, 0, "not a replay file"},
    };
    qs::test::TempFolder dir;
    for (const Case& c : cases) {
        std::string bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
        if (c.flip) bytes[c.flip] = static_cast<char>(bytes[c.flip] ^ 0x21);
        const GameRun run = runGame("--replay " + dir.write(c.name, bytes) + " --headless --check");
        EXPECT_EQ(run.code, 2) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("replay: ") + dir.file(c.name) + ": "), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << "\n" << run.output;
    }
}

} // namespace
