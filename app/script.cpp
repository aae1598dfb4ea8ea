/*
 * Turns script text into commands whose shape is checked, and holds the number parsers and the
 * escaping of text for display. parse_script takes one line at a time, has split_line cut it into
 * words and hands the command to check_command, which passes the conditions of expect and
 * wait-until on to check_condition. These two checkers return a message, and an empty string means
 * the shape is right. They look at word counts and fixed words and parse only the repeat counts,
 * so an accepted command can still name a target that does not exist.
 */
#include "app/script.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

namespace sortie {

namespace {

// What an escape in a quoted word stands for, or 0 when the backslash is just a backslash.
char unescape(char c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case 'n':
            return '\n';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

// Appends the words of one line to `words`. A blank or comment line succeeds and adds nothing. On
// false, `error` holds the reason and `words` may already hold the words before the bad one. A
// carriage return counts as a blank, so lines ending in \r\n split the same way.
bool split_line(const std::string& line, std::vector<Word>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts only where a word could start. Inside a word the # is ordinary text,
        // which keeps a target such as Enemy#2 in one piece.
        if (c == '#') break;
        Word w;
        if (c == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    // A known escape consumes both characters, so \" does not close the word. An
                    // unknown one falls through and the backslash is kept as text: \q stays two
                    // characters.
                    if (const char e = unescape(line[i + 1])) {
                        w.text += e;
                        i += 2;
                        continue;
                    }
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w.text += line[i++];
            }
            if (!closed) {
                error = "unterminated quoted word";
                return false;
            }
            // Without this test "a"b would quietly become two words, because the outer loop would
            // start a new word at b.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "a quoted word must be followed by a space";
                return false;
            }
        } else {
            // Backslashes have no special meaning in an unquoted word; escapes are read only
            // between quotes.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"') {
                    error = "a double quote inside a word; quote the whole word";
                    return false;
                }
                w.text += line[i++];
            }
        }
        // A quoted word is kept even when it is empty, so "" can be passed as an argument.
        words.push_back(std::move(w));
    }
    return true;
}

template <class List>
bool is_one_of(const std::string& s, const List& options) {
    for (const char* o : options)
        if (s == o) return true;
    return false;
}

bool is_one_of(const std::string& s, std::initializer_list<const char*> options) {
    // The explicit template argument selects the template above; a plain call would pick this
    // overload again and recurse without end. The overload exists because a template parameter
    // cannot be deduced from a braced list.
    return is_one_of<std::initializer_list<const char*>>(s, options);
}

// Both bounds are inclusive and count the words after the command name. Returns the usage message
// when the count is outside them, otherwise an empty string.
std::string arity(const Command& c, std::size_t min, std::size_t max, const char* usage) {
    if (c.args() < min || c.args() > max) return std::string("usage: ") + usage;
    return {};
}

const char* const kCompare[] = {"=", "!=", "<", ">", "<=", ">="};

bool is_compare(const std::string& s) {
    for (const char* o : kCompare)
        if (s == o) return true;
    return false;
}

