#pragma once
// The mission's score keeper: points by distance bracket and body part, the running score and the longest
// scoring shot.

#include "core/Behaviour.h"

#include <string>

class ScoreManager : public qs::Behaviour {
public:
    /// The mission's score keeper; set when created.
    static inline qs::Ref<ScoreManager> instance;

    int Score = 0;
    float BestDistance = 0;
    float lastestDistance = 0;
    int scorePlus = 0;
    std::string hitType;
    /// A score notice is current; cleared 3 s after the latest scoring shot.
    bool showdistance = false;
    /// Game time of the latest scoring shot.
    float timeTemp = 0;
    /// The player's record of this mission until its outcome is decided: shots fired, shots that struck a
    /// living target, and seconds of game time played.
    int shots = 0;
    int hits = 0;
    double seconds = 0;
    /// The outcome is decided: the record stands still and is in the result screen's statics.
    bool settled = false;
    /// The latest scoring shot was added once the outcome was decided (a civilian's death step after it
    /// failed the mission, the last target's second count): points that are never paid out.
    bool scoredLate = false;

    void awake() override { instance = this; }
    void start() override;
    void update() override;
    void onDestroy() override;

    void countShot();
    void countHit();
    /// The mission's outcome is decided: the record of shots, hits and time stops and is handed to the
    /// result screen. The first call counts; a mission scene left undecided hands over what it had.
    void settle();
    /// `settle()` on the current mission's score keeper, if there is one.
    static void settleMission();

    /// Adds the points of one scoring shot: (whole tens of the distance + 1) × base × distance bracket.
    void AddScore(int score, float distance, int suffix);

    /// The hit type text of a body-part code, or nullptr outside 0 to 4.
    static const char* hitTypeText(int suffix);
    /// The distance bracket: 10 above 150, 5 above 100, 2 above 50, else 1 (bounds belong to the lower one).
    static int distanceBracket(float distance);

    static void describe(qs::TypeBuilder<ScoreManager>& t);
};
