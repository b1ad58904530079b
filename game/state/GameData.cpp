/*
 * Builds the default record, sized so that gun indexes are valid at once.
 */
#include "state/GameData.h"

GameData::GameData() : carData(carCount) {
    InitializeCarNames();
}

void GameData::InitializeCarNames() {
    for (CarData& car : carData)
        car = CarData();
    if (!carData.empty()) carData[0].unlocked = true;
}
