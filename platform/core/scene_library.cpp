#include "platform/core/scene_library.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>

#include "platform/core/binding.h"
#include "platform/core/json_file.h"
#include "platform/core/load_context.h"
#include "platform/core/runtime.h"

namespace sortie {

using nlohmann::json;

std::string SceneProblem::to_string() const {
    std::string out = file;
    if (!object.empty()) out += ": " + object;
    if (!field.empty()) out += ": " + field;
    return out + ": " + message;
}

namespace {

constexpr int kMaxDepth = 200;  // deeper hierarchies are certainly a data error

// What one build (a scene, or one prefab instance made by code) may create. The largest shipped
// scene builds under 800 objects from 160 prefab instances; the budget leaves room for scenes
// many times that size while a fan-out of nested prefabs (each instance holding dozens of the
// next) stops within a fraction of a second and a few tens of megabytes.
constexpr std::size_t kMaxObjects = 50'000;
constexpr std::size_t kMaxInstances = 5'000;

// "Level > Squad > Soldier"
std::string join_chain(const std::vector<std::string>& names, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < names.size(); ++i)
        out += (i > from ? " > " : "") + names[i];
    return out;
}

}  // namespace

namespace {

// Objects and components a recorded build made, by the index each was made at. An open-addressed
// table of pointers: a scene's first build asks it thousands of times.
class MadeIndex {
public:
    void add(const Object* o, std::int32_t index) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        place(o, index);
        ++count_;
    }
    // -1 for an object the build did not make.
    std::int32_t find(const Object* o) const {
        if (slots_.empty()) return -1;
        for (std::size_t i = hash(o);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == o) return slots_[i].index;
            if (!slots_[i].key) return -1;
        }
    }

private:
    struct Slot {
        const Object* key = nullptr;
        std::int32_t index = -1;
    };
    std::size_t hash(const Object* o) const {
        auto h = reinterpret_cast<std::uintptr_t>(o);
        h ^= h >> 17;
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 20) & (slots_.size() - 1);
    }
    void place(const Object* o, std::int32_t index) {
        std::size_t i = hash(o);
        while (slots_[i].key)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = Slot{o, index};
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        for (const Slot& s : old)
            if (s.key) place(s.key, s.index);
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// What the pool handed out between two tallies, added to `sum`.
void add_drawn(component_pool::Tally& sum, const component_pool::Tally& before,
               const component_pool::Tally& after) {
    for (std::size_t k = 0; k < component_pool::kClasses; ++k)
        sum.blocks[k] += after.blocks[k] - before.blocks[k];
}

}  // namespace

// The lists a staged replay works in, kept by its plan for the next one (see StagedPlan).
struct ReplayLists;

// One clean build of a scene or prefab, as the steps it took on the runtime in their order, so
// that a later build repeats it without reading the scene data's structure, looking up a class,
// field or prefab by name or walking a reference's path. Field values are still read by their
// codecs, from the same JSON values: a field loads exactly as it did.
struct BuildPlan {
    enum class Op : std::uint8_t {
        Object,     // a new object under `subject` (-1: under the build's parent), named text
        Tag,        // text
        Layer,      // number
        Active,     // flag
        Position,   // vec
        Rotation,   // vec, Euler degrees
        Scale,      // vec
        Component,  // of class `what` on object `subject`
        Field,      // field `what` of component `subject`: a copy of `decoded`, else from `value`
    };
    struct Step {
        Op op;
        bool flag = false;
        std::int32_t subject = -1;
        std::int32_t number = 0;  // a layer, or the index of a text
        const void* what = nullptr;
        const nlohmann::json* value = nullptr;
        // Set by the first replay for a value that may be kept decoded (see Decoded), so that
        // the first build, which every scene pays once, does no more than note its steps.
        const void* decoded = nullptr;
        bool decodable = false;
        // A small plain value is kept in the step itself, by the first build already: keeping
        // it costs no allocation, so a first replay in frames of play needs none either.
        bool kept_inline = false;
        alignas(16) unsigned char kept[16] = {};
        const void* value_kept() const { return kept_inline ? kept : decoded; }
        // A reference field given a path: a replay hands it its target directly.
        bool direct_ref = false;
        // How many references the field's load left to resolve: where its first one stands
        // among the build's is the sum over the steps before it.
        std::uint32_t refs = 0;
        mutable std::int8_t off_heap = -1;  // see PlanReplay::loads_off_heap; -1: not asked yet
        Vec3 vec{0, 0, 0};
    };
    // A field value that its load wrote whole and that names no scene object (a number, a
    // name, a list of them) is kept decoded: copying it is the same as loading it again.
    struct Decoded {
        const TypeDesc* type;
        void* value;
    };
    BuildPlan() = default;
    BuildPlan(const BuildPlan&) = delete;
    BuildPlan& operator=(const BuildPlan&) = delete;
    ~BuildPlan() {
        for (const Decoded& d : decoded)
            d.type->destroy(d.value);
    }
    void keep_decoded(Step& s, const TypeDesc& type, const void* field) {
        if (keep_inline(s, type, field)) return;
        void* copy = type.create();
        decoded.push_back(Decoded{&type, copy});
        type.copy(copy, field);
        s.decoded = copy;
    }
    static bool keep_inline(Step& s, const TypeDesc& type, const void* field) {
        if (type.inline_size == 0 || type.inline_size > sizeof s.kept) return false;
        std::memcpy(s.kept, field, type.inline_size);
        s.kept_inline = true;
        return true;
    }
    // Where the build's n-th reference ended: an object or a component by the index it was
    // made at, or nowhere (its field was loaded again before references were resolved).
    struct Target {
        std::int32_t index = -1;
        bool component = false;
    };
    std::vector<Step> steps;
    // How many children and components each object gets, by the index it is made at: counted
    // at the first replay, so that a replay makes each object's lists once, whole.
    std::vector<std::uint32_t> children_of, components_of;
    std::size_t roots = 0;      // objects made under the build's parent, or as the scene's roots
    std::size_t step_refs = 0;  // the references the steps leave, before resolving adds more
    void count_parts() {
        if (children_of.size() == objects && components_of.size() == objects) return;
        children_of.assign(objects, 0);
        components_of.assign(objects, 0);
        roots = 0;
        step_refs = 0;
        for (const Step& s : steps) {
            step_refs += s.refs;
            const auto subject = static_cast<std::size_t>(s.subject);
            roots += s.op == Op::Object && s.subject < 0;
            if (s.op == Op::Object && s.subject >= 0 && subject < objects) ++children_of[subject];
            if (s.op == Op::Component && s.subject >= 0 && subject < objects)
                ++components_of[subject];
        }
    }
    std::vector<std::string> texts;
    std::vector<Target> targets;
    // The most that one build of the plan took from the component pool, by size class: a first
    // build's lists, grown one by one, take every size a replay's lists reserved whole take.
    component_pool::Tally draw;
    void note_draw(const component_pool::Tally& taken) {
        for (std::size_t k = 0; k < component_pool::kClasses; ++k)
            draw.blocks[k] = std::max(draw.blocks[k], taken.blocks[k]);
    }
    std::vector<Decoded> decoded;
    std::size_t objects = 0;
    std::size_t components = 0;
    std::uint64_t registry = 0;  // TypeRegistry::serial() of the classes and fields named
    std::string file;            // for a message that no replay should ever give
    bool usable = true;          // false: the build had a problem, or reached outside itself
    bool places_known = true;    // false: a load left more or fewer references than noted
    std::shared_ptr<ReplayLists> spare_lists;  // a done staged build's, emptied, for the next
};

