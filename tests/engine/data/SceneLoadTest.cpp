// Scene and prefab files: a fixture scene with references, prefab instances with overrides and a button
// binding; copies of prefabs; bad files and the error each gives; dumps that load back the same.

#include "FixtureTypes.h"

#include "core/Log.h"
#include "data/SceneBuilder.h"
#include "data/SceneRegistry.h"
#include "data/SceneWriter.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;
using namespace qs::test;

namespace {

// Each test starts with an empty Runtime. The log is silenced because many tests provoke errors on
// purpose, and TearDown turns it back on because the setting is shared by the whole process.
struct SceneLoadTest : ::testing::Test {
    Runtime rt;
    void SetUp() override {
        useFixtures();
        log::setQuiet(true);
    }
    void TearDown() override { log::setQuiet(false); }

    // Returns the result for the caller to put in ASSERT_TRUE, because GoogleTest's fatal
    // assertions cannot be used in a function that returns a value. The EXPECT here adds the
    // loader's message to the report.
    bool loadFixture() {
        data::DataError err;
        bool ok = data::loadSceneFile(rt, fixtureDir() + "/scenes/Fixture.json", err);
        EXPECT_TRUE(ok) << err.message();
        return ok;
    }
    // Finds a component by its object's path, inactive objects included. A missing object is
    // reported here, but a missing component only gives a null pointer, so callers check the
    // result before using it.
    template <class T>
    T* at(const char* path) {
        GameObject* obj = rt.findByPath(path, true);
        EXPECT_NE(obj, nullptr) << path;
        return obj ? obj->getComponent<T>() : nullptr;
    }
};

// Loads one scene with two instances of the same prefab, so that a value or reference leaking from
// one instance into the other shows up as a difference between Guard A and Guard B.
TEST_F(SceneLoadTest, FixtureSceneResolvesReferencesOverridesAndBindings) {
    ASSERT_TRUE(loadFixture());
    auto* a = at<FxGuard>("Guard A");
    auto* b = at<FxGuard>("Guard B");
    ASSERT_TRUE(a && b);

    // References inside each prefab instance point into that instance.
    EXPECT_EQ(a->head.get(), rt.findByPath("Guard A/Head"));
    EXPECT_EQ(b->head.get(), rt.findByPath("Guard B/Head"));
    // The look-up asks for inactive objects too, since the scene switches off the Eyes of Guard A.
    EXPECT_EQ(a->eyes.get(), &rt.findByPath("Guard A/Head/Eyes", true)->transform());
    ASSERT_EQ(b->route.size(), 1u);
    // This reference sits inside a record in a list and holds a Transform, so it is compared with
    // the transform of the Head, not with the object.
    EXPECT_EQ(b->route[0].spot.get(), &rt.findByPath("Guard B/Head")->transform());
    EXPECT_EQ(b->route[0].wait, 2.0f);
    // Within the instance the buddy is the guard itself; in Guard A an override points it at Guard
    // B instead, as checked below.
    EXPECT_EQ(b->buddy.get(), b);

    // Overrides: a field value, a reference written in the scene's own ids, an active flag below the root.
    EXPECT_EQ(a->GiveScore, 50);
    // The 50 given to Guard A must not spill into the other instance of the same prefab.
    EXPECT_EQ(b->GiveScore, 10);
    EXPECT_EQ(a->scoreWhenAwake, 50) << "fields are set before any created call";
    EXPECT_EQ(a->buddy.get(), b);
    EXPECT_FALSE(rt.findByPath("Guard A/Head/Eyes", true)->activeSelf());
    EXPECT_TRUE(rt.findByPath("Guard B/Head/Eyes", true)->activeSelf());

    // Instance values: the prefab's tag stays, the scene's name and position win; extra components are added.
    GameObject& guardA = a->gameObject();
    EXPECT_EQ(guardA.tag(), "Enemy");
    EXPECT_EQ(guardA.transform().position(), Vec3(5, 0, 0));
    ASSERT_NE(b->gameObject().getComponent<FxCounter>(), nullptr);
    EXPECT_EQ(rt.findByPath("Spawner")->layer(), 3);
    // The rotation is compared loosely because it comes from Euler angles by floating-point sines
    // and cosines.
    EXPECT_TRUE(approxEqual(rt.findByPath("Spawn")->transform().rotation(), Quat::euler({0, 90, 0})));

    // The button calls its bindings in order, each with its own argument.
    auto* alarm = at<Button>("Canvas/Alarm");
    // click() tells whether the button took the click. The two checks after it read what the
    // bindings left behind: the text with its argument 3 on Guard A, and one count on Guard B.
    ASSERT_TRUE(alarm->click());
    EXPECT_EQ(a->said, "alarm 3");
    EXPECT_EQ(b->gameObject().getComponent<FxCounter>()->clicks, 1);
    EXPECT_FALSE(at<Button>("Canvas/Hidden")->click()) << "an inactive button cannot be clicked";
}

// Follows a prefab through its three uses: the template that a field refers to, copies made from
// that template, and instances built by name. In each one the references must lead to objects of
// that same copy.
TEST_F(SceneLoadTest, PrefabTemplatesAndCopiesKeepReferencesInsideTheCopy) {
    ASSERT_TRUE(loadFixture());
    auto* spawner = at<FxSpawner>("Spawner");
    ASSERT_TRUE(spawner->enemy);
    EXPECT_FALSE(spawner->enemy->activeInHierarchy()) << "a template never runs";
    // A reference to a scene object is resolved to the live component, unlike the enemy field,
    // which holds an inactive template.
    EXPECT_EQ(spawner->counter.get(), rt.findByPath("Guard B")->getComponent<FxCounter>());

    // Two copies are needed to see that the second does not share objects with the first.
    spawner->spawn();
    spawner->spawn();
    ASSERT_EQ(spawner->spawned.size(), 2u);
    for (auto& made : spawner->spawned) {
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->activeInHierarchy());
        EXPECT_EQ(made->transform().position(), Vec3(1, 2, 3));
        auto* g = made->getComponent<FxGuard>();
        // The Head is looked up below the copy's own transform, so a reference still pointing at
        // the template's Head, or at that of the other copy, fails here.
        EXPECT_EQ(g->head.get(), &made->transform().find("Head")->gameObject());
        EXPECT_EQ(g->buddy.get(), g);
    }

