/*
 * Turns the path of a request into a real file below one root folder, and a file's extension into
 * its content type. resolve() first rejects malformed paths by their text, then has the file
 * system resolve the result and checks that it still lies under the root.
 */
#include "ContentFolder.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace liveops {

namespace {

// True if `path` is `root` or lies below it (both canonical).
bool isInside(const fs::path& path, const fs::path& root) {
    // Compared by whole path components, not characters, so "/data/site-old" does not count as
    // inside "/data/site".
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

} // namespace

ContentFolder::ContentFolder(const fs::path& root) {
    std::error_code ec;
    fs::path canonical = fs::canonical(root, ec);
    // root_ is set only for an existing folder; resolve() tests valid() before using it.
    if (!ec && fs::is_directory(canonical, ec)) root_ = canonical;
}

std::optional<fs::path> ContentFolder::resolve(std::string_view requestPath) const {
    if (!valid() || requestPath.empty() || requestPath.front() != '/') return std::nullopt;
    // A NUL would end the path early in system calls, and a backslash separates folders on
    // Windows, so neither may hide inside a segment.
    if (requestPath.find('\0') != std::string_view::npos || requestPath.find('\\') != std::string_view::npos)
        return std::nullopt;
    fs::path candidate = root_;
    std::string_view rest = requestPath;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Skips the empty piece before the leading slash and those from doubled slashes: "/a//b"
        // means "/a/b".
        if (segment.empty()) continue;
        if (segment == "." || segment == "..") return std::nullopt;
        candidate /= std::string(segment);
    }
    std::error_code ec;
    if (fs::is_directory(candidate, ec))
        candidate /= "index.html";
    else if (requestPath.back() == '/')
        return std::nullopt; // "/file.json/" names a folder, and there is none

    // canonical() follows every symbolic link, so a link that points out of the folder is caught here.
    fs::path real = fs::canonical(candidate, ec);
    // A missing file sets ec in canonical(); the last test refuses folders and other special
    // entries.
    if (ec || !isInside(real, root_) || !fs::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

const char* contentTypeFor(const fs::path& file) {
    std::string ext = file.extension().string();
    // The cast matters because tolower() is undefined for negative char values; ".PNG" and ".png"
    // then compare alike.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".zip") return "application/zip";
    return "application/octet-stream";
}

} // namespace liveops
