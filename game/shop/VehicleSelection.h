#pragma once
// The gun shop screen ("VehicleSelection"): pages through the guns, shows each one's model, price, ownership
// and upgrade panel, buys guns with cash, sells the seven upgrades for cash or diamonds, and picks the gun
// for the next mission. The catalogue of upgrade steps and prices is downloaded at every start of the scene;
// the progress record is saved after every purchase. Its latest instance carries the gun last on show to the
// next mission; the reference outlives the screen's scene.
//
// [SECTION] fields   [SECTION] operations   [SECTION] hand-over

#include "shop/Cars.h"
#include "shop/test.h"

#include "core/Behaviour.h"
#include "core/Color.h"
#include "core/Coroutine.h"
#include "core/GameObject.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs {
class Text;
class Image;
class Button;
namespace net {
class Request;
}
} // namespace qs
class GameData;
class CarData;

class VehicleSelection : public qs::Behaviour {
public:
    // [SECTION] fields (scene data unless said otherwise)

    /// The shop screen created last; set when its object is created, never cleared.
    static inline qs::Ref<VehicleSelection> instance;

    qs::Ref<qs::GameObject> UPgradebutton; ///< opens the upgrade panel; shown only for an owned gun
    qs::Ref<qs::GameObject> Loading;       ///< shown when leaving for level selection
    /// Gun index of the gun on show: the gun the next mission uses.
    int PlayerID = 0;
    int Diamond = 0; ///< the player's diamonds, copied when the scene starts
    qs::Ref<qs::Text> DiamondText;
    int balance = 0; ///< the screen's copy of the record's cash
    qs::Ref<qs::Text> balanceText;
    /// The gun models by gun index; only the one on show is active.
    std::vector<qs::Ref<qs::GameObject>> Players;
    int player = 0; ///< PlayerID + 1 of the gun last picked; nothing reads it
    /// Cash price of each gun.
    std::vector<int> Prices;
    qs::Ref<qs::Text> price;
    std::vector<qs::Ref<qs::GameObject>> PlayerSpecs;
    qs::Ref<qs::GameObject> BuyDialouge;
    /// The buy dialog's question, naming the gun on show and its price ("Buy the Ranger for $800?").
    qs::Ref<qs::Text> buyQuestion;
    qs::Ref<qs::GameObject> NoCashDialouge; ///< not enough cash or diamonds
    qs::Ref<qs::GameObject> BuyButton;
    /// Says why "Play" does nothing on a gun not owned yet.
    qs::Ref<qs::GameObject> lockedDialog;
    qs::Ref<qs::GameObject> LockImage;
    qs::Ref<test> data1;
    qs::Ref<qs::GameObject> DamageBuyButtons, ClipBuyButtons, AmmoBuyButtons, ZoomBuyButtons,
        StabilityBuyButtons, RangeBuyButtons, ReloadtimeBuyButtons;
    // The upgrade panel: per attribute its value text, cash price text, diamond price text and level bar.
    qs::Ref<qs::Text> DamageT, DamageupgradepriceT, DamageupgradeDiamondT;
    qs::Ref<qs::Image> Damagebar;
    qs::Ref<qs::Text> clipsize, clipsizeupgradeprice, clipsizeupgradeDiamond;
    qs::Ref<qs::Image> clipcbar;
    qs::Ref<qs::Text> Ammosize, Ammosizeupgradeprice, AmmosizeupgradeDiamond;
    qs::Ref<qs::Image> Ammobar;
    qs::Ref<qs::Text> ZoomSize, AZoomSizeupgradeprice, ZoomSizeupgradeDiamond;
    qs::Ref<qs::Image> ZoomBar;
    qs::Ref<qs::Text> StabilityT, StabilityupgradepriceT, StabilityupgradeDiamondT;
    qs::Ref<qs::Image> Stabilitybar;
    qs::Ref<qs::Text> RangeT, RangeupgradepriceT, RangeupgradeDiamondT;
    qs::Ref<qs::Image> Rangebar;
    qs::Ref<qs::Text> ReloadtimeT, ReloadupgradepriceT, ReloadupgradeDiamondT;
    qs::Ref<qs::Image> Reloadbar;
    qs::Ref<qs::GameObject> GunUpgradePannel, GunSelectionPannel, BulletUpgradePannel;
    /// The catalogue document as it came (not scene data).
    std::string jsonstring;
    /// The parsed catalogue by gun index (not scene data); empty until a usable one has arrived.
    std::vector<Cars> jsonplayer;
    std::vector<Gunparts> gunpart;
    std::vector<qs::Ref<qs::Transform>> gunpartcam;
    qs::Ref<qs::Transform> Gunscameras;
    /// The fourteen upgrade buttons in the order of the upgrade keys (cash, then diamonds, attribute by
    /// attribute): greyed while the player cannot pay.
    std::vector<qs::Ref<qs::Button>> upgradeButtons;
    /// Says while the catalogue is loading, and when it could not be loaded.
    qs::Ref<qs::Text> catalogueText;
    /// Colour of a button the player cannot pay for.
    qs::Color greyedButton{0.35f, 0.35f, 0.38f, 1};

