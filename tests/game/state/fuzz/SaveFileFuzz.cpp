// libFuzzer target for the save file's reader, built and run by scripts/fuzz.sh save-file. Any input must
// give a record or a reason, never a crash, a leak or undefined behaviour; what is read must also write and
// read back to the same thing.

#include "state/GameDataFormat.h"

#include "serial/NrbfReader.h"
#include "serial/NrbfWriter.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);

    std::string why;
    if (std::unique_ptr<GameData> d = readGameData(bytes, why)) {
        std::unique_ptr<GameData> again = readGameData(writeGameData(*d), why);
        if (!again || !(*again == *d)) std::abort();
    }

    // The general reader with its default limits, and the writer on whatever it accepted.
    qs::nrbf::ReadResult read = qs::nrbf::read(bytes);
    if (!read) return 0;
    std::vector<std::uint8_t> written;
    if (!qs::nrbf::write(*read.graph, written)) return 0; // a value that does not fit its declared type
    // Shared strings are written once per use, so the rewrite may hold more objects than the input did.
    qs::nrbf::ReadLimits roomy;
    roomy.maxObjects = std::numeric_limits<std::size_t>::max();
    qs::nrbf::ReadResult reread = qs::nrbf::read(written, roomy);
    if (!reread) std::abort();
    std::vector<std::uint8_t> rewritten;
    if (!qs::nrbf::write(*reread.graph, rewritten) || rewritten != written) std::abort();
    return 0;
}
