#pragma once
// Where a scene or prefab file went wrong: the file, the JSON pointer inside it, what was expected there and
// what was found.

#include <string>

namespace qs::data {

struct DataError {
    std::string file;
    /// RFC 6901 pointer into the file ("" for the whole document).
    std::string pointer;
    std::string expected;
    /// The value found there, shortened (empty when nothing was there).
    std::string found;

    /// One line: `file at /pointer: expected ..., found ...`.
    std::string message() const;
};

} // namespace qs::data
