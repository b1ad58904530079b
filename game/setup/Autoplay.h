#pragma once
// The autoplay bot: plays missions headless as a player would — it dismisses the briefing, picks the target
// that is nearest to getting away, leads it and allows for the drop, never fires while a civilian could
// cross the line of fire, and reports every screen, shot, kill and result on the log. When it cannot go on
// (no network: the rifle fires only online; no ammunition; nothing left to shoot) it says why and stops.

#include <cstdint>
#include <string>

namespace qs {
class Runtime;
}

namespace game {

/// How the bot plays. The default is the perfect marksman that proves every level can be won; `human()` plays
/// as a person with a scope would: it takes a moment to react, its aim wanders and errs, it misjudges a
/// runner's speed, and it only knows of the targets it can see.
struct BotProfile {
    std::string name = "perfect";
    /// From picking a target to the pull of the trigger: `reactionSeconds` plus up to `reactionSpread` more.
    double reactionSeconds = 0;
    double reactionSpread = 0;
    /// Standard deviation of the aim on each axis, and the amplitude of its slow sway, in milliradians.
    float aimErrorMrad = 0;
    float swayMrad = 0;
    /// Standard deviation of the lead, relative (0.2: a runner's speed misjudged by about a fifth).
    float leadError = 0;
    /// False: targets out of sight (behind a wall, not yet come) are not known.
    bool seesHidden = true;
    /// The bot holds fire while a civilian could come this close (m) to the bullet's path.
    float civilianMargin = 0.9f;
    /// ... along the path and this far (m) beyond the target, where a miss flies on.
    float beyondTarget = 30;
    /// Seed of the profile's own draws (the game's generator is left to the game).
    std::uint64_t seed = 1;

    static BotProfile perfect() { return {}; }
    static BotProfile human(std::uint64_t seed);
};

struct AutoplayResult {
    /// The result screen was reached.
    bool finished = false;
    /// "complete", "failed" or "unfinished".
    std::string outcome = "unfinished";
    /// Why the bot stopped before the result screen ("" when it reached it).
    std::string stopped;
    int shots = 0;
    int kills = 0;
    /// Shots that struck a living target, as the result screen counted them.
    int hits = 0;
    /// Why a failed mission failed, as the result screen says it ("" otherwise).
    std::string why;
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
AutoplayResult autoplay(qs::Runtime& runtime, int level, double maxSeconds = 600,
                        const BotProfile& profile = BotProfile::perfect());

/// Plays levels 1 to 30 in order from the first scene, printing one line per level; true when every one was
/// completed.
bool autoplayAll(qs::Runtime& runtime, double maxSecondsPerLevel = 300,
                 const BotProfile& profile = BotProfile::perfect());

/// Plays each of the thirty levels `runs` times with the profile, seeds `firstSeed` onwards (the game's and
/// the profile's), every level open, and prints a table of what it took per level: wins, shots, hit rate,
/// time, escapes and other failures. Returns true when every run reached a result.
bool surveyLevels(qs::Runtime& runtime, const BotProfile& profile, int runs, std::uint64_t firstSeed);

/// Plays the mission scene that is loaded (its briefing dismissed or not) until the result screen loads,
/// within `maxSeconds` of game time. The mission part of the bot, for scenarios.
AutoplayResult playMission(qs::Runtime& runtime, double maxSeconds = 300,
                           const BotProfile& profile = BotProfile::perfect());

} // namespace game
