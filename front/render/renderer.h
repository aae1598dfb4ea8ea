#pragma once
// Draws what a runtime holds into the bound framebuffer of a current OpenGL ES 3.0 context.
//
// For now it fills the frame with the main camera's background colour (black without one): the
// window, its input and its sound work around it, and the full renderer takes its place behind
// the same calls.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/runtime.h"

namespace sortie {

class Renderer {
public:
    // Needs a current context; nullptr with the reason when the context cannot serve it.
    static std::unique_ptr<Renderer> create(const AssetList& assets, std::string& error);

    // One frame of `width` x `height` pixels.
    void draw(const Runtime& rt, int width, int height);
    // The bound framebuffer's pixels, rows bottom-up as GL reads them, 4 bytes a pixel.
    void read_pixels(int w, int h, std::vector<std::uint8_t>& rgba) const;

private:
    Renderer() = default;
};

}  // namespace sortie
