#pragma once
// What libc++ 13 (emscripten's standard library) lacks of C++20 and the game uses: conversions
// between floating-point numbers and text in <charconv>. The web build includes this header in
// every source before anything else; a native build never sees it.
//
// The conversions behave as the standard's: no leading spaces or '+', the C locale, the shortest
// text that reads back as the same value, and fixed notation when it is as short as scientific.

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
    // Fixed notation from the same digits: to_chars pads with zeros, it never prints digits
    // beyond the shortest ones (as printf's %f would for a large whole number).
    const bool negative = sci[0] == '-';
    char digit_text[24];
    std::size_t n = 0;
    const char* e = std::strchr(sci, 'e');
    for (const char* p = sci + (negative ? 1 : 0); p < e; ++p)
        if (*p != '.') digit_text[n++] = *p;
    const int exponent = std::atoi(e + 1);
    char fixed[64];
    std::size_t f = 0;
    if (negative) fixed[f++] = '-';
    if (exponent < 0) {
        if (-exponent + 1 + n + f > sizeof fixed - 1) return put(first, last, sci);
        fixed[f++] = '0';
        fixed[f++] = '.';
        for (int z = 0; z < -exponent - 1; ++z)
            fixed[f++] = '0';
        for (std::size_t i = 0; i < n; ++i)
            fixed[f++] = digit_text[i];
    } else if (static_cast<std::size_t>(exponent) + 1 >= n) {
        if (static_cast<std::size_t>(exponent) + 1 + f > sizeof fixed - 1)
            return put(first, last, sci);
        for (std::size_t i = 0; i < n; ++i)
            fixed[f++] = digit_text[i];
        for (std::size_t z = n; z < static_cast<std::size_t>(exponent) + 1; ++z)
            fixed[f++] = '0';
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (i == static_cast<std::size_t>(exponent) + 1) fixed[f++] = '.';
            fixed[f++] = digit_text[i];
        }
    }
    fixed[f] = '\0';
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

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return sortie::compat::read_real(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return sortie::compat::read_real(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return sortie::compat::write_shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return sortie::compat::write_shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt,
                                int precision) {
    return sortie::compat::write_format(first, last, value, fmt, precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt,
                                int precision) {
    return sortie::compat::write_format(first, last, value, fmt, precision);
}

}  // namespace std
