/*
 * Picks the day or night clip once, when the level starts, and loops it on the neighbouring audio
 * source; without a source it does nothing.
 */
#include "mission/Ambience.h"

#include "mission/GamePlay.h"

#include "audio/AudioSource.h"
#include "core/GameObject.h"
#include "core/Runtime.h"

std::string Ambience::clipFor(int hour) const {
    // The night wraps past midnight, hence "or": 23 and 3 give night, 8 and 17 give day.
    return hour >= 18 || hour <= 7 ? night : day;
}

void Ambience::start() {
    auto* source = gameObject().getComponent<qs::AudioSource>();
    if (!source) return;
    GamePlay* mission = GamePlay::instance.get();
    // The mission's hour comes first so that sound and sky agree; the device clock serves scenes
    // without a mission.
    const int hour = mission ? mission->sysHour : gameObject().runtime().localClock().hour;
    source->clip = clipFor(hour);
    source->loop = true;
    source->play();
}

void Ambience::describe(qs::TypeBuilder<Ambience>& t) {
    t.field("day", &Ambience::day).field("night", &Ambience::night);
}