// Builds objects from scene data. Every problem is collected with where it was found; the part
// at fault is skipped and the rest is built.
class SceneBuilder : public LoadContext {
public:
    SceneBuilder(Runtime& rt, const SceneLibrary& lib, std::vector<SceneProblem>& problems)
        : rt_(rt), lib_(lib), problems_(problems) {}

    // Top-level entry: a whole scene.
    void build_scene(const std::string& file, const json& doc, Scene& scene) {
        file_ = &file;
        top_file_ = &file;
        object_.clear();
        if (!doc.is_object()) {
            file_error("a scene file holds an object with an \"objects\" array");
            return;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") file_error("unknown key \"" + it.key() + "\" (objects)");
        if (!doc.contains("objects")) return;
        const json& objs = doc["objects"];
        if (!objs.is_array()) {
            file_error("\"objects\" must be an array, not " + json_kind(objs));
            return;
        }
        scene_ = &scene;
        // Roots the scene held before this build would make absolute paths depend on them.
        if (plan_ && !scene.roots().empty()) plan_->usable = false;
        for (const json& o : objs)
            build_object(o, nullptr, "", Scope{nullptr, false}, 0, nullptr);
        resolve();
    }

    GameObject* build_prefab(std::string_view name, GameObject* parent, Scene* scene) {
        scene_ = scene;
        build_parent_ = parent;
        GameObject* root = instance(name, parent, parent ? parent->path() + "/" : "", 0, nullptr);
        resolve();
        return root;
    }

    // Notes every step of this build into `plan`, which stays usable only if the build reports
    // no problem and none of its references depends on an object it did not make.
    void record_into(BuildPlan& plan) {
        plan_ = &plan;
        problems_before_ = problems_.size();
        plan.registry = rt_.types().serial();
        plan.steps.reserve(1024);
    }
    void finish_plan() {
        if (plan_ && problems_.size() != problems_before_) plan_->usable = false;
    }

    // ---- LoadContext -----------------------------------------------------------------------
    void error(std::string message) override {
        problems_.push_back(SceneProblem{*file_, object_, field_path(), std::move(message)});
    }
    void push_field(std::string part) override { fields_.push_back(std::move(part)); }
    void pop_field() override {
        if (!fields_.empty()) fields_.pop_back();
    }
    void defer_ref(std::string_view path, std::function<std::string(Object*)> assign,
                   bool wants_component) override {
        if (loading_field_) pending_by_field_[loading_field_].push_back(deferred_.size());
        deferred_.push_back(Deferred{file_, object_, field_path(), current_, scope_,
                                     std::string(path), std::move(assign), wants_component});
    }
    const Asset* asset(std::string_view name) const override { return lib_.assets().find(name); }
    bool has_prefab(std::string_view name) const override { return lib_.has_prefab(name); }
    const TypeRegistry& types() const override { return rt_.types(); }

private:
    // Where absolute paths start: the scene's roots, or (inside a prefab) nowhere.
    struct Scope {
        GameObject* prefab_root;
        bool in_prefab;
    };
    struct Deferred {
        const std::string* file;
        std::string object, field;
        GameObject* anchor;
        Scope scope;
        std::string path;
        std::function<std::string(Object*)> assign;  // empty once its field was loaded again
        bool wants_component;
    };

    std::string field_path() const {
        std::string out;
        if (field_class_) out = *field_class_ + "." + *field_name_;
        for (const std::string& f : fields_)
            out += f;
        return out;
    }
    void file_error(std::string message) {
        problems_.push_back(SceneProblem{*file_, "", "", std::move(message)});
    }
    void object_error(std::string message) {
        problems_.push_back(SceneProblem{*file_, object_, "", std::move(message)});
    }

    // ---- the budget ------------------------------------------------------------------------

    // False once the build has made all it may; the first refusal says where and why, and the
    // rest of the build is skipped.
    bool admit(std::size_t& count, std::size_t limit, const char* what) {
        if (over_budget_) return false;
        if (count < limit) {
            ++count;
            return true;
        }
        over_budget_ = true;
        std::string message = "more than " + std::to_string(limit) + " " + what +
                              " in one build; the rest is not built";
        if (!prefab_stack_.empty()) message += " (prefab chain " + join_chain(prefab_stack_) + ")";
        problems_.push_back(
            SceneProblem{top_file_ ? *top_file_ : *file_, object_, "", std::move(message)});
        return false;
    }

    GameObject& make(std::string name, GameObject* parent) {
        if (plan_) {
            BuildPlan::Step step{BuildPlan::Op::Object};
            step.subject = parent && parent != build_parent_ ? index_of(parent, objects_made_) : -1;
            step.number = static_cast<std::int32_t>(plan_->texts.size());
            plan_->texts.push_back(name);
            plan_->steps.push_back(step);
        }
        GameObject& obj = rt_.create_child(std::move(name), parent, scene_);
        if (plan_) {
            objects_made_.add(&obj, static_cast<std::int32_t>(plan_->objects++));
        }
        return obj;
    }

    // ---- the plan --------------------------------------------------------------------------

    // The index `o` was made at in this build; -1 (and the plan unusable) for one it did not make.
    std::int32_t index_of(const Object* o, const MadeIndex& made) {
        const std::int32_t at = made.find(o);
        if (at < 0) plan_->usable = false;
        return at;
    }
    void note_object_step(BuildPlan::Op op, const GameObject& obj, auto fill) {
        if (!plan_) return;
        BuildPlan::Step step{op};
        step.subject = index_of(&obj, objects_made_);
        fill(step);
        plan_->steps.push_back(step);
    }
    // A reference walk that passes through an object this build did not make (an instance's
    // "../" climbing into the scene it is placed in) may end elsewhere in another build.
    void note_visit(const GameObject* obj) {
        if (plan_ && obj && objects_made_.find(obj) < 0) plan_->usable = false;
    }

    // Builds `o` under `parent`, whose path (with a trailing '/', empty for a root) is `where`;
    // `rename`, when given, names the object instead of its own "name" (a prefab instance's
    // root). Returns what was built, or nullptr.
    GameObject* build_object(const json& o, GameObject* parent, const std::string& where,
                             Scope scope, int depth, const std::string* rename) {
        // Every way through build_object_here names the object before it reports anything.
        std::string saved_object = std::move(object_);
        GameObject* built = build_object_here(o, parent, where, scope, depth, rename);
        object_ = std::move(saved_object);
        return built;
    }

