#pragma once
// What libc++ 13 (emscripten's standard library) lacks of C++20 and the game uses: conversions
// between floating-point numbers and text in <charconv>. The web build includes this header in
// every source before anything else; a native build never sees it.

#include "real_text.h"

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
