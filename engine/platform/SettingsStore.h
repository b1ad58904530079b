#pragma once
// The persistent key-value store of integers ("sound", "privacyPolicy", "FirstTime", "ads", "isads"): a small
// JSON object in the persistent data folder. An absent key reads 0; every write that changes a value is
// stored at once, replacing the file atomically. A damaged file reads as empty (logged) and is kept aside as
// `<file>.damaged` so that nothing is lost.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qs {

class SettingsStore {
public:
    /// A store kept in the file at `path` (read on first use).
    explicit SettingsStore(std::string path);

    /// The game's store: `settings-store.json` in the persistent data folder. It follows a change of that
    /// folder (a test or a scenario that sets another one reads that folder's store).
    static SettingsStore& global();
    static constexpr const char* kFileName = "settings-store.json";

    /// The stored value, or `defaultValue` (0) when the key is absent.
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0);
    /// Stores the value at once. Writing the value a key already holds does not touch the file.
    void setInt(std::string_view key, std::int32_t value);
    bool hasKey(std::string_view key);
    void deleteKey(std::string_view key);
    void deleteAll();
    const std::string& path() const { return path_; }

private:
    void load();
    void save();
    void ensureLoaded() {
        if (!loaded_) load();
    }

    std::string path_;
    bool loaded_ = false;
    std::map<std::string, std::int32_t, std::less<>> values_;
};

} // namespace qs
