#include "mission/SoundCaptions.h"

#include "audio/SoundScape.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "render/Hud.h"
#include "render/InputState.h"

#include <algorithm>

std::string SoundCaptions::captionOf(const qs::PlacedSound& sound) const {
    std::string what;
    if (sound.clip.rfind("shot_", 0) == 0)
        what = "gunshot";
    else if (sound.clip == "impact_flesh")
        what = "hit";
    else if (sound.clip == "scream")
        what = "scream";
    else
        return {};
    const bool far = sound.distance > farDistance;
    std::string text =
        far ? "Distant " + what : std::string(1, static_cast<char>(what[0] - 'a' + 'A')) + what.substr(1);
    // The side, for what is not at the player: bearings are clockwise from ahead.
    if (sound.distance > 2) {
        const float b = sound.bearing;
        if (b >= 45 && b < 135)
            text += ", right";
        else if (b >= 135 && b < 225)
            text += ", behind";
        else if (b >= 225 && b < 315)
            text += ", left";
    }
    return "[" + text + "]";
}

void SoundCaptions::start() {
    // Sounds that started before the mission are not its cues.
    seen_ = qs::SoundScape::of(gameObject().runtime()).startedCount();
}

void SoundCaptions::update() {
    const qs::SoundScape& scape = qs::SoundScape::of(gameObject().runtime());
    const std::uint64_t count = scape.startedCount();
    if (count == seen_) return;
    const auto& record = scape.startedSounds();
    const std::size_t fresh = static_cast<std::size_t>(std::min<std::uint64_t>(count - seen_, record.size()));
    seen_ = count;
    if (!qs::displaySettings().subtitles) return;
    for (std::size_t i = record.size() - fresh; i < record.size(); ++i)
        if (std::string caption = captionOf(record[i]); !caption.empty())
            qs::hud().showCaption(caption, seconds);
}

void SoundCaptions::describe(qs::TypeBuilder<SoundCaptions>& t) {
    t.field("farDistance", &SoundCaptions::farDistance).field("seconds", &SoundCaptions::seconds);
}
