// libFuzzer target: the configuration answer's reader must take any bytes without crashing, hanging or
// growing without bound, and must never report this game's entry under another name.

#include "online/AppDataAnswer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    online::AppDataAnswer a = online::readAppDataAnswer(body, "Quiverstone");
    if (a.stop == online::AppDataAnswer::Stop::Entry && a.name != "Quiverstone") std::abort();
    if (a.document.size() > online::kMaxLoggedDocument + 64) std::abort();
    return 0;
}
