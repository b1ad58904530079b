/*
 * Runs the gun shop screen: paging through the guns, buying one, and buying its upgrades at prices
 * from a catalogue downloaded when the screen starts. GetValues combines the progress record with
 * the catalogue and redraws captions, bars, gun parts and button colours for the gun at
 * `PlayerID`. UpdateButton and BuyPlayer change the record, save it and refresh the screen. The
 * screen keeps its own copy of the cash in `balance`, which must stay equal to the record's. awake
 * has to store the button colours before greyOut first paints, and no upgrade can be sold until
 * the catalogue has arrived.
 */
#include "shop/VehicleSelection.h"

#include "ads/AdmobManagerInt.h"
#include "state/GameData.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"
#include "shooting/Gun.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "net/Reachability.h"
#include "platform/Settings.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NumberFormat.h"
#include "ui/Text.h"

#include <array>
#include <utility>

namespace {

/// One attribute's place in the record and on the panel, in catalogue order.
struct Upgrade {
    // The two keys are the strings UpdateButton receives from the buttons; the match is exact,
    // including upper and lower case.
    const char* cashKey;
    const char* diamondKey;
    // Upgrades bought so far. It is also the index of the next price, so it runs from 0 to the
    // maximum plus one, where the attribute counts as maxed.
    std::int32_t CarData::*level;
    std::int32_t GameData::*maximum;
    qs::Ref<qs::Text> VehicleSelection::*valueText;
    qs::Ref<qs::Text> VehicleSelection::*cashText;
    qs::Ref<qs::Text> VehicleSelection::*diamondText;
    qs::Ref<qs::Image> VehicleSelection::*bar;
    qs::Ref<qs::GameObject> VehicleSelection::*buttons;
};

using VS = VehicleSelection;
// The position in this table is shared: the same index picks the entry of `carsAttributes`, the
// limit in `CatalogueNeeds::maxima` and the button pair 2k and 2k + 1 in `upgradeButtons`. Moving
// a row here alone would charge one attribute's price for another's upgrade.
const std::array<Upgrade, attributeCount> upgrades{{
    {"damagewithprice", "damagewithDiamond", &CarData::Damageupgradecount, &GameData::maxDamageUpgrade,
     &VS::DamageT, &VS::DamageupgradepriceT, &VS::DamageupgradeDiamondT, &VS::Damagebar,
     &VS::DamageBuyButtons},
    {"clipwithprice", "clipwithDiamond", &CarData::clipsizeupgradecount, &GameData::maxclipsizeupgrade,
     &VS::clipsize, &VS::clipsizeupgradeprice, &VS::clipsizeupgradeDiamond, &VS::clipcbar,
     &VS::ClipBuyButtons},
    {"ammowithprice", "ammowithDiamond", &CarData::AmmoPackupgradeCount, &GameData::maxAmmoPackupgrade,
     &VS::Ammosize, &VS::Ammosizeupgradeprice, &VS::AmmosizeupgradeDiamond, &VS::Ammobar,
     &VS::AmmoBuyButtons},
    {"zoomwithprice", "zoomwithDiamond", &CarData::ZoomupgradeCount, &GameData::maxZoomupgrade, &VS::ZoomSize,
     &VS::AZoomSizeupgradeprice, &VS::ZoomSizeupgradeDiamond, &VS::ZoomBar, &VS::ZoomBuyButtons},
    {"stabilitywithprice", "stabilitywithDiamond", &CarData::Stabilityupgradecount,
     &GameData::maxStabilityUpgrade, &VS::StabilityT, &VS::StabilityupgradepriceT,
     &VS::StabilityupgradeDiamondT, &VS::Stabilitybar, &VS::StabilityBuyButtons},
    {"Rangewithprice", "RangewithDiamond", &CarData::Rangeupgradecount, &GameData::maxRangeUpgrade,
     &VS::RangeT, &VS::RangeupgradepriceT, &VS::RangeupgradeDiamondT, &VS::Rangebar, &VS::RangeBuyButtons},
    {"Reloadwithprice", "ReloadwithDiamond", &CarData::Reloadtimeupgradecount,
     &GameData::maxReloadTimeUpgrade, &VS::ReloadtimeT, &VS::ReloadupgradepriceT, &VS::ReloadupgradeDiamondT,
     &VS::Reloadbar, &VS::ReloadtimeBuyButtons},
}};

void setText(const qs::Ref<qs::Text>& text, std::string value) {
    if (qs::Text* t = text.get()) t->text = std::move(value);
}

/// A price's sign (the "$" or the diamond), the child "Icon" of the button that `caption` labels: shown
/// beside a price, gone with "Maxed".
void showPriceSign(const qs::Ref<qs::Text>& caption, bool shown) {
    // The sign is looked up from the caption: its parent is the button, and the direct children of
    // that button are searched. A missing caption or a caption without a parent leaves everything
    // as it is.
    qs::Text* text = caption.get();
    qs::Transform* button = text ? text->transform().parent() : nullptr;
    if (!button) return;
    for (qs::Transform* child : button->children())
        if (child->gameObject().name() == "Icon") child->gameObject().setActive(shown);
}

/// The text of the first object called `name` at or below `root`, depth first.
qs::Text* textNamed(qs::Transform& root, std::string_view name) {
    // An object with the right name but no text component does not end the search; its children
    // are still tried.
    if (root.gameObject().name() == name)
        if (auto* t = root.gameObject().getComponent<qs::Text>()) return t;
    for (qs::Transform* child : root.children())
        if (qs::Text* t = textNamed(*child, name)) return t;
    return nullptr;
}

void setActive(const qs::Ref<qs::GameObject>& obj, bool active) {
    if (qs::GameObject* o = obj.get()) o->setActive(active);
}

template <class T>
const T* at(const std::vector<T>& v, std::int64_t i) {
    // The sign is tested before the cast, so a negative index gives null like one past the end.
    // The pointer leads into the vector itself and is good only until that vector changes, which
    // for the catalogue means until WaitForRequest refills it.
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)] : nullptr;
}

