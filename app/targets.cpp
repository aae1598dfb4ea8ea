/*
 * Resolves the text of a target to a Node by reading it from left to right. The start is a path or
 * a class name, and each following .name, [N] or :Class step replaces the node with the one it
 * leads to. A node is either an object or component, or a slot, meaning a typed address; as_object
 * turns both back into an object where a step needs one. Failures are thrown as ScriptFailure
 * through fail or missing. Object vectors are read into one scratch member shared by every
 * resolution, so such a node holds its value only until the next vector is read.
 */
#include "app/targets.h"

#include "platform/core/binding.h"

#include <charconv>

namespace sortie {

// The match is exact, and None tells field_of to treat the name as an ordinary field.
Pose pose_named(const std::string& name) {
    if (name == "position") return Pose::Position;
    if (name == "local_position") return Pose::LocalPosition;
    if (name == "rotation") return Pose::Rotation;
    if (name == "forward") return Pose::Forward;
    if (name == "scale") return Pose::Scale;
    return Pose::None;
}

Vec3 pose_value(const Transform& t, Pose p) {
    switch (p) {
        case Pose::LocalPosition:
            return t.local_position();
        case Pose::Rotation:
            return t.euler_angles();
        case Pose::Forward:
            return t.forward();
        case Pose::Scale:
            return t.local_scale();
        // Position and None both end up here, so a caller must rule out None beforehand, as
        // field_of does.
        default:
            return t.position();
    }
}

// Writes straight into `out`: for "3x" it already holds 3 when false is returned, so the result
// must be tested before the value is used. Negative numbers are accepted, and callers check the
// lower bound themselves.
bool parse_int(const std::string& s, long long& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && !s.empty();
}

void Targets::fail(std::string message) {
    throw ScriptFailure{std::move(message)};
}

void Targets::missing(std::string message) {
    // The flag is the only difference from fail; it lets whoever catches the failure tell an
    // absent thing from a badly written target.
    throw ScriptFailure{std::move(message), true};
}

GameObject* Targets::as_object(const Node& node, const std::string& text) {
    Object* o = node.object;
    // A slot is followed only if its type can yield a target, as a reference does. A plain value
    // such as a number is a mistake in the script, while an empty reference counts as missing.
    if (node.is_slot()) {
        if (!node.type->target) fail("\"" + text + "\" is a value, not an object");
        o = node.type->target(node.address);
        if (!o) missing("\"" + text + "\" is empty");
    }
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    // The cast is unchecked and relies on an Object that is not a GameObject being a Component.
    return &static_cast<Component*>(o)->game_object();
}

Node Targets::resolve(const std::string& text) {
    Node node;
    node.text = text;
    std::size_t i = 0;
    // Gives the index of the next delimiter, or the length of the text when there is none, so the
    // last step needs no special case.
    auto stop = [&](std::size_t from, const char* delims) {
        std::size_t e = text.find_first_of(delims, from);
        return e == std::string::npos ? text.size() : e;
    };
    if (text.empty()) fail("empty target");
    if (text[0] == '/') {
        // The path ends at the first dot, colon or bracket, and the slashes inside it are left for
        // find_path.
        const std::size_t e = stop(1, ".:[");
        const std::string path = text.substr(1, e - 1);
        node.object = find_path(path);
        if (!node.object) missing("no object at \"/" + path + "\" in the loaded scenes");
        i = e;
    } else {
        const std::size_t e = stop(0, ".:[");
        std::string head = text.substr(0, e);
        // Without #N the first match is meant. For `Enemy#2.health` the head is "Enemy#2", which
        // splits into the class Enemy and nth = 2.
        unsigned long long nth = 1;
        if (auto hash = head.find('#'); hash != std::string::npos) {
            long long k = 0;
            if (!parse_int(head.substr(hash + 1), k) || k < 1)
                fail("\"" + head + "\": N in #N is a whole number of at least 1");
            nth = static_cast<unsigned long long>(k);
            head = head.substr(0, hash);
        }
        node.object = find_behaviour(head, nth);
        i = e;
    }
    // At the top of each pass, i stands on the character that opens the next step, and every
    // branch moves it past what it consumed.
    while (i < text.size()) {
        const char c = text[i];
        if (c == '.') {
            const std::size_t e = stop(i + 1, ".:[");
            const std::string name = text.substr(i + 1, e - i - 1);
            if (name.empty()) fail("\"" + text + "\": empty name after '.'");
            // Must be set before the child branch, which looks at text[i] for its opening bracket.
            i = e;
            if (name == "parent") {
                GameObject* o = as_object(node, text);
                Transform* p = o->transform().parent();
                if (!p) missing("\"" + text + "\": \"" + o->name() + "\" has no parent");
                // With the type left null the node is an object again, not a slot, and nothing of
                // the earlier step carries over.
                node = Node{&p->game_object(), nullptr, nullptr, nullptr, nullptr, text};
            } else if (name == "child") {
                // child takes its own index here; left to the next pass, the bracket would be read
                // as an array index and refused.
                if (i >= text.size() || text[i] != '[')
                    fail("\"" + text + "\": child needs an index, child[N]");
                const std::size_t close = text.find(']', i);
                long long k = 0;
                if (close == std::string::npos || !parse_int(text.substr(i + 1, close - i - 1), k))
                    fail("\"" + text + "\": child[N] needs a whole number");
                i = close + 1;
                GameObject* o = as_object(node, text);
                // The sign is tested before the cast, since a negative number would turn into a
                // huge unsigned one. With two children, 0 and 1 are valid and 2 is missing.
                if (k < 0 || static_cast<std::size_t>(k) >= o->transform().child_count())
                    missing("\"" + text + "\": \"" + o->name() + "\" has " +
                            std::to_string(o->transform().child_count()) + " children");
                node = Node{&o->transform().child(static_cast<std::size_t>(k)).game_object(),
                            nullptr,
                            nullptr,
                            nullptr,
                            nullptr,
                            text};
            } else {
                node = field_of(node, name, text);
            }
        } else if (c == '[') {
            const std::size_t close = text.find(']', i);
            long long k = 0;
            if (close == std::string::npos || !parse_int(text.substr(i + 1, close - i - 1), k))
                fail("\"" + text + "\": [N] needs a whole number");
            i = close + 1;
            // is_slot comes first because the type of an object node is null.
            if (!node.is_slot() || !node.type->at) fail("\"" + text + "\": only arrays take [N]");
            const std::size_t size = node.type->size(node.address);
            if (k < 0 || static_cast<std::size_t>(k) >= size)
                missing("\"" + text + "\": index " + std::to_string(k) +
                        " is outside the array of " + std::to_string(size));
            Node el;
            el.address = node.type->at(node.address, static_cast<std::size_t>(k));
            el.type = node.type->element;
            // The owner is carried over so that the component holding the array is still known;
            // `field` stays null for an element.
            el.owner = node.owner;
            el.text = text;
            node = el;
        } else if (c == ':') {
            const std::size_t e = stop(i + 1, ".:[");
            const std::string cls = text.substr(i + 1, e - i - 1);
            i = e;
            GameObject* o = as_object(node, text);
            Component* comp = o->get_component(cls);
            if (!comp) {
                // The registry is asked only after the lookup failed, to choose the message: an
                // unknown class is a writing mistake, a known one that this object lacks is
                // missing.
                if (!rt_.types().find(cls)) fail("\"" + text + "\": no class \"" + cls + "\"");
                missing("\"" + text + "\": \"" + o->name() + "\" has no " + cls);
            }
            node = Node{comp, nullptr, nullptr, nullptr, nullptr, text};
        } else {
            // Reached only after a closing bracket, as in `a[0]x`, because the other steps stop at
            // a delimiter or at the end.
            fail("\"" + text + "\": unexpected '" + std::string(1, c) + "'");
        }
    }
    return node;
}

// Tries the meanings of a name in a fixed order: part of a vector, the object's own vector, field
// of a record, and last a field of a component, reached directly or through a reference.
Node Targets::field_of(const Node& node, const std::string& name, const std::string& text) {
    Object* o = node.object;
    // A vector's parts read as numbers ("Player.position.y"), so a script can compare them.
    const bool vec3 = node.is_slot() && node.type == type_desc<Vec3>();
    const bool vec2 = node.is_slot() && node.type == type_desc<Vec2>();
    if ((vec3 && (name == "x" || name == "y" || name == "z")) ||
        (vec2 && (name == "x" || name == "y"))) {
        Node out;
        // Relies on x, y and z being consecutive characters: 'y' - 'x' is 1.
        const auto i = static_cast<std::size_t>(name[0] - 'x');
        // Points into the vector itself, without copying the number. For `Player.position.y` that
        // vector is the scratch filled by the step before.
        out.address = vec3 ? &(*static_cast<Vec3*>(node.address))[static_cast<int>(i)]
                           : &(*static_cast<Vec2*>(node.address))[static_cast<int>(i)];
        out.type = type_desc<float>();
        out.text = text;
        out.part = true;
        return out;
    }
    if (const Pose pose = pose_named(name); pose != Pose::None) {
        // A null owner is not an error: the name may still be a field, so the search goes on
        // below.
        if (GameObject* go = pose_owner(node, name, text)) {
            // Overwrites the vector of any earlier pose node. To compare two of them, the first
            // value has to be copied before the second target is resolved.
            pose_scratch_ = pose_value(go->transform(), pose);
            Node out;
            out.address = &pose_scratch_;
            out.type = type_desc<Vec3>();
            out.text = text;
            out.pose_of = go;
            out.pose = pose;
            return out;
        }
    }
    if (node.is_slot()) {
        if (node.type->record) {
            const FieldInfo* f = node.type->record->field(name);
            if (!f) fail("\"" + text + "\": " + node.type->name + " has no field \"" + name + "\"");
            Node out;
            // The offset is taken from the record's own address, so records nested in records work
            // step by step.
            out.address = f->address(node.address);
            out.type = f->type;
            out.owner = node.owner;
            out.text = text;
            return out;
        }
        if (!node.type->target)
            fail("\"" + text + "\": a " + node.type->name + " has no field \"" + name + "\"");
        o = node.type->target(node.address);
        if (!o) missing("\"" + text + "\": the reference before \"." + name + "\" is empty");
    }
    auto* comp = dynamic_cast<Component*>(o);
    if (!comp)
        fail("\"" + text + "\": an object has no field \"" + name +
             "\"; name a component with :Class");
    // A component may have no class info; it is then reported as having no such field.
    const ClassInfo* cls = comp->class_info();
    const FieldInfo* f = cls ? cls->field(name) : nullptr;
    if (!f)
        fail("\"" + text + "\": " + std::string(comp->class_name()) + " has no field \"" + name +
             "\"");
    Node out;
    // The conversion to void* loses the type, so the pointer is first made an Object*. Passing the
    // Component pointer directly could give a different address.
    out.address = f->address(static_cast<void*>(static_cast<Object*>(comp)));
    out.type = f->type;
    out.owner = comp;
    // Only a field taken directly from a component sets this; record fields, vector parts and own
    // vectors leave it null.
    out.field = f;
    out.text = text;
    return out;
}

// The object whose own vector `name` names: the object itself, a referenced object, or the
// object of a component (or of a referenced one) whose class has no field of that name.
GameObject* Targets::pose_owner(const Node& node, const std::string& name,
                                const std::string& text) {
    Object* o = node.object;
    if (node.is_slot()) {
        // A plain value has no object, so null sends field_of on to look in the record, which may
        // have a field called scale, for instance.
        if (!node.type->target) return nullptr;
        o = node.type->target(node.address);
        if (!o) missing("\"" + text + "\": the reference before \"." + name + "\" is empty");
    }
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    auto* comp = static_cast<Component*>(o);
    const ClassInfo* cls = comp->class_info();
    // A field declared by the class wins over the object's vector of the same name.
    if (cls && cls->field(name)) return nullptr;
    return &comp->game_object();
}

GameObject* Targets::find_path(const std::string& path) {
    const auto slash = path.find('/');
    // With no slash, the position is npos and substr returns the whole path. For "UI/Menu/Play"
    // the root is UI and its transform is searched for "Menu/Play".
    const std::string head = path.substr(0, slash);
    for (Scene* s : rt_.loaded_scenes()) {
        for (GameObject* r : s->roots()) {
            if (r->name() != head) continue;
            if (slash == std::string::npos) return r;
            // A root with the right name but without the rest of the path does not end the search,
            // since another root or scene may use the same name.
            if (Transform* t = r->transform().find(path.substr(slash + 1)))
                return &t->game_object();
        }
    }
    return nullptr;
}

// nth counts from 1 and must not be 0, because the result is read at nth - 1; resolve ensures
// this.
Component* Targets::find_behaviour(const std::string& cls_name, unsigned long long nth) {
    const ClassInfo* cls = rt_.types().find(cls_name);
    if (!cls) fail("no class \"" + cls_name + "\"");
    // Shown ones first, in load order, then the hidden ones: #1 is the first shown one, or
    // the first at all when none is shown.
    std::vector<Component*> pool, hidden;
    rt_.for_each_object([&](GameObject& o) {
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            Component& c = o.component(i);
            // is_a lets components of derived classes count as matches too. Destroyed ones and
            // those without class info are skipped.
            if (c.destroyed() || !c.class_info() || !c.class_info()->is_a(*cls)) continue;
            (o.active_in_hierarchy() ? pool : hidden).push_back(&c);
        }
    });
    // With two shown and one hidden, #1 and #2 are the shown ones and #3 is the hidden one, so a
    // number can change its meaning when an object is shown or hidden.
    pool.insert(pool.end(), hidden.begin(), hidden.end());
    if (pool.empty()) missing("no " + cls_name + " in the loaded scenes");
    if (nth > pool.size())
        missing("only " + std::to_string(pool.size()) + " " + cls_name + " in the loaded scenes");
    return pool[nth - 1];
}

}  // namespace sortie
