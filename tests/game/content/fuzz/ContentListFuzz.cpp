// libFuzzer target: the content list parser with any text. A list it reads names as many addresses as
// entries, each an http(s) address ending in a plain file name.

#include "content/ContentList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    content::ContentList list =
        content::parseContentList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (list.names.size() != list.urls.size()) std::abort();
    if (!list.ok() && !list.names.empty()) std::abort();
    for (const std::string& url : list.urls) {
        if (!(url.starts_with("http://") || url.starts_with("https://"))) std::abort();
        if (!content::plainFileName(content::fileNameOf(url))) std::abort();
    }
    return 0;
}
