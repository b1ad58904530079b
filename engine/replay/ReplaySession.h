#pragma once
// Recording a stretch of play and playing it back on a runtime. The recorder takes each frame's length,
// reachability and whole input state at the input step, the buttons clicked, sliders moved and links tapped
// from outside the game, and a state hash once a second
// of recorded time, and the answers of the HTTP requests the game started; the player feeds the same frames
// to a runtime, answers the game's requests from the recording (nothing is sent), and compares the hashes,
// stopping at the first frame and object that differ. What the state is (which objects, which counters) is
// the caller's `StateHash`.

#include "replay/ReplayFile.h"

#include "core/Runtime.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qs::net {
class Request;
}

namespace qs::replay {

/// Fills `out` with one hash per object of the state, in a stable order.
using StateHash = std::function<void(std::vector<ObjectHash>& out)>;

/// Folds the object hashes into a checkpoint for `frame`.
Checkpoint makeCheckpoint(std::uint32_t frame, std::vector<ObjectHash> objects);

/// The object path of `object` from its root ("Canvas/Briefing/OK").
std::string objectPath(const GameObject& object);

class Recorder final : public System {
public:
    Recorder(Runtime& runtime, StateHash hash);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Starts recording with the next frame. Draws a new seed for the random source (kept in the replay) and
    /// takes the time, the clock and the wall clock; `start` holds what the caller needs to begin again.
    void begin(Values start, Values files = {});
    bool recording() const { return recording_; }
    /// The seed the recording began with.
    std::uint64_t seed() const { return replay_.seed; }
    /// Stops and hands over the recording, with `outcome`.
    Replay finish(Values outcome);

    void input(float unscaledDt) override;
    void render() override;

private:
    void stopObserving();
    Runtime& runtime_;
    StateHash hash_;
    Replay replay_;
    bool recording_ = false;
    double elapsed_ = 0;
    /// The number of each request started while recording (looked up by address only, never walked).
    std::unordered_map<const net::Request*, std::uint32_t> requests_;
    std::uint32_t nextRequest_ = 0;
};

/// Plays a replay on a runtime, frame by frame.
class Player {
public:
    Player(Runtime& runtime, const Replay& replay, StateHash hash);
    /// Sends requests again, as they go.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Sets the random source, the time and the clock as they were when the recording began, and from then
    /// on answers the game's requests from the recording. Call it just before the caller rebuilds what the
    /// recording started from (the scene load).
    void prepare();
    /// Runs the next frame with its recorded length, reachability, input and clicks, then compares the
    /// checkpoint recorded after it, if any. False at the end or at the first mismatch (`mismatch()`).
    bool stepFrame();
    bool done() const { return next_ >= replay_.frames.size(); }
    std::size_t framesPlayed() const { return next_; }
    /// Empty while everything matched; else the first frame and object that differ.
    const std::string& mismatch() const { return mismatch_; }
    std::size_t checkpointsCompared() const { return compared_; }
    /// True while a recorded change is being made again (a click of the recording's, not a viewer's).
    bool applying() const { return applying_; }

private:
    Runtime& runtime_;
    const Replay& replay_;
    StateHash hash_;
    std::size_t next_ = 0;
    std::size_t nextClick_ = 0;
    std::size_t nextCheckpoint_ = 0;
    std::size_t compared_ = 0;
    std::string mismatch_;
    void answerDue();
    /// Makes a recorded change again; false when the control is not there or refuses it.
    bool apply(const Click& click);
    bool applying_ = false;
    /// Per recorded answer: whether a request of the playback took it, and that request until it is answered.
    std::vector<bool> taken_;
    std::vector<std::shared_ptr<net::Request>> requests_;
    std::size_t nextAnswer_ = 0;
    bool answering_ = false;
};

} // namespace qs::replay