/// The entry of `table` at `index`, or nothing (the catalogue reader makes this impossible for the indices
/// the shop reads; the check keeps a bad table from ever being read out of range).
std::optional<std::int32_t> entry(const std::vector<std::int32_t>& table, std::int64_t index) {
    if (const std::int32_t* v = at(table, index)) return *v;
    return std::nullopt;
}

// Turns the record's upgrade limits into the table lengths readCatalogue insists on. GetValues,
// greyOut and UpdateButton index the tables by levels bounded by these same limits, so a catalogue
// that passes has an entry for each price they look up.
CatalogueNeeds needsOf(const GameData& record) {
    CatalogueNeeds needs;
    needs.guns = GameData::carCount;
    for (std::size_t k = 0; k < attributeCount; ++k)
        needs.maxima[k] = record.*upgrades[k].maximum;
    return needs;
}

qs::kit::FollowCamera* followCamera(qs::Runtime& rt) {
    return rt.findObjectOfType<qs::kit::FollowCamera>();
}

} // namespace

// Gives the live record inside the singleton, not a copy, so a write through it changes the
// player's progress at once. Callers must handle null, which has already been logged here.
GameData* shopRecord() {
    if (SingltonClass* holder = SingltonClass::Instance.get()) return &holder->data;
    qs::log::error("gun shop: there is no progress record");
    return nullptr;
}

// ----------------------------------------------------------------------------------------------------------
// The screen's own state

CarData* VehicleSelection::car(int index) const {
    // Unlike shopRecord this stays silent when there is no record; callers get null for that and
    // for an index outside the list.
    SingltonClass* holder = SingltonClass::Instance.get();
    GameData* record = holder ? &holder->data : nullptr;
    if (!record || index < 0 || static_cast<std::size_t>(index) >= record->carData.size()) return nullptr;
    return &record->carData[static_cast<std::size_t>(index)];
}

bool VehicleSelection::owned(int index) const {
    // Without a record a gun counts as not owned, so the shop shows it as locked.
    const CarData* c = car(index);
    return c && c->unlocked;
}

const Cars* VehicleSelection::catalogueEntry() const {
    // Null while the catalogue is loading or after it was refused, because `jsonplayer` is empty
    // then; callers take that as "no prices".
    return at(jsonplayer, PlayerID);
}

void VehicleSelection::showModel(int index, bool shown) {
    if (const auto* model = at(Players, index)) setActive(*model, shown);
}

void VehicleSelection::ownershipDisplay() {
    // Sets all three objects on every call, so the result does not depend on which gun was on show
    // before. It reads the record, so a purchase has to set `unlocked` before calling it.
    const bool mine = owned(PlayerID);
    setActive(UPgradebutton, mine);
    setActive(BuyButton, !mine);
    setActive(LockImage, !mine);
}

void VehicleSelection::awake() {
    instance = this;
    // Only the owned case is handled here; for a gun not yet bought the three objects keep the
    // state the scene gave them.
    if (owned(PlayerID)) {
        setActive(UPgradebutton, true);
        setActive(BuyButton, false);
        setActive(LockImage, false);
    }
    // Keeps the original colours so that greyOut can restore them. A button without an image still
    // gets an entry, white, because greyOut finds a colour by the button's position and a gap
    // would shift the later ones.
    for (const auto& b : upgradeButtons) {
        const qs::Button* button = b.get();
        const qs::Image* image = button ? button->gameObject().getComponent<qs::Image>() : nullptr;
        buttonColors_.push_back(image ? image->color : qs::Color::white());
    }
    const qs::Image* buy = BuyButton ? BuyButton->getComponent<qs::Image>() : nullptr;
    // The buy button's colour goes last, after those of the upgrade buttons; greyOut reads it from
    // the end of the list.
    buttonColors_.push_back(buy ? buy->color : qs::Color::white());
}

