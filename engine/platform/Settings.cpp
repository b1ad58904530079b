/*
 * Keeps a table of known settings and, beside it, a list of their current values as text, each
 * with a note of where it came from. Values given from outside pass through one check, which
 * refuses them with a reason or turns them into the stored form; the getters parse that text again
 * when asked. Loading layers the sources from weakest to strongest: built-in defaults, a settings
 * file, the user's file, then the command line. Only after a complete load are the data folders
 * moved. The table and the values are matched by position, so both must keep the same order.
 */
#include "platform/Settings.h"

#include "core/JsonDepth.h"
#include "core/Log.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace qs {

namespace {

// Larger files are not a settings file someone wrote by hand; refusing them keeps memory bounded.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// A settings file is one flat object.
constexpr int kMaxFileDepth = 16;

// Origins are whole strings, not literals, because they are copied into the stored values and
// handed out by reference.
const std::string kDefaultOrigin = "default";
const std::string kCommandLine = "command line";
// Returned by reference for an unknown key, so it has to outlive the call.
const std::string kNoOrigin;

// The order here fixes each setting's index in `values_`. The last two numbers are a value range
// for an Integer but a length range for Digits; rows that omit them keep the full 64-bit range.
// Defaults are stored without being checked, so they must be written in their final form, such as
// a base address without a trailing slash.
std::vector<SettingDef> makeDefinitions() {
    using T = SettingType;
    return {
        {"settings", T::Text, "", "",
         "Command line only: the settings file to read instead of <app-data-dir>/quiverstone.json."},
        {"app-data-dir", T::Text, "", "",
         "The application data folder (scenes, prefabs, level tables). Empty: data/ in the working folder."},
        {"data-dir", T::Text, "", "",
         "The persistent data folder (save file, settings store, downloaded content). Empty: "
         "$XDG_DATA_HOME/quiverstone, else ~/.local/share/quiverstone."},
        {"network", T::Choice, "auto", "auto|online|offline",
         "Network reachability: auto asks the platform (an interface that is up, other than loopback); "
         "online "
         "and offline fix the answer."},
        {"config-server", T::BaseUrl, "http://127.0.0.1:8765", "",
         "Base address of the configuration server, without a trailing /; the game asks <base>/appdata."},
        {"install-server", T::BaseUrl, "http://127.0.0.1:8080", "",
         "Base address of the install-details server; the first start posts <base>/game/adddetails."},
        {"catalogue-host", T::BaseUrl, "http://127.0.0.1:8080", "",
         "Host of the gun catalogue; the shop fetches <host>/game/creature.json."},
        {"catalogue-timeout-seconds", T::Integer, "15", "",
         "Seconds the shop waits for the gun catalogue (1 to 600) before it gives up until its next visit.",
         1, 600},
        {"content-list-url", T::Url, "http://127.0.0.1:8765/dlc/list.txt", "",
         "Address of the content list (one line per chapter: name<url>bundle address)."},
        {"probe-url", T::Url, "http://127.0.0.1:8765/game/adshide.json", "",
         "Address of the ad-availability probe's answer."},
        {"quiz-ad-url", T::Url, "http://127.0.0.1:8765/quiz/", "",
         "Default address of the quiz-ad page (the configuration answer may replace it)."},
        {"privacy-policy-url", T::Url, "http://127.0.0.1:8765/privacy-policy.html", "",
         "Address of the privacy-policy document opened from the first screen."},
        {"store-host", T::BaseUrl, "https://play.google.com", "",
         "Host of the store; the rate and more-games buttons open "
         "<host>/store/apps/details?id=<application-id>."},
        {"application-id", T::Text, "com.quiverstone.sniper", "",
         "The application's own identifier, as the platform reports it (store links)."},
        {"video-ad-game-id", T::Digits, "1234567", "",
         "The video ad network's game identifier (seven decimal digits).", 7, 7},
        {"admob-fill", T::Fill, "1", "",
         "Fill of the AdMob interstitial stand-in: always, never, or the seconds a load takes to fill."},
        {"video-ad-fill", T::Fill, "1", "",
         "Fill of the video ad network stand-in's placements: always, never, or seconds after initialising."},
        {"ad-close-seconds", T::Number, "3", "",
         "How long a stand-in ad stays on screen in a headless run before it closes itself; negative: until "
         "closed."},
        {"http-max-body-bytes", T::Integer, "67108864", "",
         "Largest response body the HTTP client keeps, in bytes (1 to 1073741824); a larger answer fails as "
         "a "
         "network error.",
         1, std::int64_t{1} << 30},
    };
}

// ASCII letters match in either case. The casts matter because `std::tolower` is undefined for a
// negative `char`, which a byte above 0x7f can be.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The length test comes first, so a text shorter than the prefix is refused before anything is
// compared.
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Catches the space, everything below it and DEL. The cast keeps bytes from 0x80 up, as in UTF-8
// text, from looking negative and being counted as control characters.
bool hasControlOrSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// The whole text must be the number: "12" passes, while "12s", " 12", "+12" and a value beyond 64
// bits fail. `out` may already hold 12 when "12s" is refused, so callers must go by the result,
// not by `out`.
bool parseInteger(std::string_view text, std::int64_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Like `parseInteger`, it demands that the whole text is used. The finite test is needed because
// `from_chars` also accepts "inf" and "nan".
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Tells whether the text is a flag at all; the flag itself goes to `out`. So "off" returns true
// with `out` false, and "maybe" returns false with `out` untouched.
bool parseFlag(std::string_view text, bool& out) {
    for (std::string_view yes : {"true", "1", "yes", "on"})
        if (equalsIgnoreCase(text, yes)) return out = true, true;
    for (std::string_view no : {"false", "0", "no", "off"})
        if (equalsIgnoreCase(text, no)) return out = false, true;
    return false;
}

/// A value as an error message shows it: long values are cut, so an error line stays readable.
std::string shown(std::string_view value) {
    // A value of 61 bytes is shown as its first 60 followed by "...".
    constexpr std::size_t kMax = 60;
    return value.size() <= kMax ? std::string(value) : std::string(value.substr(0, kMax)) + "...";
}

/// Checks `value` against the definition; on success `outText` is the value as stored.
bool normalise(const SettingDef& def, std::string_view value, std::string& outText, std::string& outError) {
    // Each case either fills `outText` and returns true, or fills `outError` and returns false.
    // Types read back by a getter are stored in one plain form; the others keep the text as given.
    switch (def.type) {
    case SettingType::Text:
        // Tabs and line breaks are refused too. An empty text passes, which the folder settings
        // use to mean that nothing was chosen.
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            outError = "control characters are not allowed";
            return false;
        }
        outText = value;
        return true;
    case SettingType::Url:
    case SettingType::BaseUrl: {
        std::string host;
        int port = 0;
        // Host and port are split off only to prove that the address has them; the results are
        // dropped. The control and space test is separate because the splitter does not look for
        // such characters.
        if (hasControlOrSpace(value) || !splitHttpAddress(value, host, port)) {
            outError = "expected an http:// or https:// address, found \"" + shown(value) + "\"";
            return false;
        }
        outText = value;
        if (def.type == SettingType::BaseUrl)
            while (outText.size() > 1 && outText.back() == '/')
                outText.pop_back();
        return true;
    }
    case SettingType::Integer: {
        std::int64_t n = 0;
        if (!parseInteger(value, n)) {
            outError = "expected a whole number, found \"" + shown(value) + "\"";
            return false;
        }
        // Both ends are allowed: with a range of 1 to 600, 600 passes and 601 is refused.
        if (n < def.minValue || n > def.maxValue) {
            outError = "expected a whole number from " + std::to_string(def.minValue) + " to " +
                       std::to_string(def.maxValue) + ", found " + std::to_string(n);
            return false;
        }
        // Writing the parsed number back gives one spelling per value: "007" is stored as "7".
        outText = std::to_string(n);
        return true;
    }
    case SettingType::Number: {
        double n = 0;
        if (!parseNumber(value, n)) {
            outError = "expected a number, found \"" + shown(value) + "\"";
            return false;
        }
        // Kept as written, and the definition's range is not applied, so a negative number is
        // accepted here.
        outText = value;
        return true;
    }
    case SettingType::Fill: {
        double n = 0;
        // The two words are compared first, so they never reach the number parser; they must be in
        // lower case. "0" and "0.5" pass, "-1" does not.
        if (value != "always" && value != "never" && (!parseNumber(value, n) || n < 0)) {
            outError = "expected always, never or a number of seconds from 0, found \"" + shown(value) + "\"";
            return false;
        }
        outText = value;
        return true;
    }
    case SettingType::Digits: {
        // Here the definition's range limits how many digits there are, not their value. The text
        // is kept as it is, so leading zeros survive: "0012345" is a valid seven-digit value and
        // stays seven digits long.
        const auto count = static_cast<std::int64_t>(value.size());
        if (count < def.minValue || count > def.maxValue ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // An exact length gets the shorter wording: a range of 7 to 7 reads "expected 7
            // decimal digits".
            outError = (def.minValue == def.maxValue ? "expected " + std::to_string(def.minValue)
                                                     : "expected " + std::to_string(def.minValue) + " to " +
                                                           std::to_string(def.maxValue)) +
                       " decimal digits, found \"" + shown(value) + "\"";
            return false;
        }
        outText = value;
        return true;
    }
    case SettingType::Flag: {
        bool b = false;
        if (!parseFlag(value, b)) {
            outError = "expected true or false, found \"" + shown(value) + "\"";
            return false;
        }
        // Any accepted spelling ends up as one of two, so "ON" is stored as "true".
        outText = b ? "true" : "false";
        return true;
    }
    case SettingType::Choice: {
        // Walks the "|" list one name at a time. For "offline" in "auto|online|offline", the first
        // bar at 4 gives "auto", the next at 6 gives "online", and with no bar left the rest,
        // "offline", is compared whole. The match is exact, including case.
        std::string_view rest = def.choices;
        while (!rest.empty()) {
            std::size_t bar = rest.find('|');
            std::string_view choice = rest.substr(0, bar);
            if (choice == value) {
                outText = value;
                return true;
            }
            // After the last name the rest becomes empty, which ends the loop. Without this case,
            // `npos + 1` would wrap to 0 and the last name would be tried forever.
            rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        }
        outError = "expected one of " + std::string(def.choices) + ", found \"" + shown(value) + "\"";
        return false;
    }
    }
    // Reached only if `type` holds none of the listed values; the value is then refused without a
    // reason.
    return false;
}

} // namespace