    GameObject* build_object_here(const json& o, GameObject* parent, const std::string& where,
                                  Scope scope, int depth, const std::string* rename) {
        if (over_budget_) return nullptr;
        if (!o.is_object()) {
            object_ = where + "?";
            object_error("an object must be a JSON object, not " + json_kind(o));
            return nullptr;
        }
        if (depth > kMaxDepth) {
            object_ = where + "...";
            if (!reported_depth_)
                object_error("the hierarchy is nested more than " + std::to_string(kMaxDepth) +
                             " levels deep");
            reported_depth_ = true;
            return nullptr;
        }
        if (o.contains("prefab")) return build_instance(o, parent, where, scope, depth);
        // Each key looked up once: a scene load reads thousands of objects.
        const auto name_at = o.find("name");
        const bool named = name_at != o.end() && name_at->is_string();
        std::string name = "?";
        if (named) name = name_at->get<std::string>();
        object_ = where + (rename ? *rename : name);
        if (!named || name.empty()) {
            object_error("an object needs a non-empty string \"name\"");
            return nullptr;
        }
        if (name.find_first_of("/:") != std::string::npos) {
            object_error("an object name may not contain '/' or ':'");
            return nullptr;
        }
        if (!admit(objects_, kMaxObjects, "objects")) return nullptr;
        GameObject& obj = make(rename ? *rename : name, parent);
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& k = it.key();
            if (k == "name" || k == "components" || k == "children") continue;
            if (!apply_property(obj, k, it.value()))
                object_error("unknown key \"" + k +
                             "\" (name, tag, layer, active, position, rotation, scale, "
                             "components, children, prefab)");
        }
        if (const auto c = o.find("components"); c != o.end()) add_components(obj, *c, scope);
        if (const auto c = o.find("children"); c != o.end()) add_children(obj, *c, scope, depth);
        return &obj;
    }

    // Object-level keys shared by plain objects and prefab instances. False for an unknown key.
    bool apply_property(GameObject& obj, const std::string& k, const json& v) {
        Transform& t = obj.transform();
        auto vec = [&](const char* what, auto apply) {
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
                !v[2].is_number()) {
                object_error(std::string("\"") + what + "\" must be an array of 3 numbers");
                return;
            }
            float x[3];
            for (std::size_t i = 0; i < 3; ++i) {
                const std::optional<float> e = json_float(v[i]);
                if (!e) {
                    object_error(std::string("\"") + what + "\"[" + std::to_string(i) +
                                 "]: " + float_range_message(v[i]));
                    return;
                }
                x[i] = *e;
            }
            apply(Vec3(x[0], x[1], x[2]));
        };
        using Op = BuildPlan::Op;
        auto note_vec = [&](Op op, Vec3 x) {
            note_object_step(op, obj, [&](BuildPlan::Step& s) { s.vec = x; });
        };
        if (k == "tag") {
            if (v.is_string()) {
                obj.set_tag(v.get<std::string>());
                note_object_step(Op::Tag, obj, [&](BuildPlan::Step& s) {
                    s.number = static_cast<std::int32_t>(plan_->texts.size());
                    plan_->texts.push_back(obj.tag());
                });
            } else {
                object_error("\"tag\" must be a string");
            }
        } else if (k == "layer") {
            if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() < 32) {
                obj.set_layer(v.get<int>());
                note_object_step(Op::Layer, obj,
                                 [&](BuildPlan::Step& s) { s.number = obj.layer(); });
            } else {
                object_error("\"layer\" must be an integer from 0 to 31");
            }
        } else if (k == "active") {
            if (v.is_boolean()) {
                set_active_flag(obj, v.get<bool>());
                note_object_step(Op::Active, obj,
                                 [&](BuildPlan::Step& s) { s.flag = v.get<bool>(); });
            } else {
                object_error("\"active\" must be true or false");
            }
        } else if (k == "position") {
            vec("position", [&](Vec3 p) {
                t.set_local_position(p);
                note_vec(Op::Position, p);
            });
        } else if (k == "rotation") {
            vec("rotation", [&](Vec3 e) {
                t.set_local_euler_angles(e);
                note_vec(Op::Rotation, e);
            });
        } else if (k == "scale") {
            vec("scale", [&](Vec3 s) {
                t.set_local_scale(s);
                note_vec(Op::Scale, s);
            });
        } else {
            return false;
        }
        return true;
    }

    // Objects are built hidden (their scene is not loaded yet), so this only sets the flag.
    static void set_active_flag(GameObject& obj, bool on) { obj.set_active(on); }

    void add_components(GameObject& obj, const json& list, Scope scope) {
        if (!list.is_array()) {
            object_error("\"components\" must be an array");
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            const auto class_at = c.is_object() ? c.find("class") : c.end();
            if (class_at == c.end() || !class_at->is_string()) {
                object_error("components[" + std::to_string(i) + "] needs a string \"class\"");
                continue;
            }
            const std::string& cls_name = class_at->get_ref<const std::string&>();
            const ClassInfo* cls = rt_.types().find(cls_name);
            if (!cls || !cls->create) {
                object_error(cls ? "class \"" + cls_name + "\" cannot be placed in a scene"
                                 : "unknown class \"" + cls_name + "\"");
                continue;
            }
            Component* comp = rt_.add_component(obj, *cls);
            if (plan_) {
                note_object_step(BuildPlan::Op::Component, obj,
                                 [&](BuildPlan::Step& s) { s.what = cls; });
                components_made_.add(comp, static_cast<std::int32_t>(plan_->components++));
            }
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "class") continue;
                load_field(obj, *comp, *cls, it.key(), it.value(), scope);
            }
            check_values(*comp, *cls);
        }
    }

    // The class's own rules over the values it was given, once they are all in: a rule may
    // weigh one field against another, so it waits for the whole component. An instance's
    // overrides are weighed again where the instance is.
    void check_values(const Component& comp, const ClassInfo& cls) {
        if (!cls.check_values) return;
        std::vector<FieldProblem> found;
        cls.check_values(comp, found);
        for (FieldProblem& p : found) {
            fields_.assign(1, cls.name + "." + p.field);
            error(std::move(p.message));
        }
        fields_.clear();
    }

    void load_field(GameObject& obj, Component& comp, const ClassInfo& cls, const std::string& name,
                    const json& value, Scope scope) {
        // Named only if something goes wrong: most fields load without a word.
        field_class_ = &cls.name;
        field_name_ = &name;
        fields_.clear();
        const FieldInfo* f = cls.field(name);
        if (!f) {
            error(cls.name + " has no field \"" + name + "\"");
        } else {
            GameObject* saved_current = current_;
            const Scope saved_scope = scope_;
            current_ = &obj;
            scope_ = scope;
            if (plan_) {
                BuildPlan::Step step{BuildPlan::Op::Field};
                step.subject = index_of(&comp, components_made_);
                step.what = f;
                step.value = &value;
                plan_->steps.push_back(step);
            }
            const std::size_t step_at = plan_ ? plan_->steps.size() - 1 : 0;
            const std::size_t refs_before = deferred_.size();
            const std::size_t problems_before = problems_.size();
            void* field = f->address(static_cast<Object*>(&comp));
            // Loading a field again (an instance's "set" over what its prefab wrote) replaces
            // its storage: a list is reassigned, an event's listeners cleared. The references
            // still pending from the first load point into that old storage; they are dropped
            // here, so that only the final value's references are ever resolved.
            forget_pending(field);
            loading_field_ = field;
            f->type->load(field, value, *this);
            if (plan_)
                plan_->steps[step_at].refs =
                    static_cast<std::uint32_t>(deferred_.size() - refs_before);
            // A record loads only the fields it is given, over what was there: not whole.
            if (plan_ && !f->type->record && deferred_.size() == refs_before &&
                problems_.size() == problems_before && f->type->create && f->type->copy) {
                plan_->steps[step_at].decodable = true;
                BuildPlan::keep_inline(plan_->steps[step_at], *f->type, field);
            } else if (plan_ && f->type->assign && deferred_.size() == refs_before + 1 &&
                       problems_.size() == problems_before)
                plan_->steps[step_at].direct_ref = true;
            loading_field_ = nullptr;
            current_ = saved_current;
            scope_ = saved_scope;
        }
        field_class_ = nullptr;
        field_name_ = nullptr;
        fields_.clear();
    }

    void forget_pending(const void* field) {
        auto it = pending_by_field_.find(field);
        if (it == pending_by_field_.end()) return;
        for (std::size_t i : it->second)
            deferred_[i].assign = nullptr;
        pending_by_field_.erase(it);
    }

    void add_children(GameObject& obj, const json& list, Scope scope, int depth) {
        if (!list.is_array()) {
            object_error("\"children\" must be an array");
            return;
        }
        const std::string where = object_ + "/";
        for (const json& c : list)
            build_object(c, &obj, where, scope, depth + 1, nullptr);
    }

    // A prefab's own tree: its file is the prefab file, and its paths stay inside it. `rename`
    // names its root (the instance's "name").
    GameObject* instance(std::string_view name, GameObject* parent, const std::string& where,
                         int depth, const std::string* rename) {
        auto it = lib_.prefabs_.find(name);
        if (it == lib_.prefabs_.end()) {
            error("no prefab named \"" + std::string(name) + "\"");
            return nullptr;
        }
        if (!top_file_) top_file_ = &it->second.path.native();
        const auto loop = std::find(prefab_stack_.begin(), prefab_stack_.end(), name);
        if (loop != prefab_stack_.end()) {
            // Reported once per loop: every instance on the way would otherwise repeat it.
            const auto from = static_cast<std::size_t>(loop - prefab_stack_.begin());
            if (first_report_of_loop(from))
                error("prefab \"" + std::string(name) + "\" contains itself (" +
                      join_chain(prefab_stack_, from) + " > " + std::string(name) + ")");
            return nullptr;
        }
        prefab_stack_.push_back(std::string(name));
        if (!admit(instances_, kMaxInstances, "prefab instances")) {
            prefab_stack_.pop_back();
            return nullptr;
        }
        const std::string* saved_file = file_;
        file_ = &it->second.path.native();
        // The prefab root's own paths are relative to it; mark the scope once it exists.
        GameObject* root =
            build_object(*it->second.doc, parent, where, Scope{nullptr, true}, depth, rename);
        file_ = saved_file;
        prefab_stack_.pop_back();
        return root;
    }

    // A loop is one fault however many instances, scenes and prefabs lead into it: it is known
    // by its prefabs in loop order, starting from the least name.
    bool first_report_of_loop(std::size_t from) {
        std::vector<std::string> loop(prefab_stack_.begin() + static_cast<std::ptrdiff_t>(from),
                                      prefab_stack_.end());
        std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
        std::set<std::string>& reported =
            lib_.reported_loops_ ? *lib_.reported_loops_ : reported_loops_;
        return reported.insert(join_chain(loop)).second;
    }

    GameObject* build_instance(const json& o, GameObject* parent, const std::string& where,
                               Scope scope, int depth) {
        if (!o["prefab"].is_string()) {
            object_ = where + "?";
            object_error("\"prefab\" must be the name of a prefab");
            return nullptr;
        }
        const std::string prefab = o["prefab"].get<std::string>();
        const bool named = o.contains("name") && o["name"].is_string() &&
                           !o["name"].get<std::string>().empty() &&
                           o["name"].get<std::string>().find_first_of("/:") == std::string::npos;
        const std::string name = named ? o["name"].get<std::string>() : prefab;
        object_ = where + name;
        GameObject* root = instance(prefab, parent, where, depth + 1, named ? &name : nullptr);
        if (!root) return nullptr;
        object_ = where + root->name();
        if (o.contains("name") && !named)
            object_error("\"name\" must be a non-empty string without '/' or ':'");
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& k = it.key();
            if (k == "prefab" || k == "name" || k == "set" || k == "components" || k == "children")
                continue;
            if (!apply_property(*root, k, it.value()))
                object_error("unknown key \"" + k +
                             "\" (prefab, name, tag, layer, active, position, rotation, scale, "
                             "set, components, children)");
        }
        if (o.contains("components")) add_components(*root, o["components"], scope);
        if (o.contains("children")) add_children(*root, o["children"], scope, depth);
        if (o.contains("set")) apply_overrides(*root, o["set"], scope);
        return root;
    }

    // "set": {"Head/Zone:HitZone.multiplier": 2, ":Enemy.health": 50}
    void apply_overrides(GameObject& root, const json& set, Scope scope) {
        if (!set.is_object()) {
            object_error("\"set\" must be an object of \"path:Class.field\": value");
            return;
        }
        const std::string root_path = object_;
        std::vector<const Component*> overridden;
        for (auto it = set.begin(); it != set.end(); ++it) {
            const std::string& key = it.key();
            const auto colon = key.find(':');
            const auto dot = colon == std::string::npos ? std::string::npos : key.find('.', colon);
            object_ = root_path;
            if (colon == std::string::npos || dot == std::string::npos || dot + 1 == key.size()) {
                object_error("override \"" + key + "\" must read \"path:Class.field\"");
                continue;
            }
            const std::string path = key.substr(0, colon);
            const std::string cls_name = key.substr(colon + 1, dot - colon - 1);
            const std::string field = key.substr(dot + 1);
            Transform* t = path.empty() ? &root.transform() : root.transform().find(path);
            if (!t) {
                object_error("override \"" + key + "\": no object \"" + path + "\" in the prefab");
                continue;
            }
            GameObject& target = t->game_object();
            object_ = target.path();
            Component* comp = target.get_component(cls_name);
            if (!comp || !comp->class_info()) {
                object_error("override \"" + key + "\": no " + cls_name + " component here");
                continue;
            }
            load_field(target, *comp, *comp->class_info(), field, it.value(), scope);
            if (std::find(overridden.begin(), overridden.end(), comp) == overridden.end())
                overridden.push_back(comp);
        }
        for (const Component* comp : overridden) {
            object_ = comp->game_object().path();
            check_values(*comp, *comp->class_info());
        }
        object_ = root_path;
    }

    // ---- references ------------------------------------------------------------------------

    void resolve() {
        // Resolving can queue more (an event's object argument); walk by index.
        for (std::size_t i = 0; i < deferred_.size(); ++i) {
            Deferred d = std::move(deferred_[i]);
            if (plan_) plan_->targets.emplace_back();
            if (!d.assign) continue;
            file_ = d.file;
            object_ = d.object;
            fields_.assign(1, d.field);
            std::string why;
            Object* target = find_target(d, why);
            if (!target) {
                error(why);
                continue;
            }
            if (plan_) note_target(*target);
            std::string problem = d.assign(target);
            if (!problem.empty()) error("\"" + d.path + "\" " + problem);
        }
        deferred_.clear();
        pending_by_field_.clear();
        fields_.clear();
    }

    void note_target(const Object& target) {
        BuildPlan::Target& t = plan_->targets.back();
        t.component = dynamic_cast<const Component*>(&target) != nullptr;
        t.index = index_of(&target, t.component ? components_made_ : objects_made_);
    }

    Object* find_target(const Deferred& d, std::string& why) {
        std::string path = d.path;
        std::string cls;
        if (auto colon = path.rfind(':'); colon != std::string::npos) {
            cls = path.substr(colon + 1);
            path = path.substr(0, colon);
        }
        GameObject* obj = nullptr;
        if (path.empty() || path == "." || path.rfind("./", 0) == 0 || path == ".." ||
            path.rfind("../", 0) == 0) {
            obj = walk_relative(d.anchor, path, why, d.path);
        } else if (d.scope.in_prefab) {
            why = "reference \"" + d.path +
                  "\": paths inside a prefab are relative (\".\", \"./Child\", \"../Sibling\")";
            return nullptr;
        } else {
            obj = walk_absolute(path, why, d.path);
        }
        if (!obj) return nullptr;
        if (cls.empty()) return obj;
        if (!rt_.types().find(cls)) {
            why = "reference \"" + d.path + "\": unknown class \"" + cls + "\"";
            return nullptr;
        }
        Component* c = obj->get_component(cls);
        if (!c) why = "reference \"" + d.path + "\": \"" + obj->path() + "\" has no " + cls;
        return c;
    }

    GameObject* child_named(GameObject& parent, std::string_view name, std::string& why,
                            const std::string& full) {
        GameObject* found = nullptr;
        for (Transform* c : parent.transform().children()) {
            if (c->game_object().name() != name) continue;
            if (found) {
                why = "reference \"" + full + "\" is ambiguous: \"" + parent.path() +
                      "\" has more than one child named \"" + std::string(name) + "\"";
                return nullptr;
            }
            found = &c->game_object();
        }
        if (!found)
            why = "reference \"" + full + "\" is unresolved: \"" + parent.path() +
                  "\" has no child \"" + std::string(name) + "\"";
        return found;
    }

    GameObject* walk(GameObject* cur, std::string_view rest, std::string& why,
                     const std::string& full) {
        note_visit(cur);
        while (cur && !rest.empty()) {
            const auto slash = rest.find('/');
            const std::string_view part = rest.substr(0, slash);
            if (part == "..") {
                Transform* p = cur->transform().parent();
                if (!p) {
                    why = "reference \"" + full + "\" climbs above the root";
                    return nullptr;
                }
                cur = &p->game_object();
            } else if (!part.empty() && part != ".") {
                cur = child_named(*cur, part, why, full);
            }
            note_visit(cur);
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
        return cur;
    }

    GameObject* walk_relative(GameObject* anchor, const std::string& path, std::string& why,
                              const std::string& full) {
        if (!anchor) {
            why = "reference \"" + full + "\" is relative but has nothing to start from";
            return nullptr;
        }
        return walk(anchor, path, why, full);
    }

    GameObject* walk_absolute(const std::string& path, std::string& why, const std::string& full) {
        const auto slash = path.find('/');
        const std::string head = path.substr(0, slash);
        GameObject* root = nullptr;
        for (GameObject* r : scene_->roots()) {
            note_visit(r);
            if (r->name() != head) continue;
            if (root) {
                why = "reference \"" + full +
                      "\" is ambiguous: more than one root object named \"" + head + "\"";
                return nullptr;
            }
            root = r;
        }
        if (!root) {
            why = "reference \"" + full + "\" is unresolved: no root object \"" + head + "\"";
            return nullptr;
        }
        if (slash == std::string::npos) return root;
        return walk(root, std::string_view(path).substr(slash + 1), why, full);
    }

    Runtime& rt_;
    const SceneLibrary& lib_;
    std::vector<SceneProblem>& problems_;
    Scene* scene_ = nullptr;
    // The file being read: the library's own path strings, which outlive every build.
    const std::string* file_ = &no_file_;
    static inline const std::string no_file_;
    std::string object_;
    std::vector<std::string> fields_;
    // The field being loaded ("Class.field", the head of fields_ when set).
    const std::string* field_class_ = nullptr;
    const std::string* field_name_ = nullptr;
    GameObject* current_ = nullptr;
    Scope scope_{nullptr, false};
    std::vector<Deferred> deferred_;
    // The field being loaded, and for each field the indices of its pending references.
    const void* loading_field_ = nullptr;
    std::unordered_map<const void*, std::vector<std::size_t>> pending_by_field_;
    std::vector<std::string> prefab_stack_;
    // The file the build began with: budget problems belong to the whole build.
    const std::string* top_file_ = nullptr;
    std::size_t objects_ = 0;
    std::size_t instances_ = 0;
    bool over_budget_ = false;
    bool reported_depth_ = false;
    std::set<std::string> reported_loops_;
    // While a plan is recorded: what this build made, by the index it was made at.
    BuildPlan* plan_ = nullptr;
    GameObject* build_parent_ = nullptr;  // what a prefab instance made by code is placed under
    std::size_t problems_before_ = 0;
    MadeIndex objects_made_;
    MadeIndex components_made_;
};

