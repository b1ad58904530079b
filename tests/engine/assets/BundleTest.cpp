// Content bundles: the checks of the reader against hostile archives, and a loaded bundle's templates,
// scenes, lent meshes and unloading.

#include "BundleTestSupport.h"

#include "assets/AssetBundle.h"
#include "assets/Sha256.h"
#include "audio/AudioClip.h"
#include "core/AssetFiles.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "mesh/MeshData.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using qs::test::Files;
using qs::test::makeBundle;
using qs::test::manifestFor;
using qs::test::rawZip;

// Pins the form of the digest as well as its value: 64 lower-case hex digits. The tests below
// compare this text with manifest entries and search for it inside manifest text, so both sides
// need the same spelling.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(qs::assets::sha256Hex(std::string_view("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(qs::assets::sha256Hex(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(BundleFile, WrittenBundleReadsBackWithItsManifest) {
    const Files files = qs::test::sampleFiles();
    const std::string bytes = makeBundle(files);
    // Anything that varies between two calls, such as a random value, would break this equality if
    // it got into the archive.
    EXPECT_EQ(bytes, makeBundle(files)) << "the same files make the same bytes";
    auto r = qs::assets::readBundle(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.data.manifest.name, "yard");
    EXPECT_EQ(r.data.manifest.assets, std::vector<std::string>{"prefabs/Yard.json"});
    EXPECT_EQ(r.data.manifest.scenes, std::vector<std::string>{"scenes/Plaza.json"});
    // The loop walks the manifest's entries, so a file left out of the manifest would go unnoticed
    // without this count. Inside the loop, at() throws on an unknown path, which also fails the
    // test.
    ASSERT_EQ(r.data.manifest.entries.size(), files.size());
    for (const auto& e : r.data.manifest.entries) {
        EXPECT_EQ(r.data.files.at(e.path), files.at(e.path));
        EXPECT_EQ(e.sha256, qs::assets::sha256Hex(files.at(e.path)));
    }
}