void VehicleSelection::onDestroy() {
    // The shop's scene is going: the gun on show stays the next mission's for the rest of the run.
    if (instance.get() == this) lastGun_ = PlayerID;
}

void VehicleSelection::start() {
    qs::Runtime& rt = gameObject().runtime();
    rt.setTimeScale(1);
    showModel(PlayerID, true);
    // Without a record, `balance` and `Diamond` keep the values they already had, and those are
    // shown.
    if (GameData* record = shopRecord()) {
        balance = record->balance;
        Diamond = record->Diamonds;
    }
    setText(balanceText, qs::ui::formatMoney(balance));
    setText(DiamondText, qs::ui::groupThousands(Diamond));
    ChangeGunCamera();
    // The catalogue is not here yet, so this greys the upgrade buttons, while the buy button can
    // already be judged from the gun's own price.
    greyOut();

    const qs::Settings& settings = qs::Settings::global();
    path = settings.getString("catalogue-host") + "/game/creature.json";
    qs::net::RequestOptions options;
    options.owner = this;
    // The same limit readCatalogue applies to the text, so an oversized answer need not be
    // downloaded in full first.
    options.maxBodyBytes = maxCatalogueBytes;
    options.timeoutSeconds = static_cast<double>(settings.getInt("catalogue-timeout-seconds"));
    setText(catalogueText, "Loading prices...");
    // Returns without waiting: the player can page and buy guns while the coroutine waits for the
    // answer.
    startCoroutine(WaitForRequest(qs::net::get(path, options)));
}

qs::Coroutine VehicleSelection::WaitForRequest(std::shared_ptr<qs::net::Request> request) {
    // The coroutine holds its own shared pointer to the request, so the request is still alive
    // when the wait ends and its text is read.
    co_await *request;
    jsonstring = request->text();
    // Emptied before anything is checked, so each failure below ends with no catalogue and the
    // error branch can be chosen by `empty()` alone.
    jsonplayer.clear();
    std::string why;
    if (request->failed()) {
        why = path + ": " + request->error();
    } else if (GameData* record = shopRecord()) {
        qs::data::DataError error;
        error.file = path;
        // An empty result means refusal, with the reason in `error`. The limits are taken from the
        // record now, at the moment of checking.
        jsonplayer = readCatalogue(jsonstring, needsOf(*record), error);
        if (jsonplayer.empty()) why = error.message();
    } else {
        why = path + ": there is no progress record to check it against";
    }
    catalogueDone_ = true;
    if (jsonplayer.empty()) {
        qs::log::error("gun catalogue: " + why + "; the shop sells no upgrades until its next visit");
        setText(catalogueText, "Upgrade prices are not available now. Please come back later.");
    } else {
        qs::log::info("gun catalogue: " + std::to_string(jsonplayer.size()) + " guns from " + path);
        setText(catalogueText, "");
    }
    // Redraws after success and failure alike: with a catalogue the prices replace the dashes and
    // affordable buttons get their colours back, without one the dashes and the grey stay.
    GetValues();
}

// ----------------------------------------------------------------------------------------------------------
// Paging and picking

void VehicleSelection::NextPlayer() {
    // The size is cast to int before 1 is taken off, so an empty list gives -1 and not a huge
    // unsigned number. With five guns `PlayerID` stops at 4.
    if (PlayerID < static_cast<int>(Players.size()) - 1) ++PlayerID;
    showModel(PlayerID, true);
    if (const int* p = at(Prices, PlayerID)) setText(price, qs::ui::groupThousands(*p));
    // At the last gun this hides the neighbour, already hidden, and the gun on show stays.
    if (PlayerID >= 1) showModel(PlayerID - 1, false);
    ownershipDisplay();
    GetValues();
    ChangeGunCamera();
}

void VehicleSelection::PrevsPlayer() {
    if (PlayerID >= 1) {
        // The old model is hidden before `PlayerID` moves, since the calls after the decrement all
        // refer to the new gun. At the first gun only the camera is reset.
        showModel(PlayerID, false);
        if (const auto* panel = at(PlayerSpecs, PlayerID - 1)) setActive(*panel, true);
        --PlayerID;
        if (const int* p = at(Prices, PlayerID)) setText(price, qs::ui::groupThousands(*p));
        showModel(PlayerID, true);
        ownershipDisplay();
        GetValues();
    }
    ChangeGunCamera();
}