    // Instances by name at run time are built from the file, with references into each new instance.
    GameObject* one = data::Prefabs::shared().instantiate(rt, "Guard");
    // This call also passes a pose, which must become the position of the new root.
    GameObject* two = data::Prefabs::shared().instantiate(rt, "Guard", {7, 0, 0}, Quat::identity());
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->getComponent<FxGuard>()->head.get(), &one->transform().find("Head")->gameObject());
    EXPECT_EQ(two->getComponent<FxGuard>()->head.get(), &two->transform().find("Head")->gameObject());
    EXPECT_EQ(two->transform().position(), Vec3(7, 0, 0));

    // Prefabs inside prefabs: the outer file reaches into its own inner instance; ids stay per file.
    GameObject* squad = data::Prefabs::shared().instantiate(rt, "Squad");
    ASSERT_NE(squad, nullptr);
    // The guard on the squad's root refers to a Head that belongs to the inner instance Leader, so
    // the path crosses from one prefab file into another.
    EXPECT_EQ(squad->getComponent<FxGuard>()->head.get(),
              &squad->transform().find("Leader/Head")->gameObject());
    auto* follower = squad->transform().find("Follower")->gameObject().getComponent<FxGuard>();
    // The inner instance has 5 where Guard B has 10, so the outer prefab's value wins over the
    // inner one.
    EXPECT_EQ(follower->GiveScore, 5);
    EXPECT_EQ(follower->head.get(), &squad->transform().find("Follower/Head")->gameObject());

    // The templates survive a scene load, as prefab assets do.
    GameObject* guardTemplate = spawner->enemy.get();
    rt.defineScene("Empty", [](Runtime&) { return true; });
    ASSERT_TRUE(rt.loadSceneNow("Empty"));
    data::DataError err;
    // Comparing pointers shows that the template is the same object as before the load and was not
    // built again. The pointer was taken beforehand because the spawner that held it goes away
    // with its scene.
    EXPECT_EQ(data::Prefabs::shared().templateFor(rt, "Guard", err), guardTemplate);
}

// One broken input and the error it must give. The last four members are compared with the file,
// pointer, expected and found parts of the DataError, so rewording a loader message means changing
// the table too.
struct BadFile {
    const char* name;
    const char* text;
    const char* file; // "" for the scene text itself, else a file name under the fixture prefabs
    // A JSON Pointer to the wrong value, with list positions counted from 0.
    const char* pointer;
    const char* expected;
    const char* found;
};

