#pragma once
// The game's settings: server addresses, identifiers, folders and switches. Defaults are built in and point
// at the live-ops server on loopback; the settings file (`quiverstone.json`) replaces them, and every key can
// be given again on the command line (platform/CommandLine.h). Every key is listed in docs/settings.md.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// What a setting holds; values are checked against it wherever they come from.
enum class SettingType {
    Text,
    Url,
    BaseUrl, ///< an http(s) address that paths are appended to: trailing "/" are dropped
    Integer,
    Flag,
    Choice,
    Number, ///< a finite decimal number (seconds)
    Fill,   ///< "always", "never", or a finite number of seconds from 0
    Digits  ///< decimal digits only; as many as the definition's range allows
};

/// One known setting: its key, type, default (as text), the allowed values of a choice, and what it is for.
struct SettingDef {
    std::string_view key;
    SettingType type;
    std::string_view defaultValue;
    std::string_view choices; // "a|b|c" for a Choice
    std::string_view description;
    /// The allowed range of an Integer, or the allowed number of digits of Digits.
    std::int64_t minValue = INT64_MIN;
    std::int64_t maxValue = INT64_MAX;
};

class Settings {
public:
    /// Every key at its default.
    Settings();

    /// The settings of this process.
    static Settings& global();
    /// The known settings, in the order docs/settings.md lists them.
    static const std::vector<SettingDef>& definitions();
    static const SettingDef* definition(std::string_view key);

    /// Checks a value for a key without setting it. False (with the reason in `outError`) for an unknown key
    /// or a bad value.
    static bool check(std::string_view key, std::string_view value, std::string* outError = nullptr);

    /// Puts every key back to its default.
    void resetToDefaults();
    /// Reads a settings file over the current values. A file that is missing, not a regular file, larger
    /// than 1 MiB, not JSON, not an object or nested deeper than 16 changes nothing: with `outError`, false
    /// with the reason there; without, the reason is logged as a warning. A key of the wrong type or an
    /// unknown key is skipped with a warning. True if the file was read.
    bool loadFile(const std::string& path, std::string* outError = nullptr);
    /// Sets a key from text, checked against its type. False (with the reason in `outError`) for an unknown
    /// key or a bad value, which leave the setting as it was.
    bool set(std::string_view key, std::string_view value, std::string* outError = nullptr);

    /// One value given on the command line.
    struct Override {
        std::string key;
        std::string value;
    };
    /// Loads every layer in order: defaults; the settings file (`settings` among the overrides, else
    /// `<app-data-dir>/quiverstone.json`, the application data folder being the override's, else the one
    /// already set); the user's `quiverstone.json` in `folders::userConfigPath()` when it exists; then the
    /// overrides. Then sets the data folders. A file named by `settings` that cannot be read, or a bad
    /// override, returns false with the reason in `outError`; the default file may be absent, and a damaged
    /// default or user file only warns.
    bool load(const std::vector<Override>& overrides, std::string* outError = nullptr);
    /// Sets the data folders from `data-dir` and `app-data-dir` (empty keeps the platform's defaults).
    void applyFolders() const;

    /// The value as text (a flag reads "true" or "false"); empty for an unknown key (asserts).
    std::string getString(std::string_view key) const;
    /// An integer setting; 0 for an unknown key or one that is not an integer.
    std::int64_t getInt(std::string_view key) const;
    bool getBool(std::string_view key) const;
    /// Where the value came from: "default", the file's path, or "command line".
    const std::string& origin(std::string_view key) const;
    /// The file the last `loadFromCommandLine` looked for.
    const std::string& filePath() const { return filePath_; }

private:
    struct Value {
        std::string text;
        std::string origin;
    };
    Value* find(std::string_view key);
    const Value* find(std::string_view key) const;
    bool setFrom(std::string_view key, std::string_view value, const std::string& origin,
                 std::string* outError);

    std::vector<Value> values_; // in the order of definitions()
    std::string filePath_;
};

/// Splits an http(s) address into host and port (80/443 when none is given). False if it is not one.
bool splitHttpAddress(std::string_view url, std::string& outHost, int& outPort);

} // namespace qs
