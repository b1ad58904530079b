#pragma once
// Included first in every C++ file of the web build: what C++20 asks of the standard library and Emscripten
// 3.1.6's libc++ 13 does not have yet, in the standard's names (the desktop's libstdc++ has them all).

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

/// Floating-point from_chars (libc++ 13 has the integer ones only), on strtod of the "C" locale the page
/// always runs in: the longest prefix that reads as a number, as the standard's.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    // strtod reads a leading sign and white space the standard's form does not take.
    // strtod also reads hexadecimal ("0x1p3"), which the general format does not.
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n' ||
        (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')))
        return {first, errc::invalid_argument};
    string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double parsed = strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = parsed;
    return {stop, errc{}};
}

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
    double wide = 0;
    from_chars_result r = from_chars(first, last, wide, format);
    if (r.ec == errc{}) value = static_cast<float>(wide);
    return r;
}

} // namespace std
#endif
