// The gun shop on its real scene, with the catalogue served by a real live-ops server on loopback: the
// reading table at every level, buying guns and upgrades with cash and diamonds, what each upgrade changes on
// the templates, the save after each purchase, bad catalogues of every kind, and one road from buying a gun
// to the upgraded damage of its shot in a mission (the save file then read by Mono).

#include "mission/GameOver.h"
#include "setup/GameSetup.h"
#include "shop/VehicleSelection.h"
#include "state/GameData.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "menus/LevelSelection.h"
#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"
#include "shooting/Gun.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "net/Reachability.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "scenario/Scenario.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Text.h"

#include "game/state/peer/MonoPeer.h"
#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"

#include "ui/NumberFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using nlohmann::json;
using VS = VehicleSelection;

// The text the fixture serves unless a test replaces it. Tests that need a bad catalogue parse
// this and change one thing, so the rest of the document stays acceptable.
std::string shippedCatalogue() {
    std::ifstream in(std::string(QS_SOURCE_DIR) + "/data/liveops/game/creature.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// One attribute as the tests see it: its keys, its counter and limit, its panel fields and its tables.
struct Attr {
    // The exact texts given to UpdateButton. The currency is told by the ending: "price" pays
    // cash, "Diamond" pays diamonds.
    const char* cashKey;
    const char* diamondKey;
    // Pointers to members, so one loop can read and write any attribute: `gun(0).*a.level` is the
    // level counter of gun 0 for the attribute in hand.
    std::int32_t CarData::*level;
    std::int32_t GameData::*maximum;
    qs::Ref<qs::Text> VS::*cashText;
    qs::Ref<qs::Text> VS::*diamondText;
    qs::Ref<qs::Image> VS::*bar;
};
// The order must match carsAttributes, because the level test takes the keys from here and the
// price and value tables from there with the same index.
const Attr attrs[] = {
    {"damagewithprice", "damagewithDiamond", &CarData::Damageupgradecount, &GameData::maxDamageUpgrade,
     &VS::DamageupgradepriceT, &VS::DamageupgradeDiamondT, &VS::Damagebar},
    {"clipwithprice", "clipwithDiamond", &CarData::clipsizeupgradecount, &GameData::maxclipsizeupgrade,
     &VS::clipsizeupgradeprice, &VS::clipsizeupgradeDiamond, &VS::clipcbar},
    {"ammowithprice", "ammowithDiamond", &CarData::AmmoPackupgradeCount, &GameData::maxAmmoPackupgrade,
     &VS::Ammosizeupgradeprice, &VS::AmmosizeupgradeDiamond, &VS::Ammobar},
    {"zoomwithprice", "zoomwithDiamond", &CarData::ZoomupgradeCount, &GameData::maxZoomupgrade,
     &VS::AZoomSizeupgradeprice, &VS::ZoomSizeupgradeDiamond, &VS::ZoomBar},
    {"stabilitywithprice", "stabilitywithDiamond", &CarData::Stabilityupgradecount,
     &GameData::maxStabilityUpgrade, &VS::StabilityupgradepriceT, &VS::StabilityupgradeDiamondT,
     &VS::Stabilitybar},
    {"Rangewithprice", "RangewithDiamond", &CarData::Rangeupgradecount, &GameData::maxRangeUpgrade,
     &VS::RangeupgradepriceT, &VS::RangeupgradeDiamondT, &VS::Rangebar},
    {"Reloadwithprice", "ReloadwithDiamond", &CarData::Reloadtimeupgradecount,
     &GameData::maxReloadTimeUpgrade, &VS::ReloadupgradepriceT, &VS::ReloadupgradeDiamondT, &VS::Reloadbar},
};

/// What the templates of all five guns hold that an upgrade may change.
struct Templates {
    // Each list is indexed by gun number, 0 to 4.
    std::vector<int> damage, magazine, spare;
    // Compares all fifteen numbers at once, so a purchase that touched another gun's template
    // would show up too.
    bool operator==(const Templates&) const = default;
};

// Each test gets its own save folder, content folder, server and run of the game. Tests drive the
// shop either by scenario scripts, which press real buttons, or by calling its methods directly,
// and then compare the live record, the texts and the save file.
struct ShopTest : ::testing::Test {
    // The persistent folder, where the save file lives. It outlasts restart(), so progress carries
    // over unless a fresh run is asked for.
    qs::test::TempFolder data;
    // What the server hands out, kept apart from the save folder.
    qs::test::TempFolder content;
    std::unique_ptr<qs::test::LiveOpsServer> server;
    std::unique_ptr<qs::Runtime> rt;
    // Built on the runtime by reference, so it must be destroyed before `rt` wherever both go.
    std::unique_ptr<game::Session> session;
    qs::ScenarioOptions options;
    qs::LogCapture log;

    // The save folder and the reachability are set before the first run is created, so they hold
    // from its start. Serving comes last, as the shop does not ask for the catalogue until its
    // scene loads.
    void SetUp() override {
        qs::folders::setPersistentDataPath(data.path());
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        game::registerTypes();
        game::registerScenarioCommands();
        options.echo = false;
        restart();
        serve(shippedCatalogue());
    }
    /// A fresh run of the game (fresh templates, no progress holder) over the same persistent folder; with
    /// `fresh`, also without a save file.
    void restart(bool fresh = false) {
        // The session goes before the runtime it refers to. The rest of the order matters too:
        // static holders are emptied and the save file is removed while no run exists, so the new
        // one starts from nothing left over.
        session.reset();
        rt.reset();
        LevelSelection::forget();
        VehicleSelection::forget();
        // openShop() looks at this holder to decide whether the first scene must be loaded, so
        // emptying it here makes the next visit load progress again.
        SingltonClass::Instance.reset();
        if (fresh) std::filesystem::remove(SaveLoadManager::filePath());
        rt = std::make_unique<qs::Runtime>();
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        game::registerScenes(*rt, std::string(QS_SOURCE_DIR) + "/data");
        // The options hold a plain pointer. Without this line the next script would run on the
        // destroyed runtime.
        options.runtime = rt.get();
    }
    // The run ends before the server, which closes the client's connections first. Reachability
    // and settings belong to the whole process, so they are put back for the tests that follow.
    void TearDown() override {
        session.reset();
        rt.reset();
        server.reset();
        SingltonClass::Instance.reset();
        qs::net::clearReachabilityOverride();
        qs::Settings::global().resetToDefaults();
    }

    /// Serves `catalogue` as /game/creature.json and points the shop at it.
    void serve(const std::string& catalogue, std::vector<std::string> extraArgs = {}) {
        // The file is in place before the server starts and before any shop visit can ask for it.
        content.write("game/creature.json", catalogue);
        server.reset();
        qs::test::LiveOpsServerOptions config;
        config.contentDir = content.path();
        config.extraArgs = std::move(extraArgs);
        server = std::make_unique<qs::test::LiveOpsServer>(std::move(config));
        // A failed assertion leaves this method but not the calling test, which then carries on
        // with the address set before.
        ASSERT_TRUE(server->running()) << server->error();
        host(server->url());
    }
    // Static, so a case below can point the shop at a port without replacing the server. The new
    // address counts from the next shop visit.
    static void host(const std::string& url) {
        ASSERT_TRUE(qs::Settings::global().set("catalogue-host", url));
    }

    // The failure message gives the script's own line number and its output, since the C++
    // location would be the same for every script.
    void run(const std::string& script) {
        qs::ScenarioResult r = qs::runScenario(script, options);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\n" << r.output;
    }
    /// The first scene (the progress holder), then the shop once its catalogue load has finished.
    void openShop() {
        // Skipped when progress is already in memory. That lets a test load the first scene,
        // change the balance or a level, and then open the shop on those changes.
        if (!SingltonClass::Instance) run("load termandcondition\nframes 2\n");
        run("load VehicleSelection\nframes 2\nwait-http 20\n");
        ASSERT_TRUE(shop());
        // Done does not mean accepted: the bad catalogue cases pass this line as well, with an
        // empty gun list.
        ASSERT_TRUE(shop()->catalogueDone());
    }
    VS* shop() { return VS::instance.get(); }
    // The live record and not a copy, so what a test writes here is what the shop reads next. It
    // needs the first scene to have been loaded.
    GameData& record() { return SingltonClass::Instance->data; }
    CarData& gun(int i) { return record().carData[static_cast<std::size_t>(i)]; }
    // A missing reference gives "(none)", which a test can tell from a text that is present but
    // empty.
    static std::string text(const qs::Ref<qs::Text>& t) { return t ? t->text : "(none)"; }
    // Asks for the whole parent chain, so an object that is on inside a hidden panel counts as
    // hidden.
    bool visible(const qs::Ref<qs::GameObject>& o) { return o && o->activeInHierarchy(); }
    // The raw bytes, compared before and after an action to show that a refused purchase leaves
    // the file as it was.
    std::string savedBytes() { return data.read(SaveLoadManager::fileName); }
    // Reads the file into a separate record, so agreement with record() shows that the change
    // reached the disk.
    std::unique_ptr<GameData> saved() { return SaveLoadManager::LoadData(); }

    // Takes a snapshot by value from the asset the shop edits, so a later purchase does not change
    // a snapshot already taken.
    Templates templates() {
        Templates t;
        test* asset = shop()->data1.get();
        for (int i = 0; i < 5; ++i) {
            t.damage.push_back(asset->bulletOf(i)->Damage);
            t.magazine.push_back(asset->gunOf(i)->magazineCapacity);
            t.spare.push_back(asset->gunOf(i)->spareAmmo);
        }
        return t;
    }
    // at() throws when the catalogue was refused and the list is empty, instead of reading past
    // its end.
    const Cars& entry(int i) { return shop()->jsonplayer.at(static_cast<std::size_t>(i)); }
    // Formats as the panel does, so 2000 becomes "2,000". A level beyond the table throws.
    std::string price(const std::vector<std::int32_t>& table, int level) {
        return qs::ui::groupThousands(table.at(static_cast<std::size_t>(level)));
    }
};

// What a player without a save file meets: $100, one diamond and the first gun owned. The later
// tests take this state as their start.
TEST_F(ShopTest, TheSceneOpensOnTheFirstGunWithTheBalanceAndTheCatalogue) {
    openShop();
    EXPECT_TRUE(log.contains("gun catalogue: 5 guns from " + server->url("/game/creature.json")));
    EXPECT_EQ(text(shop()->balanceText), "$100");
    EXPECT_EQ(text(shop()->DiamondText), "1");
    EXPECT_EQ(shop()->PlayerID, 0);
    EXPECT_TRUE(visible(shop()->Players[0]));
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(visible(shop()->Players[static_cast<std::size_t>(i)]));
    // Gun 0 is owned: upgrade shown, buy and lock hidden.
    EXPECT_TRUE(visible(shop()->UPgradebutton));
    EXPECT_FALSE(visible(shop()->BuyButton));
    EXPECT_FALSE(visible(shop()->LockImage));
    // The templates that the shop upgrades and the mission copies start at the catalogue's base values.
    for (int i = 0; i < 5; ++i) {
        // A mission copies these templates, so without the base values being set here a gun that
        // was never upgraded would carry whatever the asset held.
        EXPECT_EQ(templates().damage[static_cast<std::size_t>(i)], entry(i).Damage);
        EXPECT_EQ(templates().magazine[static_cast<std::size_t>(i)], entry(i).clipsize);
        EXPECT_EQ(templates().spare[static_cast<std::size_t>(i)], entry(i).AmmoPack);
    }
    // The asset's own accessor finds the same asset as the scene's reference.
    EXPECT_EQ(test::Instance(), shop()->data1.get());
    EXPECT_EQ(text(shop()->DamageupgradepriceT), price(entry(0).DamageUpgradeprice, 0));
    EXPECT_EQ(text(shop()->clipsize), std::to_string(entry(0).clipsize));
    EXPECT_EQ(text(shop()->Ammosize), std::to_string(entry(0).AmmoPack));
}

// Seven attributes at five levels, each in a fresh run, because a purchase changes the templates,
// the record and the save file and would colour the next combination.
TEST_F(ShopTest, EveryAttributeAtEveryLevelFromZeroToPastTheLimit) {
    openShop();
    // The highest level at which an upgrade is still sold. Levels 0 to 3 buy and level 4 is past
    // the limit.
    const int M = 3;
    for (std::size_t k = 0; k < std::size(attrs); ++k) {
        const Attr& a = attrs[k];
        const CarsAttribute& tables = carsAttributes[k];
        for (int level = 0; level <= M + 1; ++level) {
            SCOPED_TRACE(std::string(a.cashKey) + " at level " + std::to_string(level));
            restart(true);
            // The first scene is loaded by hand so the record exists to be edited. openShop() then
            // finds it and goes straight to the shop.
            run("load termandcondition\nframes 2\n");
            record().balance = 1000000;
            record().Diamonds = 100000;
            gun(0).*a.level = level;
            openShop();
            const Cars& cat = entry(0);
            // Both snapshots are taken after the shop has opened, so what opening sets up is not
            // mistaken for the effect of the purchase.
            const Templates before = templates();
            const std::string fileBefore = savedBytes();

            // The panel: a bar in quarters, the prices at the level, "Maxed" past the limit.
            EXPECT_FLOAT_EQ((shop()->*a.bar)->fillAmount(), std::min(1.0f, level * 0.25f));
            // At level 4 the price is not looked up at all, as a table of four entries ends at
            // index 3 and at() would throw.
            EXPECT_EQ(text(shop()->*a.cashText), level > M ? "Maxed" : price(cat.*tables.cash, level));
            EXPECT_EQ(text(shop()->*a.diamondText), level > M ? "Maxed" : price(cat.*tables.diamond, level));

            shop()->UpdateButton(a.cashKey);
            EXPECT_FALSE(visible(shop()->NoCashDialouge));
            // Past the limit a purchase changes nothing, though there is plenty of money, and it
            // shows no message about missing cash.
            if (level > M) {
                EXPECT_EQ(gun(0).*a.level, level);
                EXPECT_EQ(record().balance, 1000000);
                EXPECT_EQ(templates(), before);
                EXPECT_EQ(savedBytes(), fileBefore) << "nothing is saved";
                continue;
            }
            // Charged the entry at the level, one level up, and saved at once.
            const int charged = (cat.*tables.cash)[static_cast<std::size_t>(level)];
            EXPECT_EQ(record().balance, 1000000 - charged);
            // The shop keeps its own copy of the balance beside the record's; both must agree, or
            // the next purchase would be judged on an old sum.
            EXPECT_EQ(shop()->balance, record().balance);
            EXPECT_EQ(text(shop()->balanceText), qs::ui::formatMoney(record().balance));
            EXPECT_EQ(record().Diamonds, 100000);
            EXPECT_EQ(gun(0).*a.level, level + 1);
            auto file = saved();
            ASSERT_TRUE(file);
            EXPECT_EQ(file->balance, record().balance);
            // The level and the balance are both in the file, so quitting right after a purchase
            // loses neither the money's worth nor the charge.
            EXPECT_EQ(file->carData[0].*a.level, level + 1);
            // The next price, or "Maxed" once past the limit.
            EXPECT_EQ(text(shop()->*a.cashText),
                      level + 1 > M ? "Maxed" : price(cat.*tables.cash, level + 1));
            EXPECT_FLOAT_EQ((shop()->*a.bar)->fillAmount(), (level + 1) * 0.25f);

            // The one template field each attribute changes, read at the level before; the rest stay.
            Templates want = before;
            // `want` starts as the state before and gets the one expected change, so the
            // comparison after the switch also proves what stayed the same.
            const auto& values = cat.*tables.values;
            switch (tables.attribute) {
            case Attribute::Damage:
                // The purchase at level 0 writes entry 0, not entry 1; the purchase at level 3
                // writes entry 3, the last one needed.
                want.damage[0] = values[static_cast<std::size_t>(level)];
                EXPECT_EQ(text(shop()->DamageT), std::to_string(want.damage[0]));
                break;
            case Attribute::ClipSize:
                want.magazine[0] = values[static_cast<std::size_t>(level)];
                EXPECT_EQ(text(shop()->clipsize), std::to_string(want.magazine[0]));
                break;
            case Attribute::AmmoPack:
                want.spare[0] = values[static_cast<std::size_t>(level)];
                EXPECT_EQ(text(shop()->Ammosize), std::to_string(want.spare[0]));
                break;
            case Attribute::Zoom: // the level after, but never past the limit
                // At level 2 the text shows entry 3, and at level 3 it shows entry 3 again,
                // because the index stops at the limit.
                EXPECT_EQ(text(shop()->ZoomSize), price(values, std::min(level + 1, M)));
                break;
            case Attribute::Stability: // the level after, up to the fifth entry
                // At level 3 this reads index 4, which is why the catalogue reader asks for five
                // stability entries.
                EXPECT_EQ(text(shop()->StabilityT), price(values, level + 1));
                break;
            // Range and reload raise their level and take the money but write no template.
            default:
                break;
            }
            EXPECT_EQ(templates(), want);
            // The other six attributes keep their levels.
            for (std::size_t o = 0; o < std::size(attrs); ++o) {
                // Guards against a purchase that raises the wrong counter, which the check of its
                // own level would not reveal.
                if (o != k) {
                    EXPECT_EQ(gun(0).*attrs[o].level, 0);
                }
            }
        }
    }
}

// Every case sets both currencies relative to the price, so the test stays valid when the shipped
// prices change.
TEST_F(ShopTest, CashAndDiamondsPayTheirOwnTablesWithExactlyEnoughButNotOneLess) {
    const struct {
        const char* key;
        int cashOverPrice;     // cash = cash price + this
        int diamondsOverPrice; // diamonds = diamond price + this
        bool bought;
    } cases[] = {
        {"damagewithprice", 0, -1, true},    // exactly enough cash; diamonds do not matter
        {"damagewithprice", -1, 100, false}, // one short of cash, rich in diamonds
        {"damagewithDiamond", -1, 0, true},  // exactly enough diamonds; cash does not matter
        {"damagewithDiamond", 10000, -1, false},
        {"stabilitywithDiamond", 0, 0, true}, // a diamond stability purchase leaves its text alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.cashOverPrice) + " " +
                     std::to_string(c.diamondsOverPrice));
        restart(true);
        openShop();
        // The currency and the attribute are read from the key itself: "price" anywhere in it
        // means cash, and a key that begins with "stability" uses the stability tables.
        const bool cash = std::string(c.key).find("price") != std::string::npos;
        const bool stability = std::string(c.key).rfind("stability", 0) == 0;
        const Cars& cat = entry(0);
        const int cashPrice = stability ? cat.StabilityUpgradeprice[0] : cat.DamageUpgradeprice[0];
        const int diamondPrice = stability ? cat.StabilityUpgradeDiamond[0] : cat.DamageUpgradeDiamond[0];
        record().balance = cashPrice + c.cashOverPrice;
        record().Diamonds = diamondPrice + c.diamondsOverPrice;
        // The shop's own copy of the balance must follow the record, or the purchase would be
        // tested against the sum it read on opening.
        shop()->balance = record().balance;
        // A copy of the whole record, so a refusal is checked against every field and not just the
        // two balances.
        const GameData before = record();
        const std::string fileBefore = savedBytes();
        // A marker no purchase would write, so a text that still holds it was left alone.
        shop()->DamageT->text = shop()->StabilityT->text = "unchanged";

        shop()->UpdateButton(c.key);
        EXPECT_EQ(visible(shop()->NoCashDialouge), !c.bought);
        if (!c.bought) {
            EXPECT_EQ(record(), before);
            EXPECT_EQ(savedBytes(), fileBefore);
        } else {
            // Exactly enough means the currency paid ends at 0 while the other keeps its amount,
            // which in the first case is one diamond below the diamond price.
            EXPECT_EQ(record().balance, cash ? 0 : before.balance);
            EXPECT_EQ(record().Diamonds, cash ? before.Diamonds : 0);
            EXPECT_EQ(saved()->balance, record().balance);
            EXPECT_EQ(saved()->Diamonds, record().Diamonds);
        }
        EXPECT_EQ(text(shop()->balanceText), qs::ui::formatMoney(record().balance));
        EXPECT_EQ(text(shop()->DiamondText), qs::ui::groupThousands(record().Diamonds));
        // The damage text is written by cash purchases only; the stability text by none of these.
        EXPECT_EQ(text(shop()->DamageT),
                  c.bought && cash ? std::to_string(cat.Damageupgrdes[0]) : "unchanged");
        EXPECT_EQ(text(shop()->StabilityT), "unchanged");
        shop()->NoCashOkButton();
        EXPECT_FALSE(visible(shop()->NoCashDialouge));
    }
}

// Keys must match to the letter. An unknown one buys nothing and saves nothing in the record, yet
// the panel is drawn again.
TEST_F(ShopTest, AKeyThatMatchesNothingStillRedrawsAndRewritesBothBalances) {
    openShop();
    const GameData before = record();
    // No text, another case, a trailing space and a mere beginning of a key: each comes close to a
    // real key in a different way.
    for (const char* key : {"", "DamageWithPrice", "damagewithprice ", "zoom"}) {
        // The texts are spoilt first, so finding the right ones afterwards shows that the call
        // wrote them.
        shop()->balanceText->text = shop()->DiamondText->text = "x";
        shop()->DamageupgradepriceT->text = "x";
        shop()->UpdateButton(key);
        EXPECT_EQ(record(), before) << key;
        EXPECT_EQ(text(shop()->balanceText), "$100");
        EXPECT_EQ(text(shop()->DiamondText), "1");
        EXPECT_EQ(text(shop()->DamageupgradepriceT), price(entry(0).DamageUpgradeprice, 0));
        EXPECT_FALSE(visible(shop()->NoCashDialouge));
    }
}

// Goes through the real buttons, once with the exact price and once with one less, from a fresh
// save each time.
TEST_F(ShopTest, BuyingAGunWithExactlyItsPriceAndWithOneLess) {
    for (int shortBy : {0, 1}) {
        SCOPED_TRACE(shortBy);
        restart(true);
        openShop();
        run("press Canvas/GunSelection/Next\n");
        ASSERT_EQ(shop()->PlayerID, 1);
        // Gun prices come from the scene's own list and not from the catalogue.
        const int cost = shop()->Prices[1];
        EXPECT_EQ(text(shop()->price), qs::ui::groupThousands(cost));
        EXPECT_TRUE(visible(shop()->LockImage));
        record().balance = cost - shortBy;
        shop()->balance = record().balance;
        const std::string fileBefore = savedBytes();
        run("press Canvas/GunSelection/Buy\n");
        EXPECT_TRUE(visible(shop()->BuyDialouge));
        // The question takes the place of the gun on show, which comes back once it is answered.
        EXPECT_FALSE(visible(shop()->Players[1]));
        run("press Canvas/BuyDialog/Yes\n");
        if (shortBy == 0) {
            EXPECT_TRUE(gun(1).unlocked);
            // The exact price is enough and leaves nothing, so the comparison must allow equality.
            EXPECT_EQ(record().balance, 0);
            EXPECT_EQ(text(shop()->balanceText), "$0");
            EXPECT_TRUE(saved()->carData[1].unlocked);
            EXPECT_EQ(saved()->balance, 0);
            EXPECT_TRUE(visible(shop()->UPgradebutton));
            EXPECT_FALSE(visible(shop()->BuyButton));
            EXPECT_FALSE(visible(shop()->LockImage));
            EXPECT_TRUE(visible(shop()->Players[1]));
            EXPECT_FALSE(visible(shop()->BuyDialouge));
            // Buying it again is refused like a purchase without the money.
            shop()->BuyPlayer();
            // The balance is 0 by now and must stay there; an owned gun is not charged a second
            // time.
            EXPECT_TRUE(visible(shop()->NoCashDialouge));
            EXPECT_EQ(record().balance, 0);
        } else {
            EXPECT_FALSE(gun(1).unlocked);
            EXPECT_EQ(record().balance, cost - 1);
            EXPECT_EQ(savedBytes(), fileBefore);
            // The message replaces the question, and nothing behind it can be pressed.
            EXPECT_TRUE(visible(shop()->NoCashDialouge));
            EXPECT_FALSE(visible(shop()->BuyDialouge));
            // The press itself goes through as a script step, but the gun on show must not change
            // while the message is open.
            run("press Canvas/GunSelection/Next\n");
            EXPECT_EQ(shop()->PlayerID, 1);
            run("press Canvas/NoCashDialog/OK\n");
            EXPECT_FALSE(visible(shop()->NoCashDialouge));
            EXPECT_TRUE(visible(shop()->Players[1]));
            // Picking a gun not owned goes nowhere, and says why.
            run("press Canvas/GunSelection/Play\nframes 2\n");
            // `player` counts from one and PlayerID from zero, so gun 1 on show gives 2. The value
            // is set even though the choice is refused.
            EXPECT_EQ(shop()->player, 2);
            EXPECT_FALSE(visible(shop()->Loading));
            EXPECT_TRUE(visible(shop()->lockedDialog));
            run("press Canvas/LockedDialog/OK\n");
            EXPECT_FALSE(visible(shop()->lockedDialog));
        }
    }
}

TEST_F(ShopTest, TheBuyDialogNamesTheGunAndItsPrice) {
    openShop();
    struct Case {
        int gun;
        const char* price;    // the lock's amount, beside its "$"
        const char* question; // the buy dialog
    };
    // The guns must stand in rising order: the loop below pages forward from wherever the last
    // case stopped, so gun 4 is reached from gun 2 with two presses.
    const Case cases[] = {{1, "800", "Buy the Ranger for $800?"},
                          {2, "2,000", "Buy the Marksman for $2,000?"},
                          {4, "9,000", "Buy the Quiverstone for $9,000?"}};
    for (const Case& c : cases) {
        while (shop()->PlayerID < c.gun)
            run("press Canvas/GunSelection/Next\n");
        // The lock shows its amount and its "$" as two texts, while the question holds both in
        // one. Answering No brings the selection back, so the next case can page on.
        run("expect-text Canvas/GunSelection/Lock/Price \"" + std::string(c.price) +
            "\"\n"
            "expect-text Canvas/GunSelection/Lock/Dollar \"$\"\n"
            "press Canvas/GunSelection/Buy\nexpect-visible Canvas/BuyDialog true\n"
            "expect-text Canvas/BuyDialog/Text \"" +
            c.question +
            "\"\npress Canvas/BuyDialog/No\n"
            "expect-visible Canvas/BuyDialog false\n");
    }
}

TEST_F(ShopTest, APurchaseOnCashLeftByAnUpgradeAndTheGreyedButtons) {
    openShop();
    const Cars& cat = entry(0);
    // One short of paying for both. With gun 1 at 800, the upgrade leaves 799 whatever it costs,
    // so the upgrade goes through and the gun must not.
    record().balance = shop()->balance = shop()->Prices[1] + cat.DamageUpgradeprice[0] - 1;
    // The balance was changed behind the shop's back, so the panel and the button colours are
    // brought up to date before they are checked.
    shop()->GetValues();
    // The first two buttons are damage for cash and damage for diamonds. The new save has a single
    // diamond, so the second is grey while the first is not.
    const qs::Button* cashDamage = shop()->upgradeButtons[0].get();
    const qs::Button* diamondDamage = shop()->upgradeButtons[1].get();
    const qs::Color grey = shop()->greyedButton;
    EXPECT_NE(cashDamage->gameObject().getComponent<qs::Image>()->color, grey);
    EXPECT_EQ(diamondDamage->gameObject().getComponent<qs::Image>()->color, grey) << "one diamond is too few";
    shop()->UpdateButton("damagewithprice");
    // If this upgrade had failed, the cash would still cover the gun and the rest of the test
    // would mean nothing.
    ASSERT_EQ(gun(0).Damageupgradecount, 1);
    shop()->NextPlayer();
    // The colour is judged on the cash left after the upgrade, so the button must have turned grey
    // before the purchase is tried.
    EXPECT_EQ(shop()->BuyButton->getComponent<qs::Image>()->color, grey);
    shop()->BuyPlayer();
    EXPECT_FALSE(gun(1).unlocked) << "the gun is charged against the cash left after the upgrade";
    EXPECT_TRUE(visible(shop()->NoCashDialouge));
}

TEST_F(ShopTest, PagingStaysInsideTheGunsAndTheLastGunOnShowGoesToTheMission) {
    openShop();
    auto* camera = rt->findObjectOfType<qs::kit::FollowCamera>();
    ASSERT_TRUE(camera);
    // Opens the upgrades, looks at the zoom part and leaves again, which must return the camera
    // from the part to the whole gun.
    run("press Canvas/GunSelection/Upgrade\npress Canvas/GunUpgrade/Sheet/ZoomLabel\npress "
        "Canvas/GunUpgrade/Done\n");
    EXPECT_EQ(camera->target.get(), shop()->Gunscameras.get()) << "leaving the upgrades resets the camera";
    // Moves the camera close to a part, at distance 10, so that the reset to 30 by the next press
    // can be seen.
    shop()->GunpartCamera(0);
    EXPECT_EQ(camera->target.get(), shop()->gunpartcam[0].get());
    EXPECT_EQ(camera->distance, 10);
    run("press Canvas/GunSelection/Prev\n");
    EXPECT_EQ(shop()->PlayerID, 0);
    EXPECT_EQ(camera->target.get(), shop()->Gunscameras.get())
        << "the first gun's back only resets the camera";
    EXPECT_EQ(camera->distance, 30);
    EXPECT_TRUE(visible(shop()->Players[0]));
    // Four presses reach the last gun, number 4, and the other two must not go past it.
    for (int i = 0; i < 6; ++i)
        run("press Canvas/GunSelection/Next\n");
    EXPECT_EQ(shop()->PlayerID, 4);
    EXPECT_TRUE(visible(shop()->Players[4]));
    EXPECT_FALSE(visible(shop()->Players[3]));
    EXPECT_EQ(text(shop()->price), qs::ui::groupThousands(shop()->Prices[4]));
    run("press Canvas/GunSelection/Prev\n");
    EXPECT_EQ(shop()->PlayerID, 3);
    EXPECT_TRUE(visible(shop()->PlayerSpecs[3]));
    // Back to the main menu with gun 3 on show, not owned: the next mission takes it all the same.
    run("press Canvas/GunSelection/Back\nframes 2\n");
    // The mission's gun object carries the gun's number, so its name shows which template was
    // copied.
    run("load MyScene\nframes 2\nexpect-object Player/Pivot/WeaponHolder/Gun3(Clone)\n");
    // The choice outlives the shop scene, and restart() has to clear it by calling forget().
    EXPECT_EQ(VS::chosenGun(), 3);
}

// The shop looks at the reachability again as it runs: one frame after each change is enough for
// the notice to follow. A carrier connection counts as online just like a local network.
TEST_F(ShopTest, TheNoInternetNoticeShowsExactlyWhileOffline) {
    openShop();
    run("frames 1\nexpect-visible Canvas/NoNetwork false\n");
    qs::net::setReachabilityOverride(qs::net::Reachability::NotReachable);
    run("frames 1\nexpect-visible Canvas/NoNetwork true\n");
    qs::net::setReachabilityOverride(qs::net::Reachability::Carrier);
    run("frames 1\nexpect-visible Canvas/NoNetwork false\n");
}

TEST_F(ShopTest, TheGunPartsFollowTheLevels) {
    run("load termandcondition\nframes 2\n");
    // Levels are set before the shop opens, so the parts must be right on first display and not
    // just after a purchase. Zoom at 4 is past the limit and still has a part.
    gun(0).ZoomupgradeCount = 4;
    gun(0).clipsizeupgradecount = 2;
    gun(0).Stabilityupgradecount = 0;
    openShop();
    const Gunparts& parts = shop()->gunpart[0];
    for (int i = 0; i < 5; ++i) {
        // Each kind has five parts, one for each level from 0 to 4, and exactly the one at the
        // gun's level shows: scope 4, magazine 2 and grip 0.
        EXPECT_EQ(visible(parts.scope[static_cast<std::size_t>(i)]), i == 4) << i;
        EXPECT_EQ(visible(parts.maxine[static_cast<std::size_t>(i)]), i == 2) << i;
        EXPECT_EQ(visible(parts.grip[static_cast<std::size_t>(i)]), i == 0) << i;
    }
    EXPECT_EQ(text(shop()->AZoomSizeupgradeprice), "Maxed");
    EXPECT_EQ(text(shop()->ZoomSizeupgradeDiamond), "Maxed");
}

/// A bad catalogue: the log says so, no price shows, no upgrade is sold, and the save file stays as it was.
TEST_F(ShopTest, ABadCatalogueSellsNoUpgradeAndLeavesTheSaveFileAlone) {
    json shortGuns = json::parse(shippedCatalogue());
    // Leaves four guns, one below the minimum.
    shortGuns["Items"].erase(4);
    json negative = json::parse(shippedCatalogue());
    // If it were taken, buying this upgrade would add 5000 to the balance.
    negative["Items"][0]["DamageUpgradeprice"][0] = -5000;
    json huge = json::parse(shippedCatalogue());
    // Too large for 32 bits, so a reader that cut it down would sell at some unrelated price.
    huge["Items"][0]["DamageUpgradeprice"][0] = 99999999999LL;
    json shortTable = json::parse(shippedCatalogue());
    // An array with one entry where four are needed.
    shortTable["Items"][0]["StabilityUpgradeDiamond"] = {1};
    json mistyped = json::parse(shippedCatalogue());
    mistyped["Items"][0]["Damageupgrdes"] = "40, 50";
    json missing = json::parse(shippedCatalogue());
    missing["Items"][0].erase("ZoomUpgradeprice");
    // Spaces inside an empty list push the answer past the limit. The log reason expected below
    // comes from the download and not from the catalogue reader, so the body is turned away before
    // it is parsed.
    const std::string megabytes = "{\"Items\": [" + std::string(maxCatalogueBytes + 1000, ' ') + "]}";
    // Lives as long as the whole loop, because the time-out case refers to it when its turn comes.
    qs::test::SilentPort silent;

    const struct {
        const char* what;
        // Gets the fixture, so a case can either serve another document or just change where the
        // shop looks.
        std::function<void(ShopTest&)> setUp;
        const char* logged; // the start of the log line's reason
    } cases[] = {
        {"malformed", [](ShopTest& t) { t.serve("{\"Items\": [{\"n\": tru"); },
         "at the top: expected a JSON"},
        {"fewer guns", [&](ShopTest& t) { t.serve(shortGuns.dump()); },
         "at /Items: expected at least 5 guns"},
        {"a negative price", [&](ShopTest& t) { t.serve(negative.dump()); },
         "at /Items/0/DamageUpgradeprice/0"},
        {"a huge price", [&](ShopTest& t) { t.serve(huge.dump()); }, "at /Items/0/DamageUpgradeprice/0"},
        {"a short table", [&](ShopTest& t) { t.serve(shortTable.dump()); },
         "at /Items/0/StabilityUpgradeDiamond"},
        {"a mistyped table", [&](ShopTest& t) { t.serve(mistyped.dump()); }, "at /Items/0/Damageupgrdes"},
        {"a missing key", [&](ShopTest& t) { t.serve(missing.dump()); }, "at /Items/0/ZoomUpgradeprice"},
        {"many megabytes", [&](ShopTest& t) { t.serve(megabytes); }, ": the answer is larger than the limit"},
        {"a server error",
         [](ShopTest& t) {
             // The document itself is good here; the server is told to fail this one path, so the
             // refusal comes from the answer's status.
             t.serve(shippedCatalogue(), {"--fail-path", "/game/creature.json"});
         },
         ": "},
        {"a server that is down",
         [](ShopTest&) { host("http://127.0.0.1:" + std::to_string(qs::test::closedPort())); }, ": "},
        {"a time-out",
         [&](ShopTest&) {
             host("http://127.0.0.1:" + std::to_string(silent.port()));
             // A limit of one second keeps the case short, and it must end before the wait in
             // openShop() does.
             ASSERT_TRUE(qs::Settings::global().set("catalogue-timeout-seconds", "1"));
         },
         ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart(true);
        run("load termandcondition\nframes 2\n");
        // Plenty of both currencies, so a purchase that does not happen cannot be put down to
        // missing money.
        record().balance = 1000000;
        record().Diamonds = 100000;
        // Saved before the snapshots, so the file and the record agree and any later write would
        // be noticed.
        SaveLoadManager::SaveData(record());
        const GameData before = record();
        const std::string fileBefore = savedBytes();
        c.setUp(*this);
        // Drops the lines of the earlier cases, each of which logged an error of the same form.
        log.clear();
        openShop();
        bool logged = false;
        for (const qs::LogLine& line : log.lines())
            if (line.level == qs::LogLevel::Error && line.text.rfind("gun catalogue: ", 0) == 0) {
                // Matches the reason for this case and the promise about the next visit in the
                // same line. Every catalogue error is checked on its own, so a second one with
                // another reason fails the test too.
                logged =
                    line.text.find(c.logged) != std::string::npos &&
                    line.text.find("; the shop sells no upgrades until its next visit") != std::string::npos;
                EXPECT_TRUE(logged) << line.text;
            }
        EXPECT_TRUE(logged);
        EXPECT_TRUE(shop()->jsonplayer.empty());
        // A dash stands where a price would be, so the player sees no amount that could be taken
        // for a price.
        EXPECT_EQ(text(shop()->DamageupgradepriceT), "-");
        EXPECT_EQ(text(shop()->StabilityupgradeDiamondT), "-");
        EXPECT_NE(text(shop()->catalogueText), "");
        for (const Attr& a : attrs)
            for (const char* key : {a.cashKey, a.diamondKey})
                shop()->UpdateButton(key);
        // All fourteen keys have been tried by now, and neither the record nor the file has moved.
        EXPECT_EQ(record(), before);
        EXPECT_EQ(savedBytes(), fileBefore);
        // Guns are priced by the scene, not the catalogue: buying one still works.
        shop()->NextPlayer();
        shop()->BuyPlayer();
        EXPECT_TRUE(gun(1).unlocked);
        // Puts back the address and the time-out that some cases changed. serve() then sets the
        // address of a working server for the next case.
        qs::Settings::global().resetToDefaults();
        restart(true); // closes the client's connections first, so the server stops at once
        serve(shippedCatalogue());
    }
}

// The catalogue is not kept from one visit to the next, which is also how the shop recovers after
// a bad answer.
TEST_F(ShopTest, EachVisitFetchesTheCatalogueAgain) {
    openShop();
    EXPECT_EQ(text(shop()->DamageupgradepriceT), price(entry(0).DamageUpgradeprice, 0));
    json changed = json::parse(shippedCatalogue());
    changed["Items"][0]["DamageUpgradeprice"][0] = 7;
    // Replaces the file under the running server, so the address stays the same and the content
    // alone differs.
    content.write("game/creature.json", changed.dump());
    // Another scene has to come between, so that the shop is really left and entered again.
    run("load MyScene\nframes 2\n");
    openShop();
    EXPECT_EQ(text(shop()->DamageupgradepriceT), "7");
}

TEST_F(ShopTest, TheDiagnosticReaderLogsTheClipSizeOfTheLocalGunRecord) {
    qs::test::TempFolder appData;
    // The fixture restores the persistent folder's surroundings but not this path, so the test
    // keeps the old value and puts it back itself.
    const std::string saved = qs::folders::applicationDataPath();
    qs::folders::setApplicationDataPath(appData.path());
    const struct {
        std::string file;
        const char* logged;
    } cases[] = {
        {R"({"clipsize": 7, "Damage": 40, "Damageupgrdes": [1, 2]})", "7"},
        {R"({"clipsize": -7})", "-7"},
        {R"({"clipsize": 1.5})", "gun record: "},
        {"not json", "gun record: "},
        {R"({"clipsize": 3, "pad": ")" + std::string(maxCatalogueBytes, ' ') + "\"}", "gun record: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 40));
        appData.write("creature.json", c.file);
        log.clear();
        // A new component for each file, since the reading happens as it starts; the single step
        // after it is enough for the line to be logged.
        rt->createObject("Demo")->addComponent<JasonDemo>();
        rt->step(0.02f);
        // A good file logs the bare number, negative or not. A fraction, text that is not JSON and
        // a file over the size limit log a line that begins with "gun record: ".
        EXPECT_TRUE(log.containsPrefix(c.logged));
    }
    qs::folders::setApplicationDataPath(saved);
}

/// From the shop to the mission: buy gun 1, upgrade its damage, play level 1 with it, and find the upgraded
/// damage in the shot and in the target's hit points; Mono then reads the purchase from the save file.
TEST_F(ShopTest, ABoughtAndUpgradedGunTakesItsDamageIntoTheMission) {
    std::ifstream in(std::string(QS_SOURCE_DIR) + "/tests/game/shop/buy-upgrade-play.scenario");
    std::stringstream script;
    script << in.rdbuf();
    run(script.str());

    // Mono reads the save file on its own, so the check does not rest on the game's reader
    // agreeing with the game's writer.
    const peer::MonoPeer& mono = peer::MonoPeer::shared();
    ASSERT_TRUE(mono.ready()) << mono.why();
    peer::Output dump = mono("dump " + peer::shellQuoted(SaveLoadManager::filePath()));
    ASSERT_EQ(dump.status, 0) << dump.text;
    auto fields = peer::fields(dump.text);
    EXPECT_EQ(fields["type"], "GameData");
    EXPECT_EQ(fields["carData[1].unlocked"], "1");
    EXPECT_EQ(fields["carData[1].Damageupgradecount"], "1");
    EXPECT_EQ(fields["carData[2].unlocked"], "0");
    // 1500 to begin with, less 800 for the gun and 240 for its first damage upgrade, leaves 460.
    EXPECT_EQ(fields["balance"], std::to_string(1500 - 800 - 240));
}

} // namespace