// The outputs are written only on success, so a refused address leaves the caller's host and port
// as they were.
bool splitHttpAddress(std::string_view url, std::string& outHost, int& outPort) {
    int defaultPort = 0;
    std::string_view rest;
    if (startsWithIgnoreCase(url, "http://")) {
        defaultPort = 80;
        rest = url.substr(7);
    } else if (startsWithIgnoreCase(url, "https://")) {
        defaultPort = 443;
        rest = url.substr(8);
    } else {
        return false;
    }
    // The authority ends at the first "/", "?" or "#", or at the end of the text. An "@" is
    // refused because this splitter has no place for a user name before the host.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    std::string_view port;
    // The colons inside the brackets belong to the address, so the port is looked for only after
    // "]". "[::1]:8443" has its bracket at 4, giving host "::1" and port "8443"; anything but a
    // colon after the bracket is refused.
    if (authority.front() == '[') { // an IPv6 literal
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
    } else if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return false;
    std::int64_t n = defaultPort;
    if (!port.empty() && (!parseInteger(port, n) || n < 1 || n > 65535)) return false;
    outHost = host;
    outPort = static_cast<int>(n);
    return true;
}

// Built on first use and never changed afterwards, so pointers to its entries stay valid.
const std::vector<SettingDef>& Settings::definitions() {
    static const std::vector<SettingDef> defs = makeDefinitions();
    return defs;
}

