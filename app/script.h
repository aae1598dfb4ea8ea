#pragma once
// The driver's script language: one command a line, words separated by spaces, "quoted words"
// with \" inside, # comments. Parsing checks every line before anything runs.

#include <string>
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

// Splits a script into commands. Returns false with the first syntax error.
bool parse_script(const std::string& text, std::vector<Command>& out, ScriptError& error);

// Checks a command's name and shape (arity, fixed words) without running it; empty when fine.
std::string check_command(const Command& c);

}  // namespace sortie