TEST(BundleFile, HostileArchivesAreRefusedWithTheReason) {
    const Files good = {{"prefabs/A.json", R"({"object": {"name": "A"}})"}};
    // manifestFor writes a bundle and reads it back, so the sizes and hashes in this text are true
    // for `good`. The cases then alter either the text or the entries beside it.
    const std::string manifest = manifestFor(good, {"prefabs/A.json"});
    const std::string valid = makeBundle(good, {"prefabs/A.json"});
    auto withManifest = [&](std::vector<qs::test::RawEntry> more, std::string m) {
        more.insert(more.begin(), {"manifest.json", std::move(m)});
        return rawZip(more);
    };
    // Swaps the first occurrence. If `from` is absent, find gives npos and replace throws, so a
    // change in the manifest's layout stops the test instead of leaving a case with an unaltered
    // manifest.
    auto replaced = [&](std::string from, std::string to) {
        std::string m = manifest;
        m.replace(m.find(from), from.size(), to);
        return m;
    };
    // 8,388,608 equal bytes deflate to a few kilobytes. The manifest still states the size of the
    // short prefab, so expecting "inflates" shows that this check reports before the size
    // comparison.
    const std::string bombContent(8u << 20, '\0');
    // Each of these limits lowers one field and is applied to `valid`, which passes with the
    // defaults. With its manifest the archive has two entries, over a limit of 1. The prefab's 25
    // bytes exceed 10 but would fit under 30, so the manifest has to count towards the total.
    qs::assets::BundleLimits small;
    small.maxEntryBytes = 10;
    qs::assets::BundleLimits few;
    few.maxEntries = 1;
    qs::assets::BundleLimits tight;
    tight.maxTotalBytes = 30;
    qs::assets::BundleLimits tiny;
    // The zip headers of two entries take more than 100 bytes even before names and content: 2 *
    // (30 + 46) + 22 = 174.
    tiny.maxArchiveBytes = 100;

    struct Case {
        const char* what;
        std::string bytes;
        qs::assets::BundleLimits limits;
        const char* says;
    };
    const std::string aJson = good.at("prefabs/A.json");
    // The entries with bad paths are also unlisted in the manifest, and the link's content has the
    // wrong size. The expected fragments therefore fix the order too: path and link checks report
    // before the manifest comparison.
    const Case cases[] = {
        {"a parent segment",
         withManifest({{"../evil.json", "x"}}, manifest),
         {},
         "a path that leaves the bundle"},
        {"a parent segment inside",
         withManifest({{"prefabs/../../evil.json", "x"}}, manifest),
         {},
         "a path that leaves the bundle"},
        {"an absolute path", withManifest({{"/etc/cron.d/evil", "x"}}, manifest), {}, "an absolute path"},
        {"a drive letter", withManifest({{"C:/evil.json", "x"}}, manifest), {}, "a drive letter"},
        {"a backslash", withManifest({{"prefabs\\..\\evil.json", "x"}}, manifest), {}, "a backslash"},
        {"a link", withManifest({{"prefabs/A.json", "/etc/passwd", true}}, manifest), {}, "a link"},
        {"a zip bomb", withManifest({{"prefabs/A.json", bombContent}}, manifest), {}, "inflates"},
        {"an entry too large", valid, small, "more than 10"},
        {"too many entries", valid, few, "more than 1 entries"},
        {"too much in all", valid, tight, "bytes in all"},
        {"an archive too large", valid, tiny, "larger than 100 bytes"},
        {"a hash that does not match",
         withManifest({{"prefabs/A.json", aJson}},
                      replaced(qs::assets::sha256Hex(aJson), std::string(64, '0'))),
         {},
         "SHA-256 does not match"},
        {"a size that does not match",
         withManifest({{"prefabs/A.json", aJson}},
                      replaced("\"size\": " + std::to_string(aJson.size()), "\"size\": 3")),
         {},
         "the manifest says 3"},
        {"an entry the manifest does not list",
         withManifest({{"prefabs/A.json", aJson}, {"prefabs/B.json", aJson}}, manifest),
         {},
         "is not in the manifest"},
        {"an entry the manifest lists but the archive lacks",
         withManifest({}, manifest),
         {},
         "which is missing"},
        {"an entry of no known kind",
         withManifest({{"prefabs/A.json", aJson}, {"scripts/run.sh", "rm -rf /"}}, manifest),
         {},
         "of no known kind"},
        {"no manifest", rawZip({{"prefabs/A.json", aJson}}), {}, "no manifest.json"},
        {"a later format",
         withManifest({{"prefabs/A.json", aJson}}, replaced("\"format\": 1", "\"format\": 2")),
         {},
         "/format: expected 1, found 2"},
        {"a manifest that is not JSON",
         withManifest({{"prefabs/A.json", aJson}}, "{"),
         {},
         "not a JSON object"},
        {"an asset that is no prefab entry",
         withManifest({{"prefabs/A.json", aJson}}, replaced("\"assets\": [\n    \"prefabs/A.json\"",
                                                            "\"assets\": [\n    \"scenes/A.json\"")),
         {},
         "which is not a prefab entry"},
        {"not a zip archive", "plainly not a zip", {}, "not a zip archive"},
        {"a truncated download", valid.substr(0, valid.size() / 2), {}, "not a zip archive"},
        {"an empty download", "", {}, "empty"},
    };
    // The control: the unaltered archive passes under default limits, so a refusal below comes
    // from what the case changed.
    ASSERT_TRUE(qs::assets::readBundle(valid).ok());
    for (const Case& c : cases) {
        auto r = qs::assets::readBundle(c.bytes, c.limits);
        EXPECT_FALSE(r.ok()) << c.what;
        // Matching a fragment of the reason keeps a case from passing because the archive was
        // refused for something else.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
        // A refusal must not hand back the entries read before the problem was found.
        EXPECT_TRUE(r.data.files.empty()) << c.what;
    }
}

