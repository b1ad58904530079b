// The autoplay bot.
//
// [SECTION] frames and clicks   [SECTION] what the bot sees   [SECTION] aiming   [SECTION] one mission
// [SECTION] the road of a level   [SECTION] every level

#include "setup/Autoplay.h"

#include "setup/GameSetup.h"
#include "setup/MenuWalk.h"

#include "menus/LevelSelection.h"
#include "mission/DamageManager.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/MissionLinks.h"
#include "mission/MissionTriggers.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "shooting/Bullet.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"
#include "shooting/HitReceiver.h"
#include "shooting/ShootingRules.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"
#include "render/InputState.h"
#include "ui/Button.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <unordered_map>

namespace game {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// [SECTION] frames and clicks ------------------------------------------------------------------------------

struct Frames {
    qs::Runtime& rt;
    double limit; // engine time at which the bot gives up
    std::string scene;

    bool timeLeft() const { return rt.time().realtimeSinceStartup < limit; }

    void run(int n) {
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
        run(1);
        return true;
    }
};

// [SECTION] what the bot sees ------------------------------------------------------------------------------

/// Where the characters were over the last frames, so that the bot can tell how they move.
class Watch {
public:
    void observe(qs::Runtime& rt) {
        const double now = rt.time().time;
        for (const char* tag : {"Enemy", "prisoner", "civilian"}) {
            for (qs::GameObject* obj : rt.findGameObjectsWithTag(tag)) {
                Track& t = tracks_[qs::Ref<qs::GameObject>(obj).handle()];
                if (!t.seen.empty() && t.seen.back().time == now) continue;
                t.seen.push_back({now, obj->transform().position()});
                if (t.seen.size() > 12) t.seen.pop_front();
            }
        }
    }

    /// The velocity over about the last `frames` frames (zero while too little was seen).
    qs::Vec3 velocity(const qs::GameObject& obj, std::size_t frames = 4, std::size_t back = 0) const {
        auto it = tracks_.find(qs::Ref<qs::GameObject>(const_cast<qs::GameObject*>(&obj)).handle());
        if (it == tracks_.end() || it->second.seen.size() < frames + back + 1) return {};
        const auto& s = it->second.seen;
        const Sample& last = s[s.size() - 1 - back];
        const Sample& first = s[s.size() - 1 - back - frames];
        const double dt = last.time - first.time;
        return dt > 1e-6 ? (last.where - first.where) / static_cast<float>(dt) : qs::Vec3{};
    }

