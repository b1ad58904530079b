#pragma once
// The configuration server's answer to "appdata", read by its text rules: every member is taken as its JSON
// text (a number as its digits, a boolean as true or false, a string with its double quotes). "status" must
// read 200, so the string "200" does not match; the four string members are used with every leading and
// trailing double quote removed; "start_ad" switches ads off only when it reads false (the string "false"
// reads "\"false\"" and so switches them on).
//
// The reader walks the rules up to the first one that fails and records how far it got; the configuration
// client applies what was read, in order, and stops where the reader stopped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace online {

struct AppDataAnswer {
    /// Where the rules stopped. The members after it were not read.
    enum class Stop {
        NotJson,          ///< the body is not JSON, or nested deeper than a configuration answer can be
        NotAnObject,      ///< JSON, but not an object
        NoStatus,         ///< no "status"
        StatusNot200,     ///< "status" does not read 200
        NoData,           ///< no "data", or it is not an array
        NoEntries,        ///< "data" is empty
        EntryWithoutName, ///< an entry ahead of this game's entry has no "name"
        NoMatch,          ///< no entry carries this game's name
        Entry,            ///< this game's entry was found; its members below say what it holds
    };
    Stop stop = Stop::NotJson;
    /// The parsed document for the log, shortened when it is long; empty when it is not JSON.
    std::string document;
    /// Why it is not a valid answer (for the three first stops).
    std::string error;
    /// The text of "status" as read.
    std::string status;
    /// The number of elements of "data".
    std::size_t entries = 0;
    /// Of this game's entry: absent when the member is missing.
    std::optional<std::string> name, admobInit, admobRewarded, admobBanner, startAd;
};

/// Reads `body` for the project registered as `projectName` (compared exactly, letter case included).
AppDataAnswer readAppDataAnswer(std::string_view body, std::string_view projectName);

/// Longest document text written to the log; a longer one is cut with its size noted.
constexpr std::size_t kMaxLoggedDocument = 4096;
/// Deepest nesting of arrays and objects read; a configuration answer needs three.
constexpr int kMaxAnswerDepth = 64;

} // namespace online
