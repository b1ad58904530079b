#pragma once
// The result screen: applies a mission's outcome to the progress record, saves it, and shows the complete or
// failed panel. Its static fields carry the outcome across the scene load to it.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "ui/Text.h"

class GameOver : public qs::Behaviour {
public:
    /// A mission was completed.
    static inline bool leveldone = false;
    /// A mission was failed.
    static inline bool levelfail = false;
    /// The failure was a civilian kill.
    static inline bool innocent = false;
    /// The failure was the courier drone of a ring course shot down.
    static inline bool droneLost = false;
    /// The mission's score at completion by kills; paid out as cash.
    static inline int Score = 0;
    /// Longest scoring shot of that mission.
    static inline float BestDistance = 0;
    /// Level score, added to the total score by both outcomes: the score of a mission completed by kills, 0
    /// for any other outcome. It carries one result, like the flags.
    static inline int Levelscore = 0;
    /// Reward shown on the failed panel.
    static inline int LevelReward = 0;
    /// The player's record of the mission when its outcome was decided: shots fired, shots that struck a
    /// living target, seconds of game time from the briefing.
    static inline int Shots = 0;
    static inline int Hits = 0;
    static inline double MissionSeconds = 0;

    qs::Ref<qs::GameObject> LevelcompleteDialouge;
    qs::Ref<qs::GameObject> LevelfailedDialouge;
    qs::Ref<qs::Text> levelfailedtxt;
    qs::Ref<qs::Text> LevelscoreText;
    qs::Ref<qs::Text> LevelRewardText;
    qs::Ref<qs::Text> DistanceText;
    qs::Ref<qs::Text> TotalscoreText;
    qs::Ref<qs::Text> TotalBalance;
    qs::Ref<qs::Text> diamondrewardText;
    /// The player's record, shown with either panel.
    qs::Ref<qs::Text> ShotsText;
    qs::Ref<qs::Text> HitRateText;
    qs::Ref<qs::Text> TimeText;
    qs::Ref<qs::GameObject> nextbutton;
    qs::Ref<qs::GameObject> Loading;
    /// The reward, level score and balance labels that both outcomes write; shown with either panel.
    qs::Ref<qs::GameObject> summary;
    /// Diamonds a completed mission pays.
    int diamondreward = 0;

    void start() override;

    void mainmenu();
    void Restart();
    void NextLevel();

    /// Seconds as minutes and seconds: "1:07"; "12:00" for 720.
    static std::string clockTime(double seconds);
    /// Hits of shots as a whole percentage, "86%"; "-" when no shot was fired.
    static std::string hitRate(int hits, int shots);

    static void describe(qs::TypeBuilder<GameOver>& t);

private:
    void completion(int n);
    void failure();
};
