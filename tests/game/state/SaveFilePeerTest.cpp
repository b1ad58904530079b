// The save file against Mono's BinaryFormatter, both ways: Mono reads what the game writes, and the game
// reads what Mono writes, field for field. The peer program is compiled once per run of this binary.

#include "StateTestSupport.h"
#include "peer/MonoPeer.h"

#include <map>

using namespace statetest;

namespace {

using peer::fields;
using peer::Output;
using peer::shellQuoted;

struct SaveFilePeerTest : StateTest {
    const peer::MonoPeer& mono = peer::MonoPeer::shared();
};

std::map<std::string, std::string> expectedFields(const GameData& d) {
    std::map<std::string, std::string> out{{"type", "GameData"}, {"carData.Length", "5"}};
    qs::TypeRegistry::global().of<GameData>().forEachField(const_cast<GameData*>(&d),
                                                           [&](const qs::FieldInfo& f, void* self) {
                                                               qs::Json v = f.toJson(self, nullptr);
                                                               if (v.is_number()) out[f.name()] = v.dump();
                                                           });
    for (std::size_t i = 0; i < d.carData.size(); ++i) {
        qs::Json car = qs::FieldCodec<CarData>::toJson(d.carData[i], nullptr);
        for (auto it = car.begin(); it != car.end(); ++it)
            out["carData[" + std::to_string(i) + "]." + it.key()] =
                it.value().is_boolean() ? (it.value().get<bool>() ? "1" : "0") : it.value().dump();
    }
    return out;
}

TEST_F(SaveFilePeerTest, MonoReadsTheGamesSaveFile) {
    ASSERT_TRUE(mono.ready()) << mono.why();
    for (const GameData& d : {pattern(), GameData()}) {
        SaveLoadManager::SaveData(d);
        Output dump = mono("dump " + shellQuoted(savePath()));
        ASSERT_EQ(dump.status, 0) << dump.text;
        EXPECT_EQ(fields(dump.text), expectedFields(d)) << dump.text;
    }
}

TEST_F(SaveFilePeerTest, TheGameReadsMonosSaveFile) {
    ASSERT_TRUE(mono.ready()) << mono.why();
    Output written = mono("write " + shellQuoted(savePath()));
    ASSERT_EQ(written.status, 0) << written.text;
    std::unique_ptr<GameData> d = SaveLoadManager::LoadData();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*d, pattern());

    // And the holder takes it as the live record.
    EXPECT_EQ(makeHolder()->data, pattern());
}

} // namespace
