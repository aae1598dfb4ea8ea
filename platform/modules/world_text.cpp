#include "platform/modules/world_text.h"

#include <algorithm>

#include "platform/modules/ui_graphics.h"
#include "platform/modules/ui_module.h"

namespace sortie {

void WorldText::bind(Binder<WorldText>& b) {
    b.property("text", &WorldText::text_, &WorldText::set_text);
    b.field("color", &WorldText::color_);
    b.property("size", &WorldText::size_, &WorldText::set_size);
}

void WorldText::check_values(const WorldText& t, std::vector<FieldProblem>& out) {
    if (!(t.size_ > 0))
        out.push_back({"size", "must be above 0 metres, not " + detail::format_float(t.size_)});
}

void WorldText::set_text(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    // Room for twice a text that no longer fits, so that a plate typed a letter at a time
    // settles after one or two layouts.
    if (text_.size() > mesh_.quad_capacity())
        mesh_.reserve(std::max<std::size_t>(kMinQuads, text_.size() * 2));
    dirty_ = true;
}

void WorldText::set_size(float metres) {
    if (metres == size_) return;
    size_ = metres;
    dirty_ = true;
}

const Font* WorldText::font() const {
    const UiModule* ui = runtime().module<UiModule>();
    return ui ? ui->default_font() : nullptr;
}

const UiMesh& WorldText::mesh() const {
    const Font* f = font();
    if (!dirty_ && f == laid_font_) return mesh_;
    mesh_.clear();
    // An empty rectangle at the origin: the middle-centre alignment centres the block on it.
    lay_out_text(mesh_, text_, f, size_, TextAnchor::MiddleCenter, UiRect{0, 0, 0, 0},
                 Color32{255, 255, 255, 255});
    laid_font_ = f;
    dirty_ = false;
    ++layouts_;
    return mesh_;
}

}  // namespace sortie
