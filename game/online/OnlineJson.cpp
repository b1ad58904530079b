#include "online/OnlineJson.h"

#include "core/JsonDepth.h"

namespace online {

bool parseOutsideJson(std::string_view text, int maxDepth, nlohmann::json& out, std::string& outError) {
    // Checked before parsing: the parser itself does not recurse, but printing the document does.
    if (qs::jsonNestingDepth(text, maxDepth) > maxDepth) {
        outError = "values nested more than " + std::to_string(maxDepth) + " deep";
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        outError = e.what();
        return false;
    }
    return true;
}

// Prints compactly, without indentation; strings keep their double quotes.
std::string jsonText(const nlohmann::json& value) {
    // Replacing invalid UTF-8 instead of throwing: a server may send any bytes.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string withoutQuotes(std::string_view text) {
    std::size_t a = text.find_first_not_of('"');
    if (a == std::string_view::npos) return {};
    std::size_t b = text.find_last_not_of('"');
    // Inner quotes survive: "a"b" becomes a"b. Text made up solely of quotes has already returned
    // empty.
    return std::string(text.substr(a, b - a + 1));
}

// The result is a view into the argument, so a caller passing a temporary must copy it within the
// same expression.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    std::size_t a = text.find_first_not_of(kSpace);
    if (a == std::string_view::npos) return {};
    std::size_t b = text.find_last_not_of(kSpace);
    return text.substr(a, b - a + 1);
}

std::string loggable(const nlohmann::json& document, std::size_t maxBytes) {
    std::string text = jsonText(document);
    if (text.size() <= maxBytes) return text;
    // Saved before the cut: 5000 bytes with a limit of 4096 gives the first 4096 bytes, then "...
    // (5000 bytes)" beyond the limit.
    std::size_t size = text.size();
    text.resize(maxBytes);
    return text + "... (" + std::to_string(size) + " bytes)";
}

} // namespace online