// Each row holds one mistake, and its pointer names the innermost place that is wrong: in the
// record list the first wait is a valid 1, so the error is at route/1/wait. A mistake inside a
// prefab is reported against the prefab's file: the scene names CycleA, CycleA contains CycleB,
// and the error is in CycleB.json, where CycleA is named again. The first row quotes the JSON
// library's own message, where column 14 is the stray closing brace, so that text depends on the
// library.
const BadFile kBadFiles[] = {
    {"malformed JSON", R"({"objects": [})", "", "",
     "valid JSON (parse error at line 1, column 14: syntax error while parsing value - unexpected '}'; "
     "expected "
     "'[', '{', or a literal)",
     ""},
    {"no objects", R"({"object": []})", "", "/object", "one of the keys format, objects", ""},
    {"unknown component type", R"({"objects": [{"components": [{"type": "Nope"}]}]})", "",
     "/objects/0/components/0/type", "a registered component type", "\"Nope\""},
    {"a record is no component", R"({"objects": [{"components": [{"type": "FxStop"}]}]})", "",
     "/objects/0/components/0/type", "a component type (FxStop is a record)", "\"FxStop\""},
    {"transform as a component", R"({"objects": [{"components": [{"type": "Transform"}]}]})", "",
     "/objects/0/components/0/type", "a component type other than Transform (use the object's \"transform\")",
     "\"Transform\""},
    {"unknown field", R"({"objects": [{"components": [{"type": "FxCounter", "fields": {"nope": 1}}]}]})", "",
     "/objects/0/components/0/fields/nope", "a field of FxCounter (clicks, last)", "\"nope\""},
    {"wrong value type",
     R"({"objects": [{"components": [{"type": "FxCounter", "fields": {"clicks": "many"}}]}]})", "",
     "/objects/0/components/0/fields/clicks", "an integer", "\"many\""},
    {"wrong type inside a record list",
     R"({"objects": [{"components": [{"type": "FxGuard", "fields": {"route": [{"wait": 1}, {"wait": "x"}]}}]}]})",
     "", "/objects/0/components/0/fields/route/1/wait", "a number", "\"x\""},
    {"dangling reference",
     R"({"objects": [{"components": [{"type": "FxGuard", "fields": {"head": {"ref": "ghost"}}}]}]})", "",
     "/objects/0/components/0/fields/head/ref", "the id of an object or component in this file", "\"ghost\""},
    {"reference to an object without the component",
     R"({"objects": [{"id": "x", "components": [{"type": "FxCounter", "fields": {}}]},
                     {"components": [{"type": "FxGuard", "fields": {"buddy": {"ref": "x"}}}]}]})",
     "", "/objects/1/components/0/fields/buddy",
     "a reference to an object with a FxGuard component (or name the component with \"component\")",
     "{\"ref\":\"x\"}"},
    {"reference naming a missing component",
     R"({"objects": [{"id": "x", "name": "X"}, {"components": [{"type": "FxGuard", "fields": {"buddy": {"ref": "x", "component": "FxGuard"}}}]}]})",
     "", "/objects/1/components/0/fields/buddy/component", "a component of 'X'", "\"FxGuard\""},
    {"reference path not found",
     R"({"objects": [{"id": "x", "name": "X"}, {"components": [{"type": "FxGuard", "fields": {"head": {"ref": "x", "path": "Arm"}}}]}]})",
     "", "/objects/1/components/0/fields/head/path", "a path of child names (found none below '')",
     "\"Arm\""},
    {"duplicate id", R"({"objects": [{"id": "x"}, {"children": [{"id": "x"}]}]})", "",
     "/objects/1/children/0/id", "an id not used before in this file", "\"x\""},
    {"layer out of range", R"({"objects": [{"layer": 40}]})", "", "/objects/0/layer",
     "a layer number from 0 to 31", "40"},
    {"unknown object key", R"({"objects": [{"nmae": "X"}]})", "", "/objects/0/nmae",
     "one of the keys id, name, tag, layer, active, transform, components, children, prefab, overrides", ""},
    {"bad position", R"({"objects": [{"transform": {"position": [1, 2]}}]})", "",
     "/objects/0/transform/position", "an array of three numbers", "[1,2]"},
    {"missing prefab", R"({"objects": [{"prefab": "Nobody"}]})", "", "/objects/0/prefab",
     "the name of a prefab in @PREFABS@", "\"Nobody\""},
    {"prefab name with a folder", R"({"objects": [{"prefab": "../scenes/Fixture"}]})", "",
     "/objects/0/prefab", "a prefab name (letters, digits, space, '_', '-', '.'; no folders)",
     "\"../scenes/Fixture\""},
    {"prefab cycle", R"({"objects": [{"prefab": "CycleA"}]})", "CycleB.json", "/object/children/0/prefab",
     "a prefab that does not contain itself (CycleA -> CycleB -> CycleA)", "\"CycleA\""},
    {"bad value inside a prefab file", R"({"objects": [{"prefab": "BadPrefab"}]})", "BadPrefab.json",
     "/object/components/0/fields/clicks", "an integer", "1.5"},
    {"override of a missing child",
     R"({"objects": [{"prefab": "Guard", "overrides": [{"object": "Head/Ear", "active": false}]}]})", "",
     "/objects/0/overrides/0/object", "a path of child names inside the prefab (found none below 'Head')",
     "\"Head/Ear\""},
    {"override of a missing component",
     R"({"objects": [{"prefab": "Guard", "overrides": [{"component": "FxCounter", "fields": {"clicks": 1}}]}]})",
     "", "/objects/0/overrides/0/component", "a component of 'Guard' (FxGuard)", "\"FxCounter\""},
    {"override with a bad value",
     R"({"objects": [{"prefab": "Guard", "overrides": [{"component": "FxGuard", "fields": {"GiveScore": true}}]}]})",
     "", "/objects/0/overrides/0/fields/GiveScore", "an integer", "true"},
    {"binding to a missing operation",
     R"({"objects": [{"id": "t", "name": "T", "components": [{"type": "FxCounter"}]},
                     {"components": [{"type": "Button", "fields": {"onClick": [{"target": {"ref": "t"}, "operation": "cuont"}]}}]}]})",
     "", "/objects/1/components/0/fields/onClick/0/operation", "an operation of one of the components of 'T'",
     "\"cuont\""},
    {"binding naming a component without the operation",
     R"({"objects": [{"id": "t", "name": "T", "components": [{"type": "FxCounter"}]},
                     {"components": [{"type": "Button", "fields": {"onClick": [{"target": {"ref": "t", "component": "FxCounter"}, "operation": "alarm"}]}}]}]})",
     "", "/objects/1/components/0/fields/onClick/0/operation", "an operation of FxCounter", ""},
    {"binding without a target",
     R"({"objects": [{"components": [{"type": "Button", "fields": {"onClick": [{"operation": "count"}]}}]}]})",
     "", "/objects/0/components/0/fields/onClick/0/target", "a reference to the object to call", ""},
};

