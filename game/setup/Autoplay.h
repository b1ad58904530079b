#pragma once
// The autoplay bot: plays missions headless as a player would — it dismisses the briefing, picks the target
// that is nearest to getting away, leads it and allows for the drop, never fires while a civilian could
// cross the line of fire, and reports every screen, shot, kill and result on the log. When it cannot go on
// (no network: the rifle fires only online; no ammunition; nothing left to shoot) it says why and stops.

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
    /// Why the bot stopped before the result screen ("" when it reached it).
    std::string stopped;
    int shots = 0;
    int kills = 0;
    /// Seconds of game time from the end of the briefing to the result screen.
    double seconds = 0;
    /// The mission's score as the result screen paid it.
    int score = 0;
    /// The cash balance when the mission started, and in the save file after it (-1 if it could not be read).
    int balanceBefore = 0;
    int savedBalance = -1;
};

/// Walks from the first screen to `level` (or the highest unlocked level below it) and plays it to the result
/// screen, within `maxSeconds` of engine time.
AutoplayResult autoplay(qs::Runtime& runtime, int level, double maxSeconds = 600);

/// Plays levels 1 to 30 in order from the first scene, printing one line per level; true when every one was
/// completed.
bool autoplayAll(qs::Runtime& runtime, double maxSecondsPerLevel = 300);

/// Plays the mission scene that is loaded (its briefing dismissed or not) until the result screen loads,
/// within `maxSeconds` of game time. The mission part of the bot, for scenarios.
AutoplayResult playMission(qs::Runtime& runtime, double maxSeconds = 300);

} // namespace game
