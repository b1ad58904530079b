/*
 * Interprets a configuration answer through a fixed series of checks, recording in stop where it
 * ended. Parsing and depth limits come from parseOutsideJson; jsonText, memberText and member then
 * turn JSON values into the strings handed back. Nothing is applied here: the caller acts on the
 * returned structure.
 */
#include "online/AppDataAnswer.h"

#include "online/OnlineJson.h"

namespace online {

namespace {

using nlohmann::json;

/// A string member as the client uses it: the text without its enclosing quotes. Escapes inside a string are
/// decoded (the answer's names, ad unit ids and addresses need none).
std::string memberText(const json& value) {
    if (value.is_string()) return withoutQuotes(value.get_ref<const std::string&>());
    return withoutQuotes(jsonText(value));
}

// A missing key and a null value differ: the first gives nullopt, the second the text null.
// Likewise the number 42 becomes the text 42.
std::optional<std::string> member(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    return memberText(*it);
}

} // namespace

AppDataAnswer readAppDataAnswer(std::string_view body, std::string_view projectName) {
    AppDataAnswer a;
    json doc;
    if (!parseOutsideJson(body, kMaxAnswerDepth, doc, a.error)) {
        a.stop = AppDataAnswer::Stop::NotJson;
        return a;
    }
    // Filled before the type check, so the caller can log a document that is not an object.
    a.document = loggable(doc, kMaxLoggedDocument);
    if (!doc.is_object()) {
        a.stop = AppDataAnswer::Stop::NotAnObject;
        a.error = std::string("expected a JSON object, found ") + doc.type_name();
        return a;
    }
    auto status = doc.find("status");
    if (status == doc.end()) {
        a.stop = AppDataAnswer::Stop::NoStatus;
        a.error = "the answer has no \"status\"";
        return a;
    }
    // The number 200 prints as 200 and passes, whereas 200.0 keeps its fraction when printed and
    // fails.
    a.status = std::string(trimmed(jsonText(*status)));
    if (a.status != "200") {
        a.stop = AppDataAnswer::Stop::StatusNot200;
        return a;
    }
    auto data = doc.find("data");
    if (data == doc.end() || !data->is_array()) {
        a.stop = AppDataAnswer::Stop::NoData;
        return a;
    }
    a.entries = data->size();
    if (a.entries == 0) {
        a.stop = AppDataAnswer::Stop::NoEntries;
        return a;
    }
    for (const json& entry : *data) {
        // For a non-object, end() is a mere placeholder; the next test checks the type first and
        // never uses it.
        auto name = entry.is_object() ? entry.find("name") : entry.end();
        if (!entry.is_object() || name == entry.end()) {
            a.stop = AppDataAnswer::Stop::EntryWithoutName;
            return a;
        }
        // The first match wins. Entries behind it are not examined, so a nameless one there does
        // no harm.
        if (memberText(*name) != projectName) continue;
        a.stop = AppDataAnswer::Stop::Entry;
        a.name = memberText(*name);
        a.admobInit = member(entry, "admob_init");
        a.admobRewarded = member(entry, "admob_rewarded");
        a.admobBanner = member(entry, "admob_banner");
        // Bypasses member, which would strip the quotes and make the string "false" look like the
        // boolean.
        if (auto it = entry.find("start_ad"); it != entry.end())
            a.startAd = std::string(trimmed(jsonText(*it)));
        return a;
    }
    a.stop = AppDataAnswer::Stop::NoMatch;
    return a;
}

} // namespace online
