/*
 * Plays clips by name: each request is turned into an index into slots_, and the mixer and queue_
 * keep only such indices. The table must therefore exist before a lookup, and a rebuild has to
 * drop whatever was playing or queued. Animated::tick drives advance, which moves the mixer and,
 * when a pass ends, starts the next queued clip or marks a non-looping one as ended. ended_ lets
 * isPlaying turn false while the finished clip stays in the mixer.
 */
#include "anim/Animation.h"

#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"
#include "core/Log.h"

namespace qs {

void AnimationClipEntry::describe(TypeBuilder<AnimationClipEntry>& t) {
    t.field("name", &AnimationClipEntry::name)
        .field("source", &AnimationClipEntry::source)
        .field("loop", &AnimationClipEntry::loop)
        .field("speed", &AnimationClipEntry::speed)
        .field("length", &AnimationClipEntry::length);
}

void Animation::describe(TypeBuilder<Animation>& t) {
    t.field("clips", &Animation::clips)
        .field("clip", &Animation::clip)
        .field("playAutomatically", &Animation::playAutomatically)
        .operation("play", &Animation::playOperation)
        .operation("playQueued", &Animation::playQueuedOperation)
        .operation("stop", &Animation::stop);
}

void Animation::start() {
    // Unless game code already played something.
    if (playAutomatically && !clip.empty() && mixer_.layers().empty()) play(clip);
}

void Animation::buildSlots() {
    const anim::SkinnedModel* m = model();
    builtFrom_ = clips;
    // Queued indices refer to the old table; ensureSlots has already stopped the mixer for the
    // same reason.
    queue_.clear();
    for (const AnimationClipEntry& e : clips) {
        // Unnamed entries are left out, and of two with the same name the first wins.
        if (e.name.empty() || slotIndex(e.name) >= 0) continue;
        // The entry's length counts only without a model clip: 0 becomes 1 here, then 2.5 if the
        // clip found below lasts 2.5.
        anim::ClipSlot s{e.name, nullptr, e.length > 0 ? e.length : 1, e.loop, e.speed};
        if (m) {
            const std::string& source = e.source.empty() ? e.name : e.source;
            s.clip = m->clip(source);
            if (s.clip)
                s.length = s.clip->length;
            else
                warnOnce(source,
                         "the model has no clip '" + source + "' for the clip player's '" + e.name + "'");
        }
        slots_.push_back(std::move(s));
    }
    // The model's remaining clips can be played under their own names at speed 1. An entry named
    // "walk" hides the model's "walk", even if its source is another clip.
    if (m)
        for (const anim::Clip& c : m->clips)
            if (slotIndex(c.name) < 0) slots_.push_back({c.name, &c, c.length, c.loop, 1});
}

int Animation::lookUp(std::string_view name) const {
    int i = slotIndex(name);
    if (i < 0) warnOnce(std::string(name), "the clip player has no clip '" + std::string(name) + "'");
    return i;
}

void Animation::play(std::string_view name) {
    ensureSlots();
    int i = lookUp(name);
    if (i < 0) return;
    // queue_ is left alone, so clips queued earlier still follow this one.
    mixer_.play(i);
    ended_ = false;
}

void Animation::crossFade(std::string_view name, float seconds) {
    ensureSlots();
    int i = lookUp(name);
    if (i < 0) return;
    // Fading to the clip that is already current does not make a finished clip count as playing
    // again.
    if (mixer_.current() != i) ended_ = false;
    mixer_.crossFade(i, seconds);
}

void Animation::playQueued(std::string_view name) {
    ensureSlots();
    int i = lookUp(name);
    if (i < 0) return;
    // With no layers advance returns before it reaches the queue, so a clip queued now would just
    // wait there.
    if (!isPlaying()) {
        mixer_.play(i);
        ended_ = false;
        return;
    }
    queue_.push_back(i);
}

void Animation::stop() {
    mixer_.stop();
    queue_.clear();
    ended_ = false;
}

void Animation::advance(float dt) {
    if (mixer_.layers().empty()) return;
    bool passEnded = mixer_.advance(dt, slots_);
    if (!passEnded) return;
    const anim::ClipSlot& cur = slots_[static_cast<std::size_t>(mixer_.current())];
    // The queue is tested before the loop flag, so a looping clip also gives way at the end of its
    // pass. One entry is taken per ended pass.
    if (!queue_.empty()) {
        int next = queue_.front();
        queue_.pop_front();
        mixer_.play(next);
        ended_ = false;
    } else if (!cur.loop) {
        ended_ = true;
    }
}

bool Animation::isPlaying() const {
    return !mixer_.layers().empty() && !ended_;
}

bool Animation::isPlaying(std::string_view name) const {
    int i = slotIndex(name);
    if (i < 0 || !isPlaying()) return false;
    // A clip fading out counts while it has weight, and the current one counts even at weight 0.
    return mixer_.weightOf(i) > 0 || mixer_.current() == i;
}

bool Animation::hasClip(std::string_view name) const {
    // The table is built lazily, so even this const query may build it, and if the data went stale
    // that stops playback.
    const_cast<Animation*>(this)->ensureSlots();
    return slotIndex(name) >= 0;
}

std::string_view Animation::currentClip() const {
    int i = mixer_.current();
    // The view points into slots_ and is good only until the table is rebuilt.
    return i < 0 ? std::string_view{} : std::string_view(slots_[static_cast<std::size_t>(i)].name);
}

float Animation::normalizedTime() const {
    return mixer_.normalizedTime(slots_);
}

float Animation::weight(std::string_view name) const {
    int i = slotIndex(name);
    return i < 0 ? 0 : mixer_.weightOf(i);
}

} // namespace qs