// Runs each row of the table in a fresh Runtime, so that what one failed load leaves behind cannot
// be hidden by the next or blamed on it.
TEST_F(SceneLoadTest, BadFilesFailWithFilePointerAndExpectationAndLeaveNothing) {
    const std::string prefabs = fixtureDir() + "/prefabs";
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        Runtime local;
        LogCapture log;
        data::DataError err;
        EXPECT_FALSE(data::loadSceneText(local, bad.text, "bad.json", err));
        // Prefab errors carry the full path of their file, while errors in the scene text carry
        // the name handed to loadSceneText.
        std::string file = *bad.file ? prefabs + "/" + bad.file : "bad.json";
        std::string expected = bad.expected;
        // The prefab folder differs between machines, so the table writes a marker of 9 characters
        // that is replaced here by the real path.
        if (auto at = expected.find("@PREFABS@"); at != std::string::npos) expected.replace(at, 9, prefabs);
        EXPECT_EQ(err.file, file);
        EXPECT_EQ(err.pointer, bad.pointer);
        EXPECT_EQ(err.expected, expected);
        EXPECT_EQ(err.found, bad.found);
        // The same message must reach the log as well as the caller, with the prefix that marks a
        // scene file error.
        EXPECT_TRUE(log.contains("scene file: " + err.message()));
        // Nothing half-built: no object of the file is left (the template root may hold earlier templates).
        for (GameObject* root : local.rootObjects())
            EXPECT_EQ(root, data::Prefabs::shared().templatesRoot(local)) << root->name();
    }
}

