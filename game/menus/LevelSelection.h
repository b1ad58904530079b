#pragma once
// The level-selection screen. Its latest instance carries the level picked last to the mission and the result
// screen; the reference outlives the screen's scene.

#include "core/Behaviour.h"

class LevelSelection : public qs::Behaviour {
public:
    /// The screen that started last; set when its scene starts, never cleared.
    static inline qs::Ref<LevelSelection> instance;
    /// Number of the level last picked, counted from 1.
    int CurrentLevel = 1;

    void start() override;

    /// The level the mission plays: the one picked last, or level 1 when no level selection ran in this run.
    static int chosenLevel();

    static void describe(qs::TypeBuilder<LevelSelection>& t);
};

void registerMenusTypes();
