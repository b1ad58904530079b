#include "setup/KillCam.h"

#include "setup/MissionReplay.h"

#include "mission/DamageManager.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"

#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"

#include "anim/Animation.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Transform.h"
#include "core/TypeRegistry.h"
#include "graphics/Graphics.h"
#include "render/InputState.h"
#include "replay/ReplaySession.h"
#include "scenario/ScenarioCommands.h"
#include "ui/Image.h"
#include "ui/RectTransform.h"
#include "ui/UiBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

namespace {

constexpr const char* kViewName = "KillCamView";
constexpr const char* kBulletName = "KillCamBullet";
constexpr const char* kBodyName = "KillCamBody";
// Must stay at least two, since showShot() divides by the number of marks less one.
constexpr int kPathMarks = 24;

qs::Color hex(const char* text) {
    qs::Color c;
    qs::parseHexColor(text, c);
    return c;
}

qs::GameObject* widget(qs::Runtime& rt, qs::GameObject& parent, const std::string& name, qs::Vec2 pos,
                       qs::Vec2 size, qs::Vec2 anchor = {0.5f, 0.5f}) {
    return qs::addWidget(rt, parent, name, pos, size, anchor, anchor);
}

qs::Text* label(qs::Runtime& rt, qs::GameObject& parent, const std::string& name, const std::string& text,
                qs::Vec2 pos, qs::Vec2 size, int fontSize, qs::Vec2 anchor = {0.5f, 0.5f}) {
    return qs::addText(*widget(rt, parent, name, pos, size, anchor), text, fontSize, qs::Color::white());
}

qs::Button* button(qs::Runtime& rt, qs::GameObject& parent, const std::string& name, const std::string& text,
                   qs::Vec2 pos, qs::Vec2 size, qs::Vec2 anchor = {0.5f, 0.5f}) {
    qs::GameObject* obj = widget(rt, parent, name, pos, size, anchor);
    obj->addComponent<qs::Image>()->color = hex("#335577");
    label(rt, *obj, "Label", text, {0, 0}, size, 20);
    return obj->addComponent<qs::Button>();
}

std::string fixed(float value, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    return buf;
}

// Speeds under 0.2 get one decimal, others under 1 get two, and 1 or more reads as 1: 0.1 gives
// "0.1×" and 0.5 gives "0.50×".
std::string speedText(float speed) {
    return (speed < 1 ? fixed(speed, speed < 0.2f ? 1 : 2) : std::string("1")) + "\u00d7";
}

// Null when there is no mission, when the mission has no gun, or when its object carries no Gun
// component.
qs::kit::Gun* playerGun() {
    GamePlay* mission = GamePlay::instance.get();
    qs::GameObject* gun = mission ? mission->gun() : nullptr;
    return gun ? gun->getComponent<qs::kit::Gun>() : nullptr;
}

} // namespace

// [SECTION] the trace ------------------------------------------------------------------------------------

std::size_t ShotTrace::sampleAt(float t, float& outFraction) const {
    // Gives the last sample at or before t, and how far t lies towards the next one. With samples
    // at 0, 0.1 and 0.2 s, t = 0.15 gives index 1 and fraction 0.5. Before the first sample and
    // from the last one on, the fraction is 0. An empty trace also returns 0, so callers check for
    // that before they index.
    outFraction = 0;
    if (samples.empty()) return 0;
    // Finds the first sample strictly later than t, so of several samples with the same time the
    // newest is used. The search relies on the samples being in order of time.
    auto after = std::upper_bound(samples.begin(), samples.end(), t,
                                  [](float time, const Sample& s) { return time < s.time; });
    if (after == samples.begin()) return 0;
    const std::size_t i = static_cast<std::size_t>(after - samples.begin()) - 1;
    if (i + 1 < samples.size()) {
        const float span = samples[i + 1].time - samples[i].time;
        outFraction = span > 0 ? std::clamp((t - samples[i].time) / span, 0.0f, 1.0f) : 0;
    }
    return i;
}

qs::Vec3 ShotTrace::bulletAt(float t) const {
    // With no samples the bullet is still at the muzzle. Past the last sample it rests where that
    // sample left it.
    if (samples.empty()) return muzzle;
    float f = 0;
    const std::size_t i = sampleAt(t, f);
    if (f <= 0 || i + 1 >= samples.size()) return samples[i].bullet;
    return qs::lerp(samples[i].bullet, samples[i + 1].bullet, f);
}

ShotRecorder::ShotRecorder(qs::Runtime& runtime) : runtime_(runtime) {
    // The runtime keeps a plain pointer to this object, which the destructor takes back.
    runtime_.addSystem(this);
}

ShotRecorder::~ShotRecorder() {
    runtime_.removeSystem(this);
}

// Without a kill this falls back to the newest shot, and without shots it gives -1, which
// watchAgain() turns away.
int ShotRecorder::lastKill() {
    for (int i = static_cast<int>(shots_.size()) - 1; i >= 0; --i)
        if (shots_[static_cast<std::size_t>(i)].outcome == "kill") return i;
    return static_cast<int>(shots_.size()) - 1;
}