// Members are destroyed in reverse order, so the fixture lets go of `bundle` while `rt` still
// exists.
struct LoadedBundle : ::testing::Test {
    qs::Runtime rt;
    qs::test::TempFolder folder;
    qs::LogCapture log;
    std::shared_ptr<qs::AssetBundle> bundle;
    // This is SetUp and not a constructor because ASSERT_TRUE returns from the function on
    // failure, which a constructor does not allow. Types are registered before any prefab naming a
    // MeshRenderer is built.
    void SetUp() override {
        qs::registerGraphicsTypes();
        qs::assets::registerTypes();
        const std::string path = folder.write("yard.bundle", makeBundle(qs::test::sampleFiles()));
        std::string why;
        bundle = qs::AssetBundle::loadFromFile(path, why);
        ASSERT_TRUE(bundle) << why;
    }
    // Counts objects that carry the marker themselves. Children such as Shed and Post add nothing,
    // so one copy of Yard counts as one. Inactive templates are included; objects already on their
    // way out are not.
    std::size_t liveMarked() {
        std::size_t n = 0;
        for (qs::GameObject* obj : rt.allObjects())
            if (obj->getComponent<qs::BundleObject>() && !obj->isBeingDestroyed()) ++n;
        return n;
    }
};

TEST_F(LoadedBundle, ListsAssetsAndScenesAndMakesTemplatesToCopy) {
    EXPECT_EQ(bundle->name(), "yard");
    EXPECT_EQ(bundle->assetNames(), std::vector<std::string>{"prefabs/Yard.json"});
    EXPECT_EQ(bundle->scenePaths(), std::vector<std::string>{"scenes/Plaza.json"});
    qs::GameObject* byStem = bundle->loadAsset("Yard");
    ASSERT_NE(byStem, nullptr);
    EXPECT_EQ(bundle->loadAsset("prefabs/Yard.json"), byStem) << "one template, kept by the bundle";
    EXPECT_FALSE(byStem->activeInHierarchy()) << "templates never run";
    // The template is inactive, so its copy is switched on by hand before the lookups.
    qs::GameObject* copy = rt.instantiate(*byStem);
    copy->setActive(true);
    ASSERT_NE(rt.findByPath("Yard(Clone)/Post"), nullptr) << "a prefab of the bundle inside the asset";
    EXPECT_EQ(rt.findByPath("Yard(Clone)/Shed")->getComponent<qs::MeshRenderer>()->mesh, "test-roof");

    EXPECT_EQ(bundle->loadAsset("Missing"), nullptr);
    EXPECT_TRUE(log.contains("bundle 'yard' has no asset 'Missing'"));
    // Post.json is in the bundle and was used to build Yard, but the manifest's asset list names
    // just Yard.json, and that list decides what loadAsset offers.
    EXPECT_EQ(bundle->loadAsset("Post"), nullptr) << "a prefab that is not an asset is not offered";
}

TEST_F(LoadedBundle, LendsItsMeshesAndSoundsUntilUnloaded) {
    // Clips are reached through free functions, not through the fixture, so they are cleared here
    // and again at the end to keep tests from seeing each other's sounds.
    qs::audio::clearClips();
    auto clip = qs::audio::clip("test-gulls");
    ASSERT_TRUE(clip);
    // 8000 samples at 8 kHz make one second.
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    // The key is the kind plus the file name without folder or extension: meshes/test-roof.gltf is
    // found as "test-roof". The text is lent, so it is parsed before the unload below and not
    // touched afterwards.
    const std::string* mesh = qs::assetfiles::find("mesh", "test-roof");
    ASSERT_NE(mesh, nullptr);
    qs::MeshData data;
    std::string why;
    ASSERT_TRUE(qs::loadGltfMeshFromMemory(*mesh, "test-roof", data, why)) << why;
    EXPECT_EQ(data.triangleCount(), 1u);
    bundle->unload(false);
    EXPECT_EQ(qs::assetfiles::find("mesh", "test-roof"), nullptr);
    EXPECT_EQ(qs::assetfiles::find("sound", "test-gulls"), nullptr);
    qs::audio::clearClips();
}

