#pragma once
// The asset manifest: every sprite, texture, clip and material the scene data may name, with
// what the runtime needs to know about it (a clip's length, a sprite's size).

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sortie {

struct Asset {
    std::string name;
    std::string kind;  // "sprite", "texture", "clip", "material", "font"
    float length = 0;  // clips: seconds
    float width = 0;   // sprites and textures: pixels
    float height = 0;
};

class AssetList {
public:
    // Reads a manifest: {"assets": [{"name": ..., "kind": ..., "length": ...}, ...]}. Problems
    // are appended to `errors` as "file: message" lines; good entries are kept. False when the
    // manifest as a whole could not be read (a bad entry alone does not make it false).
    bool load(const std::filesystem::path& file, std::vector<std::string>& errors);
    void add(Asset a);
    const Asset* find(std::string_view name) const;
    std::size_t size() const { return by_name_.size(); }

private:
    std::map<std::string, Asset, std::less<>> by_name_;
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