void ShotRecorder::sceneBuilt(const std::string& scene, const std::vector<qs::GameObject*>&) {
    // Other scenes stop the tracing but leave shots_ alone, so the result screen can still offer
    // the shots of the mission just played.
    tracing_ = false;
    if (scene != kMissionScene) return;
    if (KillCam::rebuilding()) {
        // The same draws as the mission had from here on: its characters stand where they stood. The kill
        // cam opens once the scene has started.
        qs::random::seed(seed_);
        // The index is copied now because open() resets pending_ when it succeeds. When it returns
        // null early, pending_ is still set, so it is cleared here, and what watchAgain() changed
        // is put back before the result screen loads again.
        runtime_.post([&rt = runtime_, index = KillCam::pending_] {
            if (!KillCam::open(rt, index)) {
                KillCam::pending_ = -1;
                MissionRecorder::enabled = true;
                GameOver::showAgain = true;
                rt.loadScene("GameOver");
            }
        });
        return;
    }
    // Kept for a later rebuild, which needs the seed this mission was built with. The rebuild
    // branch above returns before this point, so watching a shot does not wipe the traces.
    seed_ = MissionRecorder::lastSeed;
    shots_.clear();
    tracing_ = true;
    open_ = false;
    frames_ = 0;
    // Starting from the current serial keeps the last shot of an earlier mission from being taken
    // for a new one.
    lastSerial_ = qs::kit::Gun::lastReport().serial;
    // The mission's own "Watch the kill" button, shown for a while after a kill.
    qs::GameObject* root = runtime_.createObject("KillCamOffer");
    auto* canvas = root->addComponent<qs::Canvas>();
    canvas->sortingOrder = 5;
    KillCamOffer* offer = root->addComponent<KillCamOffer>();
    qs::Button* watch =
        button(runtime_, *root, "Watch", KillCamOffer::promptText(), {-190, 120}, {300, 56}, {1, 0});
    // The button starts hidden, and KillCamOffer::update() shows it once a kill has been recorded.
    watch->onClick.addListener(*offer, [offer] { offer->watch(); });
    watch->gameObject().setActive(false);
    offer->button_ = qs::Ref<qs::GameObject>(&watch->gameObject());
    offer->label_ = qs::Ref<qs::Text>(watch->gameObject().getComponentInChildren<qs::Text>(true));
}

void ShotRecorder::sceneUnloading() {
    // A trace without samples cannot be shown, so one that was just opened is dropped. A shot cut
    // off halfway keeps the samples it has.
    if (open_ && !shots_.empty() && shots_.back().samples.empty()) shots_.pop_back();
    tracing_ = open_ = false;
    bullet_ = {};
    characters_.clear();
}

void ShotRecorder::beginShot() {
    ShotTrace shot;
    shot.frame = frames_;
    qs::kit::Bullet* newest = nullptr;
    // If several bullets are in the air, the last one in the list is followed. With none in flight
    // no trace is made.
    for (qs::kit::Bullet* b : runtime_.findObjectsOfType<qs::kit::Bullet>())
        if (!b->landed()) newest = b;
    if (!newest) return;
    bullet_ = qs::Ref<qs::Component>(newest);
    shot.muzzle = newest->origin();
    characters_.clear();
    // The order of this list fixes the index under which a character is found in the poses, the
    // times of death and the bodies of this trace.
    for (DamageManager* dm : DamageManager::living()) {
        characters_.emplace_back(&dm->gameObject());
        shot.characters.push_back(qs::replay::objectPath(dm->gameObject()));
    }
    // -1 stands for a character who did not die in this shot.
    shot.diedAt.assign(shot.characters.size(), -1.0f);
    shot.bodies.resize(shot.characters.size());
    // If the previous shot was still being traced, it ends here with the samples it has, because
    // sample() writes only to the newest trace.
    shots_.push_back(std::move(shot));
    open_ = true;
    shotTime_ = runtime_.time().time;
    landedAt_ = -1;
    // Remembered so that sample() can tell a strike by this bullet from one that was reported
    // before it was fired.
    lastStrike_ = qs::kit::Bullet::lastStrike().serial;
}