void VehicleSelection::SelectPlayer() {
    // Counts from 1, unlike `PlayerID`, and is set even when the gun turns out to be locked.
    player = PlayerID + 1;
    if (!owned(PlayerID)) {
        // Say why nothing happens: the gun has to be bought first.
        setActive(lockedDialog, true);
        return;
    }
    showModel(PlayerID, false);
    setActive(Loading, true);
    // The choice travels on through onDestroy, which stores `PlayerID` in `lastGun_` when this
    // scene goes.
    gameObject().runtime().loadScene("LevelSelection");
}

void VehicleSelection::BUyButtonClick() {
    // The model stays hidden as long as the question is open; BUyButtonNOClick, a completed
    // purchase and NoCashOkButton each bring it back.
    showModel(PlayerID, false);
    if (qs::Text* question = buyQuestion.get()) {
        // The gun's name as its figures panel shows it.
        const auto* panel = at(PlayerSpecs, PlayerID);
        const qs::Text* name = panel && panel->get() ? textNamed(panel->get()->transform(), "Name") : nullptr;
        const int* cost = at(Prices, PlayerID);
        // Built from the parts that exist: with both it reads "Buy the", the name, "for" and the
        // price, without a name "Buy this gun for" and the price, and without a price the "for"
        // part is dropped.
        question->text =
            (name && !name->text.empty() ? "Buy the " + name->text : std::string("Buy this gun")) +
            (cost ? " for " + qs::ui::formatMoney(*cost) : std::string()) + "?";
    }
    setActive(BuyDialouge, true);
}

void VehicleSelection::BUyButtonNOClick() {
    showModel(PlayerID, true);
    setActive(BuyDialouge, false);
}

void VehicleSelection::BuyPlayer() {
    GameData* record = shopRecord();
    CarData* gun = car(PlayerID);
    const int* cost = at(Prices, PlayerID);
    // Testing `unlocked` here keeps a second press from charging again for the same gun. A price
    // equal to the balance is enough, so 500 buys a gun that costs 500.
    if (record && gun && cost && !gun->unlocked && *cost <= balance) {
        gun->unlocked = true;
        ownershipDisplay();
        // The screen's copy is reduced first and then written over the record's: with 1000 and a
        // price of 300 both end at 700. This is right only while the two agree beforehand, which
        // start and UpdateButton see to.
        balance -= *cost;
        record->balance = balance;
        // Saved after both the unlock and the payment, so the stored record cannot hold one
        // without the other.
        SaveLoadManager::SaveData(*record);
        setText(balanceText, qs::ui::formatMoney(balance));
        showModel(PlayerID, true);
        setActive(BuyDialouge, false);
    } else {
        // The message replaces the question: one dialog at a time.
        showModel(PlayerID, false);
        setActive(BuyDialouge, false);
        setActive(NoCashDialouge, true);
    }
    // The smaller balance may put upgrades out of reach, and GetValues, which would otherwise
    // repaint the buttons, is not called on this path.
    greyOut();
}

void VehicleSelection::NoCashOkButton() {
    setActive(NoCashDialouge, false);
    // The purchase dialog is gone: the gun comes back on show.
    showModel(PlayerID, true);
}

void VehicleSelection::back() {
    if (AdmobManagerInt* ads = AdmobManagerInt::Instance())
        ads->ShowAd();
    else
        qs::log::error("gun shop: there is no interstitial manager to ask for an ad");
    gameObject().runtime().loadScene("Mainmenu");
}

// ----------------------------------------------------------------------------------------------------------
// Panels and cameras

void VehicleSelection::openGunUpdatepannel() {
    // backtogunselection is the exact reverse of these steps and also resets the camera, which
    // GunpartCamera may have moved close to a part.
    setActive(GunSelectionPannel, false);
    setActive(GunUpgradePannel, true);
    // The gun's name and figures sit where the upgrades' title is.
    if (const auto* figures = at(PlayerSpecs, PlayerID)) setActive(*figures, false);
}

void VehicleSelection::openBulletUpdatepannel() {
    setActive(BulletUpgradePannel, true);
}

void VehicleSelection::backtogunselection() {
    ChangeGunCamera();
    setActive(GunSelectionPannel, true);
    setActive(GunUpgradePannel, false);
    if (const auto* figures = at(PlayerSpecs, PlayerID)) setActive(*figures, true);
}

void VehicleSelection::EnableMenu(qs::GameObject* activeMenu) {
    // Closes all seven button groups first, so at most one of them is open afterwards. A null
    // argument just closes them.
    for (const Upgrade& u : upgrades)
        setActive(this->*u.buttons, false);
    if (activeMenu) activeMenu->setActive(true);
}

