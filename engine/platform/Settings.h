#pragma once
// The game's settings: server addresses, identifiers, folders and switches. Defaults are built in and point
// at the live-ops server on loopback; the settings file (`quiverstone.json`) replaces them, and every key can
// be given again on the command line. Every key is listed in docs/settings.md.
//
// For main():
//     std::vector<std::string> rest;
//     if (!qs::Settings::global().loadFromCommandLine(argc, argv, rest)) return 2;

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
    Choice
};

/// One known setting: its key, type, default (as text), the allowed values of a choice, and what it is for.
struct SettingDef {
    std::string_view key;
    SettingType type;
    std::string_view defaultValue;
    std::string_view choices; // "a|b|c" for a Choice
    std::string_view description;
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

    /// Puts every key back to its default.
    void resetToDefaults();
    /// Reads a settings file over the current values. A missing or damaged file changes nothing and is
    /// logged; a key of the wrong type or an unknown key is skipped with a warning. True if the file was
    /// read.
    bool loadFile(const std::string& path);
    /// Sets a key from text, checked against its type. False (with the reason in `outError`) for an unknown
    /// key or a bad value, which leave the setting as it was.
    bool set(std::string_view key, std::string_view value, std::string* outError = nullptr);

    /// Takes the settings arguments out of `args` (`--set key=value`, `--<key> value`, `--settings FILE`) and
    /// applies them; what is not a setting stays in `args`, in order. False (with `outError`) for an unknown
    /// key after `--set`, a missing value or a bad value.
    bool applyArguments(std::vector<std::string>& args, std::string* outError = nullptr);
    /// The one call for main(): defaults, then the settings file (`--settings FILE`, else
    /// `<app-data-dir>/quiverstone.json`), then the command line; then sets the data folders. `outRest` gets
    /// the arguments that are not settings (without the program name). A bad argument is printed to standard
    /// error and returns false; a bad file only warns.
    bool loadFromCommandLine(int argc, char** argv, std::vector<std::string>& outRest);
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