void ShotRecorder::sample() {
    ShotTrace& shot = shots_.back();
    const double now = runtime_.time().time;
    ShotTrace::Sample s;
    // Sample times count from the shot: a shot fired at 12.0 s and sampled at 12.5 s gets 0.5.
    s.time = static_cast<float>(now - shotTime_);
    auto* bullet = static_cast<qs::kit::Bullet*>(bullet_.get());
    // A bullet object that has been destroyed counts as landed too, so the trace still comes to
    // its end.
    if (bullet && !bullet->landed()) {
        s.bullet = bullet->transform().position();
    } else {
        s.flying = false;
        s.bullet = shot.samples.empty() ? shot.muzzle : shot.samples.back().bullet;
        // The landing is worked out once, on the first sample that finds the bullet down. Later
        // samples repeat the point stored then.
        if (landedAt_ < 0) {
            landedAt_ = now;
            const qs::kit::BulletStrike& strike = qs::kit::Bullet::lastStrike();
            // An unchanged serial means that no strike was reported for this bullet. Its last
            // known position then stands as the end, and the trace's outcome is left as it was.
            if (strike.serial != lastStrike_) {
                s.bullet = strike.point;
                shot.outcome = strike.outcome == qs::kit::ShotOutcome::Kill  ? "kill"
                               : strike.outcome == qs::kit::ShotOutcome::Hit ? "hit"
                                                                             : "miss";
                if (qs::GameObject* struck = strike.object.get())
                    shot.struck = qs::replay::objectPath(*struck);
            }
            // The straight line from the muzzle to the end point, not the length of the curved
            // path.
            shot.distance = (s.bullet - shot.muzzle).length();
        }
    }
    // Nothing moved since the last sample (a pause): one sample is enough.
    if (!shot.samples.empty() && shot.samples.back().time == s.time && shot.samples.back().flying == s.flying)
        return;
    s.poses.reserve(characters_.size());
    // Each sample gets exactly one pose per character, including those already gone, because the
    // playback looks them up by index.
    for (std::size_t i = 0; i < characters_.size(); ++i) {
        if (qs::GameObject* c = characters_[i].get()) {
            s.poses.push_back({c->transform().position(), c->transform().rotation(), c->activeInHierarchy()});
            // Alive at the last sample, dead now: it died in this shot; its body comes a frame later.
            const auto* dm = c->getComponent<DamageManager>();
            // The time of death is set once, and only if the previous sample still had the
            // character active. The body is asked for again on later samples until there is one.
            if (dm && dm->hp <= 0) {
                if (shot.diedAt[i] < 0 && !shot.samples.empty() && shot.samples.back().poses[i].active)
                    shot.diedAt[i] = s.time;
                if (shot.diedAt[i] >= 0 && !shot.bodies[i])
                    shot.bodies[i] = qs::Ref<qs::GameObject>(dm->body());
            }
        } else {
            ShotTrace::Pose gone = shot.samples.empty() ? ShotTrace::Pose{} : shot.samples.back().poses[i];
            gone.active = false;
            s.poses.push_back(gone);
        }
    }
    shot.samples.push_back(std::move(s));
    // The trace goes on for kAfterLanding seconds after the landing to catch the fall. kLongest
    // ends a shot whose bullet never comes down.
    if ((landedAt_ >= 0 && now - landedAt_ >= kAfterLanding) || now - shotTime_ >= kLongest) {
        open_ = false;
        // A kill is offered once its whole timeline is there.
        if (shot.outcome == "kill")
            if (qs::GameObject* offer = runtime_.findByPath("KillCamOffer"))
                if (auto* o = offer->getComponent<KillCamOffer>()) {
                    // The index of the newest trace. Resetting shownFor_ starts the display time
                    // again, also when an earlier offer is still on screen.
                    o->offered_ = static_cast<int>(shots_.size()) - 1;
                    o->shownFor_ = 0;
                }
        bullet_ = {};
        characters_.clear();
    }
}

void ShotRecorder::render() {
    if (!tracing_) return;
    ++frames_;
    const qs::kit::ShotReport& report = qs::kit::Gun::lastReport();
    // A new serial alone is not enough: the gun must also have fired in this very frame. Since
    // sample() runs right after beginShot(), the trace gets its first sample at time 0.
    if (report.serial != lastSerial_) {
        lastSerial_ = report.serial;
        qs::kit::Gun* gun = playerGun();
        if (gun && gun->sinceLastShot() <= 0) beginShot();
    }
    if (open_) sample();
}

// [SECTION] the screen -----------------------------------------------------------------------------------

const ShotTrace* KillCam::trace() const {
    // The trace is looked up again on each call rather than stored, since the list can grow or be
    // cleared. Callers have to handle null.
    const auto& shots = ShotRecorder::shots();
    return shot_ >= 0 && static_cast<std::size_t>(shot_) < shots.size()
               ? &shots[static_cast<std::size_t>(shot_)]
               : nullptr;
}

