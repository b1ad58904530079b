// quiverstone-bake end to end: every committed mesh matches its scene, and a bake or check on a copy of a
// scene folder reports what it finds in its exit code.

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct BakeRun {
    int code = -1;
    std::string output;
};

BakeRun bake(const std::string& args) {
    std::string cmd = std::string(QS_BAKE) + " " + args + " 2>&1";
    BakeRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BakeTest, EveryCommittedMeshMatchesItsScene) {
    for (const char* folder : {"/data", "/tests/fixtures/nav"}) {
        BakeRun r = bake("--check --all --data '" + std::string(QS_SOURCE_DIR) + folder + "'");
        EXPECT_EQ(r.code, 0) << folder << ":\n"
                             << r.output << "\nbake again: quiverstone-bake --all --data DIR";
    }
}

TEST(BakeTest, EveryChapterMeshMatchesTheMissionWithItsChapter) {
    const std::string data = std::string(QS_SOURCE_DIR) + "/data";
    for (const char* chapter : {"harbour", "oldtown", "forestcamp"}) {
        BakeRun r =
            bake("--check --data '" + data + "' --placed '" + data + "/content/" + chapter + "' MyScene");
        EXPECT_EQ(r.code, 0) << chapter << ":\n"
                             << r.output << "\nbake again: cmake --build BUILD --target content";
    }
    // A copy of a chapter whose quay no longer stops anyone: its mesh no longer fits.
    qs::test::TempFolder copy;
    std::filesystem::copy(data + "/content/harbour", copy.path(), std::filesystem::copy_options::recursive);
    std::string prefab = readAll(copy.file("prefabs/Harbour.json"));
    const std::string collider = "\"type\": \"BoxCollider\"";
    const std::size_t at = prefab.find(collider, prefab.find("\"name\": \"Quay\""));
    ASSERT_NE(at, std::string::npos);
    prefab.replace(at, collider.size(), collider + ", \"enabled\": false");
    copy.write("prefabs/Harbour.json", prefab);
    BakeRun r = bake("--check --data '" + data + "' --placed '" + copy.path() + "' MyScene");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("Harbour.navmesh is stale"), std::string::npos) << r.output;
}

TEST(BakeTest, ABakeWritesAMeshThatTheCheckAcceptsUntilTheSceneChanges) {
    qs::test::TempFolder temp;
    const std::string course = std::string(QS_SOURCE_DIR) + "/tests/fixtures/nav/scenes/NavCourse.json";
    std::string scene = readAll(course);
    temp.write("scenes/NavCourse.json", scene);
    const std::string data = " --data '" + temp.path() + "'";

    BakeRun r = bake("--check NavCourse" + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("no navigation mesh"), std::string::npos) << r.output;

    r = bake("NavCourse" + data);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(temp.file("scenes/NavCourse.navmesh")));
    // Baking is repeatable: the same scene gives the committed bytes.
    // The gate has a mesh of its own, baked with the scene's.
    for (const char* mesh : {"NavCourse.navmesh", "NavCourse.Gate.navmesh"})
        EXPECT_EQ(readAll(temp.file(std::string("scenes/") + mesh)),
                  readAll(std::string(QS_SOURCE_DIR) + "/tests/fixtures/nav/scenes/" + mesh))
            << mesh;
    EXPECT_EQ(bake("--check --all" + data).code, 0);

    // A wider gate: only the gate's own mesh is stale.
    std::string wider = scene;
    wider.replace(wider.find("[8, 2, 0.5]"), 11, "[9, 2, 0.5]");
    temp.write("scenes/NavCourse.json", wider);
    r = bake("--check --all" + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("NavCourse.Gate.navmesh is stale"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("NavCourse.navmesh matches"), std::string::npos) << r.output;

    scene.replace(scene.find("[20, 2, 0.5]"), 12, "[24, 2, 0.5]"); // a longer wall
    temp.write("scenes/NavCourse.json", scene);
    r = bake("--check --all" + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("NavCourse.navmesh is stale"), std::string::npos) << r.output;

    // A mesh name that is a path is refused.
    std::string escaping = scene;
    escaping.replace(escaping.find("\"ownMesh\": \"Gate\""), 17, "\"ownMesh\": \"../G\"");
    temp.write("scenes/NavCourse.json", escaping);
    r = bake("NavCourse" + data);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("asks for a mesh named '../G' (not a valid name)"), std::string::npos)
        << r.output;

    EXPECT_EQ(bake("NoSuchScene" + data).code, 1);
    EXPECT_EQ(bake("").code, 2);
}

} // namespace