// Repeats a plan: the same calls on the runtime in the same order, each field loaded by its
// codec from the same value, each reference handed the target the plan found for it.
class PlanReplay : public LoadContext {
public:
    PlanReplay(Runtime& rt, const SceneLibrary& lib, BuildPlan& plan,
               std::vector<SceneProblem>& problems)
        : rt_(rt), lib_(lib), plan_(plan), problems_(problems) {}

    // Returns the first object made (a prefab's root).
    GameObject* run(GameObject* parent, Scene* scene) {
        begin(parent, scene);
        advance(std::numeric_limits<std::size_t>::max());
        return objects_.empty() ? nullptr : objects_.front();
    }

    void begin(GameObject* parent, Scene* scene) {
        parent_ = parent;
        scene_ = scene;
        objects_.reserve(plan_.objects);
        components_.reserve(plan_.components);
        plan_.count_parts();
        if (!parent && scene) scene->reserve_roots(plan_.roots);
        pending_.reserve(plan_.targets.size());
    }
    // The steps, then the references, in the order of a whole run; returns the steps taken.
    std::size_t advance(std::size_t budget) {
        if (staged_ && !places_made_) make_places();
        std::size_t taken = 0;
        for (; taken < budget && next_step_ < plan_.steps.size(); ++taken) {
            const std::size_t at = next_step_++;
            if (staged_ && put_off(plan_.steps[at], at)) continue;
            apply(plan_.steps[at], parent_, scene_);
            fill_at_ = kNoSlot;
        }
        if (staged_) {
            // The references of the steps run; those of the steps put off wait for take().
            for (;
                 taken < budget && next_step_ >= plan_.steps.size() && next_ref_ < pending_.size();
                 ++taken, ++next_ref_)
                if (!waiting_[next_ref_]) resolve(next_ref_);
            return taken;
        }
        // By index: resolving may ask for more, as it did when the plan was made.
        for (; taken < budget && next_step_ >= plan_.steps.size() && !resolved(); ++taken)
            resolve(next_ref_++);
        return taken;
    }
    bool finished() const {
        return next_step_ >= plan_.steps.size() &&
               (staged_ ? next_ref_ >= pending_.size() : resolved());
    }