KillCam* KillCam::open(qs::Runtime& rt, int index) {
    // Only one kill cam can be open at a time. A second request gets null, as does an index
    // without samples.
    if (current_) return nullptr;
    const auto& shots = ShotRecorder::shots();
    if (index < 0 || static_cast<std::size_t>(index) >= shots.size() ||
        shots[static_cast<std::size_t>(index)].samples.empty()) {
        qs::log::warning("kill cam: there is no shot " + std::to_string(index + 1) + " to watch");
        return nullptr;
    }
    qs::GameObject* root = rt.createObject("KillCam");
    auto* cam = root->addComponent<KillCam>();
    current_ = qs::Ref<KillCam>(cam);
    // Has to be read before pending_ is cleared on the next line, since it decides how close()
    // ends.
    cam->rebuilt_ = pending_ >= 0;
    pending_ = -1;
    // The mission waits: its clock stands, the rifle and the bullet camera rest, its screens make way.
    cam->timeScale_ = rt.time().timeScale;
    if (GamePlay* mission = GamePlay::instance.get()) {
        cam->paused_ = mission->IsPause;
        mission->IsPause = true;
    }
    rt.setTimeScale(0);
    // Only what was enabled is switched off and noted, so close() does not wake a control that the
    // mission had already disabled.
    for (auto* control : rt.findObjectsOfType<qs::kit::FireControl>())
        if (control->enabled()) control->setEnabled(false), cam->stopped_.emplace_back(control);
    for (auto* bulletCam : rt.findObjectsOfType<qs::kit::BulletCamera>())
        if (bulletCam->enabled()) bulletCam->setEnabled(false), cam->stopped_.emplace_back(bulletCam);
    for (const char* screen : {"Canvas", "KillCamOffer"})
        if (qs::GameObject* obj = rt.findByPath(screen); obj && obj->activeSelf())
            obj->setActive(false), cam->hidden_.emplace_back(obj);
    cam->poser_.cam = cam;
    // poser_ is part of the component, so it has to leave the runtime before the component is
    // destroyed. Both close() and onDestroy() see to that.
    rt.addSystem(&cam->poser_);
    // The widgets, the camera and the path marks have to exist before showShot() fills and places
    // them.
    cam->build();
    cam->showShot(index);
    return cam;
}

void KillCam::watchAgain(qs::Runtime& rt, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= ShotRecorder::shots().size()) return;
    // Has to be set before the scene loads, because ShotRecorder::sceneBuilt() takes the index
    // from it. Recording is off meanwhile, and the clock is set running for the load.
    pending_ = index;
    MissionRecorder::enabled = false;
    rt.setTimeScale(1);
    rt.loadScene(kMissionScene);
}

void KillCam::build() {
    qs::Runtime& rt = gameObject().runtime();
    qs::GameObject& root = gameObject();
    root.addComponent<qs::Canvas>()->sortingOrder = 20;
    // The free camera, above the mission's own.
    qs::GameObject* view = rt.createObject(kViewName);
    auto* camera = view->addComponent<qs::Camera>();
    camera->depth = 100;
    camera->fieldOfView = kFieldOfView;
    // orbit() lets the camera come as near as 0.5 to the bullet, so the near plane has to lie well
    // inside that.
    camera->nearClip = 0.05f;
    view_ = qs::Ref<qs::GameObject>(view);
    qs::GameObject* bullet = rt.createObject(kBulletName);
    bullet->transform().setLocalScale({0.12f, 0.12f, 0.12f});
    auto* drawn = bullet->addComponent<qs::MeshRenderer>();
    drawn->mesh = "sphere";
    drawn->color = hex("#FFD24A");
    bullet_ = qs::Ref<qs::GameObject>(bullet);
    for (int i = 0; i < kPathMarks; ++i) {
        qs::GameObject* mark = rt.createObject("KillCamPath");
        mark->transform().setLocalScale({0.05f, 0.05f, 0.05f});
        auto* r = mark->addComponent<qs::MeshRenderer>();
        r->mesh = "sphere";
        r->color = hex("#FF7A30");
        path_.emplace_back(mark);
    }

    qs::GameObject* panel = widget(rt, root, "Panel", {0, 80}, {1280, 160}, {0.5f, 0});
    panel->addComponent<qs::Image>()->color = hex("#000000AA");
    title_ = qs::Ref<qs::Text>(label(rt, *panel, "Title", "", {0, 55}, {900, 36}, 26));
    clock_ = qs::Ref<qs::Text>(label(rt, *panel, "Time", "", {440, 55}, {300, 30}, 20));
    auto* timeline = widget(rt, *panel, "Timeline", {0, 10}, {1100, 28})->addComponent<qs::Slider>();
    timeline->onValueChanged.addListener(
        [this](float v) {
            // refreshPanel() moves the slider as the playback runs. The flag keeps that from
            // coming back as a seek.
            if (seeking_) return;
            // The slider runs from 0 to 1 over the whole trace: 0.5 on a trace of 4 s seeks to 2
            // s.
            if (const ShotTrace* t = trace()) seek(v * t->length());
        },
        this);
    timeline_ = qs::Ref<qs::Slider>(timeline);
    struct Entry {
        const char* name;
        const char* text;
        float x;
        void (KillCam::*act)();
    };
    // The entry without a method is the play button. It toggles instead, and its label is kept so
    // that refreshPanel() can switch the text.
    const Entry entries[] = {{"Previous", "< Shot", -470, &KillCam::previousShot},
                             {"Slower", "Slower", -240, &KillCam::slower},
                             {"Play", "Pause", 0, nullptr},
                             {"Faster", "Faster", 240, &KillCam::faster},
                             {"Next", "Shot >", 470, &KillCam::nextShot}};
    for (const Entry& e : entries) {
        qs::Button* b = button(rt, *panel, e.name, e.text, {e.x, -45}, {200, 50});
        if (e.act)
            b->onClick.addListener(*this, [this, act = e.act] { (this->*act)(); });
        else
            b->onClick.addListener(*this, [this] { setPlaying(!playing_); });
        if (!e.act)
            playLabel_ =
                qs::Ref<qs::Text>(b->transform().find("Label")->gameObject().getComponent<qs::Text>());
    }
    qs::Button* close = button(rt, root, "Close", "Close", {-110, -50}, {180, 56}, {1, 1});
    close->onClick.addListener(*this, [this] { this->close(); });
    label(rt, root, "Hint", "Aim or drag to turn around the shot, zoom to come closer", {0, -30}, {900, 30},
          18, {0.5f, 1});
}

