#pragma once
// The content list: plain text, one chapter per line, "name<url>address". Outside input: every line is
// checked and a bad line rejects the whole list (see docs/content.md).

#include <string>
#include <string_view>
#include <vector>

namespace content {

struct ContentList {
    std::vector<std::string> names;
    /// The bundle addresses, in the same order.
    std::vector<std::string> urls;
    /// Empty when the list was read; otherwise one line saying which line is wrong and why.
    std::string error;
    bool ok() const { return error.empty(); }
};

/// The most entries a list may hold.
constexpr std::size_t kMaxEntries = 256;

/// Reads a content list. Lines end with a line feed (a carriage return before it is dropped); empty lines
/// are skipped; a second "<url>" on a line ends the address. A non-empty line without "<url>", an address
/// that is not http:// or https:// or holds white space, or one whose file name (the text after its last "/")
/// is not a plain file name rejects the list.
ContentList parseContentList(std::string_view text);

/// The text after the last "/" of an address: the entry's file name in the content folder.
std::string fileNameOf(std::string_view url);
/// True for a file name that stays inside the content folder and is not hidden: no "/", "\", NUL or control
/// characters, not "." or "..", not starting with ".", at most 255 bytes.
bool plainFileName(std::string_view name);

} // namespace content
