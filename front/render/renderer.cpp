#include "front/render/renderer.h"

#include <GLES3/gl3.h>

#include "platform/modules/visuals.h"

namespace sortie {

std::unique_ptr<Renderer> Renderer::create(const AssetList&, std::string& error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        error = "no OpenGL ES context is current";
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer());
}

void Renderer::draw(const Runtime& rt, int width, int height) {
    Color c = Color::black();
    if (const Visuals* v = rt.module<Visuals>())
        if (const Camera* cam = v->main_camera()) c = cam->background();
    glViewport(0, 0, width, height);
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::read_pixels(int w, int h, std::vector<std::uint8_t>& rgba) const {
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

}  // namespace sortie
