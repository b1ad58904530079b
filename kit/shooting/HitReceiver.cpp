/*
 * A hit is both recorded in a process-wide queue, which the game empties with take(), and passed
 * at once to the renderer or the sound scape. The base OnHit() gives only the visual effect; a
 * derived receiver that wants the sound calls playHitSound() itself.
 */
#include "shooting/HitReceiver.h"

#include "audio/SoundScape.h"
#include "core/GameObject.h"
#include "graphics/Graphics.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

namespace qs::kit {

namespace {
constexpr std::size_t kMaxFeedback = 64;
}

HitFeedbackQueue& HitFeedbackQueue::get() {
    static HitFeedbackQueue q;
    return q;
}

void HitFeedbackQueue::push(HitFeedback f) {
    // Dropping the oldest entry first keeps the newest 64 even if nobody calls take().
    if (items_.size() >= kMaxFeedback) items_.pop_front();
    items_.push_back(std::move(f));
}

std::deque<HitFeedback> HitFeedbackQueue::take() {
    std::deque<HitFeedback> out;
    // The swap hands over the entries without copying them and leaves the queue empty.
    out.swap(items_);
    return out;
}

void HitReceiver::OnHit(const RaycastHit& hit, Bullet&) {
    showHitEffects(hit);
}

void HitReceiver::playHitSound(Vec3 point) {
    HitFeedbackQueue::get().push({HitFeedback::Kind::Sound, point, {}, hitSound});
    SoundScape::of(gameObject().runtime()).play(hitSound, point, 1, 4);
}

void HitReceiver::showHitEffects(const RaycastHit& hit) {
    HitFeedbackQueue::get().push({HitFeedback::Kind::Effect, hit.point, hit.normal, hitEffect});
    VisualEffects::spawn(hitEffect, hit.point, hit.normal);
}

void HitReceiver::describe(TypeBuilder<HitReceiver>& t) {
    t.field("Suffix", &HitReceiver::Suffix)
        .field("hitEffect", &HitReceiver::hitEffect)
        .field("hitSound", &HitReceiver::hitSound);
}

} // namespace qs::kit
