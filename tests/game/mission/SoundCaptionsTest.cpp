// The subtitle each sound cue gets: what it is, "Distant" beyond the far distance, and the side it came from.

#include "mission/SoundCaptions.h"

#include "audio/SoundScape.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundCaptions, EachCueSaysWhatItIsHowFarAndFromWhichSide) {
    struct Case {
        const char* clip;
        float distance, bearing;
        const char* caption;
    };
    const Case cases[] = {
        {"shot_rifle0", 0, 0, "[Gunshot]"}, // the player's own, at the muzzle: no side
        {"shot_rifle3", 300, 90, "[Distant gunshot, right]"},
        {"impact_flesh", 171.5f, 2, "[Distant hit]"}, // straight ahead
        {"impact_flesh", 30, 200, "[Hit, behind]"},
        {"scream", 80, 270, "[Distant scream, left]"},
        {"scream", 60, 44, "[Scream]"}, // at the far distance itself: not yet distant
        {"impact_earth", 200, 0, ""},   // not a cue
        {"footstep", 3, 0, ""},
    };
    SoundCaptions captions;
    for (const Case& c : cases) {
        qs::PlacedSound sound;
        sound.clip = c.clip;
        sound.distance = c.distance;
        sound.bearing = c.bearing;
        EXPECT_EQ(captions.captionOf(sound), c.caption) << c.clip << " at " << c.distance << " m";
    }
}

} // namespace
