/*
 * Keeps small integers in a map in memory and mirrors them to one JSON file. Reads and writes both
 * pass through ensureLoaded(), so the file is parsed once per store object, on the first access,
 * and the map is the truth from then on. A change goes to the map first and then save() rewrites
 * the whole file from it. The class holds no lock, so callers must take turns.
 */
#include "platform/SettingsStore.h"

#include "core/Log.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>
#include <memory>

namespace qs {

namespace {
// A store holds a handful of flags; a file far larger than that is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;
} // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

SettingsStore& SettingsStore::global() {
    // The path is worked out on every call, and a changed folder replaces the object. A reference
    // from an earlier call dies with the old store, so call global() afresh instead of keeping
    // one.
    static std::unique_ptr<SettingsStore> store;
    std::string path = folders::persistentDataPath() + "/" + kFileName;
    if (!store || store->path_ != path) store = std::make_unique<SettingsStore>(std::move(path));
    return *store;
}

void SettingsStore::load() {
    // Set before reading, so a missing or damaged file is not tried again on each access.
    loaded_ = true;
    values_.clear();
    if (!folders::fileExists(path_)) return; // a first run: nothing stored yet
    auto damaged = [&](const std::string& why) {
        values_.clear();
        std::string aside = path_ + ".damaged";
        bool kept = std::rename(path_.c_str(), aside.c_str()) == 0;
        log::warning("settings store " + path_ + " is damaged (" + why + "); starting empty" +
                     (kept ? "; the damaged file is kept as " + aside : ""));
    };
    auto text = folders::readTextFile(path_);
    if (!text) return damaged("cannot be read");
    if (text->size() > kMaxFileBytes)
        return damaged("larger than " + std::to_string(kMaxFileBytes) + " bytes");
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return damaged("not a JSON object");
    for (const auto& [key, value] : doc.items()) {
        // One bad entry costs only itself: 1.5, true and 2147483648 are skipped while their
        // neighbours load. The next save() drops them from the file, since it writes only values_.
        if (!value.is_number_integer() ||
            value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
            value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
            log::warning("settings store " + path_ + ": key \"" + key +
                         "\" is not a 32-bit integer; ignored");
            continue;
        }
        values_[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
    }
}

void SettingsStore::save() {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_)
        doc[key] = value;
    // Without a slash this yields the whole path, so the test below prevents a folder named like
    // the file.
    std::string folder = path_.substr(0, path_.find_last_of('/'));
    if (path_.find('/') != std::string::npos) folders::createFolder(folder);
    if (!folders::writeFileAtomic(path_, doc.dump(2) + "\n"))
        log::error("settings store: the change is kept for this run only");
}

std::int32_t SettingsStore::getInt(std::string_view key, std::int32_t defaultValue) {
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) {
    ensureLoaded();
    auto it = values_.find(key);
    // Some callers write every frame; an unchanged value is already stored.
    if (it != values_.end() && it->second == value) return;
    values_.insert_or_assign(std::string(key), value);
    save();
}

bool SettingsStore::hasKey(std::string_view key) {
    ensureLoaded();
    return values_.find(key) != values_.end();
}

void SettingsStore::deleteKey(std::string_view key) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return;
    // An absent key has returned already, so the file is rewritten only for a real removal.
    values_.erase(it);
    save();
}

void SettingsStore::deleteAll() {
    ensureLoaded();
    values_.clear();
    save();
}

} // namespace qs
