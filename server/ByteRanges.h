#pragma once
// The Range header of a file request ("bytes=0-99,200-,-50"): which parts of a file of a known size to send.

#include <cstdint>
#include <string_view>
#include <vector>

namespace liveops {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

struct RangeAnswer {
    enum class Kind {
        Whole,         // no Range header, one that is not understood, or ranges adding up to more than the
                       // file (ignored, as HTTP allows): 200
        Partial,       // the ranges below, those that overlap or touch merged into one: 206
        Unsatisfiable, // no range overlaps the file, or more ranges than allowed: 416
    };
    Kind kind = Kind::Whole;
    std::vector<ByteRange> ranges;
};

/// Reads `header` (empty: none) for a file of `size` bytes; at most `maxRanges` ranges are served.
RangeAnswer readRanges(std::string_view header, std::uint64_t size, std::size_t maxRanges);

} // namespace liveops
