#pragma once
// The asset manifest: every sprite, texture, clip and material the scene data may name, with
// what the runtime needs to know about it (a clip's length, a sprite's size), and where the
// front ends find what they draw and play: a file under the assets folder, a material's colour.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace sortie {

struct Asset {
    std::string name;
    std::string kind;  // "sprite", "texture", "clip", "material", "font"
    float length = 0;  // clips: seconds
    float width = 0;   // sprites and textures: pixels
    float height = 0;
    // Sprites, textures, clips and fonts: a path relative to the assets folder (forward slashes,
    // no "..", never absolute), empty when nothing is drawn or played for it.
    std::string file;
    // Materials: the base colour, and optionally a sprite or texture laid over it.
    Color color = Color::white();
    std::string picture;

    static Asset clip(std::string name, float length) {
        Asset a;
        a.name = std::move(name);
        a.kind = "clip";
        a.length = length;
        return a;
    }
};

class AssetList {
public:
    // Reads a manifest: {"assets": [{"name": ..., "kind": ..., "length": ...}, ...]}. Problems
    // are appended to `errors` as "file: message" lines; good entries are kept. False when the
    // manifest as a whole could not be read (a bad entry alone does not make it false).
    // A "file" must name an existing file under `assets_root` (the folder beside the manifest's
    // folder, "assets/", when none is given); a material's "picture" must name a sprite or texture
    // of the same manifest.
    bool load(const std::filesystem::path& file, std::vector<std::string>& errors);
    bool load(const std::filesystem::path& file, const std::filesystem::path& assets_root,
              std::vector<std::string>& errors);
    // Where the files named by "file" live.
    const std::filesystem::path& root() const { return root_; }
    // The file of an asset as a path to open; empty when it has none.
    std::filesystem::path path_of(const Asset& a) const;
    void add(Asset a);
    const Asset* find(std::string_view name) const;
    std::size_t size() const { return by_name_.size(); }

    // In name order.
    std::vector<const Asset*> of_kind(std::string_view kind) const;

private:
    std::map<std::string, Asset, std::less<>> by_name_;
    std::filesystem::path root_;
};

template <class Tag>
struct AssetRef {
    const Asset* asset = nullptr;
    static constexpr const char* kind() { return Tag::kind; }
    explicit operator bool() const { return asset != nullptr; }
    std::string_view name() const { return asset ? std::string_view(asset->name) : ""; }
    friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.asset == b.asset; }
};

struct SpriteTag {
    static constexpr const char* kind = "sprite";
};
struct TextureTag {
    static constexpr const char* kind = "texture";
};
struct ClipTag {
    static constexpr const char* kind = "clip";
};
struct MaterialTag {
    static constexpr const char* kind = "material";
};
struct FontTag {
    static constexpr const char* kind = "font";
};

using SpriteRef = AssetRef<SpriteTag>;
using TextureRef = AssetRef<TextureTag>;
using ClipRef = AssetRef<ClipTag>;
using MaterialRef = AssetRef<MaterialTag>;
using FontRef = AssetRef<FontTag>;

}  // namespace sortie