const SettingDef* Settings::definition(std::string_view key) {
    for (const SettingDef& d : definitions())
        if (d.key == key) return &d;
    return nullptr;
}

Settings::Settings() {
    resetToDefaults();
}

Settings& Settings::global() {
    static Settings settings;
    return settings;
}

// Rebuilds the list in table order, which is what `find` relies on. References obtained from
// `origin` before this call must not be used after it.
void Settings::resetToDefaults() {
    values_.clear();
    for (const SettingDef& d : definitions())
        values_.push_back({std::string(d.defaultValue), kDefaultOrigin});
}

// The position of the key in the table is also its position in `values_`. A key missing from the
// table gives null.
Settings::Value* Settings::find(std::string_view key) {
    const auto& defs = definitions();
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (defs[i].key == key) return &values_[i];
    return nullptr;
}

const Settings::Value* Settings::find(std::string_view key) const {
    // The cast only shares the search; the other `find` changes nothing.
    return const_cast<Settings*>(this)->find(key);
}

// The one place where a value and its origin change after a reset. The text is checked into a
// local first, so a refused value disturbs neither.
bool Settings::setFrom(std::string_view key, std::string_view value, const std::string& origin,
                       std::string* outError) {
    const SettingDef* def = definition(key);
    std::string error;
    std::string text;
    if (!def) {
        error = "unknown setting \"" + std::string(key) + "\"";
    } else if (normalise(*def, value, text, error)) {
        // Needs no null test: the key was just found in the same table that `find` searches.
        Value* v = find(key);
        v->text = std::move(text);
        v->origin = origin;
        return true;
    } else {
        error = "setting " + std::string(key) + ": " + error;
    }
    if (outError) *outError = error;
    return false;
}