void VehicleSelection::EnableMenuAt(int index) {
    // The index is the attribute's place in `upgrades`: 0 opens the damage buttons, 3 the zoom
    // buttons. Any index outside the table closes all groups.
    const bool known = index >= 0 && static_cast<std::size_t>(index) < upgrades.size();
    EnableMenu(known ? (this->*upgrades[static_cast<std::size_t>(index)].buttons).get() : nullptr);
}

void VehicleSelection::ChangeGunCamera() {
    if (qs::kit::FollowCamera* cam = followCamera(gameObject().runtime())) {
        cam->target = Gunscameras;
        // The wide view of the whole gun; GunpartCamera comes in to 10 for a single part.
        cam->distance = 30;
    }
}

void VehicleSelection::GunpartCamera(int number) {
    qs::kit::FollowCamera* cam = followCamera(gameObject().runtime());
    const qs::Ref<qs::Transform>* target = at(gunpartcam, number);
    // Both are checked before either field is written, so a bad part number leaves the camera
    // where it was.
    if (!cam || !target) return;
    cam->target = *target;
    cam->distance = 10;
}

// ----------------------------------------------------------------------------------------------------------
// The redraw and the upgrades

void VehicleSelection::GetValues() {
    const CarData* c = car(PlayerID);
    const GameData* record = shopRecord();
    // Nothing at all is redrawn without a record or an entry for this gun, not even the button
    // colours.
    if (!c || !record) return;
    const Cars* cat = catalogueEntry();
    const test* asset = data1.get();
    const qs::kit::Gun* gun = asset ? asset->gunOf(PlayerID) : nullptr;
    // Must loop by reference: the attribute's index is worked out further down from the address of
    // `u` within the table, and a copy would have an unrelated address.
    for (const Upgrade& u : upgrades) {
        // Magazine and spare ammunition come from the gun asset, not the catalogue, so they are
        // shown without prices too. They stand before the "Maxed" test because a maxed attribute
        // skips the rest of the loop body.
        if (gun && u.valueText == &VS::clipsize) setText(clipsize, std::to_string(gun->magazineCapacity));
        if (gun && u.valueText == &VS::Ammosize) setText(Ammosize, std::to_string(gun->spareAmmo));
        const std::int32_t level = c->*u.level;
        // Each level fills a quarter of the bar: level 2 gives 0.5 and level 4 gives 1. With a
        // maximum of 3, level 4 is the one reached by the last purchase.
        if (qs::Image* bar = (this->*u.bar).get()) bar->setFillAmount(static_cast<float>(level) * 0.25f);
        // Strictly greater, because the level equal to the maximum still has a price. With a
        // maximum of 3, levels 0 to 3 can each be upgraded once more, and level 4 shows "Maxed".
        if (level > record->*u.maximum) {
            setText(this->*u.cashText, "Maxed");
            setText(this->*u.diamondText, "Maxed");
            showPriceSign(this->*u.cashText, false);
            showPriceSign(this->*u.diamondText, false);
            continue;
        }
        const CarsAttribute& a = carsAttributes[static_cast<std::size_t>(&u - upgrades.data())];
        const auto cash = cat ? entry(cat->*a.cash, level) : std::nullopt;
        const auto diamonds = cat ? entry(cat->*a.diamond, level) : std::nullopt;
        // A dash without a currency sign means the price is unknown, which is different from a
        // price of 0, shown as a number with its sign.
        setText(this->*u.cashText, cash ? qs::ui::groupThousands(*cash) : "-");
        setText(this->*u.diamondText, diamonds ? qs::ui::groupThousands(*diamonds) : "-");
        showPriceSign(this->*u.cashText, cash.has_value());
        showPriceSign(this->*u.diamondText, diamonds.has_value());
    }
    writeFigures(PlayerID);
    if (const Gunparts* parts = at(gunpart, PlayerID)) {
        // Parts are hidden first and then one per list is shown, chosen by level: stability picks
        // the grip, zoom the scope and clip size the `maxine` entry. At stability level 2,
        // `grip[2]` is shown and the other three of the first four stay hidden.
        for (auto* list : {&parts->grip, &parts->scope, &parts->maxine})
            for (int i = 0; i < 4; ++i)
                if (const auto* part = at(*list, i)) setActive(*part, false);
        if (const auto* p = at(parts->grip, c->Stabilityupgradecount)) setActive(*p, true);
        if (const auto* p = at(parts->scope, c->ZoomupgradeCount)) setActive(*p, true);
        if (const auto* p = at(parts->maxine, c->clipsizeupgradecount)) setActive(*p, true);
    }
    greyOut();
}