    // From now on the steps run in frames of play, which must not touch the heap: a step that
    // would (a value that lives on the heap, a long name or tag) is put off until take(), and
    // with it every later write of the same field, so that each field is written in its order.
    // Nothing reads a staged build's names or fields before its load. The references of the
    // steps run now are resolved in the staged frames; those of the steps put off at take().
    // Only the room is made here, in a frame that may allocate; the lists are filled by the
    // first step, in the staged frames, so that making a build ready costs its load little.
    void stage() {
        staged_ = true;
        put_off_.reserve(plan_.steps.size());
        renames_.reserve(plan_.objects);
        last_put_off_.reserve(plan_.components);
        waiting_.reserve(plan_.targets.size());
    }
    // Each reference has its place from the start, so that those of the steps run now are
    // resolved now, and those of the steps put off land where a whole run puts them.
    void make_places() {
        places_made_ = true;
        last_put_off_.assign(plan_.components, 0);
        pending_.resize(std::min(plan_.step_refs, plan_.targets.size()));
        waiting_.assign(pending_.size(), 0);
    }
    // What was put off, in the order of the steps, then its references. After the last step.
    void take() {
        if (!staged_) return;
        staged_ = false;
        for (const Rename& r : renames_)
            objects_[r.object]->set_name(plan_.texts[r.text]);
        for (const PutOff& p : put_off_) {
            fill_at_ = p.slot;
            apply(plan_.steps[p.step], parent_, scene_);
        }
        fill_at_ = kNoSlot;
        for (const PutOff& p : put_off_) {
            const std::size_t end = std::min(p.slot + plan_.steps[p.step].refs, pending_.size());
            for (std::size_t i = p.slot; i < end; ++i)
                resolve(i);
        }
        put_off_.clear();
        renames_.clear();
        // What resolving added, in the order a whole run resolves it.
        while (!resolved())
            resolve(next_ref_++);
    }
    const std::vector<GameObject*>& objects() const { return objects_; }
    const std::vector<Component*>& components() const { return components_; }

