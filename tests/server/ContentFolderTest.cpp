// The content folder maps request paths to files inside it, and to nothing outside.

#include "ContentFolder.h"
#include "FormBody.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using liveops::ContentFolder;

// Builds a real folder tree with links leading in and out of it, then compares what each request
// path resolves to with the expected file.
TEST(ContentFolder, ResolvesInsideAndNothingElse) {
    qs::test::TempFolder dir;
    // This file really exists one level above the content folder, so a request refused below is
    // not refused merely because its target is missing.
    dir.write("secret.txt", "outside");
    dir.write("content/hello.txt", "hi");
    dir.write("content/game/creature.json", "{}");
    dir.write("content/quiz/index.html", "<p>");
    fs::create_directories(dir.file("content/empty"));
    fs::create_symlink(dir.file("secret.txt"), dir.file("content/link-out"));
    // A relative link is followed from the folder that holds it, so this one leads from content/
    // to the secret file beside it.
    fs::create_symlink("../secret.txt", dir.file("content/relative-out"));
    // Points at the parent of the content folder, which lets a path leave through the link and
    // come back in through "content/".
    fs::create_symlink(dir.path(), dir.file("content/folder-out"));
    fs::create_symlink("hello.txt", dir.file("content/link-in"));
    ContentFolder folder(dir.file("content"));
    ASSERT_TRUE(folder.valid());
    // Canonical, because the temporary folder's own path may contain links and the results are
    // compared as whole paths.
    const fs::path root = fs::canonical(dir.file("content"));

    struct Case {
        const char* request;
        const char* file; // null: refused
    };
    // A folder resolves to its index.html, with or without the final slash, and is refused if it
    // has none. A ".." is refused even where the path would end inside, as in
    // "/game/../hello.txt".
    const Case cases[] = {
        {"/hello.txt", "hello.txt"},
        {"//hello.txt", "hello.txt"},
        {"/game/creature.json", "game/creature.json"},
        {"/quiz/", "quiz/index.html"},
        {"/quiz", "quiz/index.html"},
        {"/link-in", "hello.txt"},
        {"/", nullptr}, // no index.html at the top
        {"/empty", nullptr},
        {"/missing.json", nullptr},
        {"/game", nullptr},
        {"/../secret.txt", nullptr},
        {"/game/../hello.txt", nullptr},
        {"/./hello.txt", nullptr},
        {"/..", nullptr},
        {"/link-out", nullptr},
        {"/relative-out", nullptr},
        {"/folder-out/secret.txt", nullptr},
        {"/folder-out/content/hello.txt", "hello.txt"}, // out and back in: still a file of the folder
        {"hello.txt", nullptr},
        {"", nullptr},
        {"/hello.txt\\..\\..\\secret.txt", nullptr},
    };
    for (const Case& c : cases) {
        auto got = folder.resolve(c.request);
        if (c.file) {
            ASSERT_TRUE(got.has_value()) << c.request;
            EXPECT_EQ(*got, root / c.file) << c.request;
        } else {
            EXPECT_FALSE(got.has_value()) << c.request << " → " << (got ? got->string() : "");
        }
    }
    // The length of 16 is 10 for "/hello.txt", 1 for the NUL and 5 for ".json". Without it the
    // view would end at the NUL and name a file that does resolve.
    EXPECT_FALSE(folder.resolve(std::string_view("/hello.txt\0.json", 16)).has_value());
    EXPECT_FALSE(ContentFolder(dir.file("no-such-folder")).valid());
    // Existing is not enough: a plain file is no content folder.
    EXPECT_FALSE(ContentFolder(dir.file("secret.txt")).valid());
}

TEST(FormBody, DecodesUrlEncodedForms) {
    struct Case {
        const char* body;
        bool ok;
        liveops::FormFields fields;
    };
    // The body is split at "&" and "=" before escapes are decoded, so "%26%3D" stays inside the
    // value of t. An empty piece between two "&" adds no field, and a name without "=" gets an
    // empty value.
    const std::vector<Case> cases = {
        {"", true, {}},
        {"name=Quiverstone", true, {{"name", "Quiverstone"}}},
        {"a=1&b=x%20y+z&&c", true, {{"a", "1"}, {"b", "x y z"}, {"c", ""}}},
        {"t=%C3%A9%26%3D%25", true, {{"t", "é&=%"}}},
        {"name=a&name=b", true, {{"name", "a"}, {"name", "b"}}},
        {"bad=%zz", false, {}},
        {"cut=%4", false, {}},
        {"cut=%", false, {}},
    };
    for (const Case& c : cases) {
        liveops::FormFields fields;
        EXPECT_EQ(liveops::decodeForm(c.body, fields), c.ok) << c.body;
        // After a failed decode the contents of fields are left unchecked.
        if (c.ok) {
            EXPECT_EQ(fields, c.fields) << c.body;
        }
    }
    liveops::FormFields twice = {{"name", "a"}, {"name", "b"}};
    ASSERT_NE(liveops::findField(twice, "name"), nullptr);
    EXPECT_EQ(*liveops::findField(twice, "name"), "a") << "the first of repeated fields counts";
    EXPECT_EQ(liveops::findField(twice, "token_no"), nullptr);
}

} // namespace