    /// True when the character moves steadily (the lead will hold) or stands.
    bool steady(const qs::GameObject& obj) const {
        return qs::distance(velocity(obj, 3, 0), velocity(obj, 3, 3)) < 0.4f;
    }

private:
    struct Sample {
        double time;
        qs::Vec3 where;
    };
    struct Track {
        std::deque<Sample> seen;
    };
    std::unordered_map<qs::Handle, Track> tracks_;
};

bool alive(const qs::GameObject& character) {
    auto* dm = character.getComponent<DamageManager>();
    return dm && dm->hp > 0;
}

qs::Vec3 headOf(qs::GameObject& target) {
    if (qs::Transform* head = target.transform().find("Head"))
        if (auto* c = head->gameObject().getComponent<qs::Collider>(); c && c->inWorld())
            return c->bounds().center;
    return target.transform().position() + qs::Vec3{0, 1.6f, 0};
}

/// The places where a target or prisoner gets away: escape volumes and pick-up points.
std::vector<qs::Vec3> escapes(qs::Runtime& rt) {
    std::vector<qs::Vec3> out;
    for (levelfailed* volume : rt.findObjectsOfType<levelfailed>())
        out.push_back(volume->transform().position());
    for (qs::GameObject* pickup : rt.findGameObjectsWithTag("drop"))
        out.push_back(pickup->transform().position());
    return out;
}

float flatDistance(qs::Vec3 a, qs::Vec3 b) {
    return qs::Vec3{a.x - b.x, 0, a.z - b.z}.length();
}

// [SECTION] aiming -----------------------------------------------------------------------------------------

struct Shot {
    qs::GameObject* target = nullptr;
    qs::Vec3 point;  // where the head will be when the bullet arrives
    float range = 0; // metres from the muzzle
};

/// Where to aim at `target` so that the gun's next bullet meets its head: its velocity carried over the
/// bullet's time of flight (from the gun's ballistics, drag and wind included) and the frame before the shot
/// leaves.
Shot lead(qs::GameObject& target, qs::kit::Gun& gun, qs::Vec3 muzzle, const Watch& watch, float frameTime) {
    const qs::Vec3 head = headOf(target);
    const qs::Vec3 v = watch.velocity(target);
    qs::Vec3 point = head;
    for (int i = 0; i < 3; ++i) {
        qs::Vec3 impact;
        float flight = 0;
        if (!gun.impactAt(qs::distance(gun.sight().position(), point), impact, flight))
            flight = qs::distance(muzzle, point) / 300.0f; // beyond the bullet's reach: no good lead exists
        point = head + v * (flight + 1.5f * frameTime);
    }
    return {&target, point, qs::distance(muzzle, point)};
}

/// True when nothing but the target stands in the line of fire now, and no civilian can walk into it
/// before the bullet passes.
bool clearLine(qs::Runtime& rt, const Shot& shot, qs::Vec3 muzzle, float muzzleSpeed, const Watch& watch,
               std::string& outWhy) {
    qs::PhysicsWorld* world = qs::PhysicsWorld::of(rt);
    const qs::Vec3 path = shot.point - muzzle;
    qs::RaycastHit hit;
    if (world && world->raycast(muzzle, path, hit, shot.range + 1, qs::kDefaultRaycastLayers,
                                qs::QueryTriggers::Ignore)) {
        const qs::GameObject* who = qs::kit::characterOf(*hit.gameObject());
        if (who != shot.target && hit.distance < shot.range - 0.3f) {
            outWhy = "the line of fire to " + shot.target->name() + " meets " + hit.gameObject()->name();
            return false;
        }
    }
    const float flight = shot.range / muzzleSpeed;
    for (qs::GameObject* civilian : rt.findGameObjectsWithTag("civilian")) {
        if (!alive(*civilian)) continue;
        const qs::Vec3 at = civilian->transform().position();
        const qs::Vec3 v = watch.velocity(*civilian);
        for (int i = 0; i <= 40; ++i) {
            const float s = static_cast<float>(i) / 40;
            const qs::Vec3 bullet = muzzle + path * s;
            const qs::Vec3 there = at + v * (s * flight + 2 * kFrame);
            if (flatDistance(bullet, there) < 0.9f && bullet.y > there.y - 0.2f &&
                bullet.y < there.y + 2.1f) {
                outWhy = "civilian " + civilian->name() + " could cross the line of fire";
                return false;
            }
        }
    }
    return true;
}

// [SECTION] one mission ------------------------------------------------------------------------------------

class MissionPlayer {
public:
    MissionPlayer(qs::Runtime& rt, double maxSeconds)
        : frames_{rt, rt.time().realtimeSinceStartup + maxSeconds, rt.activeSceneName()}, rt_(rt) {}

