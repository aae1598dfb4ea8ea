#pragma once
// Draws what a runtime holds with OpenGL ES 3.0 (WebGL2-compatible: #version 300 es). It only
// reads the runtime: the world through the Visuals module, the UI through the UI module, the
// overlay through the Device. A front end owns the context and the framebuffer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sortie {

class ScreenCover;
class Font;

class AssetList;
class Runtime;

struct RenderStats {
    int draw_calls = 0;
    int instances = 0;  // world models drawn
    int ui_quads = 0;   // UI, overlay and crosshair quads
};

class Renderer {
public:
    // Needs a current GLES 3.0 context on this thread, for the renderer's whole life (its
    // destructor frees GL objects). Loads the pictures of the manifest's sprites and textures
    // into an atlas. Null, with `error` set, when a shader or a picture fails.
    static std::unique_ptr<Renderer> create(const AssetList& assets, std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame of what `rt` holds into the bound framebuffer of width x height pixels: the main
    // camera's view of the models (or its clear colour; black without a camera), then the UI
    // canvases in draw order, then the overlay's labels, then the crosshair the weapon in hand
    // asks for through the overlay.
    void draw(const Runtime& rt, int width, int height);
    // The CPU half of draw(): this frame's instance lists and UI stream, built without a GL call
    // (draw() does it first; benchmarks time it alone).
    void prepare(const Runtime& rt, int width, int height);
    // The bound framebuffer as RGBA, rows from the top (for PNG dumps and pixel probes).
    void read_pixels(int width, int height, std::vector<std::uint8_t>& rgba) const;
    // The last frame's.
    const RenderStats& stats() const;

private:
    struct State;
    explicit Renderer(std::unique_ptr<State> state);
    void add_cover(const ScreenCover& cover, const Font* font, int width, int height);
    std::unique_ptr<State> s_;
};

// Writes RGBA rows from the top as a PNG. False with `error` when the file cannot be written.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace sortie
