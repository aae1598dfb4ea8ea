#include "platform/core/overlay.h"

namespace sortie {

void Overlay::label(Rect rect, std::string_view text, int font_size, Align align, Color colour) {
    if (!recording_) return;
    // Slots are reused frame after frame; assigning into a kept string reuses its buffer.
    if (count_ == labels_.size()) labels_.emplace_back();
    Label& l = labels_[count_++];
    l.rect = rect;
    l.text.assign(text);
    l.font_size = font_size;
    l.align = align;
    l.colour = colour;
}

void Overlay::crosshair(Vec2 centre, float size, Color colour) {
    if (!recording_) return;
    crosshair_ = Crosshair{centre, size, colour};
    has_crosshair_ = true;
}

const Overlay::Label* Overlay::find(std::string_view text) const {
    for (const Label& l : labels())
        if (l.text.find(text) != std::string::npos) return &l;
    return nullptr;
}

}  // namespace sortie
