#include "platform/core/assets.h"

#include "platform/core/json_file.h"

namespace sortie {

namespace {
const char* const kKinds[] = {"sprite", "texture", "clip", "material", "font"};

bool known_kind(const std::string& k) {
    for (const char* kind : kKinds)
        if (k == kind) return true;
    return false;
}
}  // namespace

bool AssetList::load(const std::filesystem::path& file, std::vector<std::string>& errors) {
    const std::string where = file.string() + ": ";
    nlohmann::json doc;
    std::string error;
    if (!read_json_file(file, doc, error)) {
        errors.push_back(where + error);
        return false;
    }
    if (!drop_generated_mark(doc, error)) errors.push_back(where + error);
    if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array()) {
        errors.push_back(where + "needs an object with an \"assets\" array");
        return false;
    }
    std::size_t i = 0;
    for (const auto& e : doc["assets"]) {
        const std::string at = where + "assets[" + std::to_string(i++) + "]: ";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            !e.contains("kind") || !e["kind"].is_string()) {
            errors.push_back(at + "needs a string \"name\" and a string \"kind\"");
            continue;
        }
        Asset a;
        a.name = e["name"].get<std::string>();
        a.kind = e["kind"].get<std::string>();
        if (!known_kind(a.kind)) {
            errors.push_back(at + "unknown kind \"" + a.kind +
                             "\" (sprite, texture, clip, material or font)");
            continue;
        }
        auto number = [&](const char* key, float& out) {
            if (!e.contains(key)) return;
            const std::optional<float> x =
                e[key].is_number() ? json_float(e[key]) : std::optional<float>();
            if (!x || *x < 0) {
                errors.push_back(at + "\"" + key + "\" must be a number of at least 0" +
                                 (e[key].is_number() && !x
                                      ? " (" + float_range_message(e[key]) + ")"
                                      : std::string()));
                return;
            }
            out = *x;
        };
        number("length", a.length);
        number("width", a.width);
        number("height", a.height);
        if (by_name_.count(a.name)) {
            errors.push_back(at + "duplicate asset name \"" + a.name + "\"");
            continue;
        }
        add(std::move(a));
    }
    return true;
}

void AssetList::add(Asset a) {
    std::string key = a.name;
    by_name_[std::move(key)] = std::move(a);
}

const Asset* AssetList::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

}  // namespace sortie