// Input that is well formed but extreme must be turned down with an ordinary error, before an
// object is made.
TEST_F(SceneLoadTest, HostileInputIsRefusedCleanly) {
    // The brackets are balanced, so this is valid JSON. What refuses it is the limit of 100
    // levels, which keeps code that walks the value recursively from using up the stack.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // The letter x is allowed in a prefab name, so this one is refused for its length, although
    // the message lists only the characters.
    const std::string longName(5000, 'x');
    struct Case {
        std::string text;
        std::string pointer;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"objects": [{"components": [{"type": "FxCounter", "fields": {"last": )" + deep + "}}]}]}", "",
         "values nested at most 100 deep"},
        {R"({"objects": [{"prefab": ")" + longName + R"("}]})", "/objects/0/prefab",
         "a prefab name (letters, digits, space, '_', '-', '.'; no folders)"},
    };
    for (const Case& c : cases) {
        Runtime local;
        data::DataError err;
        EXPECT_FALSE(data::loadSceneText(local, c.text, "hostile.json", err));
        EXPECT_EQ(err.pointer, c.pointer);
        EXPECT_EQ(err.expected, c.expected);
        // Stricter than the check for the bad files: here not even a root for templates may exist.
        EXPECT_TRUE(local.rootObjects().empty());
    }
}

// A scene that cannot be read must not stop the game: the load returns false, the runtime still
// steps, and the next load works.
TEST_F(SceneLoadTest, AFailedSceneFileLeavesTheSceneEmptyAndTheGameGoingOn) {
    Runtime local;
    // Two scene files are counted, Fixture and Broken. Start can be loaded too but is an alias,
    // and aliases do not add to the count.
    EXPECT_EQ(data::registerScenes(local, fixtureDir() + "/scenes"), 2);
    EXPECT_TRUE(local.hasScene("Fixture"));
    EXPECT_TRUE(local.hasScene("Broken"));
    EXPECT_TRUE(local.hasScene("Start")) << "alias of the fixture folder";
    LogCapture log;
    // The error lies in the second object, index 1, so the empty root list below also shows that
    // the first object was not left standing. Only the start of the log line is compared, up to
    // the place of the error.
    EXPECT_FALSE(local.loadSceneNow("Broken"));
    EXPECT_TRUE(
        log.containsPrefix("scene file: " + fixtureDir() + "/scenes/Broken.json at /objects/1/components/0"));
    EXPECT_TRUE(local.rootObjects().empty());
    local.step(0.1f);
    EXPECT_TRUE(local.loadSceneNow("Start"));
    // The active scene goes by the name of the scene the alias leads to, not by the alias that was
    // asked for.
    EXPECT_EQ(local.activeSceneName(), "Fixture");
}

TEST_F(SceneLoadTest, AKeptSceneIsReadAgainWhenItsFileChanges) {
    // Loads keep a scene file's records; a file written since (even to the same size) is read again, and a
    // file that turned bad fails the load instead of serving the old scene. A file read ahead on another
    // thread serves the load only when it has not changed since.
    TempFolder folder;
    auto write = [&](const std::string& text) { folder.write("scenes/Room.json", text); };
    write(R"({ "objects": [{ "name": "A" }] })");
    Runtime local;
    // The scene is registered once, and the steps below change only the file, so each difference
    // must be noticed by the load itself.
    ASSERT_EQ(data::registerScenes(local, folder.file("scenes")), 1);
    // The steps run in order on one file and one Runtime, each starting from what the step before
    // left. A null found means that the load must fail.
    const struct Step {
        const char* text;       // nullptr: the file as it stands
        bool ahead;             // read ahead before the load
        const char* afterAhead; // written once the reading ahead has begun
        const char* found;
    } steps[] = {
        {nullptr, true, nullptr, "A"},
        {nullptr, false, nullptr, "A"},
        {nullptr, true, nullptr, "A"},
        {R"({ "objects": [{ "name": "B" }] })", false, nullptr, "B"},
        {R"({ "objects": [{ "name": 7 }] })", true, nullptr, nullptr},
        {R"({ "objects": [{ "name": "C" }, { "name": "D" }] })", false, nullptr, "C"},
        {R"({ "objects": [{ "name": "E" }] })", true, R"({ "objects": [{ "name": "FF" }] })", "FF"},
    };
    // Going from A to B changes one letter and keeps the file size, so size alone cannot tell them
    // apart. The name 7 is not a string and must fail the load, and the step after it shows that a
    // failure does not stick.
    for (const Step& step : steps) {
        if (step.text) write(step.text);
        SCOPED_TRACE(step.text ? step.text : "unchanged");
        if (step.ahead) local.prefetchScene("Room");
        // The reading ahead may already have taken in E, or may meet the file during or after this
        // write. Whichever happens, the load must give FF, the content on disk when it starts.
        if (step.afterAhead) write(step.afterAhead);
        EXPECT_EQ(local.loadSceneNow("Room"), step.found != nullptr);
        GameObject* found = step.found ? local.findByPath(step.found) : nullptr;
        EXPECT_EQ(found != nullptr, step.found != nullptr);
        // Counting the roots shows that the previous scene is gone: two for the step with C and D,
        // one for the other good files, and none after a failed load.
        EXPECT_EQ(local.rootObjects().size(), step.found ? (std::string(step.found) == "C" ? 2u : 1u) : 0u);
    }
}

