#pragma once
// The sound under a level: a loop of its setting by day (wind, harbour, town, forest) and of the night by
// night, by the same hours that choose the mission's sky. It plays through the audio source beside it.

#include "core/Behaviour.h"

#include <string>

class Ambience : public qs::Behaviour {
public:
    std::string day;
    std::string night = "amb_night";

    void start() override;
    /// The clip for the local hour `hour` (0 to 23): night from 18:00 to 07:59.
    std::string clipFor(int hour) const;
    static void describe(qs::TypeBuilder<Ambience>& t);
};
