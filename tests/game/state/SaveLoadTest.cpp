// The progress holder and its save file: the first run, later runs, saves from the screens, damaged files and
// a crash in the middle of a save.

#include "StateTestSupport.h"

#include "state/GameDataFormat.h"
#include "state/StateTypes.h"

#include "serial/NrbfReader.h"
#include "serial/NrbfWriter.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

using namespace statetest;
using namespace std::literals;

namespace {

// Truncating drops whatever the earlier file held, so a short case such as the single byte is
// tested alone and not with the tail of a longer save behind it.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Spells the first-run values out as literals instead of comparing with GameData(), so a changed
// default shows up here. The size check returns from this helper before the loop can index a
// shorter vector, but the calling test goes on.
void expectDefaults(const GameData& d) {
    EXPECT_EQ(d.balance, 100);
    EXPECT_EQ(d.Diamonds, 1);
    EXPECT_EQ(d.TotalScore, 0);
    EXPECT_EQ(d.levelsUnlocked, 1);
    EXPECT_EQ(d.selectedCar, 0);
    EXPECT_EQ(d.DamageUpgradeCount, 0);
    for (int limit : {d.maxclipsizeupgrade, d.maxAmmoPackupgrade, d.maxZoomupgrade, d.maxDamageUpgrade,
                      d.maxStabilityUpgrade, d.maxRangeUpgrade, d.maxReloadTimeUpgrade})
        EXPECT_EQ(limit, 3);
    ASSERT_EQ(d.carData.size(), 5u);
    for (std::size_t i = 0; i < d.carData.size(); ++i) {
        // Only the first gun starts unlocked; all else in each entry must equal a plain CarData.
        CarData owned = CarData();
        owned.unlocked = i == 0;
        EXPECT_EQ(d.carData[i], owned) << "entry " << i;
    }
}

TEST_F(StateTest, FirstRunCreatesTheFileWithTheDefaultsAndTheHolderSurvivesSceneLoads) {
    ASSERT_FALSE(qs::folders::fileExists(savePath()));
    SingltonClass* holder = makeHolder();
    EXPECT_EQ(SingltonClass::Instance.get(), holder);
    EXPECT_TRUE(qs::folders::fileExists(savePath()));
    expectDefaults(holder->data);
    // A first run is no error for the holder: the message belongs to LoadData when it is asked for
    // a missing file, as MissingFileIsReportedByLoadData checks.
    EXPECT_FALSE(log.contains("No Data File Saved"));
    std::unique_ptr<GameData> stored = SaveLoadManager::LoadData();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, holder->data);

    // The comma operator creates the object, drops the pointer and returns true, which is how a
    // scene builder reports success.
    runtime->defineScene("Mainmenu", [](qs::Runtime& r) { return r.createObject("Menu"), true; });
    ASSERT_TRUE(runtime->loadSceneNow("Mainmenu"));
    EXPECT_EQ(SingltonClass::Instance.get(), holder);
}

TEST_F(StateTest, LaterRunsGetTheStoredValuesBackExactly) {
    makeHolder();
    GameData changed = pattern();
    changed.selectedCar = 0; // never changed by the game
    changed.DamageUpgradeCount = 0;
    for (CarData& c : changed.carData)
        c.GunId = 0;
    SingltonClass::Instance->data = changed;
    SaveLoadManager::SaveData(SingltonClass::Instance->data);

    // The restart destroys the runtime with its holder and clears the static, so the values
    // compared below can come only from the file.
    restart();
    SingltonClass* holder = makeHolder();
    EXPECT_EQ(holder->data, changed);
    EXPECT_EQ(holder->data.carData.size(), 5u);
}

TEST_F(StateTest, BuyingGunThreeAndTwoDamageUpgradesReadsBack) {
    GameData& live = makeHolder()->data;
    // The balance starts at 100: 100 - 60 leaves 40, and two upgrades at 10 each leave the 20
    // expected after the restart.
    live.balance -= 60; // the purchase, then each upgrade, saved as the shop saves them
    live.carData[3].unlocked = true;
    SaveLoadManager::SaveData(live);
    for (int i = 0; i < 2; ++i) {
        live.balance -= 10;
        live.carData[3].Damageupgradecount += 1;
        SaveLoadManager::SaveData(live);
    }

    restart();
    const GameData& back = makeHolder()->data;
    EXPECT_TRUE(back.carData[3].unlocked);
    EXPECT_EQ(back.carData[3].Damageupgradecount, 2);
    EXPECT_EQ(back.balance, 20);
    EXPECT_TRUE(back.carData[0].unlocked);
    EXPECT_FALSE(back.carData[1].unlocked);
}

