/*
 * Joins the parts into one line, leaving out the last clause when found is empty.
 */
#include "data/DataError.h"

namespace qs::data {

std::string DataError::message() const {
    std::string out =
        file + " at " + (pointer.empty() ? std::string("the top") : pointer) + ": expected " + expected;
    if (!found.empty()) out += ", found " + found;
    return out;
}

} // namespace qs::data