void KillCam::showShot(int index) {
    shot_ = index;
    const ShotTrace* t = trace();
    if (!t) return;
    // Finds the living character for each name in the trace. Several may share a path, so each is
    // taken at most once, and a name without a match leaves a null entry that keeps the indices in
    // step.
    cast_.clear();
    std::vector<DamageManager*> living = DamageManager::living();
    std::vector<bool> taken(living.size(), false);
    for (const std::string& path : t->characters) {
        qs::GameObject* found = nullptr;
        for (std::size_t i = 0; i < living.size() && !found; ++i)
            if (!taken[i] && qs::replay::objectPath(living[i]->gameObject()) == path)
                taken[i] = true, found = &living[i]->gameObject();
        cast_.emplace_back(found);
    }
    // In a mission built again, those the trace does not name (gone by then) are not there.
    if (rebuilt_)
        for (std::size_t i = 0; i < living.size(); ++i)
            if (!taken[i]) living[i]->gameObject().setActive(false);
    // A body for each one who dies in the shot: a copy of the body the death left, or in a mission built
    // again (where nobody has died) one made from the character's own template.
    dropStandIns();
    qs::Runtime& rt = gameObject().runtime();
    for (std::size_t k = 0; k < t->characters.size(); ++k) {
        const qs::GameObject* source = k < t->bodies.size() ? t->bodies[k].get() : nullptr;
        // The template is used only for a character the trace says died, and only if it stands in
        // the present scene.
        if (!source && k < t->diedAt.size() && t->diedAt[k] >= 0 && cast_[k])
            if (const auto* dm = cast_[k]->getComponent<DamageManager>()) source = dm->bodyTemplate();
        qs::GameObject* copy =
            source ? rt.instantiate(*source, source->transform().position(), source->transform().rotation())
                   : nullptr;
        // The copy stays hidden until poseStandIns() decides that it should be seen. A null copy
        // is stored as well, to keep its place in the list.
        if (copy) copy->setName(kBodyName), copy->setActive(false);
        standIns_.emplace_back(copy);
    }
    // The camera starts beside the line of fire, a little above it, looking across it.
    const qs::Vec3 line = t->bulletAt(t->length()) - t->muzzle;
    const float heading = std::atan2(line.x, line.z) * qs::kRad2Deg;
    // A quarter turn from the line of fire. For a shot along +z the heading is 0 and the yaw 90,
    // which puts the camera on the +x side.
    yaw_ = heading + 90;
    pitch_ = 15;
    distance_ = 6;
    for (std::size_t i = 0; i < path_.size(); ++i)
        if (qs::GameObject* mark = path_[i].get()) {
            // Marks are spread evenly in time, so they stand wider apart where the bullet was
            // faster. With 24 marks on a trace of 2.3 s there is one every 0.1 s. Those after the
            // last sample gather at the end point.
            const float at = t->length() * static_cast<float>(i) / static_cast<float>(path_.size() - 1);
            mark->transform().setPosition(t->bulletAt(std::min(at, t->samples.back().time)));
        }
    seek(0);
    setPlaying(true);
}

qs::Vec3 KillCam::bulletShown() const {
    const qs::GameObject* b = bullet_.get();
    return b ? b->transform().position() : qs::Vec3{};
}

// Moves the bullet, the camera and the panel at once. The characters follow in lateUpdate(), which
// poses them for the new time.
void KillCam::seek(float seconds) {
    const ShotTrace* t = trace();
    if (!t) return;
    time_ = std::clamp(seconds, 0.0f, t->length());
    if (qs::GameObject* drawn = bullet_.get()) drawn->transform().setPosition(t->bulletAt(time_));
    place();
    refreshPanel();
}

void KillCam::setPlaying(bool playing) {
    playing_ = playing;
    // Pressing play at the very end starts the shot over; otherwise update() would stop it again
    // at once.
    if (const ShotTrace* t = trace(); playing_ && t && time_ >= t->length()) time_ = 0;
    refreshPanel();
}

