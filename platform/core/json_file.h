#pragma once
// Reading the project's JSON files (scenes, prefabs, the build list, the asset list) so that no
// file, however broken, stops the reader: every failure becomes a message.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sortie {

// Reads and parses `file`. False with `error` ("is a directory, not a file", "cannot be read",
// "is not valid JSON: ...") when it cannot. A number beyond the range of a double ("1e400") is
// kept as an infinity of its sign instead of failing the whole file, so that the reader that
// knows which object and field it belongs to reports it there.
bool read_json_file(const std::filesystem::path& file, nlohmann::json& out, std::string& error);
// The same for text in memory.
bool parse_json_text(std::string text, nlohmann::json& out, std::string& error);

// A file written by a tool carries a top-level "generated_by" naming the tool, for whoever opens
// it; the game has no use for it. Removes it from the top of `doc` (an object); false with
// `error` when it is there but not a string.
bool drop_generated_mark(nlohmann::json& doc, std::string& error);

// A JSON number as a float; nullopt when it lies beyond a float's range.
std::optional<float> json_float(const nlohmann::json& number);
// "the number 1e+39 is out of range for a float", or, for a number beyond even a double's
// range, "the number is beyond the range of a double".
std::string float_range_message(const nlohmann::json& number);

// What a value is, as a message names it: "null", "a bool", "an integer", "a number",
// "a string", "an array" or "an object".
std::string json_kind(const nlohmann::json& v);

}  // namespace sortie
