#pragma once
// Scenario commands of the mission: aim at an object (or one of its body parts), fire, and wait until the
// bullets have landed.

void registerMissionCommands();
