#pragma once
// The project's scene data: the build list, the asset manifest, the scene files and the prefabs,
// read and parsed once. Building a scene or a prefab validates it on the way and reports every
// problem with its file, object path and field; bad data never crashes the loader.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/assets.h"
#include "platform/core/component_pool.h"

namespace sortie {

class Runtime;
class Scene;
class GameObject;
class TypeRegistry;
struct BuildPlan;

struct SceneProblem {
    std::string file;
    std::string object;  // object path, empty for file-level problems
    std::string field;   // "Class.field[2]", empty when the object itself is at fault
    std::string message;
    std::string to_string() const;
};

class Component;

// A scene built from its plan a number of steps at a time, in frames of the game's choosing.
// Its objects are made on the runtime as a plain build makes them, in the same order.
class PlanBuild {
public:
    virtual ~PlanBuild() = default;
    // Takes up to `steps` more steps (an object, a field, a reference); returns how many it took,
    // fewer than `steps` only once it has finished.
    virtual std::size_t advance(std::size_t steps) = 0;
    virtual bool finished() const = 0;
    // What was made so far, in the order it was made.
    virtual const std::vector<GameObject*>& objects() const = 0;
    virtual const std::vector<Component*>& components() const = 0;
    // What the replay found wrong (a clean plan finds nothing; see PlanReplay::error).
    virtual std::vector<SceneProblem>& problems() = 0;
    // Done by the load that takes the build, after its last step: what the steps put off so that
    // the frames of play they ran in never touch the heap (field values that live on the heap,
    // long names and tags), then the references of what was put off.
    virtual void take() = 0;
    // What the whole build makes, and what it takes from the component pool as far as the
    // builds of its scene so far have shown: room for it can be made before the first step.
    virtual std::size_t planned_objects() const = 0;
    virtual std::size_t planned_components() const = 0;
    virtual void add_draw(component_pool::Tally& sum) const = 0;
};

class SceneLibrary {
public:
    // Reads DIR/build.json ({"scenes": [names]}), DIR/assets.json, DIR/prefabs/*.json and every
    // DIR/*.json scene. Returns false when a problem was found (what could be read is kept).
    bool open(const std::filesystem::path& dir, std::vector<SceneProblem>& problems);

    // False when build.json or assets.json could not be read as a whole: no game starts on such
    // a directory. (Problems inside scene files only show when those scenes load.)
    bool project_files_ok() const { return project_files_ok_; }
    const std::filesystem::path& directory() const { return dir_; }
    const std::vector<std::string>& build_list() const { return build_; }
    std::optional<int> build_index(std::string_view name) const;
    const std::string* scene_at(int index) const;
    const AssetList& assets() const { return assets_; }
    bool has_prefab(std::string_view name) const;
    bool has_scene(std::string_view name) const;
    std::vector<std::string> scene_names() const;
    std::vector<std::string> prefab_names() const;

    // Builds the objects of a scene into `into` without waking them. False when the scene
    // cannot be built at all; problems in parts of it are reported and those parts skipped.
    bool build(Runtime& rt, std::string_view name, Scene& into,
               std::vector<SceneProblem>& problems) const;
    // A build of the scene into `into` to be taken in steps, or nullptr when the scene has no
    // clean plan for the runtime's classes yet (a first build, or one with problems, reads the
    // scene data afresh and must do so whole).
    std::unique_ptr<PlanBuild> plan_build(Runtime& rt, std::string_view name, Scene& into) const;
    // Whether plan_build would give a build (without making one).
    bool has_clean_plan(const Runtime& rt, std::string_view name) const;
    // Builds a prefab instance under `parent` (or as a root of `scene`), not yet woken.
    GameObject* instantiate(Runtime& rt, std::string_view prefab, GameObject* parent, Scene* scene,
                            std::vector<SceneProblem>& problems) const;

    // Every problem of every scene and prefab, found by building each one in a scratch game.
    std::vector<SceneProblem> check(const TypeRegistry& types) const;

    // The first build of a scene or prefab that reports no problem is kept as a plan: the steps
    // it took, with every class, field and reference already found. Later builds with the same
    // type registry replay it. Off, every build reads the scene data afresh (a test compares the
    // two; a build with problems always reads afresh, so that it reports them again). Keeping
    // plans makes building a change to the library: one thread at a time builds from it.
    void use_build_plans(bool on) { use_plans_ = on; }
    // How many builds (scenes and prefab instances) were replayed from a plan.
    std::uint64_t replayed_builds() const { return replayed_; }

private:
    // The parsed document is held by pointer so that this header needs only the JSON library's
    // declarations (the full library is heavy, and this header is read by many sources).
    struct File {
        std::filesystem::path path;
        std::shared_ptr<const nlohmann::json> doc;
    };
    std::filesystem::path dir_;
    bool project_files_ok_ = true;
    std::vector<std::string> build_;
    AssetList assets_;
    std::map<std::string, File, std::less<>> scenes_;
    std::map<std::string, File, std::less<>> prefabs_;
    // While check() runs: the prefab loops reported so far, so that each shows once.
    mutable std::set<std::string>* reported_loops_ = nullptr;
    // Made by the first build of each scene and prefab (see use_build_plans).
    bool use_plans_ = true;
    mutable std::uint64_t replayed_ = 0;
    mutable std::map<std::string, std::shared_ptr<BuildPlan>, std::less<>> scene_plans_;
    mutable std::map<std::string, std::shared_ptr<BuildPlan>, std::less<>> prefab_plans_;
    friend class SceneBuilder;
    friend class StagedPlan;
};

}  // namespace sortie
