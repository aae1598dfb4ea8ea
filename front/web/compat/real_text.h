#pragma once
// Conversions between floating-point numbers and text as <charconv>'s from_chars and to_chars
// make them, on C's strtod and snprintf: for a standard library that lacks them (libc++ 13,
// emscripten's), where portability.h puts them in their standard names.
//
// They behave as the standard's: no leading spaces or '+', the C locale, the shortest text that
// reads back as the same value, and fixed notation when it is as short as scientific.

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace sortie::compat {

// The length of the longest prefix of [first, last) that from_chars' general format reads:
// -? (digits [. digits] | . digits) ([eE] [+-]? digits)?, or inf, infinity, nan, nan(chars).
inline std::size_t number_length(const char* first, const char* last) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto word = [&](const char* w) {
        const std::size_t n = std::strlen(w);
        if (static_cast<std::size_t>(last - p) < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        p += n;
        return true;
    };
    if (word("infinity") || word("inf")) return static_cast<std::size_t>(p - first);
    if (word("nan")) {
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_'))
                ++q;
            if (q < last && *q == ')') p = q + 1;
        }
        return static_cast<std::size_t>(p - first);
    }
    auto digits = [&] {
        const char* s = p;
        while (p < last && *p >= '0' && *p <= '9')
            ++p;
        return p - s;
    };
    std::ptrdiff_t mantissa = digits();
    if (p < last && *p == '.') {
        ++p;
        mantissa += digits();
    }
    if (mantissa == 0) return 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* back = p;
        ++p;
        if (p < last && (*p == '+' || *p == '-')) ++p;
        if (digits() == 0) p = back;
    }
    return static_cast<std::size_t>(p - first);
}

template <class T>
std::from_chars_result read_real(const char* first, const char* last, T& value) {
    const std::size_t n = number_length(first, last);
    if (n == 0) return {first, std::errc::invalid_argument};
    // strtod wants a terminated string; a number longer than this is not one the game writes.
    char buf[128];
    if (n >= sizeof buf) return {first, std::errc::invalid_argument};
    std::memcpy(buf, first, n);
    buf[n] = '\0';
    errno = 0;
    char* end = nullptr;
    const T v = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, &end))
                                           : static_cast<T>(std::strtod(buf, &end));
    if (errno == ERANGE && (std::isinf(v) || v == 0))
        return {first + n, std::errc::result_out_of_range};
    value = v;
    return {first + n, std::errc()};
}

template <class T>
bool reads_back(const char* text, T value) {
    if (sizeof(T) == sizeof(float)) return std::strtof(text, nullptr) == static_cast<float>(value);
    return std::strtod(text, nullptr) == static_cast<double>(value);
}

inline std::to_chars_result put(char* first, char* last, const char* text) {
    const std::size_t n = std::strlen(text);
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

// The shortest round-trip text: the fewest significant digits that read back, written in fixed
// or scientific notation, whichever is shorter (fixed on a tie).
template <class T>
std::to_chars_result write_shortest(char* first, char* last, T value) {
    if (std::isnan(value)) return put(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return put(first, last, value < 0 ? "-inf" : "inf");
    if (value == 0) return put(first, last, std::signbit(value) ? "-0" : "0");
    const double v = static_cast<double>(value);
    char sci[64];
    int digits = 1;
    for (; digits <= 17; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, v);
        if (reads_back(sci, value)) break;
    }
    // Fixed notation with as many decimals as those digits need; a whole number is written out
    // whole, every digit of its value, as the standard libraries do.
    const int exponent = std::atoi(std::strchr(sci, 'e') + 1);
    const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
    char fixed[400];
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, v);
    // C's %e writes at least two exponent digits, as to_chars does.
    return put(first, last, std::strlen(fixed) <= std::strlen(sci) ? fixed : sci);
}

template <class T>
std::to_chars_result write_format(char* first, char* last, T value, std::chars_format fmt,
                                  int precision) {
    char buf[400];
    const double v = static_cast<double>(value);
    if (fmt == std::chars_format::fixed)
        std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    else if (fmt == std::chars_format::scientific)
        std::snprintf(buf, sizeof buf, "%.*e", precision, v);
    else
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    return put(first, last, buf);
}

}  // namespace sortie::compat
