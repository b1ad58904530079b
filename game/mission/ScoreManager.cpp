#include "mission/ScoreManager.h"

#include "mission/GameOver.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <cstdint>

const char* ScoreManager::hitTypeText(int suffix) {
    static const char* const texts[] = {"Body shot", "Head shot", "Arm shot", "Leg shot", "Ass shot"};
    return suffix >= 0 && suffix <= 4 ? texts[suffix] : nullptr;
}

int ScoreManager::distanceBracket(float distance) {
    if (distance > 150) return 10;
    if (distance > 100) return 5;
    if (distance > 50) return 2;
    return 1;
}

// The fields describing the last shot are left alone; just the total and the record are reset.
void ScoreManager::start() {
    Score = 0;
    BestDistance = 0;
}

void ScoreManager::update() {
    if (!settled) seconds += gameObject().runtime().time().deltaTime;
    if (showdistance && gameObject().runtime().time().time >= static_cast<double>(timeTemp) + 3.0)
        showdistance = false;
}

void ScoreManager::countShot() {
    if (!settled) ++shots;
}

void ScoreManager::countHit() {
    if (!settled) ++hits;
}

void ScoreManager::settle() {
    if (settled) return;
    settled = true;
    GameOver::Shots = shots;
    GameOver::Hits = hits;
    GameOver::MissionSeconds = seconds;
}

void ScoreManager::settleMission() {
    if (ScoreManager* keeper = instance.get()) keeper->settle();
}

void ScoreManager::onDestroy() {
    settle();
}

void ScoreManager::AddScore(int score, float distance, int suffix) {
    if (const char* text = hitTypeText(suffix)) hitType = text;
    const int bracket = distanceBracket(distance);
    // The tens are taken in double precision and truncated; the rest is 32-bit arithmetic that wraps like the
    // original integer maths rather than overflowing into undefined behaviour.
    const auto tens = static_cast<std::int32_t>(static_cast<double>(distance) * 0.1);
    const auto points =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(tens + 1) * static_cast<std::uint32_t>(score) *
                                  static_cast<std::uint32_t>(bracket));
    scorePlus = points;
    Score = static_cast<std::int32_t>(static_cast<std::uint32_t>(Score) + static_cast<std::uint32_t>(points));
    lastestDistance = distance;
    if (BestDistance < distance) BestDistance = distance;
    showdistance = true;
    scoredLate = settled;
    timeTemp = static_cast<float>(gameObject().runtime().time().time);
}

void ScoreManager::describe(qs::TypeBuilder<ScoreManager>& t) {
    t.field("Score", &ScoreManager::Score)
        .field("BestDistance", &ScoreManager::BestDistance)
        .field("lastestDistance", &ScoreManager::lastestDistance)
        .field("scorePlus", &ScoreManager::scorePlus)
        .field("hitType", &ScoreManager::hitType)
        .field("showdistance", &ScoreManager::showdistance)
        .field("timeTemp", &ScoreManager::timeTemp)
        .field("shots", &ScoreManager::shots)
        .field("hits", &ScoreManager::hits)
        .field("seconds", &ScoreManager::seconds)
        .field("settled", &ScoreManager::settled)
        .field("scoredLate", &ScoreManager::scoredLate);
}
