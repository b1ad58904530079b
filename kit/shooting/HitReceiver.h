#pragma once
// The base of what a bullet calls on the collider it strikes: a body-part code, and hit effects and sounds
// that the client draws and plays.

#include "core/Behaviour.h"
#include "core/Math.h"

#include <deque>
#include <string>

namespace qs {
struct RaycastHit;
}

namespace qs::kit {

class Bullet;

/// Something the client should show or play at a point.
struct HitFeedback {
    enum class Kind { Effect, Sound };
    Kind kind;
    Vec3 point;
    Vec3 normal;
    std::string name;
};

/// The feedback of recent hits, newest last; bounded so that nothing grows without limit. It is a record for
/// the game: what is drawn goes to the renderer's `VisualEffects`, what is heard to the `SoundScape`.
class HitFeedbackQueue {
public:
    static HitFeedbackQueue& get();
    void push(HitFeedback f);
    /// Takes everything queued so far.
    std::deque<HitFeedback> take();
    std::size_t size() const { return items_.size(); }

private:
    std::deque<HitFeedback> items_;
};

class HitReceiver : public Behaviour {
public:
    /// Body-part code: 0 body, 1 head, 2 arm, 3 leg, 4 buttocks.
    int Suffix = 0;
    /// Names of the effect and sound the client shows and plays.
    std::string hitEffect = "impact";
    std::string hitSound = "impact_flesh";

    /// Called by a bullet that struck this receiver's collider.
    virtual void OnHit(const RaycastHit& hit, Bullet& bullet);

    static void describe(TypeBuilder<HitReceiver>& t);

protected:
    /// The hit sound at the point, heard where and when it reaches the listener.
    void playHitSound(Vec3 point);
    /// The base handling: the hit effect at the hit point, queued and shown.
    void showHitEffects(const RaycastHit& hit);
};

} // namespace qs::kit
