#pragma once
// What a driver script's targets name: an object by path (/A/B), a behaviour by class (Class,
// Class#N), a field, an array element, a child or parent, or an object's own vectors (position,
// rotation ...), chained. Resolution gives a Node, or throws a ScriptFailure that says what was
// written wrong or what is not there; the driver turns it into its "fail LINE: MESSAGE".

#include <string>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

// The values every object has of its own: where it is, how it is turned and sized. Read into a
// scratch vector; set through the transform.
enum class Pose { None, Position, LocalPosition, Rotation, Forward, Scale };
Pose pose_named(const std::string& name);
Vec3 pose_value(const Transform& t, Pose p);

// What a target names: an object or component, or a field (possibly an array element).
struct Node {
    Object* object = nullptr;
    void* address = nullptr;
    const TypeDesc* type = nullptr;
    Object* owner = nullptr;           // the component holding the field
    const FieldInfo* field = nullptr;  // null for array elements
    std::string text;                  // how the target was written, for messages
    GameObject* pose_of = nullptr;     // an object's own vector (pose), read into the scratch
    Pose pose = Pose::None;
    bool part = false;  // a vector's x, y or z: read, never set on its own
    bool is_slot() const { return type != nullptr; }
};

// A command that failed, with the message of its "fail LINE: MESSAGE" line (the driver's commands
// and target resolution throw it alike).
struct ScriptFailure {
    std::string message;
    // What the target names is not there (destroyed, never made, an empty reference), as
    // opposed to a target written wrong.
    bool missing = false;
};

// A whole number written in a script, or false.
bool parse_int(const std::string& s, long long& out);

class Targets {
public:
    explicit Targets(Runtime& rt) : rt_(rt) {}

    Node resolve(const std::string& text);
    // The object a node stands for (a component's object; a reference field's target).
    static GameObject* as_object(const Node& node, const std::string& text);
    GameObject* find_path(const std::string& path);
    Component* find_behaviour(const std::string& cls_name, unsigned long long nth);

    [[noreturn]] static void fail(std::string message);
    [[noreturn]] static void missing(std::string message);

private:
    Node field_of(const Node& node, const std::string& name, const std::string& text);
    GameObject* pose_owner(const Node& node, const std::string& name, const std::string& text);

    Runtime& rt_;
    // An object's vector, read for the node that names it.
    Vec3 pose_scratch_{0, 0, 0};
};

}  // namespace sortie
