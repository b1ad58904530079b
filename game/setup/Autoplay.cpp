#include "setup/Autoplay.h"

#include "setup/GameSetup.h"

#include "menus/LevelSelection.h"
#include "mission/DamageManager.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "shooting/Bullet.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"
#include "shooting/HitReceiver.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "physics/Collider.h"
#include "render/InputState.h"
#include "ui/Button.h"

namespace game {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Bot {
    qs::Runtime& rt;
    double limit;
    std::string scene;

    bool timeLeft() const { return rt.time().realtimeSinceStartup < limit; }

    void frames(int n) {
        for (int i = 0; i < n && timeLeft(); ++i) {
            // While the configuration answer or another request is on its way, a frame waits for the
            // network for up to its own length, so the bot never plays ahead of the answers.
            if (qs::net::HttpClient* http = qs::net::HttpClient::current(); http && http->inFlight() > 0)
                http->waitForActivity(static_cast<int>(kFrame * 1000));
            rt.step(kFrame);
            if (rt.activeSceneName() != scene) {
                scene = rt.activeSceneName();
                qs::log::info("autoplay: screen " + scene);
            }
        }
    }

    /// Clicks a button as a player would, if it is there and clickable.
    bool click(std::string_view path) {
        qs::GameObject* obj = rt.findByPath(path);
        auto* button = obj ? obj->getComponent<qs::Button>() : nullptr;
        if (!button || !button->clickable()) return false;
        rt.post([ref = qs::Ref<qs::Button>(button)] {
            if (qs::Button* b = ref.get()) b->click();
        });
        frames(1);
        return true;
    }

    /// The nearest living target, or nullptr.
    qs::GameObject* nextTarget(qs::Vec3 from) const {
        qs::GameObject* best = nullptr;
        float bestDistance = 0;
        for (qs::GameObject* t : rt.findGameObjectsWithTag("Enemy")) {
            auto* dm = t->getComponent<DamageManager>();
            if (!dm || dm->hp <= 0) continue;
            float d = qs::distance(from, t->transform().position());
            if (!best || d < bestDistance) best = t, bestDistance = d;
        }
        return best;
    }
};

qs::Vec3 headOf(qs::GameObject& target) {
    if (qs::Transform* head = target.transform().find("Head"))
        if (auto* c = head->gameObject().getComponent<qs::Collider>(); c && c->inWorld())
            return c->bounds().center;
    return target.transform().position() + qs::Vec3{0, 1.6f, 0};
}

} // namespace

AutoplayResult autoplay(qs::Runtime& rt, int level, double maxSeconds) {
    AutoplayResult result;
    Bot bot{rt, rt.time().realtimeSinceStartup + maxSeconds, rt.activeSceneName()};
    if (!rt.loadSceneNow("termandcondition")) return result;
    qs::log::info("autoplay: screen termandcondition");
    bot.scene = "termandcondition";
    bot.frames(10);
    const int balanceBefore = SingltonClass::Instance ? SingltonClass::Instance->data.balance : 0;

    chooseLevel(rt, level);
    bot.frames(1);
    rt.loadScene("MyScene");
    bot.frames(2);
    if (!GamePlay::instance) {
        qs::log::error("autoplay: the mission did not start");
        return result;
    }
    qs::log::info("autoplay: level " + std::to_string(level) + ", " +
                  std::to_string(rt.findGameObjectsWithTag("Enemy").size()) + " targets");
    if (!bot.click("Canvas/Briefing/OK")) qs::log::warning("autoplay: no briefing to dismiss");

    while (bot.timeLeft() && rt.activeSceneName() == "MyScene") {
        auto* control = rt.findObjectOfType<qs::kit::FireControl>();
        qs::kit::Gun* gun = control ? control->currentGun() : nullptr;
        qs::GameObject* target = gun ? bot.nextTarget(gun->transform().position()) : nullptr;
        if (!target) {
            bot.frames(30); // every target is down: wait for the result
            continue;
        }
        if (gun->reloading() || gun->sinceLastShot() < gun->fireInterval) {
            bot.frames(1);
            continue;
        }
        if (gun->ammoInMagazine == 0 && gun->spareAmmo == 0) {
            qs::log::info("autoplay: out of ammunition");
            break;
        }
        auto* dm = target->getComponent<DamageManager>();
        const float range = qs::distance(gun->transform().position(), target->transform().position());
        control->aimAt(headOf(*target));
        qs::gameInput().tap(qs::actions::kFire1);
        bot.frames(1);
        ++result.shots;
        while (qs::kit::Bullet::inFlight() > 0 && bot.timeLeft())
            bot.frames(1);
        const bool down = dm->hp <= 0;
        std::string landed = "missed";
        for (const auto& f : qs::kit::HitFeedbackQueue::get().take())
            if (f.kind == qs::kit::HitFeedback::Kind::Effect)
                landed = "struck at (" + std::to_string(f.point.x) + ", " + std::to_string(f.point.y) + ", " +
                         std::to_string(f.point.z) + ")";
        qs::log::info("autoplay: shot at " + target->name() + " " + std::to_string(static_cast<int>(range)) +
                      " m: " + (down ? "killed" : landed));
        if (down) ++result.kills;
    }
    bot.frames(120); // the result screen settles
    result.finished = rt.activeSceneName() == "GameOver";
    result.score = GameOver::Score;
    if (result.finished) {
        qs::GameObject* complete = rt.findByPath("Canvas/LevelComplete");
        result.outcome = complete ? "complete" : "failed";
    }
    if (auto saved = SaveLoadManager::LoadData()) result.savedBalance = saved->balance;
    qs::log::info("autoplay: " + result.outcome + " after " + std::to_string(result.shots) + " shots, " +
                  std::to_string(result.kills) + " kills, score " + std::to_string(result.score) +
                  "; balance " + std::to_string(balanceBefore) + " -> " +
                  std::to_string(result.savedBalance) + " in the save file");
    return result;
}

} // namespace game
