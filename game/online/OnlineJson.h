#pragma once
// JSON from the online services' servers: parsed with a nesting limit (a hostile answer cannot exhaust the
// stack of anything that walks it later), and a member's JSON text as the configuration rules read it.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace online {

/// Parses `text`; false with the reason in `outError` when it is not JSON or nests deeper than `maxDepth`.
bool parseOutsideJson(std::string_view text, int maxDepth, nlohmann::json& out, std::string& outError);
/// The value as JSON text: a number as its digits, a boolean as true or false, a string with its quotes.
std::string jsonText(const nlohmann::json& value);
/// `text` without any leading or trailing double-quote character.
std::string withoutQuotes(std::string_view text);
/// `text` without surrounding white space.
std::string_view trimmed(std::string_view text);
/// The document as one log line, cut after `maxBytes` with the full size noted.
std::string loggable(const nlohmann::json& document, std::size_t maxBytes);

} // namespace online
