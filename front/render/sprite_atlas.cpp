/*
 * Packs the pictures of sprites and textures into one square RGBA image and records where each one
 * landed. build() decodes the files, sorts them by height, lets pack() choose positions at growing
 * sizes until all fit, and then has blit() copy every picture with its frame. find() looks a
 * picture up by the address of its asset, so the assets must stay where they are for as long as
 * the atlas is used.
 */
#include "front/render/sprite_atlas.h"

#include <algorithm>
#include <cstring>

#include "front/render/stb.h"

namespace sortie {
namespace {

// Linear filtering reads one texel beyond a picture's edge: each picture is framed by a copy of
// its own border so that neighbours never bleed into it.
constexpr int kBorder = 1;
constexpr int kWhite = 4;  // the white block's side

struct Picture {
    const Asset* asset = nullptr;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    int x = 0, y = 0;  // where its frame starts in the atlas
};

bool load(const AssetList& assets, const Asset& a, Picture& out, std::string& error) {
    const std::string file = assets.path_of(a).string();
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb deliver four channels whatever the file holds, so the buffer is
    // exactly w * h * 4 bytes.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
        error = file + ": cannot read the picture of " + a.kind + " \"" + a.name +
                "\": " + stbi_failure_reason();
        return false;
    }
    out.asset = &a;
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

// Shelves, tallest pictures first: simple and tight enough for icons and button faces.
bool pack(std::vector<Picture>& pictures, int size) {
    // The first shelf starts beside the framed white block, 4 + 2 * 1 = 6 texels in, and counts as
    // at least that tall, so no picture lands on the block.
    int x = kWhite + 2 * kBorder, y = 0, shelf = kWhite + 2 * kBorder;
    for (Picture& p : pictures) {
        const int w = p.width + 2 * kBorder, h = p.height + 2 * kBorder;
        if (w > size) return false;
        // With size 64, a frame 30 wide goes to x = 6; a second would end at 66, so it opens a new
        // shelf at x = 0.
        if (x + w > size) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Positions set before this failure do no harm: the next, larger attempt starts over and
        // overwrites them.
        if (y + h > size) return false;
        p.x = x;
        p.y = y;
        x += w;
        shelf = std::max(shelf, h);
    }
    return true;
}

void blit(const Picture& p, int size, std::vector<std::uint8_t>& atlas) {
    for (int ty = -kBorder; ty < p.height + kBorder; ++ty) {
        // Clamping makes the frame: row -1 reads row 0, and row height reads row height - 1.
        const int sy = std::clamp(ty, 0, p.height - 1);
        for (int tx = -kBorder; tx < p.width + kBorder; ++tx) {
            const int sx = std::clamp(tx, 0, p.width - 1);
            const std::size_t from = (static_cast<std::size_t>(sy) * p.width + sx) * 4;
            const std::size_t to = (static_cast<std::size_t>(p.y + kBorder + ty) * size +
                                    static_cast<std::size_t>(p.x + kBorder + tx)) *
                                   4;
            std::memcpy(&atlas[to], &p.rgba[from], 4);
        }
    }
}

}  // namespace

bool SpriteAtlas::build(const AssetList& assets, int max_size, std::string& error) {
    std::vector<Picture> pictures;
    for (const char* kind : {"sprite", "texture"})
        for (const Asset* a : assets.of_kind(kind)) {
            if (a->file.empty()) continue;
            Picture p;
            if (!load(assets, *a, p, error)) return false;
            pictures.push_back(std::move(p));
        }
    // A stable sort keeps pictures of equal height in the order they were loaded, so the same list
    // gives the same layout.
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const Picture& a, const Picture& b) { return a.height > b.height; });
    int size = 64;
    while (!pack(pictures, size)) {
        if (size >= max_size) {
            error = "the sprites and textures do not fit into one " + std::to_string(max_size) +
                    " x " + std::to_string(max_size) + " atlas";
            return false;
        }
        size *= 2;
    }
    // No failure return follows, so a failed build leaves the previous size, pixels and rectangles
    // untouched.
    size_ = size;
    pixels_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    for (int y = 0; y < kWhite + 2 * kBorder; ++y)
        std::memset(&pixels_[static_cast<std::size_t>(y) * size * 4], 255,
                    (kWhite + 2 * kBorder) * 4);
    const float s = static_cast<float>(size);
    // In a 64-texel atlas this is 3 / 64, far enough inside the block that linear filtering meets
    // only white.
    white_ = Vec2((kBorder + kWhite * 0.5f) / s, (kBorder + kWhite * 0.5f) / s);
    rects_.clear();
    for (const Picture& p : pictures) {
        blit(p, size, pixels_);
        // The frame is left out: a picture 16 wide with its frame at x = 6 in a 64-texel atlas
        // spans u from 7/64 to 23/64.
        rects_[p.asset] = AtlasRect{(p.x + kBorder) / s, (p.y + kBorder) / s,
                                    (p.x + kBorder + p.width) / s, (p.y + kBorder + p.height) / s};
    }
    return true;
}

const AtlasRect* SpriteAtlas::find(const Asset* asset) const {
    auto it = rects_.find(asset);
    return it == rects_.end() ? nullptr : &it->second;
}

}  // namespace sortie
