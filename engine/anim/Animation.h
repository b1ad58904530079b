#pragma once
// The clip animation player: plays a body's clips by name, cross-fades between them over a time and queues
// a clip to start when the current one ends. Clips loop or play once as the data says.

#include "anim/Animated.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// One clip of a player, by the name game code uses; `source` is the clip's name in the model (the same name
/// if empty).
struct AnimationClipEntry {
    std::string name;
    std::string source;
    bool loop = true;
    float speed = 1;
    /// Seconds, for bodies without a model; a model's clip has its own length.
    float length = 1;
    bool operator==(const AnimationClipEntry&) const = default;
    static void describe(TypeBuilder<AnimationClipEntry>& t);
};

class Animation : public Animated {
public:
    /// The clips by name. The model's own clips are there by their own names too.
    std::vector<AnimationClipEntry> clips;
    /// Played when the player first runs, if `playAutomatically`.
    std::string clip;
    bool playAutomatically = true;
    static void describe(TypeBuilder<Animation>& t);

    void start() override;

    /// Plays the clip from its start at full weight, stopping the others. Unknown names are logged.
    void play(std::string_view clip);
    /// Fades the clip in over `seconds` and the others out; a clip that already plays keeps its time, so
    /// calling it every frame is harmless.
    void crossFade(std::string_view clip, float seconds);
    /// Starts the clip when the current one ends (a looping clip at the end of its pass), at once if nothing
    /// plays. Queued clips play in order.
    void playQueued(std::string_view clip);
    /// Stops every clip and forgets the queue.
    void stop();

    /// True while a clip plays: a looping clip, or a once clip before its end.
    bool isPlaying() const;
    bool isPlaying(std::string_view clip) const;
    bool hasClip(std::string_view clip) const;
    /// The clip played or faded to last ("" if none).
    std::string_view currentClip() const;
    /// The current clip's time over its length; passes of a looping clip add up, a once clip stops at 1.
    float normalizedTime() const;
    /// The weight of a clip in the blend (0 for one that does not play).
    float weight(std::string_view clip) const;
    std::size_t queuedCount() const { return queue_.size(); }

protected:
    void buildSlots() override;
    bool slotsStale() const override { return clips != builtFrom_; }
    void advance(float dt) override;

private:
    void playOperation(const std::string& name) { play(name); }
    void playQueuedOperation(const std::string& name) { playQueued(name); }
    int lookUp(std::string_view clip) const;
    std::vector<AnimationClipEntry> builtFrom_;
    std::deque<int> queue_;
    bool ended_ = false; // the current once clip reached its end
};

} // namespace qs
