/*
 * Binds the picture and its tint to scene data as sprite and color.
 */
#include "platform/modules/sprite_renderer.h"

namespace sortie {

void SpriteRenderer::bind(Binder<SpriteRenderer>& b) {
    b.property("sprite", &SpriteRenderer::sprite_, &SpriteRenderer::set_sprite);
    b.property("color", &SpriteRenderer::color_, &SpriteRenderer::set_color);
}

}  // namespace sortie
