#pragma once
// URL-encoded form bodies (application/x-www-form-urlencoded).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace liveops {

using FormFields = std::vector<std::pair<std::string, std::string>>;

/// Decodes "a=1&b=x%20y+z" into its fields, in order ("+" is a space). False for a broken %-escape.
bool decodeForm(std::string_view body, FormFields& out);
/// Decodes the %-escapes of a request path ("+" stays "+"). False for a broken %-escape.
bool decodeUrlPath(std::string_view path, std::string& out);
/// True if `text` is valid UTF-8 with no NUL: what a text column of either database takes as it is.
bool isStorableText(std::string_view text);
/// The value of the first field called `name`, or null.
const std::string* findField(const FormFields& fields, std::string_view name);

} // namespace liveops
