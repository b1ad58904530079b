/*
 * Claims the shared holder if it is free, then fills its record, making sure a save file exists
 * before loading.
 */
#include "state/SingltonClass.h"

#include "state/SaveLoadManager.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

void SingltonClass::awake() {
    if (!Instance) {
        Instance = this;
        gameObject().runtime().dontDestroyOnLoad(&gameObject());
    }
    data = GameData();
    SaveLoadManager::SaveDefualtData(data);
    if (std::unique_ptr<GameData> loaded = SaveLoadManager::LoadData()) data = std::move(*loaded);
}