void VehicleSelection::writeFigures(int index) {
    const test* asset = data1.get();
    const qs::kit::Gun* gun = asset ? asset->gunOf(index) : nullptr;
    const qs::kit::Bullet* bullet = asset ? asset->bulletOf(index) : nullptr;
    const auto* panel = at(PlayerSpecs, index);
    qs::GameObject* details = panel ? panel->get() : nullptr;
    // The line needs the gun, the bullet and the panel together; if one is missing the old text
    // stays.
    if (!gun || !bullet || !details) return;
    qs::Text* line = textNamed(details->transform(), "Line");
    if (!line) return;
    // The magnification of the narrowest zoom level, against the normal 60 degree view.
    float narrowest = 60;
    // A smaller field of view means a stronger zoom. Entries of 0 or less are skipped, which also
    // keeps the division below away from zero; with no usable entry the result is 1x.
    for (float fov : gun->zoomLevels)
        if (fov > 0) narrowest = std::min(narrowest, fov);
    // A narrowest view of 15 degrees gives 60 / 15, shown as 4x; 25 degrees gives 2.4, which
    // rounds to 2x. Stability is a fraction shown in hundredths, so 0.85 becomes 85.
    const int zoom = static_cast<int>(std::lround(60.0f / narrowest));
    const int stability = static_cast<int>(std::lround(gun->stability * 100.0f));
    line->text = "Damage " + std::to_string(bullet->Damage) + "  -  magazine " +
                 std::to_string(gun->magazineCapacity) + "  -  spare " + std::to_string(gun->spareAmmo) +
                 "  -  zoom " + std::to_string(zoom) + "x  -  stability " + std::to_string(stability);
}

void VehicleSelection::greyOut() {
    const GameData* record = SingltonClass::Instance ? &SingltonClass::Instance->data : nullptr;
    const CarData* c = record ? car(PlayerID) : nullptr;
    const Cars* cat = catalogueEntry();
    // Restores the stored colour or applies the grey. Objects without an image, and positions with
    // no stored colour, are left alone.
    auto paint = [this](const qs::GameObject* obj, std::size_t colour, bool payable) {
        qs::Image* image = obj ? obj->getComponent<qs::Image>() : nullptr;
        if (image && colour < buttonColors_.size())
            image->color = payable ? buttonColors_[colour] : greyedButton;
    };
    for (std::size_t k = 0; k < attributeCount; ++k) {
        const Upgrade& u = upgrades[k];
        const CarsAttribute& a = carsAttributes[k];
        const std::int32_t level = c ? c->*u.level : 0;
        // True only when there is a record, a gun entry, a catalogue and a level still for sale.
        // Prices are looked up only then, so the comparisons with `record` below cannot meet a
        // null record: they are cut short by the empty price.
        const bool open = c && cat && level <= record->*u.maximum;
        const auto cash = open ? entry(cat->*a.cash, level) : std::nullopt;
        const auto diamonds = open ? entry(cat->*a.diamond, level) : std::nullopt;
        for (std::size_t side = 0; side < 2; ++side) {
            const qs::Button* button = nullptr;
            // Cash and diamond buttons alternate in the list: clip size, at k = 1, has its cash
            // button at 2 and its diamond button at 3.
            if (const auto* b = at(upgradeButtons, static_cast<std::int64_t>(2 * k + side)))
                button = b->get();
            const bool payable =
                side == 0 ? cash && *cash <= record->balance : diamonds && *diamonds <= record->Diamonds;
            paint(button ? &button->gameObject() : nullptr, 2 * k + side, payable);
        }
    }
    const int* cost = at(Prices, PlayerID);
    // The last stored colour belongs to the buy button. With nothing stored, position 0 fails the
    // range check in `paint` and the button is not touched.
    paint(BuyButton.get(), buttonColors_.empty() ? 0 : buttonColors_.size() - 1, cost && *cost <= balance);
}