// Shape of an expect condition: the words after "expect" (or "wait-until").
std::string check_condition(const std::vector<Word>& w, std::size_t from) {
    // The count includes the kind itself, so `active TARGET` has n == 2. The subtraction is
    // unsigned, so `from` must not exceed the number of words; callers pass 1 and always have a
    // command name at index 0.
    const std::size_t n = w.size() - from;
    auto at = [&](std::size_t i) -> const std::string& { return w[from + i].text; };
    if (n == 0) return "an expectation is missing";
    const std::string& kind = at(0);
    // For kinds with a fixed length: k is the exact number of words, again with the kind counted.
    auto need = [&](std::size_t k, const std::string& usage) -> std::string {
        return n == k ? std::string() : "usage: expect " + usage;
    };
    if (kind == "pref") {
        if (n == 3 && at(2) == "absent") return {};
        if (n == 4 && is_compare(at(2))) return {};
        return "usage: expect pref KEY = VALUE | expect pref KEY absent";
    }
    if (is_one_of(kind,
                  {"active", "inactive", "shown", "hidden", "interactable", "not-interactable",
                   "pressable", "not-pressable", "playing", "not-playing", "exists", "gone"}))
        return need(2, kind + " TARGET");
    if (kind == "text") {
        if (n == 4 && (at(2) == "=" || at(2) == "!=")) return {};
        return "usage: expect text TARGET =|!= \"TEXT\"";
    }
    if (kind == "same") return need(3, "same TARGET TARGET");
    if (kind == "scene" || kind == "no-scene") return need(2, "scene NAME | expect no-scene NAME");
    if (is_one_of(kind, {"timescale", "volume", "quality", "fps-target"})) {
        if (n == 3 && is_compare(at(1))) return {};
        return "usage: expect " + kind + " OP VALUE";
    }
    if (kind == "alpha" || kind == "count") {
        if (n == 4 && is_compare(at(2))) return {};
        return "usage: expect " + kind + (kind == "alpha" ? " TARGET" : " CLASS") + " OP VALUE";
    }
    if (kind == "audio-paused") {
        if (n == 2 && (at(1) == "true" || at(1) == "false")) return {};
        return "usage: expect audio-paused true|false";
    }
    if (kind == "log") {
        // The number is parsed only to check its range and is then dropped. `log "x" 2` passes,
        // while `log "x" -1` gets the usage message.
        long long times = 0;
        if (n == 2 || (n == 3 && parse_whole(at(2), 0, INT32_MAX, times))) return {};
        return "usage: expect log \"TEXT\" [N] (N from 0 to 2147483647)";
    }
    if (is_one_of(kind, {"no-log", "url", "overlay"})) return need(2, kind + " \"TEXT\"");
    if (kind == "audible") {
        if (n == 2 || (n == 3 && is_one_of(at(2), {"left", "right", "centre"}))) return {};
        return "usage: expect audible CLIP [left|right|centre]";
    }
    if (kind == "inaudible") return need(2, "inaudible CLIP");
    if (kind == "hit") return need(4, "hit X Y TARGET");
    if (kind == "pointer") {
        if (n == 2 && is_one_of(at(1), {"locked", "confined", "free"})) return {};
        return "usage: expect pointer locked|confined|free";
    }
    if (kind == "quit") return need(1, "quit");
    if (kind == "banner") {
        if (n == 2 && is_one_of(at(1), {"shown", "hidden", "none"})) return {};
        // A position or size is accepted only after "shown". The n == 3 test comes before the size
        // lookup so that at(3) is not read when there is no fourth word.
        if ((n == 3 || n == 4) && at(1) == "shown" && is_one_of(at(2), kBannerPositions) &&
            (n == 3 || is_one_of(at(3), kBannerSizes)))
            return {};
        return "usage: expect banner shown|hidden|none | expect banner shown POSITION [SIZE] "
               "(POSITION: Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight; SIZE: "
               "Standard, MediumRectangle, Smart)";
    }
    if (kind == "event") {
        long long times = 0;
        if (n == 2 || (n == 3 && parse_whole(at(2), 0, INT32_MAX, times))) return {};
        return "usage: expect event \"NAME\" [N] (N from 0 to 2147483647)";
    }
    if (kind == "ad-shown") {
        long long times = 0;
        if (n == 3 && is_one_of(at(1), {"interstitial", "video", "rewarded"}) &&
            parse_whole(at(2), 0, INT32_MAX, times))
            return {};
        return "usage: expect ad-shown interstitial|video|rewarded N (N from 0 to 2147483647)";
    }
    // TARGET.FIELD OP VALUE
    if (n == 3 && is_compare(at(1))) return {};
    // The comparison shape above takes any first word as a target, without looking it up. It is
    // tried last, so the fixed kinds win: `scene = 3` gets the usage of scene and does not reach
    // it.
    return "unknown expectation \"" + kind + "\"";
}

}  // namespace

// Commands are appended to `out`, which is not cleared, and those before a bad line stay there
// when false is returned. The line number also counts blank and comment lines, so messages match
// the script as written.
bool parse_script(const std::string& text, std::vector<Command>& out, ScriptError& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        Command c;
        c.line = number;
        std::string why;
        if (!split_line(line, c.words, why)) {
            error = {number, why};
            return false;
        }
        // This has to come before anything that reads the command name, because name() takes
        // words[0] without a check.
        if (c.words.empty()) continue;
        // After splitting, "boot" and boot have the same text; only the flag tells them apart.
        if (c.words[0].quoted) {
            error = {number, "a command name is not quoted"};
            return false;
        }
        why = check_command(c);
        if (!why.empty()) {
            error = {number, why};
            return false;
        }
        out.push_back(std::move(c));
    }
    return true;
}

