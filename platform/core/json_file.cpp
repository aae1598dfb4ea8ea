#include "platform/core/json_file.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/core/text_file.h"

namespace sortie {

using nlohmann::json;

namespace {

bool is_number_char(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
           c == 'e' || c == 'E';
}

// A number the parser would refuse for overflowing a double.
struct Overflow {
    std::size_t ordinal;  // among the document's numbers, in reading order
    bool negative;
};

// The JSON parser stops at the first number that overflows a double, which would lose the whole
// file and say nothing about where the number was. Blank each such number to a plain 0 (padded
// with spaces, so that positions in later parse errors stay true) and remember which of the
// document's numbers it was; the parse then puts the infinity back in its place.
std::vector<Overflow> blank_overflowing_numbers(std::string& text) {
    std::vector<Overflow> found;
    std::size_t ordinal = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        bool exponent = false;
        for (; i < text.size() && is_number_char(text[i]); ++i)
            exponent = exponent || text[i] == 'e' || text[i] == 'E';
        const std::size_t length = i - start;
        // Only an exponent or more than 308 digits can overflow; skip the common case cheaply.
        if (exponent || length > DBL_MAX_10_EXP) {
            const std::string token = text.substr(start, length);
            char* end = nullptr;
            const double value = std::strtod(token.c_str(), &end);
            if (end == token.c_str() + length && std::isinf(value)) {
                found.push_back({ordinal, value < 0});
                text.replace(start, length, "0" + std::string(length - 1, ' '));
            }
        }
        ++ordinal;
    }
    return found;
}

std::string parse_error_text(const json::exception& e) {
    // nlohmann reports "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    const std::string what = e.what();
    const auto pos = what.find("] ");
    return "is not valid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2));
}

}  // namespace

bool parse_json_text(std::string text, json& out, std::string& error) {
    const std::vector<Overflow> overflows = blank_overflowing_numbers(text);
    try {
        if (overflows.empty()) {
            out = json::parse(text);
        } else {
            std::size_t ordinal = 0;
            std::size_t next = 0;
            out = json::parse(text, [&](int, json::parse_event_t event, json& value) {
                if (event != json::parse_event_t::value || !value.is_number()) return true;
                if (next < overflows.size() && overflows[next].ordinal == ordinal) {
                    value = overflows[next].negative ? -std::numeric_limits<double>::infinity()
                                                     : std::numeric_limits<double>::infinity();
                    ++next;
                }
                ++ordinal;
                return true;
            });
        }
    } catch (const json::exception& e) {
        error = parse_error_text(e);
        return false;
    }
    return true;
}

bool read_json_file(const std::filesystem::path& file, json& out, std::string& error) {
    std::string text;
    if (!read_text_file(file, text, error)) return false;
    return parse_json_text(std::move(text), out, error);
}

bool drop_generated_mark(json& doc, std::string& error) {
    if (!doc.is_object()) return true;
    const auto it = doc.find("generated_by");
    if (it == doc.end()) return true;
    const bool ok = it->is_string();
    if (!ok) error = "\"generated_by\" must be a string naming the tool that wrote the file";
    doc.erase(it);
    return ok;
}

std::optional<float> json_float(const json& number) {
    const double d = number.get<double>();
    if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) return std::nullopt;
    return static_cast<float>(d);
}

std::string float_range_message(const json& number) {
    if (!std::isfinite(number.get<double>())) return "the number is beyond the range of a double";
    return "the number " + number.dump() + " is out of range for a float";
}

std::string json_kind(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a bool";
    if (v.is_number_integer() || v.is_number_unsigned()) return "an integer";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

}  // namespace sortie