// Runs the same check as `setFrom` but drops the stored form. For a bad value the reason comes
// without the "setting <key>:" prefix that `setFrom` adds.
bool Settings::check(std::string_view key, std::string_view value, std::string* outError) {
    const SettingDef* def = definition(key);
    std::string error;
    std::string text;
    if (!def)
        error = "unknown setting \"" + std::string(key) + "\"";
    else if (normalise(*def, value, text, error))
        return true;
    if (outError) *outError = error;
    return false;
}

// The origin becomes "command line" whoever calls this.
bool Settings::set(std::string_view key, std::string_view value, std::string* outError) {
    return setFrom(key, value, kCommandLine, outError);
}

bool Settings::loadFile(const std::string& path, std::string* outError) {
    // Whether the caller passed `outError` decides how a refusal is reported: with it the reason
    // is handed back and nothing is logged, without it there is only the warning.
    auto refuse = [&](const std::string& why) {
        if (outError)
            *outError = "settings file " + path + ": " + why;
        else
            log::warning("settings: " + path + ": " + why + "; using the built-in defaults");
        return false;
    };
    std::error_code ec;
    // With `ec` passed, a missing path is reported through the status instead of an exception. The
    // folder test precedes the regular-file test only to give a more exact reason.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return refuse("no such file");
    if (std::filesystem::is_directory(status)) return refuse("a folder, not a file");
    if (!std::filesystem::is_regular_file(status)) return refuse("not a regular file");
    // Only regular files of a bounded size are read: a device (/dev/zero) or a huge file cannot hang the
    // reader or grow memory.
    if (std::filesystem::file_size(path, ec) > kMaxFileBytes || ec)
        return refuse("larger than " + std::to_string(kMaxFileBytes) + " bytes");
    auto text = folders::readTextFile(path, kMaxFileBytes);
    if (!text) return refuse("cannot be read");
    // Depth is measured on the raw text, so a deeply nested file is turned away before the parser
    // builds anything from it.
    if (jsonNestingDepth(*text, kMaxFileDepth) > kMaxFileDepth)
        return refuse("nested deeper than " + std::to_string(kMaxFileDepth) + " levels");
    // The last argument turns exceptions off; broken JSON comes back as a discarded value instead.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded()) return refuse("not JSON (cut short?)");
    if (!doc.is_object()) return refuse(std::string("a JSON ") + doc.type_name() + ", not an object");
    // From here on a bad entry costs only itself: it is warned about and skipped, while the good
    // ones, before or after it, take effect.
    for (const auto& [key, value] : doc.items()) {
        const SettingDef* def = definition(key);
        if (!def) {
            log::warning("settings: " + path + ": unknown key \"" + key + "\" ignored");
            continue;
        }
        // By now the file to read has been chosen, so a file cannot point to another one.
        if (key == "settings") {
            log::warning("settings: " + path + ": \"settings\" is a command-line option; ignored");
            continue;
        }
        std::string asText;
        // A string is accepted for any type and checked later, so "15" in quotes works as well as
        // 15.
        if (value.is_string()) {
            asText = value.get<std::string>();
        } else if (value.is_boolean() && def->type == SettingType::Flag) {
            asText = value.get<bool>() ? "true" : "false";
        } else if (value.is_number_integer() &&
                   (def->type == SettingType::Integer || def->type == SettingType::Text ||
                    def->type == SettingType::Digits)) {
            asText = value.dump();
        } else if (value.is_number() &&
                   (def->type == SettingType::Number || def->type == SettingType::Fill)) {
            asText = value.dump();
        } else {
            log::warning("settings: " + path + ": key \"" + key + "\" has a value of the wrong type (" +
                         value.type_name() + "); keeping " + getString(key));
            continue;
        }
        std::string error;
        // The file's path becomes the origin. On refusal the value kept is the one from an earlier
        // layer, which need not be the built-in default.
        if (!setFrom(key, asText, path, &error))
            log::warning("settings: " + path + ": " + error + "; keeping " + getString(key));
    }
    return true;
}