    void error(std::string message) override {
        // The plan's build loaded these values without a word; a value that now fails is a
        // fault of the runtime, reported all the same.
        problems_.push_back(SceneProblem{plan_.file, current_ ? current_->path() : "", "",
                                         "(replaying a clean build) " + std::move(message)});
    }
    void push_field(std::string) override {}
    void pop_field() override {}
    bool keeps_paths() const override { return false; }
    void defer_ref(std::string_view, std::function<std::string(Object*)> assign, bool) override {
        add_pending(Pending{std::move(assign), nullptr, nullptr});
    }
    const Asset* asset(std::string_view name) const override { return lib_.assets().find(name); }
    bool has_prefab(std::string_view name) const override { return lib_.has_prefab(name); }
    const TypeRegistry& types() const override { return rt_.types(); }

private:
    using Op = BuildPlan::Op;

    // Asked of the scene data once per step: it does not change.
    static bool loads_off_heap(const BuildPlan::Step& s, const TypeDesc& type) {
        if (s.off_heap < 0) s.off_heap = type.loads_off_heap && type.loads_off_heap(*s.value);
        return s.off_heap > 0;
    }

    bool put_off(const BuildPlan::Step& s, std::size_t at) {
        if (s.op == Op::Tag &&
            detail::long_string(plan_.texts[static_cast<std::size_t>(s.number)])) {
            put_off_.push_back(PutOff{at, 0, nullptr, 0});
            return true;
        }
        if (s.op != Op::Field) return false;
        const std::size_t slot = next_slot_;
        next_slot_ += s.refs;
        const auto subject = static_cast<std::size_t>(s.subject);
        const auto* f = static_cast<const FieldInfo*>(s.what);
        const void* field = f->address(static_cast<Object*>(components_[subject]));
        // Loads from the scene data may allocate as they go; so do copies of heap values. A
        // field written again after a write that was put off (an instance's value over its
        // prefab's) waits behind it.
        const void* kept = s.value_kept();
        bool later = (kept && f->type->on_heap && f->type->on_heap(kept)) ||
                     (!kept && !s.direct_ref && !loads_off_heap(s, *f->type));
        for (std::uint32_t i = last_put_off_[subject]; !later && i != 0; i = put_off_[i - 1].prev)
            later = put_off_[i - 1].field == field;
        if (!later) {
            // A reference given a path is handed its target now, into its place.
            fill_at_ = slot;
            return false;
        }
        for (std::size_t i = slot; i < slot + s.refs && i < waiting_.size(); ++i)
            waiting_[i] = 1;
        put_off_.push_back(PutOff{at, slot, field, last_put_off_[subject]});
        last_put_off_[subject] = static_cast<std::uint32_t>(put_off_.size());
        return true;
    }

    void apply(BuildPlan::Step& s, GameObject* parent, Scene* scene) {
        GameObject* obj = s.op == Op::Object || s.op == Op::Field
                              ? nullptr
                              : objects_[static_cast<std::size_t>(s.subject)];
        switch (s.op) {
            case Op::Object: {
                GameObject* under =
                    s.subject < 0 ? parent : objects_[static_cast<std::size_t>(s.subject)];
                const std::size_t made = objects_.size();
                const bool counted = made < plan_.children_of.size();
                const auto text = static_cast<std::size_t>(s.number);
                const bool nameless = staged_ && detail::long_string(plan_.texts[text]);
                if (nameless) renames_.push_back(Rename{made, text});
                objects_.push_back(&rt_.create_child(nameless ? std::string() : plan_.texts[text],
                                                     under, scene,
                                                     counted ? plan_.children_of[made] : 0,
                                                     counted ? plan_.components_of[made] : 0));
                break;
            }
            case Op::Tag:
                obj->set_tag(plan_.texts[static_cast<std::size_t>(s.number)]);
                break;
            case Op::Layer:
                obj->set_layer(s.number);
                break;
            case Op::Active:
                obj->set_active(s.flag);
                break;
            case Op::Position:
                obj->transform().set_local_position(s.vec);
                break;
            case Op::Rotation:
                obj->transform().set_local_euler_angles(s.vec);
                break;
            case Op::Scale:
                obj->transform().set_local_scale(s.vec);
                break;
            case Op::Component:
                components_.push_back(
                    rt_.add_component(*obj, *static_cast<const ClassInfo*>(s.what)));
                break;
            case Op::Field: {
                Component* comp = components_[static_cast<std::size_t>(s.subject)];
                const auto* f = static_cast<const FieldInfo*>(s.what);
                void* field = f->address(static_cast<Object*>(comp));
                if (const void* kept = s.value_kept()) {
                    f->type->copy(field, kept);
                    break;
                }
                if (s.direct_ref) {
                    add_pending(Pending{nullptr, field, f->type});
                    break;
                }
                current_ = &comp->game_object();
                const std::size_t problems_before = problems_.size();
                const std::size_t refs_before = pending_.size();
                f->type->load(field, *s.value, *this);
                current_ = nullptr;
                // A staged build gives each reference its place by these counts.
                if (fill_at_ == kNoSlot && pending_.size() - refs_before != s.refs)
                    plan_.places_known = false;
                if (s.decodable && problems_.size() == problems_before &&
                    pending_.size() == refs_before)
                    plan_.keep_decoded(s, *f->type, field);
                break;
            }
        }
    }

    struct Pending;
    // Into its place while a staged build fills places (see stage()), else after the others.
    void add_pending(Pending p) {
        if (fill_at_ < pending_.size())
            pending_[fill_at_++] = std::move(p);
        else
            pending_.push_back(std::move(p));
    }

