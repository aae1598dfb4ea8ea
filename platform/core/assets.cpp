/*
 * Reads the asset manifest into a map keyed by name and answers lookups from it. A load takes two
 * passes: the first turns entries into assets and reports bad ones by their place in the list, the
 * second checks material pictures, which may name later entries. The root folder set at the start
 * of a load serves both the file check and path_of. Lookups return pointers into the map, which
 * adding further entries leaves valid.
 */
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

// A manifest names files inside the assets folder only: whatever the data says, the front ends
// never open a file outside it.
bool safe_relative(const std::string& p) {
    // A colon would let in a drive such as "C:a.png", and a backslash is a separator on Windows
    // that the check by parts below would not split on elsewhere.
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos ||
        p.find(':') != std::string::npos)
        return false;
    // Whole path parts are compared, so "a..b.png" passes while "a/../b.png" is refused.
    for (const auto& part : std::filesystem::path(p))
        if (part == ".." || part == ".") return false;
    return true;
}
}  // namespace

bool AssetList::load(const std::filesystem::path& file, std::vector<std::string>& errors) {
    // Goes up two levels from the manifest: "game/data/list.json" gives "game/data", then "game",
    // so the root is "game/assets".
    return load(file, file.parent_path().parent_path() / "assets", errors);
}

bool AssetList::load(const std::filesystem::path& file, const std::filesystem::path& assets_root,
                     std::vector<std::string>& errors) {
    // Set before anything is read, so a load that fails has still replaced the root.
    root_ = assets_root;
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
        // The index counts rejected entries too, so the number in a message is the entry's place
        // in the file, from 0.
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
        // A missing key keeps the default of 0. A bad value is reported and also keeps 0, but the
        // entry itself stays in the list.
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
        if (e.contains("file")) {
            if (!e["file"].is_string() || !safe_relative(e["file"].get<std::string>())) {
                errors.push_back(at +
                                 "\"file\" must be a path inside the assets folder, like "
                                 "\"sprites/" +
                                 a.name + ".png\"");
            } else {
                a.file = e["file"].get<std::string>();
                std::error_code ec;
                // With an error code the check does not throw: a path that cannot be examined
                // counts as no file.
                if (!std::filesystem::is_regular_file(root_ / a.file, ec)) {
                    errors.push_back(at + "no file \"" + (root_ / a.file).string() + "\"");
                    // Cleared so that path_of answers with an empty path and not with one that
                    // failed the check.
                    a.file.clear();
                }
            }
        }
        if (e.contains("color")) {
            const nlohmann::json& c = e["color"];
            bool ok = c.is_array() && (c.size() == 3 || c.size() == 4);
            // Starts at 1 throughout, so [1, 0, 0] becomes opaque red with alpha 1.
            float v[4] = {1, 1, 1, 1};
            for (std::size_t k = 0; ok && k < c.size(); ++k) {
                const std::optional<float> x =
                    c[k].is_number() ? json_float(c[k]) : std::optional<float>();
                ok = x && *x >= 0 && *x <= 1;
                if (ok) v[k] = *x;
            }
            if (!ok)
                errors.push_back(at + "\"color\" must be [r, g, b] or [r, g, b, a], each 0 to 1");
            else
                a.color = {v[0], v[1], v[2], v[3]};
        }
        if (e.contains("picture")) {
            if (!e["picture"].is_string())
                errors.push_back(at + "\"picture\" must be the name of a sprite or texture");
            else
                a.picture = e["picture"].get<std::string>();
        }
        // The first entry of a name wins. The map is not emptied by a load, so names from an
        // earlier load count as taken as well.
        if (by_name_.count(a.name)) {
            errors.push_back(at + "duplicate asset name \"" + a.name + "\"");
            continue;
        }
        add(std::move(a));
    }
    // Pictures may name entries further down the list, so they are checked once all are read.
    for (auto& [name, a] : by_name_) {
        if (a.picture.empty()) continue;
        const Asset* pic = find(a.picture);
        if (!pic || (pic->kind != "sprite" && pic->kind != "texture")) {
            errors.push_back(where + "material \"" + name + "\": picture \"" + a.picture +
                             "\" is no sprite or texture of this list");
            a.picture.clear();
        }
    }
    // True even when entries were reported; callers must look at the errors to learn of those.
    return true;
}

std::filesystem::path AssetList::path_of(const Asset& a) const {
    return a.file.empty() ? std::filesystem::path() : root_ / a.file;
}

std::vector<const Asset*> AssetList::of_kind(std::string_view kind) const {
    std::vector<const Asset*> out;
    for (const auto& [name, a] : by_name_)
        if (a.kind == kind) out.push_back(&a);
    return out;
}

void AssetList::add(Asset a) {
    // The name is needed both as key and inside the asset, so it is copied before the asset is
    // moved. An entry already there under that name is overwritten.
    std::string key = a.name;
    by_name_[std::move(key)] = std::move(a);
}

const Asset* AssetList::find(std::string_view name) const {
    // The map's std::less<> comparator lets a string_view be looked up without building a string.
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

}  // namespace sortie
