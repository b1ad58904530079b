// The settings store: integers by key in a JSON file of the persistent folder.

#include "platform/SettingsStore.h"

#include "core/Log.h"
#include "platform/Folders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

using qs::SettingsStore;
using qs::test::TempFolder;

// Gives the file's inode number, or 0 if stat fails. Replacing a file by renaming a new one over
// it changes the number, so comparing two readings tells whether a write took place, without
// depending on timestamps.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(SettingsStore, AbsentKeysReadZeroOrTheGivenDefault) {
    TempFolder dir;
    SettingsStore store(dir.file("store.json"));
    EXPECT_EQ(store.getInt("FirstTime"), 0);
    EXPECT_EQ(store.getInt("sound", 7), 7);
    EXPECT_FALSE(store.hasKey("sound"));
    // Neither the constructor nor the reads above may write.
    EXPECT_FALSE(qs::folders::fileExists(dir.file("store.json"))) << "reading must not create the file";
}

// Opens further stores on the same path to see what is on disk, first while the writing store is
// still alive and then after it is gone. Deleting a key has to reach the file just as setting one
// does.
TEST(SettingsStore, EveryWriteSurvivesARestart) {
    TempFolder dir;
    std::string path = dir.file("store.json");
    {
        SettingsStore store(path);
        store.setInt("privacyPolicy", 1);
        store.setInt("isads", -5);
        store.setInt("ads", 1);
        store.deleteKey("ads");
        // No flush or close: each write is on disk already.
        SettingsStore sameTime(path);
        EXPECT_EQ(sameTime.getInt("privacyPolicy"), 1);
    }
    SettingsStore restarted(path);
    EXPECT_EQ(restarted.getInt("privacyPolicy"), 1);
    EXPECT_EQ(restarted.getInt("isads"), -5);
    EXPECT_FALSE(restarted.hasKey("ads"));
    restarted.deleteAll();
    // A new store reads the file again, so this checks the disk and not the memory of the store
    // that did the deleting.
    EXPECT_FALSE(SettingsStore(path).hasKey("privacyPolicy"));
}

TEST(SettingsStore, WritingTheSameValueLeavesTheFileAlone) {
    // Some behaviours write a key every frame; that must not rewrite (and flush) the file each time.
    TempFolder dir;
    std::string path = dir.file("store.json");
    SettingsStore store(path);
    store.setInt("ads", 1);
    ino_t before = inodeOf(path);
    store.setInt("ads", 1);
    // An equal inode shows that the second write of 1 was skipped, not merely that it produced the
    // same content.
    EXPECT_EQ(inodeOf(path), before);
    store.setInt("ads", 0);
    EXPECT_NE(inodeOf(path), before) << "a changed value replaces the file";
    EXPECT_EQ(SettingsStore(path).getInt("ads"), 0);
}

TEST(SettingsStore, ADamagedFileReadsEmptyIsKeptAsideAndIsReplacedOnTheNextWrite) {
    // Covers an empty file, one cut off half way, text that is not JSON, valid JSON whose top
    // level is not an object, and a complete object followed by an extra brace.
    const char* damaged[] = {"", "{\"sound\": 1", "not json", "[1, 2, 3]", "\"sound\"", "{\"sound\": 1}}"};
    for (const char* content : damaged) {
        SCOPED_TRACE(content);
        TempFolder dir;
        std::string path = dir.write("store.json", content);
        qs::LogCapture log;
        SettingsStore store(path);
        EXPECT_EQ(store.getInt("sound"), 0);
        EXPECT_TRUE(log.containsPrefix("settings store " + path + " is damaged"));
        // The copy set aside must match the damaged content exactly, so it can still be examined
        // after the next write replaces the original.
        EXPECT_EQ(dir.read("store.json.damaged"), content);
        store.setInt("sound", 1);
        EXPECT_EQ(SettingsStore(path).getInt("sound"), 1);
    }
}

// One bad entry does not make the file damaged: the integers beside it are still read, and each
// skipped key gets its own log line. The text "1" is not converted, 1.5 is not rounded, and
// 9999999999 is above 2147483647, the largest 32-bit int.
TEST(SettingsStore, ValuesThatAreNotIntegersAreSkipped) {
    TempFolder dir;
    std::string path = dir.write(
        "store.json", R"({"ok": 3, "text": "1", "float": 1.5, "huge": 9999999999, "list": [1], "neg": -2})");
    qs::LogCapture log;
    SettingsStore store(path);
    EXPECT_EQ(store.getInt("ok"), 3);
    EXPECT_EQ(store.getInt("neg"), -2);
    for (const char* key : {"text", "float", "huge", "list"}) {
        EXPECT_FALSE(store.hasKey(key)) << key;
        EXPECT_TRUE(log.containsPrefix("settings store " + path + ": key \"" + key + "\"")) << key;
    }
}

TEST(SettingsStore, TheFileIsAJsonObjectOfIntegers) {
    TempFolder dir;
    SettingsStore store(dir.file("store.json"));
    store.setInt("sound", 1);
    store.setInt("a \"quoted\" key", 2);
    // Comparing parsed documents leaves key order and spacing free, while the quoted key shows
    // that names are escaped properly.
    auto doc = nlohmann::json::parse(dir.read("store.json"));
    EXPECT_EQ(doc, nlohmann::json({{"sound", 1}, {"a \"quoted\" key", 2}}));
}

// The global store must notice when the persistent folder changes between calls. The second folder
// has no file yet, so the key reads 0 there; going back to the first finds the 1 stored earlier.
TEST(SettingsStore, TheGlobalStoreFollowsThePersistentFolder) {
    TempFolder first, second;
    qs::folders::setPersistentDataPath(first.path());
    SettingsStore::global().setInt("FirstTime", 1);
    EXPECT_TRUE(qs::folders::fileExists(first.file(SettingsStore::kFileName)));
    qs::folders::setPersistentDataPath(second.path());
    EXPECT_EQ(SettingsStore::global().getInt("FirstTime"), 0);
    qs::folders::setPersistentDataPath(first.path());
    EXPECT_EQ(SettingsStore::global().getInt("FirstTime"), 1);
}

} // namespace
