#include "ByteRanges.h"

#include <algorithm>
#include <charconv>

namespace liveops {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool readNumber(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Requires the digits to reach the end of the text, so "12x" fails, as does a number too large
    // for 64 bits.
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

RangeAnswer readRanges(std::string_view header, std::uint64_t size, std::size_t maxRanges) {
    RangeAnswer whole;
    header = trim(header);
    if (header.rfind("bytes=", 0) != 0) return whole;
    std::string_view rest = header.substr(6);
    RangeAnswer answer;
    answer.kind = RangeAnswer::Kind::Partial;
    std::size_t parts = 0;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view part = trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (part.empty()) continue;
        // Counted before anything is sent, so that a header of thousands of ranges costs nothing.
        if (++parts > maxRanges) return {RangeAnswer::Kind::Unsatisfiable, {}};
        std::size_t dash = part.find('-');
        if (dash == std::string_view::npos) return whole;
        std::string_view a = trim(part.substr(0, dash)), b = trim(part.substr(dash + 1));
        std::uint64_t first = 0, last = 0;
        if (a.empty()) { // the last b bytes
            if (!readNumber(b, last)) return whole;
            if (last == 0 || size == 0) continue;
            std::uint64_t n = last < size ? last : size;
            answer.ranges.push_back({size - n, n});
            continue;
        }
        if (!readNumber(a, first)) return whole;
        if (b.empty()) {
            last = size ? size - 1 : 0;
        } else if (!readNumber(b, last) || last < first) {
            return whole;
        }
        if (first >= size) continue; // this one cannot be satisfied; another may
        if (last >= size) last = size - 1;
        answer.ranges.push_back({first, last - first + 1});
    }
    if (parts == 0) return whole;
    if (answer.ranges.empty()) answer.kind = RangeAnswer::Kind::Unsatisfiable;
    // Asking for more bytes than the file holds (the same bytes again and again) is served once, whole: no
    // header makes the answer larger than the file.
    std::uint64_t sum = 0;
    for (const ByteRange& r : answer.ranges)
        sum += r.length; // at most 16 lengths of at most the size each: no overflow
    if (sum > size) return whole;
    // Ranges that overlap or touch become one, in the place of the first; the others keep their order.
    for (std::size_t i = 0; i < answer.ranges.size(); ++i) {
        for (std::size_t j = i + 1; j < answer.ranges.size();) {
            ByteRange& a = answer.ranges[i];
            const ByteRange& b = answer.ranges[j];
            if (b.first > a.first + a.length || a.first > b.first + b.length) {
                ++j;
                continue;
            }
            std::uint64_t first = std::min(a.first, b.first);
            a.length = std::max(a.first + a.length, b.first + b.length) - first;
            a.first = first;
            answer.ranges.erase(answer.ranges.begin() + static_cast<std::ptrdiff_t>(j));
            j = i + 1; // the grown range may now reach one passed over before
        }
    }
    return answer;
}

} // namespace liveops