    // [SECTION] operations

    void awake() override;
    void start() override;
    void onDestroy() override;

    void NextPlayer();
    void PrevsPlayer();
    /// Picks an owned gun on show and goes to level selection; an unowned one only sets `player`.
    void SelectPlayer();
    void BUyButtonClick();
    void BUyButtonNOClick();
    /// Buys the gun on show if it is not owned and the cash covers its price; else shows `NoCashDialouge`.
    void BuyPlayer();
    void NoCashOkButton();
    /// Asks for an interstitial, then goes back to the main menu.
    void back();
    void openGunUpdatepannel();
    void openBulletUpdatepannel();
    void backtogunselection();
    /// Hides the seven purchase-button groups, then shows `activeMenu`.
    void EnableMenu(qs::GameObject* activeMenu);
    void ChangeGunCamera();
    void GunpartCamera(int number);
    /// The redraw for the gun on show: bars, price texts ("Maxed" past the limit, "-" without a catalogue),
    /// the clip-size and ammo-pack texts, the visible gun parts and the greyed buttons.
    void GetValues();
    /// The upgrade purchase of one of the fourteen keys ("damagewithprice", "clipwithDiamond"...), then the
    /// redraw and both balance texts, whatever happened.
    void UpdateButton(std::string button);

    /// The catalogue load has finished (with a catalogue or without one).
    bool catalogueDone() const { return catalogueDone_; }

    static void describe(qs::TypeBuilder<VehicleSelection>& t);

    // [SECTION] hand-over

    /// The gun index the next mission uses: the one on show in the shop created last (also after its scene is
    /// gone), or nothing when no shop was shown in this run.
    static std::optional<int> chosenGun() {
        if (VehicleSelection* shop = instance.get()) return shop->PlayerID;
        return lastGun_;
    }
    /// Sets the gun the next mission uses while no shop is on show (a replay starting a mission again).
    static void setChosenGun(std::optional<int> gun) { lastGun_ = gun; }
    /// Forgets the choice (tests).
    static void forget() {
        instance.reset();
        lastGun_.reset();
    }

private:
    qs::Coroutine WaitForRequest(std::shared_ptr<qs::net::Request> request);
    void ownershipDisplay();
    void showModel(int index, bool shown);
    bool owned(int index) const;
    CarData* car(int index) const;
    const Cars* catalogueEntry() const;
    void greyOut();
    /// Rewrites the figures line of gun `index` (damage, magazine, spare, zoom, stability) from its
    /// templates, which carry the upgrades bought.
    void writeFigures(int index);
    void EnableMenuAt(int index);
    std::string path;
    bool catalogueDone_ = false;
    std::vector<qs::Color> buttonColors_;
    static inline std::optional<int> lastGun_;
};

/// The record of the progress holder, or null (logged) when the game has none.
GameData* shopRecord();

/// Keeps its object turning about the vertical axis (the gun models' stand).
class GunStand : public qs::Behaviour {
public:
    float degreesPerSecond = 30;
    void update() override;
    static void describe(qs::TypeBuilder<GunStand>& t) {
        t.field("degreesPerSecond", &GunStand::degreesPerSecond);
    }
};

/// Shows `panel` exactly while the device has no network connection (the shop's "no internet" notice).
class NoNetworkPanel : public qs::Behaviour {
public:
    qs::Ref<qs::GameObject> panel;
    void update() override;
    static void describe(qs::TypeBuilder<NoNetworkPanel>& t) { t.field("panel", &NoNetworkPanel::panel); }
};

/// Reads one gun record from "creature.json" of the application data folder and logs its clip size.
class JasonDemo : public qs::Behaviour {
public:
    void start() override;

private:
    std::string path;
    std::string jsonstring;
};

void registerShopTypes();