// Needs at least one word in the command: name() reads words[0], and args() subtracts one from an
// unsigned size. In the branches below, the count is tested before an argument is read, since
// arg() does no bounds check.
std::string check_command(const Command& c) {
    const std::string& n = c.name();
    if (n == "boot") return arity(c, 0, 0, "boot");
    if (n == "load") {
        if (c.args() == 2 && c.arg(1) != "additive") return "usage: load SCENE [additive]";
        return arity(c, 1, 2, "load SCENE [additive]");
    }
    if (n == "frames") return arity(c, 1, 1, "frames N");
    if (n == "wait") return arity(c, 1, 1, "wait SECONDS");
    if (n == "wait-until") {
        if (c.args() == 0) return "usage: wait-until CONDITION [TIMEOUT]";
        // A trailing number is the timeout when the condition is complete without it.
        std::string plain = check_condition(c.words, 1);
        // The full condition is tried first, so a trailing number that the condition can use
        // itself belongs to it: in `wait-until log "x" 3` the 3 is the repeat count. `wait-until
        // active Door 5` fails with three words and passes once the 5 is taken off.
        if (plain.empty()) return {};
        std::vector<Word> shorter(c.words.begin(), c.words.end() - 1);
        // The size test keeps a lone word, as in `wait-until 5`, from being reduced to an empty
        // condition. When neither reading fits, the message is the one for the full condition.
        if (shorter.size() > 1 && check_condition(shorter, 1).empty()) return {};
        return plain;
    }
    if (n == "click") return arity(c, 1, 1, "click TARGET");
    if (n == "tap") {
        // The range 0 to 2 given to arity would let a single coordinate through, so that count is
        // refused first.
        if (c.args() == 1) return "usage: tap | tap X Y";
        return arity(c, 0, 2, "tap | tap X Y");
    }
    if (n == "tap-at") return "unknown command \"tap-at\": click TARGET or tap X Y";
    if (n == "toggle") {
        if (c.args() == 2 && c.arg(1) != "on" && c.arg(1) != "off")
            return "usage: toggle TARGET on|off";
        return arity(c, 2, 2, "toggle TARGET on|off");
    }
    if (n == "slide") return arity(c, 2, 2, "slide TARGET VALUE");
    if (n == "type") return arity(c, 2, 2, "type TARGET \"TEXT\"");
    if (n == "call") return arity(c, 1, 2, "call TARGET.OPERATION [ARG]");
    if (n == "show" || n == "hide") return arity(c, 1, 1, "show|hide TARGET");
    if (n == "send") return arity(c, 2, 3, "send TARGET NAME [ARG]");
    if (n == "get") return arity(c, 1, 1, "get TARGET.FIELD");
    if (n == "set") return arity(c, 2, 2, "set TARGET.FIELD VALUE");
    if (n == "pref") {
        if (c.args() >= 1 && c.arg(0) == "set") {
            // The words counted are set, KEY, the kind and VALUE. Whether VALUE fits the kind is
            // not checked here.
            if (c.args() == 4 && is_one_of(c.arg(2), {"int", "float", "string"})) return {};
            return "usage: pref set KEY int|float|string VALUE";
        }
        if (c.args() >= 1 && c.arg(0) == "get") return arity(c, 2, 2, "pref get KEY");
        if (c.args() >= 1 && c.arg(0) == "clear") return arity(c, 1, 1, "pref clear");
        return "usage: pref set|get|clear ...";
    }
    if (n == "input") {
        if (c.args() == 3 && c.arg(0) == "axis") return {};
        if (c.args() == 3 && (c.arg(0) == "button" || c.arg(0) == "key") &&
            (c.arg(2) == "down" || c.arg(2) == "up"))
            return {};
        if (c.args() == 4 && c.arg(0) == "acceleration") return {};
        if (c.args() >= 3 && c.arg(0) == "touch") {
            // The counts include "touch" and the ID: `touch 1 down 10 20` has five words, and
            // `touch 1 up` has three because a release takes no position.
            if (c.args() == 5 && (c.arg(2) == "down" || c.arg(2) == "move")) return {};
            if (c.args() == 3 && c.arg(2) == "up") return {};
        }
        return "usage: input axis NAME VALUE | input button|key NAME down|up | input "
               "acceleration X Y Z | input touch ID down|move X Y | input touch ID up";
    }
    if (n == "ads") {
        if (c.args() == 2 && c.arg(0) == "delay") return {};
        if (c.args() == 2 && is_one_of(c.arg(0), {"banner", "interstitial", "rewarded", "video"}) &&
            is_one_of(c.arg(1), {"fill", "nofill", "noreward"}))
            return {};
        return "usage: ads banner|interstitial|rewarded|video fill|nofill|noreward | ads delay "
               "SECONDS";
    }
    if (n == "device") {
        if (c.args() == 2 && c.arg(0) == "memory") return {};
        if (c.args() == 3 && c.arg(0) == "screen") return {};
        return "usage: device memory MB | device screen W H";
    }
    if (n == "dump") return arity(c, 0, 1, "dump [TARGET]");
    if (n == "log") {
        if (c.args() == 1 && c.arg(0) == "clear") return {};
        return "usage: log clear";
    }
    if (n == "expect") return check_condition(c.words, 1);
    return "unknown command \"" + n + "\"";
}

