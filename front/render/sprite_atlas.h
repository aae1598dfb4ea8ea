#pragma once
// The pictures of the manifest's sprites and textures, packed into one RGBA image so that the
// whole UI draws from one texture. The top-left texel block is white: plain-colour quads sample it
// and so share the draw with pictures.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"

namespace sortie {

// Where a picture lies in the atlas, in texture coordinates (0..1, rows from the top).
struct AtlasRect {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // A picture's own uv (0..1, v up from its bottom edge, as UI meshes write it) in the atlas.
    Vec2 map(Vec2 uv) const { return {u0 + (u1 - u0) * uv.x, v1 + (v0 - v1) * uv.y}; }
};

class SpriteAtlas {
public:
    // Reads every sprite and texture that names a file and packs them. False (with `error`
    // naming the file) when a picture cannot be read or they do not fit into `max_size` square.
    bool build(const AssetList& assets, int max_size, std::string& error);

    int size() const { return size_; }
    // size() x size() RGBA texels, rows from the top.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Null when the asset has no picture (it is drawn as its plain colour).
    const AtlasRect* find(const Asset* asset) const;
    // The centre of the white block.
    Vec2 white_uv() const { return white_; }
    std::size_t picture_count() const { return rects_.size(); }

private:
    int size_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<const Asset*, AtlasRect> rects_;
    Vec2 white_{0, 0};
};

}  // namespace sortie
