#include "setup/MenuWalk.h"

#include "content/AssetBundlescene.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "net/Reachability.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <functional>

namespace game {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
/// Seconds the bot waits at the first screen for a network that is not there.
constexpr double kOfflineWait = 10;

struct Walker {
    qs::Runtime& rt;
    double limit;
    std::string scene;

    explicit Walker(qs::Runtime& runtime, double maxSeconds)
        : rt(runtime), limit(runtime.time().realtimeSinceStartup + maxSeconds),
          scene(runtime.activeSceneName()) {}

    void frame() {
        rt.step(kFrame);
        if (rt.activeSceneName() != scene) {
            scene = rt.activeSceneName();
            rt.step(kFrame); // the new screen's start calls set up what it shows
            qs::log::info("autoplay: screen " + describeScreen(rt));
        }
    }
    /// Runs frames until `done` holds; false at the time limit.
    bool until(const std::function<bool()>& done) {
        while (!done()) {
            if (rt.time().realtimeSinceStartup >= limit) return false;
            frame();
        }
        return true;
    }
    bool reach(const std::string& name) {
        if (until([&] { return rt.activeSceneName() == name; })) return true;
        qs::log::error("autoplay: " + name + " was not reached from " + rt.activeSceneName());
        return false;
    }
    /// The clickable button bound to `operation` (with `argument` unless null), or nullptr.
    qs::Button* find(std::string_view operation, const qs::Json& argument = nullptr) const {
        for (qs::Button* b : rt.findObjectsOfType<qs::Button>())
            if (b->clickable() && b->onClick.binds(operation, argument)) return b;
        return nullptr;
    }
    /// Clicks it as a player would (the click runs in the next frame).
    void click(qs::Button& button, const std::string& what) {
        qs::log::info("autoplay: press " + what);
        rt.post([ref = qs::Ref<qs::Button>(&button)] {
            if (qs::Button* b = ref.get()) b->click(qs::Button::By::Outside);
        });
        frame();
    }
    /// Waits for the button bound to `operation` and clicks it; false at the time limit.
    bool press(std::string_view operation, const std::string& what, const qs::Json& argument = nullptr) {
        qs::Button* b = nullptr;
        if (!until([&] { return (b = find(operation, argument)) != nullptr; })) {
            qs::log::error("autoplay: no " + what + " to press on " + rt.activeSceneName());
            return false;
        }
        click(*b, what);
        return true;
    }
};

} // namespace

std::string describeScreen(qs::Runtime& rt) {
    std::string out = rt.activeSceneName();
    for (qs::Text* t : rt.findObjectsOfType<qs::Text>()) {
        const qs::GameObject& obj = t->gameObject();
        const qs::Transform* parent = obj.transform().parent();
        const bool chapter = parent && parent->gameObject().name().starts_with("Chapter");
        if ((obj.name() == "Title" || obj.name() == "Subtitle" || (chapter && obj.name() == "Name")) &&
            !t->text.empty())
            out += " | " + t->text;
    }
    return out;
}

bool walkToMission(qs::Runtime& rt, int level, double maxSeconds) {
    Walker w(rt, maxSeconds);
    if (!rt.loadSceneNow("termandcondition")) return false;
    w.scene = rt.activeSceneName();
    qs::log::info("autoplay: screen " + describeScreen(rt));

    // The first screen: accept the privacy policy when it is asked, then it goes on by itself. Offline it
    // does not go on; the bot gives up after a while instead of waiting to its time limit.
    double offlineSince = -1;
    bool gaveUp = false;
    if (!w.until([&] {
            if (rt.activeSceneName() != "termandcondition") return true;
            const double now = rt.time().realtimeSinceStartup;
            if (!qs::net::internetReachable()) {
                if (offlineSince < 0) {
                    offlineSince = now;
                    qs::log::info("autoplay: waiting for the network");
                }
                return gaveUp = now - offlineSince >= kOfflineWait;
            }
            offlineSince = -1;
            if (qs::Button* accept = w.find("loadnext")) w.click(*accept, "Accept and play");
            return rt.activeSceneName() != "termandcondition";
        }) ||
        gaveUp) {
        qs::log::info(gaveUp ? "autoplay: stopped: no network: the first screen waits for it"
                             : "autoplay: stopped: the first screen did not lead on");
        return false;
    }
    if (!w.reach("MainMenu")) return false;

    if (!w.press("Play", "Play")) return false;
    if (!w.until([&] { return rt.activeSceneName() != "MainMenu"; })) return false;

    // The gun shop: pick the gun on show.
    if (rt.activeSceneName() == "VehicleSelection" && !w.press("SelectPlayer", "the shop's select button"))
        return false;
    if (!w.reach("LevelSelection")) return false;

    // The downloaded scenes, once a run (the screen downloads its bundles on the first visit only): there and
    // back again.
    static bool scenesVisited = false;
    if (!scenesVisited) {
        scenesVisited = true;
        if (!w.press("loadscene", "Downloaded scenes", "BundleScenes") || !w.reach("BundleScenes"))
            return false;
        w.until([&] {
            qs::net::HttpClient* http = qs::net::HttpClient::current();
            return !http || http->inFlight() == 0;
        });
        qs::log::info("autoplay: " + std::to_string(AssetBundlescene::sceneNames.size()) +
                      " downloaded scenes");
        if (!w.press("loadscene", "Back", "LevelSelection") || !w.reach("LevelSelection")) return false;
    }

    // Level selection: the asked level if it is open, else the highest open one.
    if (!w.until([&] { return w.find("PlayLevel", 1) != nullptr; })) {
        qs::log::error("autoplay: no level is open");
        return false;
    }
    qs::Button* pick = w.find("PlayLevel", level);
    if (!pick) {
        int open = 1;
        for (int n = 1; n <= 30; ++n)
            if (w.find("PlayLevel", n)) open = n;
        qs::log::info("autoplay: level " + std::to_string(level) + " is locked; playing level " +
                      std::to_string(open));
        level = open;
        pick = w.find("PlayLevel", level);
    }
    w.click(*pick, "level " + std::to_string(level));
    return w.reach("MyScene");
}

bool walkBackToMainMenu(qs::Runtime& rt, double maxSeconds) {
    Walker w(rt, maxSeconds);
    if (rt.activeSceneName() != "GameOver") {
        qs::log::error("autoplay: not on the result screen");
        return false;
    }
    if (!w.press("mainmenu", "Main menu")) return false;
    if (!w.reach("MainMenu")) return false;
    w.until([&] { return w.find("Play") != nullptr; });
    qs::log::info("autoplay: back in the main menu");
    return true;
}

} // namespace game