// The scene file stays the same throughout; only the prefab it names is rewritten. The new crate
// may appear only after the library is cleared.
TEST_F(SceneLoadTest, AKeptSceneIsCheckedAgainWhenItsPrefabsAreReadAgain) {
    // A kept scene is built from its checked plan, which points into the prefab files read so far; once the
    // library forgets them, the next load checks the scene again against the files as they are now.
    TempFolder folder;
    folder.write("scenes/Room.json", R"({ "objects": [{ "prefab": "Crate" }] })");
    auto writeCrate = [&](const char* name) {
        folder.write("prefabs/Crate.json", std::string(R"({ "object": { "name": ")") + name + R"(" } })");
    };
    writeCrate("Crate A");
    // A library of its own keeps clear() away from the shared one that other tests use. It is
    // declared before the Runtime, so it outlives the scene registered with it, whose loads still
    // read from it.
    data::Prefabs prefabs;
    prefabs.setFolder(folder.file("prefabs"));
    Runtime local;
    ASSERT_EQ(data::registerScenes(local, folder.file("scenes"), prefabs), 1);
    ASSERT_TRUE(local.loadSceneNow("Room"));
    EXPECT_TRUE(local.findByPath("Crate A"));
    writeCrate("Crate B");
    ASSERT_TRUE(local.loadSceneNow("Room"));
    EXPECT_TRUE(local.findByPath("Crate A")) << "prefab files are read once until the library is cleared";
    // Without this call the third load would build Crate A again, as the second did, since a
    // changed prefab file is not noticed by itself.
    prefabs.clear();
    ASSERT_TRUE(local.loadSceneNow("Room"));
    EXPECT_TRUE(local.findByPath("Crate B"));
    EXPECT_FALSE(local.findByPath("Crate A"));
}

TEST_F(SceneLoadTest, APrefabThatNamesItsOwnTemplateBuildsCopiesOfItselfApart) {
    // A copy's fields are read while it is built, and one that names the prefab's own template builds that
    // template from the same plan, inside the copy's build: each keeps its own objects.
    TempFolder folder;
    // The prefab's spawner names Nest as its enemy. That asks for a template and does not place a
    // child, so it is not the endless nesting that the CycleA row is refused for. The spot refers
    // by id to the Egg in the same file.
    folder.write("prefabs/Nest.json", R"({ "object": { "name": "Nest", "id": "root",
        "components": [{ "type": "FxSpawner", "fields": {
            "enemy": { "prefab": "Nest" }, "spots": [{ "ref": "egg" }] } }],
        "children": [{ "name": "Egg", "id": "egg" }] } })");
    data::Prefabs prefabs;
    prefabs.setFolder(folder.file("prefabs"));
    // The first copy is built while no Nest template exists yet, so that template is made in the
    // middle of the build. The second copy finds it ready.
    GameObject* first = prefabs.instantiate(rt, "Nest");
    GameObject* second = prefabs.instantiate(rt, "Nest");
    ASSERT_TRUE(first && second);
    data::DataError err;
    // Returns the template made along the way; the loop below checks that both copies refer to
    // this very object.
    GameObject* nestTemplate = prefabs.templateFor(rt, "Nest", err);
    ASSERT_TRUE(nestTemplate) << err.message();
    // The template is checked as well: its enemy is the template itself, and its spot is its own
    // Egg.
    for (GameObject* made : {first, second, nestTemplate}) {
        auto* spawner = made->getComponent<FxSpawner>();
        ASSERT_TRUE(spawner);
        EXPECT_EQ(spawner->enemy.get(), nestTemplate);
        ASSERT_EQ(spawner->spots.size(), 1u);
        // Were the ids of the inner build mixed with those of the outer one, a copy's spot would
        // point at the Egg of the template.
        EXPECT_EQ(spawner->spots[0].get(), made->transform().find("Egg")) << made->name();
    }
    // The loop would also pass if both calls returned the same object, so this is checked apart.
    EXPECT_NE(first, second);
}

