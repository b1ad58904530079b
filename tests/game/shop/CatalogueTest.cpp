// The gun catalogue reader: the shipped document, the keys exactly as the entry's fields spell them, the
// table lengths the upgrade limits need, and bad answers of every kind refused whole, with where and why.

#include "shop/Cars.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using nlohmann::json;

// Reads the document from the source tree on each call, so a test may change its own parsed copy
// freely. A file that cannot be opened gives an empty string, which json::parse answers with an
// exception.
std::string shipped() {
    std::ifstream in(std::string(QS_SOURCE_DIR) + "/data/liveops/game/creature.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file name is set on `e` before the call because it begins every message: "creature.json at
// /Items: expected ...". Without `needs` the default limits apply, and the cases below show that
// these ask for four prices and five stability entries.
std::vector<Cars> read(const std::string& text, qs::data::DataError& e, CatalogueNeeds needs = {}) {
    e.file = "creature.json";
    return readCatalogue(text, needs, e);
}

TEST(Catalogue, TheShippedDocumentHoldsFiveGunsInGunIndexOrder) {
    qs::data::DataError e;
    std::vector<Cars> guns = read(shipped(), e);
    // An assertion that ends the test, because the loops below index the guns directly.
    ASSERT_EQ(guns.size(), 5u) << e.message();
    // A second, plain parse of the same text gives the expected values without going through the
    // reader's field mapping.
    const json doc = json::parse(shipped());
    for (std::size_t i = 0; i < guns.size(); ++i) {
        EXPECT_EQ(guns[i].Damage, doc["Items"][i]["Damage"].get<int>());
        EXPECT_EQ(guns[i].Stabilityupgrdes, doc["Items"][i]["Stabilityupgrdes"].get<std::vector<int>>());
        EXPECT_EQ(guns[i].clipsize, doc["Items"][i]["clipsize"].get<int>());
    }
    // The guns climb: more damage, a bigger magazine and more zoom, at a higher price, gun after gun.
    for (std::size_t i = 1; i < guns.size(); ++i) {
        // Starting at gun 1, each gun is compared with the one before it, so four comparisons
        // cover five guns.
        EXPECT_GT(guns[i].Damage, guns[i - 1].Damage);
        EXPECT_GT(guns[i].clipsize, guns[i - 1].clipsize);
        EXPECT_GT(guns[i].AmmoPack, guns[i - 1].AmmoPack);
        EXPECT_GT(guns[i].zoomLenth, guns[i - 1].zoomLenth);
        EXPECT_GT(guns[i].Stability, guns[i - 1].Stability);
        EXPECT_GT(guns[i].DamageUpgradeprice[0], guns[i - 1].DamageUpgradeprice[0]);
    }
    for (const Cars& g : guns)
        for (const CarsAttribute& a : carsAttributes)
            for (std::size_t l = 1; l < 4; ++l) {
                // `a.cash` is a pointer to a member of Cars, so one loop reaches every attribute's
                // table. The entries at levels 0 to 3 are compared in neighbouring pairs.
                EXPECT_GT((g.*a.cash)[l], (g.*a.cash)[l - 1]) << a.cashKey << " rises with the level";
                EXPECT_GT((g.*a.diamond)[l], (g.*a.diamond)[l - 1]) << a.diamondKey;
            }
}

TEST(Catalogue, WritesAndReadsBackThroughTheItemsWrapper) {
    qs::data::DataError e;
    std::vector<Cars> guns = read(shipped(), e);
    for (bool pretty : {false, true}) {
        const std::string text = JsonHelper::ToJson(guns, pretty);
        // The JSON library keeps object keys sorted, so begin() is the first key in that order.
        EXPECT_EQ(json::parse(text).begin().key(), "Items");
        qs::data::DataError again;
        EXPECT_EQ(JsonHelper::FromJson<Cars>(text, again), guns) << again.message();
        // Both helpers must give the same text byte for byte and read it back to equal guns, so
        // either one can read what the other wrote.
        EXPECT_EQ(JsonHelperm::ToJson(guns, pretty), text);
        EXPECT_EQ(JsonHelperm::FromJson<Cars>(text, again), guns) << again.message();
    }
}

/// A change to the shipped document, and what the reader must say about it (an empty pointer: accepted).
struct Case {
    const char* what;
    // Edits the parsed document in place. Each case gets its own fresh copy, so cases do not build
    // on one another.
    std::function<void(json&)> change;
    // Where the fault sits, as a JSON pointer counted from zero:
    // "/Items/2/ClipSizeUpgradeDiamond/1" is the second entry of the third gun's table.
    const char* pointer;
};

const Case cases[] = {
    {"extra keys are ignored", [](json& d) { d["Items"][0]["Colour"] = "red"; }, nullptr},
    {"a sixth gun is carried", [](json& d) { d["Items"].push_back(d["Items"][4]); }, nullptr},
    {"range and reload tables are never read",
     [](json& d) {
         // An empty table and a missing one are both accepted here. That holds for the value
         // tables alone: the price tables of range are still needed, as the short
         // RangeUpgradeDiamond case shows.
         d["Items"][1]["Rangeupgrdes"] = json::array();
         d["Items"][1].erase("Reloadtimeupgrdes");
     },
     nullptr},
    {"longer tables are allowed", [](json& d) { d["Items"][2]["DamageUpgradeprice"].push_back(99999); },
     nullptr},
    {"four price entries and five stability entries are enough",
     [](json& d) {
         // Four prices serve purchases at levels 0 to 3. Stability shows the entry after the level
         // bought, so the purchase at level 3 reads index 4 and a fifth entry is needed.
         d["Items"][0]["ZoomUpgradeprice"] = {1, 2, 3, 4};
         d["Items"][0]["Stabilityupgrdes"] = {0, 1, 2, 3, 4};
     },
     nullptr},
    {"fewer than five guns", [](json& d) { d["Items"].erase(4); }, "/Items"},
    {"no guns", [](json& d) { d["Items"] = json::array(); }, "/Items"},
    {"no Items",
     [](json& d) {
         // The right side copies the guns before the assignment replaces the document, which
         // leaves an object whose one key is the lower-case "items".
         d = {{"items", d["Items"]}};
     },
     "/Items"},
    {"Items is not an array", [](json& d) { d["Items"] = d["Items"][0]; }, "/Items"},
    {"a gun is not an object", [](json& d) { d["Items"][3] = 3; }, "/Items/3"},
    {"a flag that is not a boolean", [](json& d) { d["Items"][0]["n"] = "yes"; }, "/Items/0/n"},
    {"a base value as text", [](json& d) { d["Items"][1]["Damage"] = "40"; }, "/Items/1/Damage"},
    {"a table that is a number", [](json& d) { d["Items"][2]["DamageUpgradeprice"] = 5; },
     "/Items/2/DamageUpgradeprice"},
    {"a table entry as text", [](json& d) { d["Items"][2]["ClipSizeUpgradeDiamond"][1] = "8"; },
     "/Items/2/ClipSizeUpgradeDiamond/1"},
    {"a negative price", [](json& d) { d["Items"][4]["AmmoPackUpgradeprice"][0] = -100; },
     "/Items/4/AmmoPackUpgradeprice/0"},
    {"a price beyond 32 bits", [](json& d) { d["Items"][4]["ZoomUpgradeDiamond"][3] = 2147483648LL; },
     "/Items/4/ZoomUpgradeDiamond/3"},
    {"a huge number", [](json& d) { d["Items"][0]["Damageupgrdes"][0] = 1e300; }, "/Items/0/Damageupgrdes/0"},
    {"a fraction", [](json& d) { d["Items"][0]["StabilityUpgradeprice"][2] = 1.5; },
     "/Items/0/StabilityUpgradeprice/2"},
    {"a number below 32 bits", [](json& d) { d["Items"][4]["Range"] = -2147483649LL; }, "/Items/4/Range"},
    // What the shop never reads, or only shows, may be negative.
    {"negative base values are never read",
     [](json& d) {
         // -2147483648 is the lowest 32-bit number and is still accepted, while -2147483649 in the
         // case above is refused. Fields the shop does not read may have either sign but must
         // still fit.
         d["Items"][0]["Range"] = -1;
         d["Items"][0]["clipsize"] = -7;
         d["Items"][0]["Damage"] = -2147483648LL;
     },
     nullptr},
    {"negative range and reload tables are never read",
     [](json& d) {
         d["Items"][1]["Rangeupgrdes"] = {-1, -2, -3, -4};
         d["Items"][1]["Reloadtimeupgrdes"] = {-5};
     },
     nullptr},
    {"negative zoom and stability values are only shown",
     [](json& d) {
         // Both indices lie within the lengths the limits need, so it is the meaning of the table
         // that allows a negative entry here, not its position.
         d["Items"][2]["ZoomLengthValues"][1] = -2;
         d["Items"][2]["Stabilityupgrdes"][4] = -30;
     },
     nullptr},
    {"entries past what the limits need are never read",
     [](json& d) {
         // The values themselves are the kind refused elsewhere: a negative price, a magazine of
         // zero and a negative damage. They pass because they stand at the end, past the last
         // entry a purchase can reach.
         d["Items"][3]["DamageUpgradeprice"].push_back(-100);
         d["Items"][3]["clipsizeupgrdes"].push_back(0);
         d["Items"][3]["Damageupgrdes"].push_back(-40);
     },
     nullptr},
    {"a negative diamond price", [](json& d) { d["Items"][1]["RangeUpgradeDiamond"][3] = -1; },
     "/Items/1/RangeUpgradeDiamond/3"},
    {"a negative damage", [](json& d) { d["Items"][1]["Damageupgrdes"][2] = -40; },
     "/Items/1/Damageupgrdes/2"},
    {"negative spare rounds", [](json& d) { d["Items"][2]["AmmoPackupgrdes"][0] = -1; },
     "/Items/2/AmmoPackupgrdes/0"},
    {"a magazine of no rounds", [](json& d) { d["Items"][3]["clipsizeupgrdes"][2] = 0; },
     "/Items/3/clipsizeupgrdes/2"},
    {"a short price table", [](json& d) { d["Items"][1]["RangeUpgradeDiamond"].erase(3); },
     "/Items/1/RangeUpgradeDiamond"},
    {"a short damage table", [](json& d) { d["Items"][2]["Damageupgrdes"].erase(3); },
     "/Items/2/Damageupgrdes"},
    {"a short zoom table", [](json& d) { d["Items"][0]["ZoomLengthValues"].erase(3); },
     "/Items/0/ZoomLengthValues"},
    {"four stability entries", [](json& d) { d["Items"][4]["Stabilityupgrdes"].erase(4); },
     "/Items/4/Stabilityupgrdes"},
    // The object mapper fills fields by their exact names: other spellings fill nothing, so the tables are
    // missing.
    {"keys spelt otherwise",
     [](json& d) {
         json& g = d["Items"][0];
         // The values are copied before the old key goes, so the document still holds the whole
         // table and the refusal can come from nothing but the spelling.
         g["DamageUpgrades"] = g["Damageupgrdes"];
         g.erase("Damageupgrdes");
     },
     "/Items/0/Damageupgrdes"},
    {"keys in other case",
     [](json& d) {
         json& g = d["Items"][1];
         // The two keys differ in the case of one letter, so a lookup that ignored case would
         // wrongly accept this document.
         g["Clipsizeupgrdes"] = g["clipsizeupgrdes"];
         g.erase("clipsizeupgrdes");
     },
     "/Items/1/clipsizeupgrdes"},
};

// Runs every case through dump and read, so the reader sees text as it would from the server. The
// error is a new object each time and cannot carry a pointer over from the case before.
TEST(Catalogue, EveryChangeIsTakenWholeOrRefusedWithWhereAndWhy) {
    for (const Case& c : cases) {
        json doc = json::parse(shipped());
        c.change(doc);
        qs::data::DataError e;
        std::vector<Cars> guns = read(doc.dump(), e);
        if (!c.pointer) {
            // At least five and not exactly five, because one accepted case adds a sixth gun.
            EXPECT_GE(guns.size(), 5u) << c.what << ": " << e.message();
            // The checks below build a string from the pointer, which must not happen with a null
            // one.
            continue;
        }
        // One bad entry in one gun refuses the whole list; the other four guns are not returned
        // either.
        EXPECT_TRUE(guns.empty()) << c.what;
        EXPECT_EQ(e.pointer, c.pointer) << c.what << ": " << e.message();
        EXPECT_NE(e.message().find("creature.json at " + std::string(c.pointer) + ": expected "),
                  std::string::npos)
            << e.message();
    }
}

TEST(Catalogue, TextThatIsNotACatalogueIsRefused) {
    // The brackets balance, so this is well-formed JSON and it is the depth limit that must stop
    // it. A reader that recursed 100000 levels could run out of stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The padding alone fills the limit and the text around it goes over. The gun list is empty as
    // well, so the expected message shows that the size is judged first.
    const std::string big = "{\"Items\": [], \"pad\": \"" + std::string(maxCatalogueBytes, ' ') + "\"}";
    const struct {
        std::string text;
        const char* expected;
    } texts[] = {
        {"", "a JSON document"},
        {"{\"Items\": [", "a JSON document"},
        {"<html>502 Bad Gateway</html>", "a JSON document"},
        {"[]", "an object with the key \"Items\""},
        {"null", "an object with the key \"Items\""},
        {deep, "JSON nested at most 16 deep"},
        {big, "at most 1048576 bytes"},
    };
    for (const auto& t : texts) {
        qs::data::DataError e;
        EXPECT_TRUE(read(t.text, e).empty());
        EXPECT_EQ(e.expected, t.expected) << t.text.substr(0, 40);
    }
}

TEST(Catalogue, TheTablesNeededFollowTheUpgradeLimits) {
    json doc = json::parse(shipped());
    for (json& g : doc["Items"])
        for (const CarsAttribute& a : carsAttributes) {
            // Two values, because stability reads index 1 after the purchase at level 0. They are
            // 1 and not 0, since a magazine of no rounds is refused.
            g[a.valuesKey] = json::array({1, 1});
            g[a.cashKey] = json::array({1});
            g[a.diamondKey] = json::array({1});
        }
    // Limit 0: one purchase, at level 0; stability shows the entry at level 1.
    CatalogueNeeds zero;
    zero.maxima.fill(0);
    qs::data::DataError e;
    EXPECT_EQ(read(doc.dump(), e, zero).size(), 5u) << e.message();
    // Limit 1 needs two prices.
    CatalogueNeeds one = zero;
    // Index 3 is zoom, as the pointer below confirms. Purchases at levels 0 and 1 need prices at
    // indices 0 and 1, and each table holds one.
    one.maxima[3] = 1;
    EXPECT_TRUE(read(doc.dump(), e, one).empty());
    EXPECT_EQ(e.pointer, "/Items/0/ZoomUpgradeprice");
    // A limit far beyond any table (a tampered save file) refuses the catalogue instead of reading past it.
    CatalogueNeeds huge;
    // The largest 32-bit number: the length needed is the limit plus one, which no longer fits in
    // 32 signed bits.
    huge.maxima.fill(2147483647);
    EXPECT_TRUE(read(shipped(), e, huge).empty());
    // A negative limit sells nothing, so no table is needed.
    CatalogueNeeds none;
    // The tables are removed altogether below, so this also shows that a missing key is accepted
    // when nothing is needed from it.
    none.maxima.fill(-1);
    for (json& g : doc["Items"])
        for (const CarsAttribute& a : carsAttributes)
            g.erase(a.valuesKey), g.erase(a.cashKey), g.erase(a.diamondKey);
    EXPECT_EQ(read(doc.dump(), e, none).size(), 5u) << e.message();
}

} // namespace
