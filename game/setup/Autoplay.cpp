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
#include "mission/ScoreManager.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "shooting/Bullet.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"
#include "shooting/HitReceiver.h"
#include "shooting/ShootingRules.h"

#include "audio/SoundScape.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"
#include "render/InputState.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <unordered_map>

namespace game {

BotProfile BotProfile::human(std::uint64_t seed) {
    BotProfile p;
    p.name = "human";
    // A player with a scope: about half a second to settle on a target after picking it, an aim that errs by
    // half a milliradian (5 cm at 100 m) and sways by a third of one, runners' speeds misjudged by a fifth,
    // and no sight through walls.
    p.reactionSeconds = 0.45;
    p.reactionSpread = 0.5;
    p.aimErrorMrad = 0.5f;
    p.swayMrad = 0.35f;
    p.leadError = 0.2f;
    p.seesHidden = false;
    // An unsteady aim keeps well clear of bystanders.
    p.civilianMargin = 1.6f;
    p.beyondTarget = 60;
    p.seed = seed;
    return p;
}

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
            if (qs::Button* b = ref.get()) b->click(qs::Button::By::Outside);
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
    qs::Vec3 point;   // where the head will be when the bullet arrives
    float range = 0;  // metres from the muzzle
    float flight = 0; // seconds the bullet takes to get there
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
    float flight = 0;
    qs::Vec3 impact;
    if (!gun.impactAt(qs::distance(gun.sight().position(), point), impact, flight))
        flight = qs::distance(muzzle, point) / 300.0f;
    return {&target, point, qs::distance(muzzle, point), flight};
}