TEST_F(LoadedBundle, ScenesLoadByNameAndPathButNeverReplaceTheGamesOwn) {
    EXPECT_EQ(bundle->registerScenes(rt), 1);
    ASSERT_TRUE(rt.loadSceneNow("Plaza"));
    EXPECT_NE(rt.findByPath("Fountain"), nullptr);
    ASSERT_TRUE(rt.loadSceneNow("scenes/Plaza.json"));
    EXPECT_NE(rt.findByPath("Bench"), nullptr);

    // A second runtime starts without the registration made above. The game's scene must be
    // defined before registerScenes, because the name already being taken is what brings the count
    // down to 0.
    qs::Runtime other;
    other.defineScene("Plaza", [](qs::Runtime& r) { return r.createObject("Game's own") != nullptr; });
    EXPECT_EQ(bundle->registerScenes(other), 0);
    EXPECT_TRUE(log.containsPrefix("bundle 'yard': its scene 'Plaza' would replace a scene of the game"));
}

TEST_F(LoadedBundle, UnloadKeepsOrRemovesTheObjectsMadeFromIt) {
    bundle->registerScenes(rt);
    ASSERT_TRUE(rt.loadSceneNow("Plaza"));
    rt.instantiate(*bundle->loadAsset("Yard"))->setActive(true);
    rt.step(0.02f);
    const std::size_t before = liveMarked(); // the template, the copy, the scene's two roots
    ASSERT_EQ(before, 4u);

    // Without its objects: the template goes, the copy and the scene's objects stay and keep their fields.
    bundle->unload(false);
    // Destruction takes effect at the end of a frame, so a step comes between unloading and
    // counting. Of the four, the template goes: 4 - 1 = 3.
    rt.step(0.02f);
    EXPECT_EQ(liveMarked(), 3u);
    ASSERT_NE(rt.findByPath("Yard(Clone)/Shed"), nullptr);
    EXPECT_EQ(rt.findByPath("Yard(Clone)/Shed")->getComponent<qs::MeshRenderer>()->mesh, "test-roof");
    EXPECT_EQ(bundle->loadAsset("Yard"), nullptr);

    // With its objects: every live copy goes at the end of the frame.
    std::string why;
    // The first bundle is unloaded and gives no more templates, so a second one is made from the
    // same files. Both manifests carry the name "yard", so the counts below also show that objects
    // belong to a bundle instance, not to a name.
    auto again = qs::AssetBundle::loadFromMemory(makeBundle(qs::test::sampleFiles()), "again", why);
    ASSERT_TRUE(again);
    rt.instantiate(*again->loadAsset("Yard"))->setActive(true);
    rt.instantiate(*again->loadAsset("Yard"))->setActive(true);
    rt.step(0.02f);
    // The three survivors of the first bundle plus the second one's template and two copies.
    EXPECT_EQ(liveMarked(), 6u);
    again->unload(true);
    again->unload(true); // twice is harmless
    rt.step(0.02f);
    EXPECT_EQ(liveMarked(), 3u) << "only the first bundle's objects are left";
    // The runtime still knows the name from the first bundle's registration; `again` did not
    // register its scenes. The load has to fail at that point and say why in the log.
    EXPECT_FALSE(rt.loadSceneNow("Plaza")) << "the scene of an unloaded bundle does not load";
    EXPECT_TRUE(log.contains("scene 'Plaza': its bundle 'yard' was unloaded"));
}

TEST_F(LoadedBundle, FilesThatAreNotBundlesAreRefusedWithTheirPath) {
    // Starts with the zip signature, so looking at the first four bytes is not enough to refuse
    // it. The space after \x04 matters: without it the "b" would be read as part of the hex
    // escape.
    const std::string path = folder.write("broken.bundle", "PK\x03\x04 broken");
    std::string why;
    EXPECT_FALSE(qs::AssetBundle::loadFromFile(path, why));
    // rfind with position 0 tries the start of the text alone, so this is a prefix test. It must
    // come before the next load, which reuses `why`.
    EXPECT_EQ(why.rfind(path + ": not a zip archive", 0), 0u) << why;
    EXPECT_FALSE(qs::AssetBundle::loadFromFile(folder.file("none.bundle"), why));
    EXPECT_NE(why.find("not a file"), std::string::npos) << why;
}

} // namespace