    AutoplayResult play() {
        started_ = rt_.time().time;
        const std::uint64_t scene = rt_.sceneLoadCount();
        double idleSince = -1, blockedSince = -1;
        std::string lastBlock;
        while (frames_.timeLeft() && rt_.sceneLoadCount() == scene) {
            watch_.observe(rt_);
            GamePlay* mission = GamePlay::instance.get();
            if (!mission) return stop("the mission scene has no mission controller");
            if (!mission::networkReachable()) return stop("no network: the rifle fires only online");
            auto* control = rt_.findObjectOfType<qs::kit::FireControl>();
            qs::kit::Gun* gun = control ? control->currentGun() : nullptr;
            if (!gun) return stop("the player holds no gun");
            if (mission->IsPause) { // the pause panel or the briefing: nothing moves
                if (!frames_.click("Canvas/Briefing/OK")) frames_.click("Canvas/Pause/Resume");
                frames_.run(1);
                continue;
            }
            const std::vector<qs::GameObject*> order = targets(*mission);
            if (order.empty()) {
                // Every target is down or none has come yet: the result, a walker or a ring course is due.
                if (idleSince < 0) idleSince = rt_.time().time;
                if (rt_.time().time - idleSince > 45)
                    return stop("nothing left to shoot and the mission goes on (" +
                                std::to_string(mission->EnemyCount) + " of the needed targets killed)");
                frames_.run(1);
                continue;
            }
            idleSince = -1;
            if (gun->ammoInMagazine == 0 && gun->spareAmmo == 0) return stop("out of ammunition");
            if (gun->reloading() || gun->sinceLastShot() < gun->fireInterval) {
                frames_.run(1);
                continue;
            }
            const qs::Vec3 muzzle = gun->sight().position();
            const auto* round = gun->bullet ? gun->bullet->getComponent<qs::kit::Bullet>() : nullptr;
            const float speed = round ? std::max(round->muzzleVelocity, 1.0f) : 800.0f;
            const float frameTime = kFrame * rt_.time().timeScale;
            std::optional<Shot> chosen;
            std::string why;
            for (qs::GameObject* t : order) {
                if (!watch_.steady(*t) && rt_.time().time - steadyWait_[t] < 0.6) continue;
                Shot shot = lead(*t, *gun, muzzle, watch_, frameTime);
                if (clearLine(rt_, shot, muzzle, speed, watch_, why)) {
                    chosen = shot;
                    break;
                }
            }
            if (!chosen) {
                if (blockedSince < 0) blockedSince = rt_.time().time;
                if (!why.empty() && why != lastBlock) qs::log::info("autoplay: holding fire: " + why);
                lastBlock = why;
                if (rt_.time().time - blockedSince > 60) return stop("no clear line of fire for a minute");
                frames_.run(1);
                continue;
            }
            blockedSince = -1;
            lastBlock.clear();
            fire(*control, *chosen);
        }
        result_.seconds = rt_.time().time - started_;
        if (rt_.sceneLoadCount() == scene) return stop("out of time");
        return result_;
    }

private:
    /// The living targets, the one nearest to getting away first (or the nearest to the player when the
    /// level has no escape); prisoners once they run.
    std::vector<qs::GameObject*> targets(const GamePlay& mission) {
        const std::vector<qs::Vec3> out = escapes(rt_);
        const qs::Vec3 player = mission.player ? mission.player->transform().position() : qs::Vec3{};
        std::vector<std::pair<float, qs::GameObject*>> ranked;
        auto rank = [&](qs::GameObject* t) {
            if (!alive(*t)) return;
            float key = flatDistance(player, t->transform().position());
            if (!out.empty()) {
                key = 1e9f;
                for (qs::Vec3 e : out)
                    key = std::min(key, flatDistance(e, t->transform().position()));
            }
            ranked.push_back({key, t});
            if (!steadyWait_.count(t)) steadyWait_[t] = rt_.time().time;
        };
        for (qs::GameObject* t : rt_.findGameObjectsWithTag("Enemy"))
            rank(t);
        if (mission.FirstFire && !out.empty())
            for (qs::GameObject* p : rt_.findGameObjectsWithTag("prisoner"))
                rank(p);
        std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<qs::GameObject*> order;
        for (auto& r : ranked)
            order.push_back(r.second);
        return order;
    }

    void fire(qs::kit::FireControl& control, const Shot& shot) {
        auto* dm = shot.target->getComponent<DamageManager>();
        qs::Ref<DamageManager> hp = dm;
        const std::string name = shot.target->name();
        const bool counts = shot.target->compareTag("Enemy");
        // The aim goes in as the player's movement, so that a recording of the input holds it.
        const qs::Vec2 turn = control.aimMovementTo(shot.point);
        qs::gameInput().aimYaw += turn.x;
        qs::gameInput().aimPitch += turn.y;
        qs::gameInput().tap(qs::actions::kFire1);
        frames_.run(1);
        ++result_.shots;
        for (int i = 0; i < 600 && qs::kit::Bullet::inFlight() > 0 && frames_.timeLeft(); ++i) {
            frames_.run(1);
            watch_.observe(rt_);
        }
        const bool down = hp && hp->hp <= 0; // a target gone without its hit points (a mine) is no kill
        std::string landed = "missed";
        if (qs::GameObject* struck = qs::kit::Bullet::lastStrike().object.get())
            landed = "missed, struck " + struck->name();
        for (const auto& f : qs::kit::HitFeedbackQueue::get().take())
            if (f.kind == qs::kit::HitFeedback::Kind::Effect)
                landed = "struck at (" + std::to_string(f.point.x) + ", " + std::to_string(f.point.y) + ", " +
                         std::to_string(f.point.z) + ")";
        qs::log::info("autoplay: shot at " + name + " " + std::to_string(static_cast<int>(shot.range)) +
                      " m: " + (down ? "killed" : landed));
        if (down && counts) ++result_.kills;
    }

