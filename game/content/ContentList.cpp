/*
 * Turns the text of a content list into parallel vectors of names and addresses, refusing the
 * whole text at the first bad line. Each address must end in a file name that passes
 * plainFileName, because the loader appends that name to the content folder's path. Callers check
 * ok() before using the vectors.
 */
#include "content/ContentList.h"

namespace content {

namespace {
constexpr std::string_view kMarker = "<url>";

// Makes a line fit for a log message: control characters become "?", and text beyond 80 bytes is
// cut and marked with "...".
std::string shown(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 80))
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    return out + (text.size() > 80 ? "..." : "");
}
} // namespace

std::string fileNameOf(std::string_view url) {
    std::size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool plainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    // unsigned char keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and
    // being taken for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

ContentList parseContentList(std::string_view text) {
    ContentList list;
    std::size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // Builds a fresh list holding just the error, so entries read from earlier lines do not
        // reach the caller.
        auto reject = [&](const std::string& why) {
            ContentList bad;
            bad.error = "content list line " + std::to_string(lineNo) + " (" + shown(line) + "): " + why;
            return bad;
        };
        std::size_t marker = line.find(kMarker);
        if (marker == std::string_view::npos) return reject("no \"<url>\"");
        std::string_view url = line.substr(marker + kMarker.size());
        if (std::size_t again = url.find(kMarker); again != std::string_view::npos)
            url = url.substr(0, again);
        if (!(url.starts_with("http://") || url.starts_with("https://")))
            return reject("the address is not an http:// or https:// address");
        for (unsigned char c : url)
            if (c <= 0x20 || c == 0x7f) return reject("the address holds white space or a control character");
        if (!plainFileName(fileNameOf(url))) return reject("the address does not end in a plain file name");
        // Checked before adding: entry 256 is still accepted and the 257th rejects the list.
        if (list.names.size() == kMaxEntries)
            return reject("more than " + std::to_string(kMaxEntries) + " entries");
        list.names.emplace_back(line.substr(0, marker));
        list.urls.emplace_back(url);
    }
    return list;
}

} // namespace content