// Uses the game's own scene folder instead of the fixtures. The file of aliases lies among the
// scenes but must not be registered as one.
TEST_F(SceneLoadTest, GameScenesRegisterWithTheMainMenuAlias) {
    Runtime local;
    data::registerScenes(local, std::string(QS_SOURCE_DIR) + "/data/scenes");
    ASSERT_TRUE(local.hasScene("hello"));
    EXPECT_FALSE(local.hasScene("aliases"));
    // MainMenu is defined in code, after the folder was registered, so the alias has to be
    // resolved when the scene is loaded. The two names differ only in the case of one letter.
    local.defineScene("MainMenu", [](Runtime&) { return true; });
    EXPECT_TRUE(local.loadSceneNow("Mainmenu"));
    EXPECT_EQ(local.activeSceneName(), "MainMenu");
}

// JSON equality that lets floats differ in their last bits (Euler angles come back through quaternions).
bool nearlyEqual(const Json& a, const Json& b) {
    // Numbers come first because the JSON library gives integers and floats different types, and
    // the type check below would tell 1 from 1.0. The tolerance is absolute: 90 and 89.9995 are
    // equal, 90 and 89.99 are not.
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 1e-3;
    // Equal sizes make the one-way key check below enough: if each key of a is found in b, then b
    // has no others.
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!nearlyEqual(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !nearlyEqual(it.value(), b[it.key()])) return false;
        return true;
    }
    // Only strings, booleans and null get here, and they must match exactly.
    return a == b;
}

// Dumps the scene, loads the dump into a second Runtime and dumps that. Comparing the two dumps
// shows a value changed or lost on the way in, and the checks on live objects cover what both
// dumps could miss in the same way.
TEST_F(SceneLoadTest, DumpedSceneLoadsBackEqual) {
    ASSERT_TRUE(loadFixture());
    // This text is not in the scene file, so finding it after the reload proves that the dump
    // reads the live objects.
    at<Text>("Canvas/Status")->text = "changed at run time";
    Json first = data::dumpScene(rt);

    // Spot checks of the format: references by id, prefab templates by name.
    const Json& spawner = first["objects"][4];
    EXPECT_EQ(spawner["name"], "Spawner");
    // The template is not an object of the scene, so there is no id to refer to and the dump
    // writes the prefab's name.
    EXPECT_EQ(spawner["components"][0]["fields"]["enemy"], Json({{"prefab", "Guard"}}));
    // The field holds a Transform, so the reference names the component beside the id of its
    // object.
    EXPECT_EQ(spawner["components"][0]["fields"]["spots"][0],
              Json({{"ref", "Spawn"}, {"component", "Transform"}}));
    EXPECT_EQ(first["objects"][0]["id"], "Spawn");

    // A second Runtime makes sure that what is found below came from the dump and not from the
    // scene still loaded in rt.
    Runtime again;
    data::DataError err;
    ASSERT_TRUE(data::loadSceneText(again, first.dump(), "dump.json", err)) << err.message();
    Json second = data::dumpScene(again);
    EXPECT_TRUE(nearlyEqual(first, second)) << first.dump(1) << "\n----\n" << second.dump(1);
    EXPECT_EQ(again.findByPath("Canvas/Status")->getComponent<Text>()->text, "changed at run time");
    auto* a = again.findByPath("Guard A")->getComponent<FxGuard>();
    // The reference must lead to the Guard B of the new Runtime.
    EXPECT_EQ(a->buddy.get(), again.findByPath("Guard B")->getComponent<FxGuard>());
}

} // namespace