    bool resolved() const {
        return next_ref_ >= pending_.size() || next_ref_ >= plan_.targets.size();
    }
    void resolve(std::size_t i) {
        const BuildPlan::Target& t = plan_.targets[i];
        if (t.index < 0) return;
        const auto at = static_cast<std::size_t>(t.index);
        Object* target = t.component ? static_cast<Object*>(components_[at])
                                     : static_cast<Object*>(objects_[at]);
        current_ = nullptr;
        const Pending& p = pending_[i];
        if (!p.type && !p.assign) return;  // a place its load never filled
        if (p.type) {
            if (!p.type->assign(p.field, target)) error("is not what " + p.type->name + " takes");
            return;
        }
        const std::string problem = p.assign(target);
        if (!problem.empty()) error(problem);
    }

    friend struct ReplayLists;
    Runtime& rt_;
    const SceneLibrary& lib_;
    BuildPlan& plan_;
    std::vector<SceneProblem>& problems_;
    std::vector<GameObject*> objects_;
    std::vector<Component*> components_;
    // What the loads asked to resolve, in order: a codec's own assignment, or a reference
    // field the replay assigns itself.
    struct Pending {
        std::function<std::string(Object*)> assign;
        void* field;
        const TypeDesc* type;
    };
    std::vector<Pending> pending_;
    // Put off while staged: steps by index, objects made without their names.
    struct Rename {
        std::size_t object;
        std::size_t text;
    };
    bool staged_ = false;
    bool places_made_ = false;
    struct PutOff {
        std::size_t step;
        std::size_t slot;    // where its references go
        const void* field;   // what it writes
        std::uint32_t prev;  // the one before of the same component, by index + 1 (0: none)
    };
    std::vector<PutOff> put_off_;
    std::vector<Rename> renames_;
    std::vector<std::uint32_t> last_put_off_;  // by component, as PutOff::prev
    static constexpr std::size_t kNoSlot = ~std::size_t{0};
    std::size_t next_slot_ = 0;      // the place of the next field step's first reference
    std::size_t fill_at_ = kNoSlot;  // where the step being applied puts its references
    std::vector<char> waiting_;      // places whose step is put off
    GameObject* current_ = nullptr;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::size_t next_step_ = 0;
    std::size_t next_ref_ = 0;
};

struct ReplayLists {
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    std::vector<PlanReplay::Pending> pending;
    std::vector<PlanReplay::PutOff> put_off;
    std::vector<PlanReplay::Rename> renames;
    std::vector<std::uint32_t> last_put_off;
    std::vector<char> waiting;
    // Trades lists with a replay: a replay that has not begun gets these, and one that is done
    // gives its own back, emptied while they are still warm, their room kept.
    void trade(PlanReplay& r) {
        objects.swap(r.objects_);
        components.swap(r.components_);
        pending.swap(r.pending_);
        put_off.swap(r.put_off_);
        renames.swap(r.renames_);
        last_put_off.swap(r.last_put_off_);
        waiting.swap(r.waiting_);
        objects.clear();
        components.clear();
        pending.clear();
        put_off.clear();
        renames.clear();
    }
};

// A replay that owns what it needs between frames: the plan (the library keeps it as well, but
// holding it costs nothing) and the problems it finds.
class StagedPlan final : public PlanBuild {
public:
    StagedPlan(Runtime& rt, const SceneLibrary& lib, std::shared_ptr<BuildPlan> plan, Scene& into)
        : lib_(lib), plan_(std::move(plan)), replay_(rt, lib, *plan_, problems_) {
        // The lists of the scene's last staged build, their pages warm: making a build ready
        // in a load's frame then costs neither allocations nor fresh pages.
        lists_ =
            plan_->spare_lists ? std::move(plan_->spare_lists) : std::make_shared<ReplayLists>();
        lists_->trade(replay_);
        replay_.begin(nullptr, &into);
        replay_.stage();
    }
    // Its lists go back to the plan (a build let go in play frees nothing then but the holder).
    ~StagedPlan() override {
        lists_->trade(replay_);
        if (!plan_->spare_lists) plan_->spare_lists = std::move(lists_);
    }
    std::size_t advance(std::size_t steps) override {
        // A build made ready counts as replayed once it starts: many are never hinted.
        if (!started_) {
            started_ = true;
            ++lib_.replayed_;
        }
        component_pool::Tally before, after;
        component_pool::tally(before);
        const std::size_t taken = replay_.advance(steps);
        component_pool::tally(after);
        add_drawn(drawn_, before, after);
        return taken;
    }
    void take() override {
        plan_->note_draw(drawn_);
        replay_.take();
    }
    std::size_t planned_objects() const override { return plan_->objects; }
    std::size_t planned_components() const override { return plan_->components; }
    void add_draw(component_pool::Tally& sum) const override {
        for (std::size_t k = 0; k < component_pool::kClasses; ++k)
            sum.blocks[k] += plan_->draw.blocks[k];
    }
    bool finished() const override { return replay_.finished(); }
    const std::vector<GameObject*>& objects() const override { return replay_.objects(); }
    const std::vector<Component*>& components() const override { return replay_.components(); }
    std::vector<SceneProblem>& problems() override { return problems_; }

private:
    const SceneLibrary& lib_;
    std::shared_ptr<BuildPlan> plan_;
    std::vector<SceneProblem> problems_;
    PlanReplay replay_;
    std::shared_ptr<ReplayLists> lists_;
    component_pool::Tally drawn_;  // by this build's steps so far
    bool started_ = false;
};

// ---- the library -----------------------------------------------------------------------------

bool SceneLibrary::open(const std::filesystem::path& dir, std::vector<SceneProblem>& problems) {
    namespace fs = std::filesystem;
    const std::size_t before = problems.size();
    dir_ = dir;
    // Plans point into the documents read before.
    scene_plans_.clear();
    prefab_plans_.clear();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        problems.push_back({dir.string(), "", "", "is not a directory of scenes"});
        project_files_ok_ = false;
        return false;
    }
    const fs::path build_file = dir / "build.json";
    json build;
    std::string err;
    if (!read_json_file(build_file, build, err)) {
        problems.push_back({build_file.string(), "", "", err});
        project_files_ok_ = false;
    } else if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
        problems.push_back({build_file.string(), "", "",
                            "must be an object with a \"scenes\" array of scene names"});
        project_files_ok_ = false;
    } else {
        // A bad mark is reported; the list itself is still good.
        if (!drop_generated_mark(build, err))
            problems.push_back({build_file.string(), "", "", err});
        for (std::size_t i = 0; i < build["scenes"].size(); ++i) {
            const json& n = build["scenes"][i];
            if (!n.is_string() || n.get<std::string>().empty()) {
                problems.push_back({build_file.string(), "", "scenes[" + std::to_string(i) + "]",
                                    "must be a scene name"});
                build_.push_back("");
                continue;
            }
            const std::string name = n.get<std::string>();
            if (std::find(build_.begin(), build_.end(), name) != build_.end())
                problems.push_back({build_file.string(), "", "scenes[" + std::to_string(i) + "]",
                                    "\"" + name + "\" is listed twice"});
            build_.push_back(name);
        }
    }
    const fs::path assets_file = dir / "assets.json";
    // The asset list is optional; one that is there must be readable.
    if (fs::exists(fs::symlink_status(assets_file, ec))) {
        std::vector<std::string> errors;
        if (!assets_.load(assets_file, errors)) project_files_ok_ = false;
        const std::string prefix = assets_file.string() + ": ";
        for (std::string& e : errors) {
            if (e.rfind(prefix, 0) == 0) e.erase(0, prefix.size());
            problems.push_back({assets_file.string(), "", "", std::move(e)});
        }
    }
    auto read_dir = [&](const fs::path& d, std::map<std::string, File, std::less<>>& into,
                        bool skip_project_files) {
        if (!fs::is_directory(d, ec)) return;
        std::vector<fs::path> files;
        fs::directory_iterator it(d, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".json") files.push_back(it->path());
        if (ec) problems.push_back({d.string(), "", "", "cannot be read: " + ec.message()});
        std::sort(files.begin(), files.end());
        for (const fs::path& p : files) {
            const std::string stem = p.stem().string();
            if (skip_project_files && (stem == "build" || stem == "assets")) continue;
            auto doc = std::make_shared<json>();
            if (!read_json_file(p, *doc, err)) {
                problems.push_back({p.string(), "", "", err});
                continue;
            }
            // The rest of the file is still built: a bad mark spoils nothing else.
            if (!drop_generated_mark(*doc, err)) problems.push_back({p.string(), "", "", err});
            into.emplace(stem, File{p, std::move(doc)});
        }
    };
    read_dir(dir, scenes_, true);
    read_dir(dir / "prefabs", prefabs_, false);
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (!build_[i].empty() && !scenes_.count(build_[i]))
            problems.push_back({build_file.string(), "", "scenes[" + std::to_string(i) + "]",
                                "no scene file \"" + build_[i] + ".json\""});
    return problems.size() == before;
}