void VehicleSelection::UpdateButton(std::string button) {
    GameData* record = shopRecord();
    CarData* c = car(PlayerID);
    // The loop finds the attribute that owns the key. Refusals and the completed sale all leave it
    // by `break`, so the redraw below runs in each case; an unknown key sells nothing and also
    // ends in the redraw.
    for (std::size_t k = 0; k < attributeCount && record && c; ++k) {
        const Upgrade& u = upgrades[k];
        const bool withCash = button == u.cashKey;
        if (!withCash && button != u.diamondKey) continue;

        const std::int32_t level = c->*u.level;
        const std::int32_t maximum = record->*u.maximum;
        // The same limit as in GetValues: with a maximum of 3, a press at level 4 is ignored.
        if (level > maximum) break;
        const Cars* cat = catalogueEntry();
        const CarsAttribute& a = carsAttributes[k];
        // The price is looked up again from the catalogue by level and not taken from the caption,
        // so what the screen displays has no influence on the charge.
        const auto cost = cat ? entry(withCash ? cat->*a.cash : cat->*a.diamond, level) : std::nullopt;
        if (!cost) {
            qs::log::warning("gun shop: no catalogue price for " + button + " of gun " +
                             std::to_string(PlayerID) + "; nothing is sold");
            break;
        }
        // A reference into the record, so the subtraction further down is the actual payment.
        std::int32_t& purse = withCash ? record->balance : record->Diamonds;
        if (purse < *cost) {
            setActive(NoCashDialouge, true);
            break;
        }
        test* asset = data1.get();
        qs::kit::Bullet* bullet = asset ? asset->bulletOf(PlayerID) : nullptr;
        qs::kit::Gun* gun = asset ? asset->gunOf(PlayerID) : nullptr;
        const std::vector<std::int32_t>& values = cat->*a.values;
        // New figures are read at the level before the purchase: the first damage upgrade uses
        // entry 0 for both its value and its price. This must therefore stay ahead of the
        // increment below. Zoom and stability change no asset here, only their captions later.
        switch (a.attribute) {
        case Attribute::Damage:
            if (bullet) bullet->Damage = entry(values, level).value_or(bullet->Damage);
            break;
        case Attribute::ClipSize:
            if (gun) {
                gun->magazineCapacity = entry(values, level).value_or(gun->magazineCapacity);
                gun->ammoInMagazine = gun->magazineCapacity; // a copy of the template starts with it full
            }
            break;
        case Attribute::AmmoPack:
            if (gun) gun->spareAmmo = entry(values, level).value_or(gun->spareAmmo);
            break;
        default:
            break;
        }
        purse -= *cost;
        // Keeps the screen's copy of the cash in step. BuyPlayer writes that copy over the
        // record's balance, so without this line the next gun purchase would hand back the money
        // spent on upgrades.
        if (withCash) balance -= *cost;
        const std::int32_t after = ++(c->*u.level);
        switch (a.attribute) {
        case Attribute::Damage:
            if (withCash && bullet) setText(DamageT, std::to_string(bullet->Damage));
            break;
        case Attribute::ClipSize:
            if (gun) setText(clipsize, std::to_string(gun->magazineCapacity));
            break;
        case Attribute::AmmoPack:
            if (gun) setText(Ammosize, std::to_string(gun->spareAmmo));
            break;
        case Attribute::Zoom:
            // Shows the value at the new level, capped at the maximum: with a maximum of 3, going
            // from 3 to 4 shows entry 3 again.
            if (auto v = entry(values, after > maximum ? after - 1 : after))
                setText(ZoomSize, std::to_string(*v));
            break;
        case Attribute::Stability:
            if (withCash)
                if (auto v = entry(values, after)) setText(StabilityT, std::to_string(*v));
            break;
        default:
            break;
        }
        // Comes after the payment and the new level are both in the record, so they are stored
        // together.
        SaveLoadManager::SaveData(*record);
        break;
    }
    // Draws the next price or "Maxed" and repaints the buttons, since one purchase can make the
    // other attributes unaffordable as well.
    GetValues();
    if (record) {
        setText(balanceText, qs::ui::formatMoney(record->balance));
        setText(DiamondText, qs::ui::groupThousands(record->Diamonds));
    }
}

