// quiverstone-bundle: making, listing and checking bundles; and the shipped bundles hold exactly their
// sources.

#include "GameRun.h"

#include "assets/BundleFile.h"
#include "support/GridNavMesh.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Runs the bundle tool as a separate program, through runGame with the tool's path as second
// argument, and checks its exit codes and messages. The first two tests make small source folders
// in a temporary folder and have them built, listed, verified or refused. The last one starts no
// program: it opens the shipped bundles with the game's own reader and compares them with the
// folders they were made from.
const std::string kSource = QS_SOURCE_DIR;

// Reads in binary so that the bytes can be compared exactly. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BundleTool, BuildsListsAndVerifies) {
    qs::test::TempFolder dir;
    dir.write("camp/prefabs/Camp.json", R"({"object": {"name": "Camp"}})");
    dir.write("camp/scenes/Night.json", R"({"objects": [{"name": "Fire"}]})");
    dir.write("camp/bundle.json", R"({"name": "camp-chapter"})");
    const std::string out = dir.file("out/camp.bundle");
    GameRun built = runGame("build '" + dir.file("camp") + "' '" + out + "'", QS_BUNDLE);
    // Listing and verifying need the file that this step makes, so a failed build ends the test.
    ASSERT_EQ(built.code, 0) << built.output;
    GameRun listed = runGame("list '" + out + "'", QS_BUNDLE);
    EXPECT_EQ(listed.code, 0) << listed.output;
    for (const char* line : {"name: camp-chapter", "  prefabs/Camp.json", "  scenes/Night.json"})
        EXPECT_NE(listed.output.find(line), std::string::npos) << line << "\n" << listed.output;
    GameRun verified = runGame("verify '" + out + "'", QS_BUNDLE);
    EXPECT_EQ(verified.code, 0) << verified.output;
    // Three files went in, but the count is 2: bundle.json supplies the name camp-chapter and is
    // not an entry itself.
    EXPECT_NE(verified.output.find(": ok (camp-chapter, 2 entries)"), std::string::npos) << verified.output;
}

TEST(BundleTool, RefusesWhatTheGameWouldRefuse) {
    qs::test::TempFolder dir;
    dir.write("kind/prefabs/A.json", R"({"object": {}})");
    dir.write("kind/scripts/run.sh", "rm -rf /");
    dir.write("badjson/prefabs/A.json", "{ not json");
    dir.write("link/prefabs/A.json", R"({"object": {}})");
    // A.json beside it is a valid prefab, so the link alone is the reason for the refusal.
    fs::create_symlink("/etc/passwd", dir.file("link/prefabs/B.json"));
    dir.write("junk.bundle", "PK not a zip");
    // A navigation mesh of 0.3 µm tiles: every search around a point would walk trillions of grid cells.
    const std::vector<unsigned char> tiny = qs::encodeNavMesh(qs::test::gridNavMesh({.tileSize = 3e-7f}));
    dir.write("tiny/prefabs/A.json", R"({"object": {}})");
    dir.write("tiny/nav/A.navmesh", std::string(tiny.begin(), tiny.end()));
    {
        qs::assets::BundleManifest manifest;
        manifest.name = "tiny";
        manifest.assets = {"prefabs/A.json"};
        std::string bytes, why;
        // The tool refuses to build this folder, so the bundle is written directly through the
        // library. That succeeds even with the broken mesh, which gives verify a well-formed
        // archive whose only fault is inside the mesh.
        ASSERT_TRUE(qs::assets::writeBundle(manifest,
                                            {{"prefabs/A.json", R"({"object": {}})"},
                                             {"nav/A.navmesh", std::string(tiny.begin(), tiny.end())}},
                                            bytes, why))
            << why;
        dir.write("tiny.bundle", bytes);
    }
    struct Case {
        std::string args;
        int code;
        const char* says;
    };
    // The codes separate two kinds of failure: 1 for input that was looked at and refused, 2 for a
    // command the tool does not know.
    const Case cases[] = {
        {"build '" + dir.file("kind") + "' '" + dir.file("k.bundle") + "'", 1,
         "scripts/run.sh is of no known kind"},
        {"build '" + dir.file("badjson") + "' '" + dir.file("b.bundle") + "'", 1, "prefabs/A.json"},
        {"build '" + dir.file("link") + "' '" + dir.file("l.bundle") + "'", 1, "is a link"},
        {"build '" + dir.file("none") + "' '" + dir.file("n.bundle") + "'", 1, "is not a folder"},
        {"verify '" + dir.file("junk.bundle") + "'", 1, "not a zip archive"},
        {"build '" + dir.file("tiny") + "' '" + dir.file("t.bundle") + "'", 1,
         "nav/A.navmesh: broken tiling"},
        {"verify '" + dir.file("tiny.bundle") + "'", 1, "nav/A.navmesh: broken tiling"},
        {"unpack x", 2, "Run \"quiverstone-bundle --help\" for the options."},
        {"--version", 0, "quiverstone-bundle "},
    };
    for (const Case& c : cases) {
        GameRun r = runGame(c.args, QS_BUNDLE);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    // A refused build must leave no output file behind. The list covers the five build cases;
    // verify writes none.
    for (const char* made : {"k.bundle", "b.bundle", "l.bundle", "n.bundle", "t.bundle"})
        EXPECT_FALSE(fs::exists(dir.file(made))) << made;
}

TEST(ShippedContent, EachBundleHoldsExactlyItsSources) {
    int bundles = 0;
    // The source folders lead the walk: a folder named harbour requires a harbour.bundle among the
    // downloads.
    for (const auto& folder : fs::directory_iterator(kSource + "/data/content")) {
        const std::string name = folder.path().filename().string();
        SCOPED_TRACE(name + " (after a change: cmake --build <dir> --target content)");
        auto read = qs::assets::readBundle(readAll(kSource + "/data/liveops/dlc/" + name + ".bundle"));
        ASSERT_TRUE(read.ok()) << read.error;
        // The comparer is part of the map's type, which has to be that of the bundle's file map
        // for the two to be compared.
        std::map<std::string, std::string, std::less<>> sources;
        for (const auto& file : fs::recursive_directory_iterator(folder.path()))
            if (file.is_regular_file() && file.path().filename() != "bundle.json")
                sources[file.path().lexically_relative(folder.path()).generic_string()] =
                    readAll(file.path());
        // Equality works both ways: a file missing from the bundle, one too many, or a single
        // changed byte fails here.
        EXPECT_EQ(read.data.files, sources);
        ++bundles;
    }
    // With an empty content folder the loop would check nothing and pass, so a least number of
    // bundles is required.
    EXPECT_GE(bundles, 4);
}

} // namespace