// from_chars stops at the first character that is not part of the number, so the end pointer must
// reach the end of the word: "12x" is refused. It also takes no leading space or plus sign, and
// reports a value too large for long long as an error. `out` is untouched on failure.
bool parse_whole(std::string_view s, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parse_real(std::string_view s, double lo, double hi, double& out) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan". The range tests alone would let a NaN pass, because
    // both comparisons are false for it, hence the isfinite test.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < lo ||
        v > hi)
        return false;
    out = v;
    return true;
}

bool parse_float_word(std::string_view s, double& out) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return parse_real(s, -kMax, kMax, out);
}

bool parse_number(std::string_view s, double& out) {
    constexpr double kMax = std::numeric_limits<double>::max();
    return parse_real(s, -kMax, kMax, out);
}

// Walks the bytes once, copying what is printable and valid UTF-8 and replacing the rest. Output
// is appended, so `out` keeps what it already held.
bool escape_for_terminal(std::string_view s, std::string& out, bool quotes) {
    static constexpr char kHex[] = "0123456789abcdef";
    bool escaped = false;
    // Writes the digits from the highest to the lowest, four bits each: 0x1b with two digits gives
    // \x1b.
    auto hex = [&](const char* prefix, unsigned v, int digits) {
        out += prefix;
        for (int d = digits - 1; d >= 0; --d)
            out += kHex[(v >> (4 * d)) & 0xf];
        escaped = true;
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            const char* named = c == '\n'             ? "\\n"
                                : c == '\r'           ? "\\r"
                                : c == '\t'           ? "\\t"
                                : quotes && c == '"'  ? "\\\""
                                : quotes && c == '\\' ? "\\\\"
                                                      : nullptr;
            if (named) {
                out += named;
                escaped = true;
            } else if (c < 0x20 || c == 0x7f) {
                hex("\\x", c, 2);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length from the lead byte, then continuation bytes only, and
        // neither an overlong form, a surrogate nor a value past U+10FFFF.
        const int len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0f : c & 0x1f;
        // The length is compared with the bytes left before the loop reads on, so a sequence cut
        // off at the end of the text is treated as invalid.
        bool ok = len > 0 && c <= 0xf4 && i + static_cast<std::size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (cc & 0xc0) == 0x80;
            // Each continuation byte adds six bits: c3 a9 starts as 0x03 and becomes 0xc0 | 0x29 =
            // 0xe9.
            cp = (cp << 6) | (cc & 0x3f);
        }
        ok = ok && !(len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) &&
             !(len == 4 && (cp < 0x10000 || cp > 0x10ffff));
        if (!ok) {
            // Only the lead byte is escaped and skipped, so the next byte is examined afresh: c3
            // 41 comes out as \xc3 followed by A.
            hex("\\x", c, 2);
            ++i;
        } else if (cp <= 0x9f) {
            hex("\\u", static_cast<unsigned>(cp), 4);
            i += static_cast<std::size_t>(len);
        } else {
            out.append(s.substr(i, static_cast<std::size_t>(len)));
            i += static_cast<std::size_t>(len);
        }
    }
    return escaped;
}

std::string one_line(std::string_view text) {
    std::string out;
    // A first guess only; escapes are longer than the bytes they replace, so the string may still
    // grow.
    out.reserve(text.size());
    escape_for_terminal(text, out, false);
    return out;
}

}  // namespace sortie
