#pragma once
// Subtitles for the sound cues of a mission, while the player's "subtitles" setting is on: a gunshot, a
// bullet striking someone, a scream. Each is shown briefly at the bottom of the screen as it reaches the
// player (the sound scape's record of started sounds), with "Distant" beyond `farDistance` and the side it
// came from when it is not ahead.

#include "core/Behaviour.h"

#include <cstdint>
#include <string>

namespace qs {
struct PlacedSound;
}

class SoundCaptions : public qs::Behaviour {
public:
    /// Metres beyond which a cue is "Distant".
    float farDistance = 60;
    /// Seconds each subtitle shows.
    float seconds = 3;

    void start() override;
    void update() override;
    /// The subtitle of a started sound, empty for a sound that has none.
    std::string captionOf(const qs::PlacedSound& sound) const;
    static void describe(qs::TypeBuilder<SoundCaptions>& t);

private:
    std::uint64_t seen_ = 0;
};
