// libFuzzer target: the replay reader on arbitrary bytes (scripts/fuzz.sh replay).
#include "replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qs::replay::Replay out;
    std::string why;
    if (qs::replay::decode({data, size}, out, why)) {
        // What reads must write back to bytes that read the same.
        qs::replay::Replay again;
        if (!qs::replay::decode(qs::replay::encode(out), again, why)) __builtin_trap();
    }
    return 0;
}
