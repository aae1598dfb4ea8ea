#pragma once
// What the runtime knows of a class: its bound fields and operations (ClassInfo), the argument a
// bound operation takes (Arg), and the registry of classes. A header declares its class's
// `static void bind(Binder<T>&)` with this alone; the sources that define bindings or register
// classes include binding.h, which holds the codecs and the binders.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sortie {

class Event;
struct TypeDesc;

template <class T, class = void>
struct Codec;  // specialised in binding.h (and beside the types it codes)
template <class T>
class Binder;
template <class R>
class RecordBinder;
template <class E>
struct EnumName;
// Events are bound as fields; their codec is defined with the other codecs.
template <>
struct Codec<Event> {
    static void fill(TypeDesc& d);
};

// What a bound operation receives: nothing, or one int, float, bool, string or scene object.
struct Arg {
    enum class Kind { None, Int, Float, Bool, String, Object };
    Kind kind = Kind::None;
    std::int32_t i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    Ref<GameObject> object;

    static Arg none() { return {}; }
    static Arg of(std::int32_t v) {
        Arg a;
        a.kind = Kind::Int;
        a.i = v;
        return a;
    }
    static Arg of(float v) {
        Arg a;
        a.kind = Kind::Float;
        a.f = v;
        return a;
    }
    static Arg of(bool v) {
        Arg a;
        a.kind = Kind::Bool;
        a.b = v;
        return a;
    }
    static Arg of(std::string v) {
        Arg a;
        a.kind = Kind::String;
        a.s = std::move(v);
        return a;
    }
    static Arg of(const char* v) { return of(std::string(v)); }
    static Arg of(GameObject* v) {
        Arg a;
        a.kind = Kind::Object;
        a.object = v;
        return a;
    }
};
const char* kind_name(Arg::Kind k);
std::string describe(const Arg& a);

class LoadContext;

// How one C++ field type is read from scene data, shown and parsed (the driver's get/set).
struct TypeDesc {
    std::string name;
    // Scene data into the field; problems go to ctx.error(). References are resolved later.
    void (*load)(void* field, const nlohmann::json& value, LoadContext& ctx) = nullptr;
    std::string (*show)(const void* field) = nullptr;
    // Text into the field; returns an error message, or an empty string on success.
    std::string (*parse)(void* field, std::string_view text) = nullptr;
    // Numbers read as a double (for comparisons); nullopt for anything else.
    std::optional<double> (*number)(const void* field) = nullptr;
    // Arrays.
    const TypeDesc* element = nullptr;
    std::size_t (*size)(const void* field) = nullptr;
    void* (*at)(void* field, std::size_t i) = nullptr;
    // References: the target (or nullptr), and assignment from an object, which fails when it is
    // of the wrong kind.
    Object* (*target)(const void* field) = nullptr;
    bool (*assign)(void* field, Object* target) = nullptr;
    // Records: a nested list of fields.
    const struct RecordInfo* record = nullptr;
    // Every type: a scratch value to parse into before a setter sees it.
    void* (*create)() = nullptr;
    void (*destroy)(void* value) = nullptr;
    void (*copy)(void* dst, const void* src) = nullptr;
    // True when copying this value takes memory from the heap (a long string, a list with
    // something in it); no such test means it never does.
    bool (*on_heap)(const void* value) = nullptr;
    // True when loading this scene data value takes nothing from the heap (the component pool
    // aside); no such test means a load may.
    bool (*loads_off_heap)(const nlohmann::json& value) = nullptr;
    // The size of a value that is copied as its bytes (a number, a vector, an asset); 0 for
    // any other.
    std::size_t inline_size = 0;
};

struct FieldInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    // Where the value lives; scene data writes it there directly.
    std::function<void*(void* owner)> address;
    // Properties: what a change from code or the driver goes through, so that it has the same
    // effects as the class's own setter (a toggle's event, a behaviour's enable hooks).
    std::function<void(void* owner, const void* value)> set;
    // Writes `value` (a value of this field's type) the way code would.
    void assign(void* owner, const void* value) const;
};

struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* field(std::string_view n) const;
};

struct MethodInfo {
    std::string name;
    Arg::Kind param = Arg::Kind::None;
    // Throws what the operation throws; callers go through Runtime::guard.
    std::function<void(Object& self, const Arg& arg)> call;
    // Converts the argument for this operation: ints and floats stand in for each other, any
    // other mismatch is refused (nullopt).
    std::optional<Arg> accept(const Arg& given) const;
};

// A value scene data gave that its class refuses once all of the component's fields are in (a
// far plane that is not beyond the near one): the field at fault and what is wrong with it.
struct FieldProblem {
    std::string field;
    std::string message;
};

namespace detail {
std::uint32_t next_class_serial();
std::uint32_t peek_class_serial();
}  // namespace detail

struct ClassInfo {
    std::string name;
    // Unique among the classes of the process, rising in the order they were registered.
    std::uint32_t serial = detail::next_class_serial();
    std::type_index type = typeid(void);
    const ClassInfo* base = nullptr;
    std::uint32_t hooks = 0;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract classes
    bool (*is_instance)(const Component&) = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // The class's rules over its loaded values, from its static `check_values(const T&,
    // std::vector<FieldProblem>&)` when it has one; scene loading reports what it finds like any
    // other bad value. Null for classes that take whatever their fields hold.
    void (*check_values)(const Component& c, std::vector<FieldProblem>& out) = nullptr;
    // What this class answers to typed component lookups, learnt as they are made.
    detail::CastTable casts;

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    bool is_a(const ClassInfo& other) const;
};

// The one list of classes a game knows. Built once at start-up (game/ lists every class
// explicitly) and read-only afterwards.
class TypeRegistry {
public:
    TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // Registers T under `name`; T's static bind(Binder<T>&), when present, declares its fields
    // and operations. Base is the registered class whose bindings T inherits.
    template <class T, class Base = std::conditional_t<std::is_base_of_v<Behaviour, T>, Behaviour,
                                                       Component>>
    ClassInfo& add(std::string name);  // defined in binding.h, which registering code includes

    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    template <class T>
    const ClassInfo* find() const {
        return find(typeid(T));
    }
    // Operations scene data may call on a scene object itself (SetActive).
    const ClassInfo& game_object_class() const { return *game_object_; }
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }
    // Tells registries apart for as long as the process runs, also one made where another was
    // freed: what is kept across games (a scene's build plan) holds pointers into one registry.
    std::uint64_t serial() const { return serial_; }

private:
    ClassInfo& insert(std::unique_ptr<ClassInfo> info);
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::unique_ptr<ClassInfo> game_object_;
    // By name, for the scene loader's thousands of lookups; keys are the ClassInfo's own names.
    std::unordered_map<std::string_view, const ClassInfo*> by_name_;
    std::uint64_t serial_;
};

}  // namespace sortie
