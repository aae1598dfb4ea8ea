#pragma once
// For tests: everything a scene build made, one line per object and per bound field, so that two
// builds of the same data can be compared line by line and a difference reads as a diff.

#include <string>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/event.h"
#include "platform/core/scene.h"

namespace sortie::test {

namespace built_tree_detail {

inline std::string vec(Vec3 v) {
    return detail::show_vec3(&v);
}

inline void add_fields(const Component& c, const ClassInfo& cls, const std::string& at,
                       std::vector<std::string>& out) {
    if (cls.base) add_fields(c, *cls.base, at, out);
    for (const FieldInfo& f : cls.fields) {
        void* field = f.address(const_cast<Object*>(static_cast<const Object*>(&c)));
        std::string line = at + "." + f.name + " = " + f.type->show(field);
        // An event shows its targets and operations; the arguments are compared too.
        if (f.type->name == "event")
            for (const Listener& l : static_cast<const Event*>(field)->listeners())
                line += " | " + (l.has_arg ? describe(l.arg) : std::string("value")) +
                        (l.arg.kind == Arg::Kind::Object
                             ? " " + Codec<Ref<GameObject>>::show_target(l.arg.object.get())
                             : "");
        out.push_back(std::move(line));
    }
}

inline void add_object(const GameObject& o, std::vector<std::string>& out) {
    const Transform& t = o.transform();
    const Quat r = t.local_rotation();
    out.push_back(o.path() + " tag=" + o.tag() + " layer=" + std::to_string(o.layer()) +
                  " active=" + (o.active_self() ? "1" : "0") + " at " + vec(t.local_position()) +
                  " turned (" + detail::format_float(r.w) + ", " + detail::format_float(r.x) +
                  ", " + detail::format_float(r.y) + ", " + detail::format_float(r.z) +
                  ") scaled " + vec(t.local_scale()));
    for (std::size_t i = 0; i < o.component_count(); ++i) {
        const Component& c = o.component(i);
        const std::string at =
            o.path() + ":" + std::to_string(i) + ":" + std::string(c.class_name());
        out.push_back(at);
        if (c.class_info()) add_fields(c, *c.class_info(), at, out);
    }
    for (const Transform* child : t.children())
        add_object(child->game_object(), out);
}

}  // namespace built_tree_detail

// Every object under `root` (itself first, then its children in order) with its placement,
// components and bound field values.
inline std::vector<std::string> built_tree(const GameObject& root) {
    std::vector<std::string> out;
    built_tree_detail::add_object(root, out);
    return out;
}

inline std::vector<std::string> built_tree(const Scene& scene) {
    std::vector<std::string> out;
    for (const GameObject* r : scene.roots())
        built_tree_detail::add_object(*r, out);
    return out;
}

}  // namespace sortie::test