void KillCam::slower() {
    // speed_ is an index into kSpeeds, not a speed. Here and in faster() it is held at the ends of
    // the table.
    speed_ = std::max(speed_ - 1, 0);
    refreshPanel();
}

void KillCam::faster() {
    speed_ = std::min(speed_ + 1, static_cast<int>(std::size(kSpeeds)) - 1);
    refreshPanel();
}

void KillCam::orbit(float yawDegrees, float pitchDegrees, float zoomFactor) {
    yaw_ += yawDegrees;
    // The pitch stops short of straight up and straight down, where the view would be parallel to
    // the world's up and place() could not work out which way is up in the picture.
    pitch_ = std::clamp(pitch_ + pitchDegrees, -80.0f, 85.0f);
    // Zoom multiplies the distance, so a step feels alike near and far: a factor of 0.85 takes 6
    // to 5.1.
    distance_ = std::clamp(distance_ * zoomFactor, 0.5f, 120.0f);
    place();
}

void KillCam::previousShot() {
    const int n = static_cast<int>(ShotRecorder::shots().size());
    // Adding n keeps the remainder from going negative: with three shots, going back from index 0
    // gives (0 + 3 - 1) % 3 = 2, the last one.
    if (n > 0) showShot((shot_ + n - 1) % n);
}

void KillCam::nextShot() {
    const int n = static_cast<int>(ShotRecorder::shots().size());
    if (n > 0) showShot((shot_ + 1) % n);
}

void KillCam::pose() {
    const ShotTrace* t = trace();
    // The list is emptied without putting anything back, so unpose() must have run since the last
    // pose. Otherwise the mission's own positions would be lost.
    held_.clear();
    if (!t || t->samples.empty()) return;
    float f = 0;
    const std::size_t i = t->sampleAt(time_, f);
    const ShotTrace::Sample& a = t->samples[i];
    // At the last sample both ends are the same one, and the blend changes nothing.
    const ShotTrace::Sample& b = t->samples[std::min(i + 1, t->samples.size() - 1)];
    for (std::size_t k = 0; k < cast_.size(); ++k) {
        qs::GameObject* obj = cast_[k].get();
        if (!obj || k >= a.poses.size()) continue;
        const ShotTrace::Pose& p = a.poses[k];
        const ShotTrace::Pose& q = b.poses[k];
        // The object's state is saved before it is touched. Local values are kept because unpose()
        // writes them back as local ones.
        held_.push_back({qs::Ref<qs::GameObject>(obj), obj->transform().localPosition(),
                         obj->transform().localRotation(), obj->activeSelf()});
        // Being active cannot be blended, so it switches when the later sample is reached.
        obj->setActive(p.active);
        obj->transform().setPositionAndRotation(qs::lerp(p.position, q.position, f),
                                                qs::nlerp(p.rotation, q.rotation, f));
    }
    poseStandIns(*t, i, f);
}

void KillCam::poseStandIns(const ShotTrace& t, std::size_t i, float f) {
    const ShotTrace::Sample& a = t.samples[i];
    const ShotTrace::Sample& b = t.samples[std::min(i + 1, t.samples.size() - 1)];
    for (std::size_t k = 0; k < standIns_.size() && k < t.diedAt.size(); ++k) {
        qs::GameObject* body = standIns_[k].get();
        if (!body || k >= a.poses.size()) continue;
        // The body the mission has makes way for the kill cam's own while it is watched.
        if (qs::GameObject* real = k < t.bodies.size() ? t.bodies[k].get() : nullptr) {
            held_.push_back({qs::Ref<qs::GameObject>(real), real->transform().localPosition(),
                             real->transform().localRotation(), real->activeSelf()});
            real->setActive(false);
        }
        const float since = time_ - t.diedAt[k];
        // Before the hit the character shows itself where it is still there (a mission built again).
        const qs::GameObject* character = cast_[k].get();
        const bool shown = since >= 0 || !character || !a.poses[k].active;
        body->setActive(shown);
        if (!shown) continue;
        // Where the character stood (and, once dead, where it died); standing until the hit, then falling.
        body->transform().setPositionAndRotation(qs::lerp(a.poses[k].position, b.poses[k].position, f),
                                                 qs::nlerp(a.poses[k].rotation, b.poses[k].rotation, f));
        if (auto* look = body->getComponent<qs::Animation>()) {
            // The clip is started over and advanced by the whole time since the hit on each pose,
            // so the fall is right after a jump on the timeline, backwards too. Before the hit the
            // tiny step holds the body at the start of its clip.
            look->play(look->clip);
            look->tick(std::max(since, 1e-4f));
        }
    }
}

void KillCam::dropStandIns() {
    for (const auto& body : standIns_)
        if (body) gameObject().runtime().destroy(body.get());
    standIns_.clear();
}

