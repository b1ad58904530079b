#pragma once
// Writes the progress record to its one file in the persistent data folder and reads it back.

#include "state/GameData.h"

#include <memory>
#include <string>
#include <string_view>

class SaveLoadManager {
public:
    /// The save file's name: it holds a space and has no extension.
    static constexpr std::string_view fileName = "Saved GameData";

    /// The persistent data folder followed by "/Saved GameData".
    static std::string filePath();

    /// Replaces the save file with `data`. The new file takes the old one's place in one step, so a crash or
    /// a full disk leaves the previous save, never a torn one; a failure is logged.
    static void SaveData(const GameData& data);
    /// Only when there is no save file: resets the gun entries of `data` and saves it.
    static void SaveDefualtData(GameData& data);
    /// The saved record, or nullptr: "No Data File Saved" is logged when there is no file, a warning when the
    /// file holds no valid GameData.
    static std::unique_ptr<GameData> LoadData();
};
