#pragma once
// Every mission recorded, and a recorded mission played again (docs/replays.md). The recorder starts when the
// mission scene is built and stops when it goes; each recording is a `.qsreplay` file in the persistent data
// folder's "replays" folder, of which the last `kReplaysKept` are kept. A playback starts the mission again
// from what the recording kept (level, gun, the progress record, the hand-over statics, seed, time, clock)
// and compares the state once a second.

#include "replay/ReplaySession.h"

#include "assets/AssetBundle.h"
#include "core/Runtime.h"

#include <memory>
#include <string>

namespace game {

inline constexpr int kReplaysKept = 30;
/// The scene a recording starts with.
inline constexpr const char* kMissionScene = "MyScene";

/// The folder of recordings: the persistent data folder followed by "/replays".
std::string replayFolder();

/// The mission's state for a checkpoint: every character (transform, health, active flag), the player's rig
/// and aim, and the mission's counters, in creation order.
void missionState(qs::Runtime& runtime, std::vector<qs::replay::ObjectHash>& out);
/// Kills, score and result of the mission as it is now.
qs::replay::Values missionOutcome();

/// Records each mission into `replayFolder()`.
class MissionRecorder final : public qs::System {
public:
    explicit MissionRecorder(qs::Runtime& runtime);
    ~MissionRecorder() override;
    MissionRecorder(const MissionRecorder&) = delete;
    MissionRecorder& operator=(const MissionRecorder&) = delete;

    /// Off while a recording is played back (it would record itself).
    static inline bool enabled = true;
    /// The seed of the latest recording's start.
    static inline std::uint64_t lastSeed = 0;

    void sceneBuilt(const std::string& scene, const std::vector<qs::GameObject*>& objects) override;
    void sceneUnloading() override;
    /// The file of the latest recording ("" before the first).
    const std::string& lastFile() const { return lastFile_; }

private:
    qs::Runtime& runtime_;
    std::unique_ptr<qs::replay::Recorder> recorder_;
    std::string lastFile_;
};

struct ReplayRun {
    /// Every checkpoint and the outcome matched.
    bool matched = false;
    /// What differed first, or why the replay could not start.
    std::string message;
    qs::replay::Values outcome;
    std::size_t frames = 0;
    std::size_t checkpoints = 0;
};

/// A recorded mission played again on a runtime, one recorded frame at a time (by a headless loop or by the
/// window's frame loop). The recorder is off while it lives.
class MissionPlayback {
public:
    MissionPlayback(qs::Runtime& runtime, const qs::replay::Replay& replay);
    ~MissionPlayback();
    MissionPlayback(const MissionPlayback&) = delete;
    MissionPlayback& operator=(const MissionPlayback&) = delete;

    /// Puts back the recording's start and loads the mission scene; false (with `outWhy`) if it cannot.
    bool begin(std::string& outWhy);
    /// Runs the next recorded frame; false at the end or at the first difference. While the viewer's kill cam
    /// is open it runs a frame of `liveDt` seconds instead (the window's input, the mission's clock standing)
    /// and the recording waits.
    bool step(float liveDt = 0);
    /// The playback running now, or null.
    static MissionPlayback* active() { return active_; }
    /// True while a change of the recording's is being made again (not one of the viewer's).
    bool applyingRecorded() const { return player_.applying(); }
    /// Opens the kill cam on shot `index` for the viewer, between this recorded frame and the next (the
    /// recording never had it open: it must not open inside a recorded frame).
    void watch(int index) { watchNext_ = index; }
    /// True while the kill cam the viewer opened is open.
    bool watching() const { return watching_; }
    /// What the playback found so far (matched only once every frame ran and the outcome agrees).
    ReplayRun result() const;

private:
    qs::Runtime& runtime_;
    const qs::replay::Replay& replay_;
    std::unique_ptr<qs::System> watch_;
    qs::replay::Player player_;
    bool recording_;
    bool begun_ = false;
    // The game's loaded chapters, put back when the playback goes.
    std::vector<std::shared_ptr<qs::AssetBundle>> chapters_;
    std::vector<std::string> chapterNames_;
    int environment_ = 0;
    static inline MissionPlayback* active_ = nullptr;
    int watchNext_ = -1;
    bool watching_ = false;
    qs::Ref<qs::Component> viewerCam_;
    // The runtime's engine time and frame count when the viewer's kill cam opened: its frames are not the
    // recording's, and a behaviour that reads them must see the recording's again once it closes.
    double heldRealtime_ = 0;
    std::uint64_t heldFrames_ = 0;
};

/// Plays a recorded mission on `runtime` (headless, on fixed recorded frames) and compares it.
ReplayRun playMissionReplay(qs::Runtime& runtime, const qs::replay::Replay& replay);

} // namespace game
