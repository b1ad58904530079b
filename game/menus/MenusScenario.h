#pragma once
// Scenario commands for the screens: the settings store, the master volume, the save file, and pressing a
// button by what it does.
//   expect-volume X           the master volume is X (0 to 1)
//   save-progress             saves the live progress record as the result screen would
//   press-bound OPERATION [ARGUMENT]   clicks the clickable button that calls OPERATION (with ARGUMENT),
//   wherever
//                             the screen puts it

void registerMenusScenarioCommands();
