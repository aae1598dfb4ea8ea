#pragma once
// A picture standing in the world: a sprite drawn on a 1 m quad facing -z (the way a Quad model
// faces), sized by its object's scale and tinted by its colour. It is plain scene data that a
// front end reads; the game swaps the picture (a wheel's rim, a sign's face).

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"
#include "platform/modules/visuals.h"

namespace sortie {

class SpriteRenderer : public VisualComponent<SpriteRenderer> {
public:
    static void bind(Binder<SpriteRenderer>& b);

    // Null draws nothing.
    SpriteRef sprite() const { return sprite_; }
    void set_sprite(SpriteRef s) { sprite_ = s; }
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }

private:
    SpriteRef sprite_;
    Color color_ = Color::white();
};

}  // namespace sortie