std::optional<int> SceneLibrary::build_index(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i] == name && scenes_.count(name)) return static_cast<int>(i);
    return std::nullopt;
}

const std::string* SceneLibrary::scene_at(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= build_.size()) return nullptr;
    const std::string& n = build_[static_cast<std::size_t>(index)];
    return scenes_.count(n) ? &n : nullptr;
}

bool SceneLibrary::has_prefab(std::string_view name) const {
    return prefabs_.count(name) > 0;
}
bool SceneLibrary::has_scene(std::string_view name) const {
    return scenes_.count(name) > 0;
}

std::vector<std::string> SceneLibrary::scene_names() const {
    std::vector<std::string> out;
    for (const auto& [n, f] : scenes_)
        out.push_back(n);
    return out;
}

namespace {

// The plan kept for `name`, when it was made with the runtime's classes.
BuildPlan* plan_for(const std::map<std::string, std::shared_ptr<BuildPlan>, std::less<>>& plans,
                    std::string_view name, const Runtime& rt) {
    const auto it = plans.find(name);
    if (it == plans.end() || it->second->registry != rt.types().serial()) return nullptr;
    return it->second.get();
}

}  // namespace

std::vector<std::string> SceneLibrary::prefab_names() const {
    std::vector<std::string> out;
    for (const auto& [n, f] : prefabs_)
        out.push_back(n);
    return out;
}

// Plans are made at the first build of each scene and prefab rather than when the library
// opens: opening stays as quick as reading the files (every game and test pays it), a scene
// the game never loads costs nothing, and the first build records what it does anyway.
bool SceneLibrary::build(Runtime& rt, std::string_view name, Scene& into,
                         std::vector<SceneProblem>& problems) const {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        problems.push_back({dir_.string(), "", "", "no scene \"" + std::string(name) + "\""});
        return false;
    }
    BuildPlan* plan = use_plans_ ? plan_for(scene_plans_, name, rt) : nullptr;
    component_pool::Tally before, after, drawn;
    component_pool::tally(before);
    if (plan && plan->usable && into.roots().empty()) {
        ++replayed_;
        PlanReplay(rt, *this, *plan, problems).run(nullptr, &into);
        component_pool::tally(after);
        add_drawn(drawn, before, after);
        plan->note_draw(drawn);
        return true;
    }
    // A scene that reported problems is read afresh each time, so that it reports them again.
    auto made = use_plans_ && !plan ? std::make_shared<BuildPlan>() : nullptr;
    SceneBuilder b(rt, *this, problems);
    if (made) {
        made->file = it->second.path.string();
        b.record_into(*made);
    }
    try {
        b.build_scene(it->second.path.native(), *it->second.doc, into);
        b.finish_plan();
    } catch (const std::exception& e) {
        // The builder checks types before reading; this is the last line of defence.
        problems.push_back(
            {it->second.path.string(), "", "", std::string("malformed: ") + e.what()});
        if (made) made->usable = false;
    }
    if (made) {
        component_pool::tally(after);
        add_drawn(drawn, before, after);
        made->note_draw(drawn);
        scene_plans_[std::string(name)] = std::move(made);
    }
    return true;
}

bool SceneLibrary::has_clean_plan(const Runtime& rt, std::string_view name) const {
    const BuildPlan* plan = use_plans_ ? plan_for(scene_plans_, name, rt) : nullptr;
    return plan && plan->usable && plan->places_known;
}

std::unique_ptr<PlanBuild> SceneLibrary::plan_build(Runtime& rt, std::string_view name,
                                                    Scene& into) const {
    if (!into.roots().empty() || !has_clean_plan(rt, name)) return nullptr;
    return std::make_unique<StagedPlan>(rt, *this, scene_plans_.find(name)->second, into);
}

GameObject* SceneLibrary::instantiate(Runtime& rt, std::string_view prefab, GameObject* parent,
                                      Scene* scene, std::vector<SceneProblem>& problems) const {
    BuildPlan* plan = use_plans_ ? plan_for(prefab_plans_, prefab, rt) : nullptr;
    if (plan && plan->usable) {
        ++replayed_;
        return PlanReplay(rt, *this, *plan, problems).run(parent, scene);
    }
    auto made = use_plans_ && !plan && has_prefab(prefab) ? std::make_shared<BuildPlan>() : nullptr;
    SceneBuilder b(rt, *this, problems);
    if (made) {
        made->file = prefabs_.find(prefab)->second.path.string();
        b.record_into(*made);
    }
    GameObject* root = nullptr;
    try {
        root = b.build_prefab(prefab, parent, scene);
        b.finish_plan();
    } catch (const std::exception& e) {
        problems.push_back({std::string(prefab), "", "", std::string("malformed: ") + e.what()});
        if (made) made->usable = false;
        root = nullptr;
    }
    if (made) prefab_plans_[std::string(prefab)] = std::move(made);
    return root;
}

std::vector<SceneProblem> SceneLibrary::check(const TypeRegistry& types) const {
    std::vector<SceneProblem> problems;
    std::set<std::string> loops;
    reported_loops_ = &loops;
    struct Forget {
        const SceneLibrary& lib;
        ~Forget() { lib.reported_loops_ = nullptr; }
    } forget{*this};
    RuntimeOptions opt;
    opt.types = &types;
    opt.scenes = this;
    Runtime rt(std::move(opt));
    rt.log().to_stderr(false);
    for (const auto& [name, file] : scenes_)
        rt.check_scene(name, problems);
    for (const auto& [name, file] : prefabs_)
        rt.check_prefab(name, problems);
    // A prefab checked on its own repeats what its instances in scenes found; say it once.
    std::set<std::string> seen;
    std::erase_if(problems,
                  [&](const SceneProblem& p) { return !seen.insert(p.to_string()).second; });
    return problems;
}

}  // namespace sortie