TEST_F(StateTest, DeletingTheFileChangesNothingUntilTheNextSave) {
    GameData& live = makeHolder()->data;
    live.TotalScore = 4321;
    ASSERT_TRUE(qs::folders::deleteFile(savePath()));
    // The holder lives through three frames here; one that saved from its update would bring the
    // file back and fail the check below.
    for (int i = 0; i < 3; ++i)
        runtime->step(0.1f);
    EXPECT_EQ(live.TotalScore, 4321);
    EXPECT_FALSE(qs::folders::fileExists(savePath()));

    SaveLoadManager::SaveData(live);
    std::unique_ptr<GameData> stored = SaveLoadManager::LoadData();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, live);
}

TEST_F(StateTest, ASecondHolderLeavesInstanceAndItsRecordAlone) {
    SingltonClass* first = makeHolder();
    first->data.balance = 777; // changed in memory, not saved
    SingltonClass* second = makeHolder("Holder (copy)");
    EXPECT_EQ(SingltonClass::Instance.get(), first);
    EXPECT_EQ(first->data.balance, 777);
    // The file still holds the 100 of the first run, because 777 was never saved. This shows that
    // the second holder reads the file and does not copy the first one's record.
    EXPECT_EQ(second->data.balance, 100); // its own record, from the file

    // Only the first holder is kept across scene loads.
    runtime->defineScene("LevelSelection", [](qs::Runtime& r) { return r.createObject("Levels"), true; });
    ASSERT_TRUE(runtime->loadSceneNow("LevelSelection"));
    EXPECT_EQ(SingltonClass::Instance.get(), first);
    EXPECT_NE(runtime->find("Holder"), nullptr);
    EXPECT_EQ(runtime->find("Holder (copy)"), nullptr);
}

TEST_F(StateTest, MissingFileIsReportedByLoadData) {
    // No holder is made in this test, so nothing has created the file in the fresh folder.
    EXPECT_EQ(SaveLoadManager::LoadData(), nullptr);
    EXPECT_TRUE(log.contains("No Data File Saved"));
    EXPECT_EQ(SaveLoadManager::filePath(), qs::folders::persistentDataPath() + "/Saved GameData");
}

TEST_F(StateTest, TheRecordIsReadableByNameThroughTheTypeRegistry) {
    registerStateTypes();
    const qs::TypeInfo* holderType = qs::TypeRegistry::global().find("SingltonClass");
    ASSERT_NE(holderType, nullptr);
    SingltonClass* holder = makeHolder();
    holder->data.carData[2].ZoomupgradeCount = 3;
    void* self = nullptr;
    // The call also fills `self` with the address of the object the field belongs to, and toJson
    // needs that address to read the value. It is therefore null until findField succeeds.
    const qs::FieldInfo* data = holderType->findField("data", holderType->self(holder), self);
    ASSERT_NE(data, nullptr);
    qs::Json j = data->toJson(self, nullptr);
    EXPECT_EQ(j["balance"], 100);
    EXPECT_EQ(j["carData"][2]["ZoomupgradeCount"], 3);
    EXPECT_EQ(j["carData"][0]["unlocked"], true);
    // The vectors are compared in order, so moving a field fails here as well as renaming one.
    EXPECT_EQ(qs::TypeRegistry::global().find("GameData")->fieldNames(),
              (std::vector<std::string>{"balance", "Diamonds", "TotalScore", "levelsUnlocked", "selectedCar",
                                        "DamageUpgradeCount", "maxclipsizeupgrade", "maxAmmoPackupgrade",
                                        "maxZoomupgrade", "maxDamageUpgrade", "maxStabilityUpgrade",
                                        "maxRangeUpgrade", "maxReloadTimeUpgrade", "carData"}));
    EXPECT_NE(qs::TypeRegistry::global().find("CarData"), nullptr);
}

