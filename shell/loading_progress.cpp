#include "shell/loading_progress.h"

#include "platform/core/binding.h"

#include <string>

namespace sortie {

ClassWide<Ref<LoadingProgress>> LoadingProgress::instance;

void LoadingProgress::bind(Binder<LoadingProgress>& b) {
    b.field("PeakValue", &LoadingProgress::PeakValue);
    b.field("FunWait", &LoadingProgress::FunWait);
    b.field("LoadingLine", &LoadingProgress::LoadingLine);
    b.field("nextScene", &LoadingProgress::nextScene);
    b.method("LoadingStep", &LoadingProgress::LoadingStep);
}

void LoadingProgress::awake() {
    instance.of(runtime()) = Ref<LoadingProgress>(this);
    // The bar takes seconds to fill before its load: the scene is built in them.
    runtime().build_ahead(static_cast<int>(nextScene));
    invoke("LoadingStep", FunWait);
}

void LoadingProgress::LoadingStep() {
    if (PeakValue < static_cast<float>(loop)) return;
    // Short enough for the string's own buffer: no allocation per step.
    Ref<Text>(get_component<Text>())->set_text(std::to_string(loop) + "%");
    LoadingLine->set_value(static_cast<float>(loop) / 100.0f);
    ++loop;
    invoke("LoadingStep", kStepSeconds);
}

void LoadingProgress::update() {
    // Exactly full: a bar counting to 99 stops at 0.99 and never loads by itself.
    if (LoadingLine->value() != 1.0f) return;
    runtime().load_scene(static_cast<int>(nextScene));
    runtime().destroy(*this);
}

void LoadingProgress::on_disable() {
    // Going with its scene or being removed after its load is not the panel closing.
    if (destroyed() || game_object().destroyed() || game_object().active_in_hierarchy()) return;
    if (Text* label = get_component<Text>()) label->set_text(kSceneLoaded);
    set_enabled(false);
}

}  // namespace sortie