/// True when nothing but the target stands in the line of fire now, and no civilian can walk into it
/// before the bullet passes.
bool clearLine(qs::Runtime& rt, const Shot& shot, qs::Vec3 muzzle, float muzzleSpeed, const Watch& watch,
               float margin, float beyond, std::string& outWhy) {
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
    // Drag makes the real flight longer than the muzzle speed says; a person's run is judged from a few
    // frames, so a civilian may be up to a quarter past where they head.
    const float flight = std::max(shot.flight, shot.range / muzzleSpeed);
    const qs::kit::ShotReport& report = qs::kit::Gun::lastReport();
    for (qs::GameObject* civilian : rt.findGameObjectsWithTag("civilian")) {
        if (!alive(*civilian)) continue;
        const qs::Vec3 at = civilian->transform().position();
        // A civilian takes flight when the last shot's report reaches it: until it has heard and got going,
        // where it will run cannot be told.
        if (report.serial > 0 &&
            rt.time().time <
                report.time + qs::distance(report.origin, at) / qs::SoundScape::kSpeedOfSound + 1.5) {
            outWhy = "civilian " + civilian->name() + " has not yet heard the last shot";
            return false;
        }
        const qs::Vec3 v = watch.velocity(*civilian);
        // Past the target too, as far as `beyond`: where a miss flies on.
        const float reach = 1 + std::max(beyond, 0.0f) / std::max(shot.range, 1.0f);
        for (const float late : {1.0f, 1.25f}) {
            // Bullet and civilian both move in straight lines along the path's fraction s, so their closest
            // approach on the ground is found exactly (a fixed sampling of a long path steps over a person).
            const qs::Vec3 from = muzzle - (at + v * (2 * kFrame));
            const qs::Vec3 rate = path - v * (late * flight);
            const float rate2 = rate.x * rate.x + rate.z * rate.z;
            float s = rate2 > 1e-9f ? -(from.x * rate.x + from.z * rate.z) / rate2 : 0;
            s = std::clamp(s, 0.0f, reach);
            const qs::Vec3 bullet = muzzle + path * s;
            const qs::Vec3 there = at + v * (late * s * flight + 2 * kFrame);
            if (flatDistance(bullet, there) < margin && bullet.y > there.y - 0.2f &&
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
    MissionPlayer(qs::Runtime& rt, double maxSeconds, const BotProfile& profile)
        : frames_{rt, rt.time().realtimeSinceStartup + maxSeconds, rt.activeSceneName()}, rt_(rt),
          profile_(profile), draws_(profile.seed) {}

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
                // The first pull of the trigger sets every civilian running, off the way they strolled: the
                // first shot keeps a wider berth.
                // A crowd that never parts that far makes a person settle for the plain berth, and for less
                // room behind the target, after a while.
                const bool longBlocked = blockedSince >= 0 && rt_.time().time - blockedSince > 15;
                const float margin = mission->FirstFire || longBlocked
                                         ? profile_.civilianMargin
                                         : std::max(profile_.civilianMargin, 2.0f);
                const float beyond = longBlocked ? profile_.beyondTarget / 2 : profile_.beyondTarget;
                if (clearLine(rt_, shot, muzzle, speed, watch_, margin, beyond, why)) {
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
            // A person takes a moment to settle on a target before the shot (less for a follow-up).
            if (chosen->target != aimingAt_.get()) {
                aimingAt_ = chosen->target;
                readyAt_ = rt_.time().time + reaction();
            }
            if (rt_.time().time < readyAt_) {
                frames_.run(1);
                continue;
            }
            fire(*control, erred(*chosen, muzzle));
            readyAt_ = rt_.time().time + 0.5 * reaction();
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
            if (!profile_.seesHidden && !inSight(*t)) return;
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

    /// True when a line from the player's eye meets the target (its head or its chest) before anything else.
    bool inSight(qs::GameObject& target) {
        auto* control = rt_.findObjectOfType<qs::kit::FireControl>();
        qs::kit::Gun* gun = control ? control->currentGun() : nullptr;
        qs::PhysicsWorld* world = qs::PhysicsWorld::of(rt_);
        if (!gun || !world) return true;
        const qs::Vec3 eye = gun->sight().position();
        for (qs::Vec3 point : {headOf(target), target.transform().position() + qs::Vec3{0, 1.2f, 0}}) {
            const qs::Vec3 d = point - eye;
            qs::RaycastHit hit;
            if (!world->raycast(eye, d, hit, d.length() + 1, qs::kDefaultRaycastLayers,
                                qs::QueryTriggers::Ignore))
                return true;
            if (qs::kit::characterOf(*hit.gameObject()) == &target || hit.distance > d.length() - 0.3f)
                return true;
        }
        return false;
    }

    double reaction() {
        if (profile_.reactionSeconds <= 0 && profile_.reactionSpread <= 0) return 0;
        return profile_.reactionSeconds +
               std::uniform_real_distribution<double>(0, profile_.reactionSpread)(draws_);
    }

    /// The shot as the profile's hands and eyes make it: the lead misjudged, the aim off by its error and
    /// its sway, across the line of sight.
    Shot erred(Shot shot, qs::Vec3 eye) {
        if (profile_.leadError <= 0 && profile_.aimErrorMrad <= 0 && profile_.swayMrad <= 0) return shot;
        std::normal_distribution<float> unit(0, 1);
        const qs::Vec3 head = headOf(*shot.target);
        shot.point = head + (shot.point - head) * (1 + profile_.leadError * unit(draws_));
        qs::Vec3 along = shot.point - eye;
        const float range = along.length();
        if (range < 0.01f) return shot;
        along = along / range;
        qs::Vec3 right = qs::cross(qs::Vec3{0, 1, 0}, along);
        if (right.length() < 1e-3f) right = {1, 0, 0};
        right = right / right.length();
        const qs::Vec3 up = qs::cross(along, right);
        const double t = rt_.time().time;
        const float sx = profile_.swayMrad * static_cast<float>(std::sin(2 * 3.14159265 * 0.23 * t + 0.7));
        const float sy = profile_.swayMrad * static_cast<float>(std::cos(2 * 3.14159265 * 0.17 * t));
        const float ex = profile_.aimErrorMrad * unit(draws_) + sx;
        const float ey = profile_.aimErrorMrad * unit(draws_) + sy;
        shot.point = shot.point + (right * ex + up * ey) * (range / 1000);
        return shot;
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
        if (ScoreManager* keeper = ScoreManager::instance.get()) result_.hits = keeper->hits;
        result_.stopped = why;
        qs::log::error("autoplay: stopped: " + why);
        return result_;
    }

    Frames frames_;
    qs::Runtime& rt_;
    BotProfile profile_;
    std::mt19937_64 draws_;
    qs::Ref<qs::GameObject> aimingAt_;
    double readyAt_ = 0;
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
        if (!complete)
            if (qs::GameObject* why = rt.findByPath("Canvas/LevelFailed/Why"))
                if (auto* text = why->getComponent<qs::Text>()) result.why = text->text;
        result.hits = GameOver::Hits;
    }
    result.score = result.outcome == "complete" ? GameOver::Score : 0; // only a completed mission pays
    if (auto saved = SaveLoadManager::LoadData()) result.savedBalance = saved->balance;
}

/// From wherever the game is to the result screen of `level`.
AutoplayResult playLevel(qs::Runtime& rt, int level, double maxSeconds, const BotProfile& profile) {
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
    result = playMission(rt, maxSeconds, profile);
    result.balanceBefore = balanceBefore;
    if (result.stopped.empty()) readResult(rt, result);
    return result;
}

} // namespace

AutoplayResult playMission(qs::Runtime& runtime, double maxSeconds, const BotProfile& profile) {
    return MissionPlayer(runtime, maxSeconds, profile).play();
}

AutoplayResult autoplay(qs::Runtime& rt, int level, double maxSeconds, const BotProfile& profile) {
    AutoplayResult result = playLevel(rt, level, maxSeconds, profile);
    qs::log::info("autoplay: " + result.outcome + " after " + std::to_string(result.shots) + " shots, " +
                  std::to_string(result.kills) + " kills, score " + std::to_string(result.score) +
                  "; balance " + std::to_string(result.balanceBefore) + " -> " +
                  std::to_string(result.savedBalance) + " in the save file");
    return result;
}

// [SECTION] every level ------------------------------------------------------------------------------------

bool autoplayAll(qs::Runtime& rt, double maxSecondsPerLevel, const BotProfile& profile) {
    int completed = 0;
    for (int level = 1; level <= 30; ++level) {
        AutoplayResult r = playLevel(rt, level, maxSecondsPerLevel, profile);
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

bool surveyLevels(qs::Runtime& rt, const BotProfile& profile, int runs, std::uint64_t firstSeed) {
    // Every level open: the survey plays each one, not the road to it.
    if (!rt.loadSceneNow("termandcondition")) return false;
    Frames{rt, rt.time().realtimeSinceStartup + 10, rt.activeSceneName()}.run(5);
    if (SingltonClass* holder = SingltonClass::Instance.get()) holder->data.levelsUnlocked = 31;
    std::printf("Bot profile %s, %d runs a level, seeds %llu to %llu.\n\n", profile.name.c_str(), runs,
                static_cast<unsigned long long>(firstSeed),
                static_cast<unsigned long long>(firstSeed + static_cast<std::uint64_t>(runs) - 1));
    std::printf("| level | won | escapes | other failures | shots | hit rate | time of a win (s) | play per "
                "win (s) |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    bool allFinished = true;
    for (int level = 1; level <= 30; ++level) {
        int won = 0, escaped = 0, otherwise = 0, shots = 0, hits = 0;
        double winSeconds = 0, playSeconds = 0;
        for (int run = 0; run < runs; ++run) {
            const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(run);
            qs::random::seed(seed * 1000 + static_cast<std::uint64_t>(level));
            BotProfile p = profile;
            p.seed = seed * 1000 + static_cast<std::uint64_t>(level);
            AutoplayResult r = playLevel(rt, level, 300, p);
            if (r.stopped.empty() && !walkBackToMainMenu(rt))
                r.stopped = "the result screen did not lead back";
            if (!r.finished) allFinished = false;
            shots += r.shots;
            hits += r.hits;
            playSeconds += r.seconds;
            if (r.outcome == "complete") {
                ++won;
                winSeconds += r.seconds;
            } else if (r.why == "Target Escaped") {
                ++escaped;
            } else {
                ++otherwise;
            }
            if (!r.stopped.empty())
                qs::log::warning("survey: level " + std::to_string(level) + ": " + r.stopped);
        }
        // Play per win: every second played, won or lost, over the wins: what a level costs a player.
        char perWin[32] = "-", winTime[32] = "-";
        if (won > 0) {
            std::snprintf(perWin, sizeof perWin, "%.1f", playSeconds / won);
            std::snprintf(winTime, sizeof winTime, "%.1f", winSeconds / won);
        }
        std::printf("| %d | %d/%d | %d | %d | %.1f | %s | %s | %s |\n", level, won, runs, escaped, otherwise,
                    static_cast<double>(shots) / runs, GameOver::hitRate(hits, shots).c_str(), winTime,
                    perWin);
        std::fflush(stdout);
    }
    return allFinished;
}

} // namespace game