// A valid save taken apart and put together again with one thing wrong.
std::vector<std::uint8_t> reworked(const std::function<void(qs::nrbf::Graph&)>& change) {
    // The change is made on the parsed graph and written out again, so the result is still a
    // well-formed stream and only its meaning is wrong. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    qs::nrbf::ReadResult r = qs::nrbf::read(writeGameData(GameData()));
    EXPECT_TRUE(r) << r.error;
    change(*r.graph);
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(qs::nrbf::write(*r.graph, out, &error)) << error;
    return out;
}

// The root is a reference, not the object itself: its number picks the entry in g.objects.
// std::get throws if that entry is not a class object, so call this before a change that replaces
// the root.
qs::nrbf::ClassObject& rootOf(qs::nrbf::Graph& g) {
    return std::get<qs::nrbf::ClassObject>(g.objects[g.root.object()]);
}
// Takes two steps, from the root to its carData member and from that reference to the array, so it
// works only while carData still refers to the array.
qs::nrbf::ArrayObject& carsOf(qs::nrbf::Graph& g) {
    return std::get<qs::nrbf::ArrayObject>(g.objects[rootOf(g).member("carData")->object()]);
}
/// Changes member `index` of the root's class: its declared type and its value.
void retype(qs::nrbf::Graph& g, std::size_t index, qs::nrbf::MemberType type, qs::nrbf::Value value) {
    // The layout is held through a shared pointer, so a copy is edited and put in its place; other
    // objects holding the old layout keep it. Type and value change together because the writer
    // refuses a value that does not fit its declared type.
    auto layout = std::make_shared<qs::nrbf::ClassLayout>(*rootOf(g).layout);
    layout->memberTypes[index] = std::move(type);
    rootOf(g).layout = layout;
    rootOf(g).values[index] = std::move(value);
}

// Overwrites bytes from the first match on and never inserts, so the file keeps its size and
// everything after the replacement stays where it was. The replacement may be shorter or longer
// than the text searched for. Search text with zero bytes needs the sv suffix, since a plain
// literal would end at the first zero.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::string_view find,
                                  std::vector<std::uint8_t> replacement) {
    auto at = std::search(bytes.begin(), bytes.end(), find.begin(), find.end());
    EXPECT_NE(at, bytes.end()) << find;
    std::copy(replacement.begin(), replacement.end(), at);
    return bytes;
}