// Starts from the defaults each time, so nothing from an earlier load or `set` remains. After a
// failure the values keep whatever was applied up to that point, and the data folders are not
// moved.
bool Settings::load(const std::vector<Override>& overrides, std::string* outError) {
    resetToDefaults();
    // The file's place comes from the command line, so look there first.
    std::string file;
    std::string appData;
    bool named = false;
    for (const Override& o : overrides) {
        // The comma makes both assignments depend on the test. If the option is repeated the last
        // one counts, and an empty value means no file was named.
        if (o.key == "settings") file = o.value, named = !o.value.empty();
        if (o.key == "app-data-dir") appData = o.value;
    }
    if (appData.empty()) appData = folders::applicationDataPath();
    if (file.empty()) file = appData + "/quiverstone.json";
    // Recorded before reading, so the path is known even when the file is absent or refused.
    filePath_ = file;
    // A file named on the command line must be read; the default one may be absent.
    if (named) {
        if (!loadFile(file, outError)) return false;
    } else if (folders::fileExists(file)) {
        // No `outError` is passed on purpose: a damaged default file is logged and loading goes
        // on.
        loadFile(file);
    } else {
        log::warning("settings: no file " + file + "; using the built-in defaults");
    }
    // The user's own file, over the installed one; most users have none, which is no warning.
    if (std::string user = folders::userConfigPath();
        !user.empty() && folders::fileExists(user + "/quiverstone.json"))
        loadFile(user + "/quiverstone.json");
    // Applied after the files so that they win. The first bad one ends the load.
    for (const Override& o : overrides)
        if (!setFrom(o.key, o.value, kCommandLine, outError)) return false;
    // Comes last so that a folder given in a file counts as well. Such an `app-data-dir` does not
    // change which settings file was read, since that was settled earlier.
    applyFolders();
    return true;
}

// A later `set` of either folder key has no effect on the folders until this runs again.
void Settings::applyFolders() const {
    if (std::string dir = getString("app-data-dir"); !dir.empty()) folders::setApplicationDataPath(dir);
    if (std::string dir = getString("data-dir"); !dir.empty()) folders::setPersistentDataPath(dir);
}

// An unknown key stops a build with asserts on; otherwise it reads as empty.
std::string Settings::getString(std::string_view key) const {
    const Value* v = find(key);
    assert(v && "unknown setting");
    return v ? v->text : std::string();
}

// Parses the stored text on each call. The explicit 0 matters, because a text such as "3.5" leaves
// 3 in `n` before it is refused.
std::int64_t Settings::getInt(std::string_view key) const {
    std::int64_t n = 0;
    const Value* v = find(key);
    assert(v && "unknown setting");
    if (!v || !parseInteger(v->text, n)) return 0;
    return n;
}

bool Settings::getBool(std::string_view key) const {
    bool b = false;
    const Value* v = find(key);
    assert(v && "unknown setting");
    // False covers three cases: an unknown key, a text that is no flag, and a flag that is off.
    return v && parseFlag(v->text, b) && b;
}

// The reference points into the stored value, so setting the key again changes what it shows; copy
// it to keep it.
const std::string& Settings::origin(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->origin : kNoOrigin;
}

} // namespace qs
