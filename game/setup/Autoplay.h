#pragma once
// The autoplay bot: plays one mission headless as a player would — it dismisses the briefing, aims at each
// living target's head and fires — and reports every screen, shot, kill and the result on the log.

#include <string>

namespace qs {
class Runtime;
}

namespace game {

struct AutoplayResult {
    /// The result screen was reached.
    bool finished = false;
    /// "complete", "failed" or "unfinished".
    std::string outcome = "unfinished";
    int shots = 0;
    int kills = 0;
    /// The mission's score as the result screen paid it.
    int score = 0;
    /// The cash balance in the save file after the mission, or -1 if it could not be read.
    int savedBalance = -1;
};

/// Walks from the first screen to `level` (or the highest unlocked level below it) and plays it to the result
/// screen, within `maxSeconds` of engine time.
AutoplayResult autoplay(qs::Runtime& runtime, int level, double maxSeconds = 600);

} // namespace game