TEST_F(StateTest, DamagedFilesLeaveTheDefaultsAndAWarningAndTheNextSaveRepairs) {
    using namespace qs::nrbf;
    // The cut and patched cases start from pattern(), whose balance is INT_MIN and not 100, so
    // values kept from a half-read file would fail expectDefaults. The reworked cases start from
    // the defaults, and there the warning is what proves the refusal.
    const std::vector<std::uint8_t> good = writeGameData(pattern());
    auto cut = [&](std::size_t n) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
    };
    std::vector<std::uint8_t> wrongRecord = good;
    // The header fills bytes 0 to 16, so index 17 is the first byte after it; cut(17) below keeps
    // exactly the header.
    wrongRecord[17] = 0x20; // the record after the header
    // "\x08GameData": the class name's length, then the name.
    auto hugeName = patched(good, "\x08GameData", {0xff, 0xff, 0xff, 0xff, 0x07});
    // The search text ends in the low byte of the member count, 0x0e for the 14 fields. The
    // replacement is three bytes longer and so covers the whole four-byte count, which becomes
    // 0x7fffffff.
    auto hugeMembers =
        patched(good, "GameData\x0e", {'G', 'a', 'm', 'e', 'D', 'a', 't', 'a', 0xff, 0xff, 0xff, 0x7f});
    // Both names have eight letters, so the length in front still fits and only the class name is
    // wrong.
    auto otherClass = patched(good, "GameData", {'S', 'e', 't', 't', 'i', 'n', 'g', 's'});
    // The car array's length, then its element type: Class "CarData".
    auto hugeArray = patched(good,
                             "\x05\x00\x00\x00\x04\x07"
                             "CarData"sv,
                             {0xff, 0xff, 0xff, 0x7f});

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"one byte", cut(1)},
        {"header only", cut(17)},
        {"cut inside the class record", cut(100)},
        {"cut inside the cars", cut(good.size() / 2 + 100)},
        {"last byte missing", cut(good.size() - 1)},
        {"wrong record type", wrongRecord},
        {"class name of 2^31 bytes", hugeName},
        {"member count of 2^31", hugeMembers},
        {"another class", otherClass},
        {"an array of 2^31 cars", hugeArray},
        {"four cars", reworked([](Graph& g) { carsOf(g).items.pop_back(); })},
        {"a null car", reworked([](Graph& g) { carsOf(g).items[2] = Value::null(); })},
        {"a car that is the record itself", reworked([](Graph& g) { carsOf(g).items[1] = g.root; })},
        {"carData that is the record itself", reworked([](Graph& g) { rootOf(g).values[13] = g.root; })},
        {"balance as an Int64",
         reworked([](Graph& g) { retype(g, 0, MemberType::of(PrimitiveType::Int64), Value::int64(5)); })},
        {"a string root", reworked([](Graph& g) { g.root = g.string("GameData"); })},
        {"a file far too large", std::vector<std::uint8_t>(200 * 1024, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(savePath(), c.bytes);
        // Clearing the log keeps a warning from the previous case from passing this one, and
        // resetting Instance lets the new holder become the live one instead of a second copy.
        log.clear();
        SingltonClass::Instance.reset();
        SingltonClass* holder = makeHolder();
        expectDefaults(holder->data);
        // Only the start of the message is compared, as the rest may differ from case to case.
        EXPECT_TRUE(log.containsPrefix("the saved game " + savePath() + " is not a GameData"));

        SaveLoadManager::SaveData(holder->data);
        std::unique_ptr<GameData> repaired = SaveLoadManager::LoadData();
        ASSERT_NE(repaired, nullptr);
        EXPECT_EQ(*repaired, GameData());
    }
}

TEST_F(StateTest, ReadsClassesInANamespaceAndFromAnyLibrary) {
    using namespace qs::nrbf;
    auto renamed = reworked([](Graph& g) {
        for (Object& o : g.objects) {
            if (auto* c = std::get_if<ClassObject>(&o)) {
                // Each object gets its own renamed copy. If several cars share one layout, editing
                // it in place would add the prefix once for every car.
                auto l = std::make_shared<ClassLayout>(*c->layout);
                l->name = "Sniper.Save." + l->name;
                l->library = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
                c->layout = l;
            }
        }
        // The array names its element type separately from the cars. It gets a shorter library
        // name than they carry, so the reader cannot depend on the two being equal.
        carsOf(g).element.library = "Assembly-CSharp";
    });
    std::string why;
    std::unique_ptr<GameData> d = readGameData(renamed, why);
    ASSERT_NE(d, nullptr) << why;
    EXPECT_EQ(*d, GameData());
}

// A save killed at any moment leaves the previous save or the new one, each complete.
TEST_F(StateTest, KillingTheGameInTheMiddleOfSavesNeverLeavesAnUnreadableFile) {
    // A complete save must exist before the first round, because the kill may come before the
    // child has finished one of its own.
    SaveLoadManager::SaveData(GameData());
    std::mt19937 random(std::random_device{}());
    // The spread of delays lets the kill land at different points, from before the child's first
    // save to well into later ones.
    std::uniform_int_distribution<int> delayMicros(200, 15000);
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            GameData d;
            // The child never leaves this loop, so it cannot return into the test runner; only
            // SIGKILL ends it, and no cleanup runs. The same number goes into a field near the
            // start and one in the last car, so a file mixed from two saves would show two
            // different numbers.
            for (std::int32_t i = 1;; ++i) {
                d.balance = i;
                d.carData[4].Damageupgradecount = i;
                SaveLoadManager::SaveData(d);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        // Waiting for the child before loading makes sure that it has ended and can no longer
        // touch the file.
        int status = 0;
        ::waitpid(child, &status, 0);
        std::unique_ptr<GameData> d = SaveLoadManager::LoadData();
        ASSERT_NE(d, nullptr) << "round " << round;
        EXPECT_EQ(d->balance == 100 ? 0 : d->balance, d->carData[4].Damageupgradecount) << "round " << round;
    }
}

} // namespace
