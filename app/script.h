#pragma once
// The driver's script language: one command a line, words separated by spaces, "quoted words"
// (with the escapes \" \\ \n \t inside), # comments. Parsing checks every line before anything
// runs.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sortie {

struct Word {
    std::string text;
    bool quoted = false;
};

struct Command {
    int line = 0;
    std::vector<Word> words;  // words[0] is the command name
    const std::string& name() const { return words[0].text; }
    std::size_t args() const { return words.size() - 1; }
    const std::string& arg(std::size_t i) const { return words[i + 1].text; }
};

struct ScriptError {
    int line;
    std::string message;
};

// The banner's positions and sizes as scripts name them, in the order of the ad networks' own
// enumerations (BannerPosition, BannerSize).
inline constexpr std::array<const char*, 6> kBannerPositions = {
    "Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight"};
inline constexpr std::array<const char*, 3> kBannerSizes = {"Standard", "MediumRectangle", "Smart"};

// Splits a script into commands. Returns false with the first syntax error.
bool parse_script(const std::string& text, std::vector<Command>& out, ScriptError& error);

// Checks a command's name and shape (arity, fixed words) without running it; empty when fine.
std::string check_command(const Command& c);

// Number words. False unless the whole word is a number of that kind within [lo, hi], so a
// value past the range never reaches a narrowing conversion.
bool parse_whole(std::string_view s, long long lo, long long hi, long long& out);
bool parse_real(std::string_view s, double lo, double hi, double& out);
// A finite number a float can hold (a float's range, since the game's fields and axes are floats).
bool parse_float_word(std::string_view s, double& out);
// Any finite number.
bool parse_number(std::string_view s, double& out);

// Appends `s` to `out` with what a terminal would act on written as escapes: control characters
// (C0, DEL and C1, which include the escape sequences' introducers) as \n, \r, \t, \xHH or
// \u00HH, and bytes that are not UTF-8 as \xHH; with `quotes`, also " and \, for text printed
// between quotes. Returns whether anything was escaped.
bool escape_for_terminal(std::string_view s, std::string& out, bool quotes);
// `text` escaped for the terminal, so that whatever a scene or a save holds, one answer is one
// line and sends nothing to the terminal.
std::string one_line(std::string_view text);

}  // namespace sortie