// Gives the objects back the state that pose() saved. A second call finds the list empty and does
// nothing, so close() and onDestroy() can both use it.
void KillCam::unpose() {
    // In reverse, so that an object held twice ends as it was first.
    for (auto h = held_.rbegin(); h != held_.rend(); ++h)
        if (qs::GameObject* obj = h->object.get()) {
            obj->transform().setLocalPosition(h->position);
            obj->transform().setLocalRotation(h->rotation);
            obj->setActive(h->active);
        }
    held_.clear();
}

void KillCam::place() {
    qs::GameObject* view = view_.get();
    const ShotTrace* t = trace();
    if (!view || !t) return;
    const qs::Vec3 focus = t->bulletAt(time_);
    const float y = yaw_ * qs::kDeg2Rad, p = pitch_ * qs::kDeg2Rad;
    // A unit vector from the bullet to the camera. Yaw 90 and pitch 0 point along +x. With pitch
    // 15 and distance 6 the camera stands about 1.55 above the bullet.
    const qs::Vec3 offset{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
    const qs::Vec3 eye = focus + offset * distance_;
    // The panel covers the bottom of the picture: the camera looks a little below the bullet, so that the
    // bullet (and the target falling under it) stands in the middle of what is left above the panel.
    const qs::Vec3 forward = (focus - eye).normalized();
    // World up with its part along the view taken out, which leaves the direction that is up in
    // the picture.
    const qs::Vec3 up = (qs::Vec3::up() - forward * forward.y).normalized();
    // The distance times the tangent of half the field of view is half the picture's height at the
    // bullet. kFocusRaise takes a share of that, so the bullet stays at the same height on the
    // screen at any zoom.
    const qs::Vec3 aim =
        focus - up * (distance_ * kFocusRaise * std::tan(kFieldOfView * 0.5f * qs::kDeg2Rad));
    view->transform().setPositionAndRotation(eye, qs::Quat::lookRotation((aim - eye).normalized()));
}

void KillCam::refreshPanel() {
    const ShotTrace* t = trace();
    if (!t) return;
    const int n = static_cast<int>(ShotRecorder::shots().size());
    if (qs::Text* title = title_.get())
        title->text = "Shot " + std::to_string(shot_ + 1) + " of " + std::to_string(n) + "  \u00b7  " +
                      t->outcome + "  \u00b7  " + fixed(t->distance, 1) + " m";
    if (qs::Text* clock = clock_.get())
        clock->text = fixed(time_, 2) + " s / " + fixed(t->length(), 2) + " s  \u00b7  " + speedText(speed());
    if (qs::Text* play = playLabel_.get()) play->text = playing_ ? "Pause" : "Play";
    if (qs::Slider* timeline = timeline_.get()) {
        seeking_ = true;
        // A trace of no length would divide by zero, so the slider rests at the start.
        timeline->setValueWithoutNotify(t->length() > 0 ? time_ / t->length() : 0);
        seeking_ = false;
    }
}

void KillCam::update() {
    if (closed_) return;
    const qs::InputState& in = qs::gameInput();
    // Aim (mouse, keys, a stick) turns the camera about the shot; zoom steps bring it closer.
    const float zoom = in.zoomDelta != 0 ? std::pow(0.85f, in.zoomDelta) : 1.0f;
    // One zoom step in gives a factor of 0.85, one step out about 1.18. With no input the call is
    // skipped.
    if (in.aimYaw != 0 || in.aimPitch != 0 || zoom != 1) orbit(in.aimYaw * 4, in.aimPitch * 4, zoom);
    // A drag over the scene with the fire button (the mouse's left button in mouse-look) turns it too.
    const bool drag = in.held(qs::actions::kFire1) && in.pointerInside;
    // The first frame of a drag only stores the pointer, so the view does not jump by the way the
    // pointer moved before the press. After that, 100 units of movement turn the view by 30
    // degrees.
    if (drag && dragging_) orbit((in.pointerX - lastPointerX_) * 0.3f, (in.pointerY - lastPointerY_) * 0.3f);
    dragging_ = drag;
    lastPointerX_ = in.pointerX, lastPointerY_ = in.pointerY;
    const ShotTrace* t = trace();
    if (playing_ && t) {
        // open() set the time scale to 0, so the scaled frame time would never move the playback
        // on.
        const float dt = gameObject().runtime().time().unscaledDeltaTime;
        float next = time_ + dt * speed();
        // Ends exactly on the last moment and clears playing_ before seek(), so the refreshed
        // button already reads "Play".
        if (next >= t->length()) next = t->length(), playing_ = false;
        seek(next);
    }
}

void KillCam::lateUpdate() {
    // Runs after update() has moved the time, so the characters match the bullet and the camera of
    // the same frame.
    if (!closed_) pose();
}

void KillCam::close() {
    if (closed_) return;
    // Set first, so that a second close does nothing and update() and lateUpdate() stop acting on
    // the shot.
    closed_ = true;
    qs::Runtime& rt = gameObject().runtime();
    if (rebuilt_) {
        // The mission was built only to be looked at: back to the result it showed.
        MissionRecorder::enabled = true;
        GameOver::showAgain = true;
        rt.setTimeScale(1);
        rt.loadScene("GameOver");
        return;
    }
    // The mission's objects go back to their places before its controls, screens and clock do, so
    // it goes on from the state it was frozen in.
    unpose();
    rt.removeSystem(&poser_);
    for (const auto& b : stopped_)
        if (qs::Behaviour* behaviour = b.get()) behaviour->setEnabled(true);
    for (const auto& o : hidden_)
        if (qs::GameObject* obj = o.get()) obj->setActive(true);
    // The earlier pause flag and time scale are restored rather than cleared, so a mission that
    // was already paused stays paused.
    if (GamePlay* mission = GamePlay::instance.get()) mission->IsPause = paused_;
    rt.setTimeScale(timeScale_);
    for (const auto& o : path_)
        if (o) rt.destroy(o.get());
    if (view_) rt.destroy(view_.get());
    if (bullet_) rt.destroy(bullet_.get());
    dropStandIns();
    rt.destroy(&gameObject());
}

void KillCam::onDestroy() {
    // Covers a scene that goes away while the kill cam is still open, when close() has not run.
    unpose();
    gameObject().runtime().removeSystem(&poser_);
    // Cleared only if it still points here, so that a kill cam opened since then is not forgotten.
    if (current_.get() == this) current_ = {};
}

void KillCam::describe(qs::TypeBuilder<KillCam>& t) {
    t.operation("close", &KillCam::close)
        .operation("slower", &KillCam::slower)
        .operation("faster", &KillCam::faster)
        .operation("previousShot", &KillCam::previousShot)
        .operation("nextShot", &KillCam::nextShot);
}

// [SECTION] the ways in ----------------------------------------------------------------------------------

void WatchAgain::start() {
    // Any recorded shot is enough to show the button, since lastKill() falls back to the newest
    // shot when nobody was killed.
    if (qs::GameObject* b = button.get()) b->setActive(!ShotRecorder::shots().empty());
}

void WatchAgain::watch() {
    KillCam::watchAgain(gameObject().runtime(), ShotRecorder::lastKill());
}

void WatchAgain::describe(qs::TypeBuilder<WatchAgain>& t) {
    t.field("button", &WatchAgain::button).operation("watch", &WatchAgain::watch);
}

std::string KillCamOffer::promptText() {
    // As the controls help names them: the key always, the gamepad's button while one is plugged in.
    const qs::InputBindings::Binding* b = qs::inputBindings().of(qs::actions::kWatchKill);
    // Without a binding there is no key to name, so the prompt goes without one.
    if (!b) return "Watch the kill";
    std::string keys = qs::keyName(b->key);
    if (qs::gameInput().gamepads > 0) keys += std::string(" / ") + qs::padButtonName(b->pad);
    return "Watch the kill (" + keys + ")";
}

void KillCamOffer::update() {
    qs::GameObject* b = button_.get();
    if (!b) return;
    // The offer lapses after kShownSeconds and comes back only when the recorder sets shownFor_ to
    // 0 for a new kill. It counts unscaled time, so slow motion or a stopped clock does not
    // stretch it.
    const bool show = offered_ >= 0 && shownFor_ < kShownSeconds && !KillCam::current();
    if (show) shownFor_ += gameObject().runtime().time().unscaledDeltaTime;
    if (b->activeSelf() != show) b->setActive(show);
    if (!show) return;
    // Compared on each frame because plugging in or removing a gamepad changes the prompt while it
    // is on screen.
    if (auto* text = label_.get(); text && text->text != promptText()) text->text = promptText();
    // The key reaches the mission with the pointer held for aiming, where a click would fire instead. A
    // recording played back sets the input of each frame, so a press seen here is the recording's own.
    if (qs::gameInput().pressed(qs::actions::kWatchKill)) open();
}

void KillCamOffer::watch() {
    // offered_ is negative until the first kill of the mission has been traced.
    if (offered_ < 0) return;
    // A viewer of a recording played back in the window: the recording did not open the kill cam here, so
    // it opens between two recorded frames, the playback waits under it, and the offer stays as the
    // recording has it.
    if (MissionPlayback* playback = MissionPlayback::active(); playback && !playback->applyingRecorded()) {
        playback->watch(offered_);
        return;
    }
    open();
}

void KillCamOffer::open() {
    KillCam::open(gameObject().runtime(), offered_);
    // Uses up the display time, so the button does not come back for the same kill once the kill
    // cam closes.
    shownFor_ = kShownSeconds;
}

void registerKillCamTypes() {
    auto& r = qs::TypeRegistry::global();
    r.add<KillCam>();
    r.add<WatchAgain>();
    r.add<KillCamOffer>();
}

} // namespace game
