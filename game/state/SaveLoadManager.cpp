/*
 * Keeps the progress record in a single file and turns each way a load can fail into a log message
 * and a null result. Loading checks that the file exists, then its size, and only then reads and
 * decodes it.
 */
#include "state/SaveLoadManager.h"

#include "state/GameDataFormat.h"

#include "core/Log.h"
#include "platform/Folders.h"

#include <filesystem>
#include <system_error>

namespace {
// A save is under a kilobyte; anything far larger is not one, and is not read into memory.
constexpr std::uintmax_t maxSaveBytes = 64 * 1024;
} // namespace

std::string SaveLoadManager::filePath() {
    return qs::folders::persistentDataPath() + "/" + std::string(fileName);
}

void SaveLoadManager::SaveData(const GameData& data) {
    qs::folders::writeFileAtomic(filePath(), writeGameData(data));
}

void SaveLoadManager::SaveDefualtData(GameData& data) {
    // Existence alone counts: a damaged file is left as it is, and `data` stays untouched.
    if (qs::folders::fileExists(filePath())) return;
    data.InitializeCarNames();
    SaveData(data);
}

std::unique_ptr<GameData> SaveLoadManager::LoadData() {
    std::string path = filePath();
    if (!qs::folders::fileExists(path)) {
        qs::log::error("No Data File Saved");
        return nullptr;
    }
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    // `ec` is tested first because `size` means nothing after a failure; this overload reports
    // errors instead of throwing.
    if (ec || size > maxSaveBytes) {
        qs::log::warning("the saved game " + path + " is not a GameData: " +
                         (ec ? ec.message() : std::to_string(size) + " bytes is too large for one"));
        return nullptr;
    }
    auto bytes = qs::folders::readFile(path);
    if (!bytes) return nullptr; // logged by readFile
    std::string why;
    std::unique_ptr<GameData> data = readGameData(*bytes, why);
    if (!data) qs::log::warning("the saved game " + path + " is not a GameData: " + why);
    return data;
}
