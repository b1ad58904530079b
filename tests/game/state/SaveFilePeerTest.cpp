// The save file against Mono's BinaryFormatter, both ways: Mono reads what the game writes, and the game
// reads what Mono writes, field for field. The peer program is compiled once per run of this binary.

#include "StateTestSupport.h"

#include <array>
#include <cstdio>
#include <map>
#include <sstream>

using namespace statetest;

namespace {

struct Output {
    int status = -1;
    std::string text;
};

Output run(const std::string& command) {
    Output out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.text.append(buffer.data(), n);
    out.status = ::pclose(pipe);
    return out;
}

std::string shellQuoted(const std::string& s) {
    return "'" + s + "'";
}

struct SaveFilePeerTest : StateTest {
    static inline std::string peerFolder;
    static inline std::string peer; // the compiled program, empty if it could not be built
    static inline std::string buildLog;

    static void SetUpTestSuite() {
        // Mono is part of the test environment: without it these tests fail, they do not skip.
        if (run("command -v mcs && command -v mono").status != 0) {
            buildLog = "mcs and mono are needed (packages mono-mcs, mono-runtime)";
            return;
        }
        peerFolder = makeTempFolder("qs-nrbf-peer");
        std::string exe = peerFolder + "/NrbfPeer.exe";
        Output built = run("mcs -nologo -out:" + shellQuoted(exe) + " " +
                           shellQuoted(std::string(QS_SOURCE_DIR) + "/tests/game/state/peer/NrbfPeer.cs"));
        if (built.status == 0)
            peer = exe;
        else
            buildLog = built.text;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!peerFolder.empty()) std::filesystem::remove_all(peerFolder, ec);
    }

    Output mono(const std::string& args) { return run("mono " + shellQuoted(peer) + " " + args); }
};

/// "name=value" lines → map.
std::map<std::string, std::string> fields(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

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
    ASSERT_FALSE(peer.empty()) << buildLog;
    for (const GameData& d : {pattern(), GameData()}) {
        SaveLoadManager::SaveData(d);
        Output dump = mono("dump " + shellQuoted(savePath()));
        ASSERT_EQ(dump.status, 0) << dump.text;
        EXPECT_EQ(fields(dump.text), expectedFields(d)) << dump.text;
    }
}

TEST_F(SaveFilePeerTest, TheGameReadsMonosSaveFile) {
    ASSERT_FALSE(peer.empty()) << buildLog;
    Output written = mono("write " + shellQuoted(savePath()));
    ASSERT_EQ(written.status, 0) << written.text;
    std::unique_ptr<GameData> d = SaveLoadManager::LoadData();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*d, pattern());

    // And the holder takes it as the live record.
    EXPECT_EQ(makeHolder()->data, pattern());
}

} // namespace
