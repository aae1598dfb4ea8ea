#pragma once
// A GLES 3.0 context with no window and no display (EGL on Mesa's surfaceless platform) and a
// framebuffer of its own to draw into: the renderer's tests and benchmark run on a machine that
// has no X server. Test-only: the game's window makes its context with SDL.

#include <memory>
#include <string>

namespace sortie::test {

class GlContext {
public:
    // Null with `error` when no such context can be had. The context is current on this thread
    // and its framebuffer (width x height, RGBA8 and depth) bound until it is destroyed.
    static std::unique_ptr<GlContext> create(int width, int height, std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Replaces the framebuffer by one of the new size.
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // "OpenGL ES 3.2 Mesa ..., llvmpipe ..."
    std::string describe() const;
    // Waits for the GPU to finish what was issued (for timing whole frames).
    void finish() const;

private:
    GlContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace sortie::test