    AutoplayResult stop(const std::string& why) {
        result_.seconds = rt_.time().time - started_;
        result_.stopped = why;
        qs::log::error("autoplay: stopped: " + why);
        return result_;
    }

    Frames frames_;
    qs::Runtime& rt_;
    Watch watch_;
    AutoplayResult result_;
    double started_ = 0;
    std::unordered_map<qs::GameObject*, double> steadyWait_; // when the bot first wanted each target
};

// [SECTION] the road of a level ----------------------------------------------------------------------------

/// The result screen's outcome, once it has settled.
void readResult(qs::Runtime& rt, AutoplayResult& result) {
    Frames settle{rt, rt.time().realtimeSinceStartup + 10, rt.activeSceneName()};
    settle.run(120);
    result.finished = rt.activeSceneName() == "GameOver";
    if (result.finished) {
        qs::GameObject* complete = rt.findByPath("Canvas/LevelComplete");
        result.outcome = complete ? "complete" : "failed";
    }
    result.score = result.outcome == "complete" ? GameOver::Score : 0; // only a completed mission pays
    if (auto saved = SaveLoadManager::LoadData()) result.savedBalance = saved->balance;
}

/// From wherever the game is to the result screen of `level`.
AutoplayResult playLevel(qs::Runtime& rt, int level, double maxSeconds) {
    AutoplayResult result;
    // The screens up to the mission, as a player goes (game/setup/MenuWalk.cpp).
    if (!walkToMission(rt, level, maxSeconds)) {
        result.stopped = "the screens did not lead to the mission";
        return result;
    }
    if (LevelSelection::chosenLevel() != level)
        qs::log::info("autoplay: level " + std::to_string(level) + " is locked; playing level " +
                      std::to_string(LevelSelection::chosenLevel()));
    level = LevelSelection::chosenLevel();
    const int balanceBefore = SingltonClass::Instance ? SingltonClass::Instance->data.balance : 0;
    Frames frames{rt, rt.time().realtimeSinceStartup + maxSeconds, rt.activeSceneName()};
    frames.run(2);
    if (!GamePlay::instance || rt.activeSceneName() != "MyScene") {
        result.stopped = "the mission did not start";
        qs::log::error("autoplay: stopped: the mission did not start");
        return result;
    }
    qs::log::info("autoplay: level " + std::to_string(level) + ", " +
                  std::to_string(rt.findGameObjectsWithTag("Enemy").size()) + " targets in sight");
    if (!frames.click("Canvas/Briefing/OK")) qs::log::warning("autoplay: no briefing to dismiss");
    result = playMission(rt, maxSeconds);
    result.balanceBefore = balanceBefore;
    if (result.stopped.empty()) readResult(rt, result);
    return result;
}

} // namespace

AutoplayResult playMission(qs::Runtime& runtime, double maxSeconds) {
    return MissionPlayer(runtime, maxSeconds).play();
}

AutoplayResult autoplay(qs::Runtime& rt, int level, double maxSeconds) {
    AutoplayResult result = playLevel(rt, level, maxSeconds);
    qs::log::info("autoplay: " + result.outcome + " after " + std::to_string(result.shots) + " shots, " +
                  std::to_string(result.kills) + " kills, score " + std::to_string(result.score) +
                  "; balance " + std::to_string(result.balanceBefore) + " -> " +
                  std::to_string(result.savedBalance) + " in the save file");
    return result;
}

// [SECTION] every level ------------------------------------------------------------------------------------

bool autoplayAll(qs::Runtime& rt, double maxSecondsPerLevel) {
    int completed = 0;
    for (int level = 1; level <= 30; ++level) {
        AutoplayResult r = playLevel(rt, level, maxSecondsPerLevel);
        if (r.stopped.empty() && !walkBackToMainMenu(rt)) r.stopped = "the result screen did not lead back";
        if (r.outcome == "complete") ++completed;
        std::printf("level %2d: %-10s shots %2d  kills %2d  %6.1f s  score %4d%s%s\n", level,
                    r.outcome.c_str(), r.shots, r.kills, r.seconds, r.score,
                    r.stopped.empty() ? "" : "  stopped: ", r.stopped.c_str());
        std::fflush(stdout);
        if (!r.stopped.empty() && r.stopped.rfind("no network", 0) == 0) break; // no level can go on
    }
    std::printf("%d of 30 levels completed\n", completed);
    return completed == 30;
}

} // namespace game
