/*
 * Turns each run of the mission scene into a file, and such a file back into a run that is checked
 * against it. While recording, the scene's build event captures the start values and the chapter's
 * bytes, and its unload event takes the outcome, writes the file and thins out the folder. For
 * playback, begin() has to succeed before step() does anything; it restores those values and loads
 * the scene, then step() runs recorded frames and result() gives the verdict. Both directions hash
 * the game through missionState(), so its fields and their order are part of what a recording can
 * be compared with.
 */
#include "setup/MissionReplay.h"

#include "setup/GameSetup.h"
#include "setup/KillCam.h"

#include "content/UnityDLC.h"
#include "menus/LevelSelection.h"
#include "mission/DamageManager.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/ScoreManager.h"
#include "shop/VehicleSelection.h"
#include "state/SingltonClass.h"

#include "shooting/FireControl.h"
#include "shooting/Gun.h"

#include "core/Log.h"
#include "core/StaticFields.h"
#include "core/Transform.h"
#include "core/TypeRegistry.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace game {

namespace {

// The order of the seven numbers is part of the hash: adding the rotation first would give another
// value for the same pose, and existing recordings would stop matching.
void addPose(qs::replay::Hasher& h, const qs::Transform& t) {
    const qs::Vec3 p = t.position();
    const qs::Quat q = t.rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w})
        h.add(v);
}

