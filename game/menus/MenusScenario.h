#pragma once
// Scenario commands for the screens' stored state: the settings store, the master volume and the save file.
//   store KEY VALUE           writes an integer to the settings store
//   expect-store KEY VALUE    the store holds VALUE under KEY ("absent" for no value)
//   expect-volume X           the master volume is X (0 to 1)
//   save-progress             saves the live progress record as the result screen would

void registerMenusScenarioCommands();