// These strings are the names under which scene files reach the members, so renaming a member must
// leave its string alone. Odd spellings such as "PrevsPlayer" are part of those names.
void VehicleSelection::describe(qs::TypeBuilder<VehicleSelection>& t) {
    t.field("UPgradebutton", &VS::UPgradebutton)
        .field("Loading", &VS::Loading)
        .field("PlayerID", &VS::PlayerID)
        .field("Diamond", &VS::Diamond)
        .field("DiamondText", &VS::DiamondText)
        .field("balance", &VS::balance)
        .field("balanceText", &VS::balanceText)
        .field("Players", &VS::Players)
        .field("player", &VS::player)
        .field("Prices", &VS::Prices)
        .field("price", &VS::price)
        .field("PlayerSpecs", &VS::PlayerSpecs)
        .field("BuyDialouge", &VS::BuyDialouge)
        .field("buyQuestion", &VS::buyQuestion)
        .field("NoCashDialouge", &VS::NoCashDialouge)
        .field("BuyButton", &VS::BuyButton)
        .field("lockedDialog", &VS::lockedDialog)
        .field("LockImage", &VS::LockImage)
        .field("data1", &VS::data1)
        .field("DamageBuyButtons", &VS::DamageBuyButtons)
        .field("ClipBuyButtons", &VS::ClipBuyButtons)
        .field("AmmoBuyButtons", &VS::AmmoBuyButtons)
        .field("ZoomBuyButtons", &VS::ZoomBuyButtons)
        .field("StabilityBuyButtons", &VS::StabilityBuyButtons)
        .field("RangeBuyButtons", &VS::RangeBuyButtons)
        .field("ReloadtimeBuyButtons", &VS::ReloadtimeBuyButtons)
        .field("DamageT", &VS::DamageT)
        .field("DamageupgradepriceT", &VS::DamageupgradepriceT)
        .field("DamageupgradeDiamondT", &VS::DamageupgradeDiamondT)
        .field("Damagebar", &VS::Damagebar)
        .field("clipsize", &VS::clipsize)
        .field("clipsizeupgradeprice", &VS::clipsizeupgradeprice)
        .field("clipsizeupgradeDiamond", &VS::clipsizeupgradeDiamond)
        .field("clipcbar", &VS::clipcbar)
        .field("Ammosize", &VS::Ammosize)
        .field("Ammosizeupgradeprice", &VS::Ammosizeupgradeprice)
        .field("AmmosizeupgradeDiamond", &VS::AmmosizeupgradeDiamond)
        .field("Ammobar", &VS::Ammobar)
        .field("ZoomSize", &VS::ZoomSize)
        .field("AZoomSizeupgradeprice", &VS::AZoomSizeupgradeprice)
        .field("ZoomSizeupgradeDiamond", &VS::ZoomSizeupgradeDiamond)
        .field("ZoomBar", &VS::ZoomBar)
        .field("StabilityT", &VS::StabilityT)
        .field("StabilityupgradepriceT", &VS::StabilityupgradepriceT)
        .field("StabilityupgradeDiamondT", &VS::StabilityupgradeDiamondT)
        .field("Stabilitybar", &VS::Stabilitybar)
        .field("RangeT", &VS::RangeT)
        .field("RangeupgradepriceT", &VS::RangeupgradepriceT)
        .field("RangeupgradeDiamondT", &VS::RangeupgradeDiamondT)
        .field("Rangebar", &VS::Rangebar)
        .field("ReloadtimeT", &VS::ReloadtimeT)
        .field("ReloadupgradepriceT", &VS::ReloadupgradepriceT)
        .field("ReloadupgradeDiamondT", &VS::ReloadupgradeDiamondT)
        .field("Reloadbar", &VS::Reloadbar)
        .field("GunUpgradePannel", &VS::GunUpgradePannel)
        .field("GunSelectionPannel", &VS::GunSelectionPannel)
        .field("BulletUpgradePannel", &VS::BulletUpgradePannel)
        .field("jsonstring", &VS::jsonstring)
        .field("gunpart", &VS::gunpart)
        .field("gunpartcam", &VS::gunpartcam)
        .field("Gunscameras", &VS::Gunscameras)
        .field("upgradeButtons", &VS::upgradeButtons)
        .field("catalogueText", &VS::catalogueText)
        .field("greyedButton", &VS::greyedButton)
        .operation("NextPlayer", &VS::NextPlayer)
        .operation("PrevsPlayer", &VS::PrevsPlayer)
        .operation("SelectPlayer", &VS::SelectPlayer)
        .operation("BUyButtonClick", &VS::BUyButtonClick)
        .operation("BUyButtonNOClick", &VS::BUyButtonNOClick)
        .operation("BuyPlayer", &VS::BuyPlayer)
        .operation("NoCashOkButton", &VS::NoCashOkButton)
        .operation("back", &VS::back)
        .operation("openGunUpdatepannel", &VS::openGunUpdatepannel)
        .operation("openBulletUpdatepannel", &VS::openBulletUpdatepannel)
        .operation("backtogunselection", &VS::backtogunselection)
        // A binding's argument is a plain value, so the scene names the group by its attribute's place.
        .operation("EnableMenu", &VS::EnableMenuAt)
        .operation("ChangeGunCamera", &VS::ChangeGunCamera)
        .operation("GunpartCamera", &VS::GunpartCamera)
        .operation("GetValues", &VS::GetValues)
        .operation("UpdateButton", &VS::UpdateButton);
}

// ----------------------------------------------------------------------------------------------------------

void GunStand::update() {
    // Scaled by the frame time, so the speed does not depend on the frame rate: 90 degrees per
    // second over a frame of 0.02 seconds turns the stand by 1.8 degrees.
    const float step = degreesPerSecond * gameObject().runtime().time().deltaTime;
    // The step is multiplied from the left, so it is applied after the existing rotation and a
    // tilted stand still turns about the fixed up axis.
    transform().setRotation(qs::Quat::angleAxis(step, qs::Vec3::up()) * transform().rotation());
}

void NoNetworkPanel::update() {
    // Checked on every update, so the panel appears when the connection is lost and goes again
    // when it returns.
    if (qs::GameObject* p = panel.get()) p->setActive(!qs::net::internetReachable());
}