/// The recordings in the folder, oldest first (their names carry a running number).
std::vector<std::filesystem::path> recordings(const std::string& folder) {
    std::vector<std::filesystem::path> out;
    // With an error code a folder that cannot be opened yields an end iterator, so a missing
    // folder gives an empty list and no exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".qsreplay") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Everything is kept as text, and what is absent is left out: with no gun chosen there is no "gun"
// entry, which restoreStart() turns back into no choice. A static that cannot be written as JSON
// is skipped.
qs::replay::Values startValues() {
    qs::replay::Values v;
    v.push_back({"scene", kMissionScene});
    v.push_back({"level", std::to_string(LevelSelection::chosenLevel())});
    if (std::optional<int> gun = VehicleSelection::chosenGun()) v.push_back({"gun", std::to_string(*gun)});
    if (SingltonClass* holder = SingltonClass::Instance.get())
        v.push_back({"progress", qs::FieldCodec<GameData>::toJson(holder->data, nullptr).dump()});
    const qs::StaticFields& statics = qs::StaticFields::global();
    for (const std::string& name : statics.names()) {
        qs::Json value;
        std::string why;
        if (statics.get(name, value, why)) v.push_back({"static " + name, value.dump()});
    }
    return v;
}

// Written in front of the chapter's name by chapterFiles() and matched and cut off by
// restoreStart(). The trailing space belongs to it.
constexpr const char* kChapterFile = "chapter ";

/// The downloaded chapter a mission above level 2 places (the bundle's bytes, named after its asset), or
/// none.
qs::replay::Values chapterFiles() {
    // A negative index has to be ruled out before the casts, where it would become a huge unsigned
    // number. Both lists are checked because the bundle and its name are read from separate
    // vectors at the same index.
    const int k = UnityDLC::EnviornmentID;
    if (LevelSelection::chosenLevel() <= 2 || k < 0 ||
        static_cast<std::size_t>(k) >= UnityDLC::assetbundless.size() ||
        static_cast<std::size_t>(k) >= UnityDLC::sceneNames.size() || !UnityDLC::assetbundless[k])
        return {};
    const std::string& path = UnityDLC::assetbundless[k]->source();
    // A chapter larger than a recording may hold is left out (the recording then plays without it).
    const std::optional<std::vector<std::uint8_t>> bytes =
        qs::folders::readFile(path, qs::replay::kMaxFileBytes / 2);
    if (!bytes) {
        qs::log::warning("replay: the chapter " + path + " does not read; the recording plays without it");
        return {};
    }
    return {{kChapterFile + UnityDLC::sceneNames[k], std::string(bytes->begin(), bytes->end())}};
}

/// Puts back what the recording kept of the game before its first frame; false (with `outWhy`) when a value
/// does not read.
bool restoreStart(qs::Runtime& rt, const qs::replay::Replay& replay, std::string& outWhy) {
    // Values take effect as they are read, so after a false return the ones before the failing
    // value stay applied.
    const qs::replay::Values& start = replay.start;
    const std::string level = qs::replay::Replay::value(start, "level");
    char* end = nullptr;
    const long n = std::strtol(level.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
    // refused. The empty string needs its own test, because there end already stands on the
    // terminator.
    if (level.empty() || *end != '\0' || n < 1 || n > 30) {
        outWhy = "the recording names no level from 1 to 30";
        return false;
    }
    chooseLevel(rt, static_cast<int>(n));
    const std::string gun = qs::replay::Replay::value(start, "gun");
    if (gun.empty()) {
        VehicleSelection::setChosenGun(std::nullopt);
    } else {
        const long g = std::strtol(gun.c_str(), &end, 10);
        if (*end != '\0' || g < 0 || g > 4) {
            outWhy = "the recording names no gun from 0 to 4";
            return false;
        }
        VehicleSelection::setChosenGun(static_cast<int>(g));
    }
    if (const std::string progress = qs::replay::Replay::value(start, "progress"); !progress.empty()) {
        if (!SingltonClass::Instance) {
            qs::GameObject* holder = rt.createObject("SingltonClass");
            holder->addComponent<SingltonClass>();
        }
        const qs::Json json = qs::Json::parse(progress, nullptr, false);
        qs::ReadError e;
        // Decoded into a separate record first, so a progress text that fails halfway leaves the
        // holder's data as it was.
        GameData data;
        if (json.is_discarded() || !qs::FieldCodec<GameData>::fromJson(data, json, nullptr, e)) {
            outWhy = "the recording's progress record does not read";
            return false;
        }
        if (SingltonClass* holder = SingltonClass::Instance.get()) holder->data = data;
    }
    // The chapter the mission placed comes from the recording (the player's own content folder and the
    // content server are not needed); without one, none is placed.
    UnityDLC::assetbundless.clear();
    UnityDLC::sceneNames.clear();
    // A recording holds at most one chapter, so it lands at index 0 here even if it stood at index
    // 2 when the mission was recorded.
    UnityDLC::EnviornmentID = 0;
    for (const auto& [name, bytes] : replay.files) {
        // A search that may only match at position 0 is a prefix test; other files in the
        // recording are passed over.
        if (name.rfind(kChapterFile, 0) != 0) continue;
        std::string why;
        std::shared_ptr<qs::AssetBundle> chapter =
            qs::AssetBundle::loadFromMemory(bytes, "the recording's chapter", why);
        if (!chapter) {
            outWhy = "the recording's chapter does not load: " + why;
            return false;
        }
        UnityDLC::assetbundless.push_back(std::move(chapter));
        UnityDLC::sceneNames.push_back(name.substr(std::string(kChapterFile).size()));
    }
    // The statics come last, so they have the final word over anything the calls above set. One
    // that cannot be restored only logs a warning and the playback goes on; 7 is the length of
    // "static ".
    for (const auto& [key, value] : start) {
        if (key.rfind("static ", 0) != 0) continue;
        const qs::Json json = qs::Json::parse(value, nullptr, false);
        std::string why;
        if (json.is_discarded() || !qs::StaticFields::global().set(key.substr(7), json, why))
            qs::log::warning("replay: the hand-over value " + key.substr(7) + " is not restored: " + why);
    }
    return true;
}

/// Tells the outcome as the mission scene goes, during a playback.
class OutcomeWatch final : public qs::System {
public:
    explicit OutcomeWatch(qs::Runtime& rt) : rt_(rt) { rt_.addSystem(this); }
    ~OutcomeWatch() override { rt_.removeSystem(this); }
    void sceneUnloading() override {
        // Read while the scene is still there, since missionOutcome() counts a missing mission or
        // score as 0. The first unload wins, so a mission loaded afterwards cannot replace the
        // outcome.
        if (rt_.activeSceneName() == kMissionScene && outcome.empty()) outcome = missionOutcome();
    }
    qs::replay::Values outcome;

private:
    qs::Runtime& rt_;
};

} // namespace

std::string replayFolder() {
    return qs::folders::persistentDataPath() + "/replays";
}

namespace {

// Adds one hash for each living DamageManager, one for the player's rig if there is one, and one
// for the counters. Putting a field in another place changes the hash just as a changed value
// does.
void collectMissionState(std::vector<qs::replay::ObjectHash>& out) {
    for (DamageManager* dm : DamageManager::living()) {
        const qs::GameObject& obj = dm->gameObject();
        qs::replay::Hasher h;
        addPose(h, obj.transform());
        h.add(dm->hp);
        h.add(obj.activeInHierarchy());
        out.push_back({obj.name(), h.value});
    }
    GamePlay* mission = GamePlay::instance.get();
    if (qs::GameObject* rig = mission ? mission->player.get() : nullptr) {
        qs::replay::Hasher h;
        addPose(h, rig->transform());
        // A rig without a fire control, or with no current gun, is still hashed by its pose; the
        // absent parts simply add nothing.
        if (auto* control = rig->getComponentInChildren<qs::kit::FireControl>()) {
            addPose(h, control->pivot());
            if (qs::kit::Gun* gun = control->currentGun()) {
                h.add(gun->ammoInMagazine);
                h.add(gun->spareAmmo);
                h.add(gun->zoomIndex);
            }
        }
        out.push_back({"player " + rig->name(), h.value});
    }
    qs::replay::Hasher h;
    if (mission) {
        h.add(mission->EnemyCount), h.add(mission->prisonerCount), h.add(mission->BoatCount);
        h.add(mission->FirstFire), h.add(mission->IsPause);
    }
    if (ScoreManager* score = ScoreManager::instance.get())
        h.add(score->Score), h.add(score->BestDistance), h.add(score->shots), h.add(score->hits);
    // Pushed even when neither the mission nor the score exists, so a checkpoint has at least this
    // entry.
    out.push_back({"mission counters", h.value});
}

} // namespace

void missionState(qs::Runtime&, std::vector<qs::replay::ObjectHash>& out) {
    // The state as the mission's simulation has it: the kill cam's posing is for the picture only.
    if (KillCam* cam = KillCam::current())
        cam->unposed([&] { collectMissionState(out); });
    else
        collectMissionState(out);
}

qs::replay::Values missionOutcome() {
    qs::replay::Values v;
    GamePlay* mission = GamePlay::instance.get();
    ScoreManager* score = ScoreManager::instance.get();
    v.push_back({"kills", std::to_string(mission ? mission->EnemyCount : 0)});
    v.push_back({"score", std::to_string(score ? score->Score : 0)});
    // A finished level takes precedence: with both flags set the result is "complete".
    v.push_back({"result", GameOver::leveldone ? "complete" : GameOver::levelfail ? "failed" : "unfinished"});
    return v;
}

MissionRecorder::MissionRecorder(qs::Runtime& runtime)
    : runtime_(runtime), recorder_(std::make_unique<qs::replay::Recorder>(
                             runtime, [&runtime](auto& out) { missionState(runtime, out); })) {
    // Registered once the recorder exists, because the scene callbacks use recorder_ without a
    // null check.
    runtime_.addSystem(this);
}

MissionRecorder::~MissionRecorder() {
    runtime_.removeSystem(this);
}

void MissionRecorder::sceneBuilt(const std::string& scene, const std::vector<qs::GameObject*>&) {
    // The kill cam also builds the mission scene; that is not a new mission and must not start
    // another recording.
    if (!enabled || scene != kMissionScene || KillCam::rebuilding()) return;
    recorder_->begin(startValues(), chapterFiles());
    lastSeed = recorder_->seed();
}

void MissionRecorder::sceneUnloading() {
    // Reached for every scene that goes, so this is what lets menus and unrecorded missions pass.
    if (!recorder_->recording()) return;
    qs::replay::Replay replay = recorder_->finish(missionOutcome());
    const std::string folder = replayFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<std::filesystem::path> kept = recordings(folder);
    long next = 1;
    // strtol stops at the dash: "000041-level07.qsreplay" gives 41, and the new recording becomes
    // 42. An empty folder starts at 1.
    if (!kept.empty()) next = std::strtol(kept.back().filename().string().c_str(), nullptr, 10) + 1;
    char name[64];
    // The padding to six digits makes the text order used by recordings() the order of the
    // numbers: "000009" sorts before "000010", while "9" would sort after "10".
    std::snprintf(name, sizeof name, "%06ld-level%02d.qsreplay", next % 1000000,
                  std::atoi(qs::replay::Replay::value(replay.start, "level").c_str()));
    const std::string path = folder + "/" + name;
    std::string why;
    // If the write fails, lastFile() keeps naming the previous recording and no old one is
    // removed.
    if (!qs::replay::writeFile(path, replay, why)) {
        qs::log::error("replay: " + why);
        return;
    }
    lastFile_ = path;
    qs::log::info("replay: recorded " + std::to_string(replay.frames.size()) + " frames to " + path);
    kept.push_back(path);
    // Adding on the left avoids subtracting from an unsigned size, which would wrap with fewer
    // than 30 files. With 31 files only kept[0], the oldest, goes; with 30 none does.
    for (std::size_t i = 0; i + kReplaysKept < kept.size(); ++i)
        std::filesystem::remove(kept[i], ec);
}

// The replay is held by reference and has to outlive the playback. The recorder switch and the
// chapter lists are copied here, before begin() clears the lists; the shared pointers keep the
// bundles alive meanwhile.
MissionPlayback::MissionPlayback(qs::Runtime& runtime, const qs::replay::Replay& replay)
    : runtime_(runtime), replay_(replay), watch_(std::make_unique<OutcomeWatch>(runtime)),
      player_(runtime, replay, [&runtime](auto& out) { missionState(runtime, out); }),
      recording_(MissionRecorder::enabled), chapters_(UnityDLC::assetbundless),
      chapterNames_(UnityDLC::sceneNames), environment_(UnityDLC::EnviornmentID) {
    MissionRecorder::enabled = false;
    active_ = this;
}

MissionPlayback::~MissionPlayback() {
    // A playback made later may have taken over active_, and its pointer must not be cleared by
    // this one. The recorder gets back its earlier setting, which may have been off.
    if (active_ == this) active_ = nullptr;
    MissionRecorder::enabled = recording_;
    UnityDLC::assetbundless = std::move(chapters_);
    UnityDLC::sceneNames = std::move(chapterNames_);
    UnityDLC::EnviornmentID = environment_;
}

bool MissionPlayback::begin(std::string& outWhy) {
    const std::string scene = qs::replay::Replay::value(replay_.start, "scene");
    if (scene != kMissionScene) {
        outWhy = "the recording is not of a mission (scene \"" + scene + "\")";
        return false;
    }
    // The start values and the player have to be ready before the load, so that the objects it
    // builds find them. begun_ is set last, which keeps step() returning false after any failure
    // here.
    if (!restoreStart(runtime_, replay_, outWhy)) return false;
    player_.prepare();
    if (!runtime_.loadSceneNow(scene)) {
        outWhy = "the mission scene does not load";
        return false;
    }
    begun_ = true;
    return true;
}

bool MissionPlayback::step(float liveDt) {
    if (!begun_) return false;
    if (watching_) {
        // The reference turns null when the kill cam goes, and that is the sign that the viewer
        // closed it. Until then no recorded frame is used up.
        if (viewerCam_.get()) {
            runtime_.step(liveDt);
            return true;
        }
        // Closed: the mission is as it waited, and the recording goes on from its next frame.
        watching_ = false;
        // If the cam opened at frame 600 and the viewer's frames brought the count to 800, it
        // returns to 600 before the next recorded frame runs.
        qs::Time& t = runtime_.time();
        t.realtimeSinceStartup = heldRealtime_;
        t.frameCount = heldFrames_;
    }
    const bool more = player_.stepFrame();
    // The cam opens only after a recorded frame has fully run and if another follows. A watch()
    // call made while a cam is open waits until that one closes.
    if (watchNext_ >= 0 && more) {
        heldRealtime_ = runtime_.time().realtimeSinceStartup;
        heldFrames_ = runtime_.time().frameCount;
        if (KillCam* cam = KillCam::open(runtime_, watchNext_)) {
            viewerCam_ = qs::Ref<qs::Component>(cam);
            watching_ = true;
            // The viewer's own input from here on, nothing of the recording's held over.
            qs::gameInput() = {};
        }
    }
    // A request gets one try: it is dropped even if the cam did not open or the recording has
    // ended.
    watchNext_ = -1;
    return more;
}

ReplayRun MissionPlayback::result() const {
    ReplayRun run;
    run.frames = player_.framesPlayed();
    run.checkpoints = player_.checkpointsCompared();
    const auto& seen = static_cast<const OutcomeWatch&>(*watch_).outcome;
    // The watch has an outcome only once the mission scene has gone; before that the live mission
    // is read.
    run.outcome = seen.empty() ? missionOutcome() : seen;
    if (!player_.mismatch().empty()) {
        run.message = player_.mismatch();
        return run;
    }
    if (!player_.done()) {
        run.message = "stopped after frame " + std::to_string(run.frames) + " of " +
                      std::to_string(replay_.frames.size());
        return run;
    }
    // Checked only after all frames ran without a mismatch, so the message names the earliest
    // difference. The recording's keys decide what is compared.
    for (const auto& [key, want] : replay_.outcome) {
        const std::string got = qs::replay::Replay::value(run.outcome, key);
        if (got != want) {
            run.message = "the " + key + " differs: recorded " + want + ", played " + got;
            return run;
        }
    }
    run.matched = true;
    return run;
}

ReplayRun playMissionReplay(qs::Runtime& runtime, const qs::replay::Replay& replay) {
    MissionPlayback playback(runtime, replay);
    std::string why;
    if (!playback.begin(why)) {
        ReplayRun run;
        run.message = why;
        return run;
    }
    while (playback.step()) {
    }
    // The result is taken before the playback's destructor puts the recorder switch and the
    // chapter lists back.
    return playback.result();
}

} // namespace game
