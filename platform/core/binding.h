/*
 * Builds the runtime tables through which fields and operations of C++ classes can be reached by
 * name. Binder<T> turns member pointers into entries of a ClassInfo, and RecordBinder does the
 * same for plain structs. A field entry pairs an accessor that returns the member's address with a
 * TypeDesc that knows how to load, show, copy and destroy a value at such an address.
 * Codec<T>::fill supplies the type-specific half of that descriptor, and type_desc<T>() adds the
 * generic half and caches the result. Addresses travel as void*, so correctness rests on accessor
 * and descriptor having been made from the same F. TypeRegistry::add drives the process for one
 * class: it creates the ClassInfo, runs the class's bind on it and hands it to the registry.
 */
#pragma once
// Bindings: the names under which scene data, event listeners, scheduled calls, messages and the
// driver reach a class's fields and operations. Each class declares them in a static
// `bind(Binder<T>&)` next to its own code; the registry (TypeRegistry) lists the classes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sortie {

// ---- codecs: one per supported field type -------------------------------------------------

// Codec<T> is declared in class_info.h and specialised below; an unsupported field type fails
// to compile here.

template <class T>
const TypeDesc* type_desc();

namespace detail {
// The first argument of these functions is the field's address with its type erased. Nothing
// checks it at run time; the codec that installs a function in a descriptor is what ties it to the
// right type.
void load_int(void* f, const nlohmann::json& v, LoadContext& ctx);
void load_float(void* f, const nlohmann::json& v, LoadContext& ctx);
void load_bool(void* f, const nlohmann::json& v, LoadContext& ctx);
void load_string(void* f, const nlohmann::json& v, LoadContext& ctx);
void load_vec2(void* f, const nlohmann::json& v, LoadContext& ctx);
void load_vec3(void* f, const nlohmann::json& v, LoadContext& ctx);
void load_quat(void* f, const nlohmann::json& v, LoadContext& ctx);
void load_color(void* f, const nlohmann::json& v, LoadContext& ctx);
std::string show_int(const void* f);
std::string show_float(const void* f);
std::string show_bool(const void* f);
std::string show_string(const void* f);
std::string show_vec2(const void* f);
std::string show_vec3(const void* f);
std::string show_quat(const void* f);
std::string show_color(const void* f);
std::string parse_int(void* f, std::string_view t);
std::string parse_float(void* f, std::string_view t);
std::string parse_bool(void* f, std::string_view t);
std::string parse_string(void* f, std::string_view t);
std::string parse_vec2(void* f, std::string_view t);
std::string parse_vec3(void* f, std::string_view t);
std::string parse_quat(void* f, std::string_view t);
std::string parse_color(void* f, std::string_view t);
std::string format_float(double v);
std::string quote(std::string_view s);

// Enumerations, by name.
struct EnumEntry {
    const char* name;
    // Wide enough to carry the values of differently sized enums, so that one set of non-template
    // functions can serve them all.
    long long value;
};
// `out` arrives holding the field's current value, so a load that does not write it leaves the
// field as it was.
void load_enum(long long& out, const nlohmann::json& v, LoadContext& ctx, const EnumEntry* e,
               std::size_t n);
// Returns an error message, empty on success; the enum codec stores `out` only when the message is
// empty.
std::string parse_enum(long long& out, std::string_view t, const EnumEntry* e, std::size_t n);
std::string show_enum(long long v, const EnumEntry* e, std::size_t n);

// References: path strings, resolved by the loader once every object of the load exists.
// `assign` returns an error message, or an empty string when the target is acceptable.
void load_ref(const nlohmann::json& v, LoadContext& ctx, std::function<std::string(Object*)> assign,
              bool wants_component);
void load_asset(const Asset*& out, const nlohmann::json& v, LoadContext& ctx, const char* kind);
bool load_array_header(const nlohmann::json& v, LoadContext& ctx);
std::size_t json_size(const nlohmann::json& v);
const nlohmann::json& json_at(const nlohmann::json& v, std::size_t i);
// Brackets the loading of one list element together with end_element; the two calls must stay
// paired around each element.
void begin_element(LoadContext& ctx, std::size_t i);
void end_element(LoadContext& ctx);
void load_record(void* f, const nlohmann::json& v, LoadContext& ctx, const RecordInfo& info);
std::string show_record(const void* f, const RecordInfo& info);
}  // namespace detail

// Enumerations name their values through a function found by argument-dependent lookup:
//   constexpr auto enum_names(MyEnum) { return std::array{EnumName<MyEnum>{"Idle", MyEnum::Idle}};
//   }
template <class E>
struct EnumName {
    const char* name;
    E value;
};

// The suffix serves both as the displayed type name and as the tail of the function names: `vec2`
// gives "vec2", load_vec2, show_vec2 and parse_vec2. A type added here therefore needs all three
// functions in detail.
#define SORTIE_SIMPLE_CODEC(T, suffix)        \
    template <>                               \
    struct Codec<T> {                         \
        static void fill(TypeDesc& d) {       \
            d.name = #suffix;                 \
            d.load = detail::load_##suffix;   \
            d.show = detail::show_##suffix;   \
            d.parse = detail::parse_##suffix; \
        }                                     \
    };
SORTIE_SIMPLE_CODEC(bool, bool)
SORTIE_SIMPLE_CODEC(std::string, string)
SORTIE_SIMPLE_CODEC(Vec2, vec2)
SORTIE_SIMPLE_CODEC(Vec3, vec3)
SORTIE_SIMPLE_CODEC(Quat, quat)
SORTIE_SIMPLE_CODEC(Color, color)
#undef SORTIE_SIMPLE_CODEC

template <>
struct Codec<std::int32_t> {
    static void fill(TypeDesc& d) {
        d.name = "int";
        d.load = detail::load_int;
        d.show = detail::show_int;
        d.parse = detail::parse_int;
        // A double holds every 32-bit integer exactly, so this reading loses nothing.
        d.number = [](const void* f) -> std::optional<double> {
            return *static_cast<const std::int32_t*>(f);
        };
    }
};
template <>
struct Codec<float> {
    static void fill(TypeDesc& d) {
        d.name = "float";
        d.load = detail::load_float;
        d.show = detail::show_float;
        d.parse = detail::parse_float;
        // Widening is exact, but it exposes the float's rounding: a field set to 0.1f reads as
        // about 0.100000001, so comparing it with the double 0.1 for equality fails.
        d.number = [](const void* f) -> std::optional<double> {
            return *static_cast<const float*>(f);
        };
    }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const std::vector<detail::EnumEntry>& entries() {
        // Built on first use and then kept, so the data pointers passed to the enum functions stay
        // valid.
        static const std::vector<detail::EnumEntry> list = [] {
            std::vector<detail::EnumEntry> out;
            // The value of E{} does not matter; the argument is there so that lookup finds
            // enum_names in the enum's own namespace.
            for (const auto& n : enum_names(E{}))
                out.push_back({n.name, static_cast<long long>(n.value)});
            return out;
        }();
        return list;
    }
    static void fill(TypeDesc& d) {
        // The name is the same for all enumerations, so it cannot be used to tell two enum types
        // apart.
        d.name = "enum";
        d.load = [](void* f, const nlohmann::json& v, LoadContext& ctx) {
            // Starts from the present value because x is written back unconditionally below;
            // starting from 0 would overwrite the field whenever load_enum leaves x alone.
            long long x = static_cast<long long>(*static_cast<E*>(f));
            detail::load_enum(x, v, ctx, entries().data(), entries().size());
            *static_cast<E*>(f) = static_cast<E>(x);
        };
        d.show = [](const void* f) {
            return detail::show_enum(static_cast<long long>(*static_cast<const E*>(f)),
                                     entries().data(), entries().size());
        };
        d.parse = [](void* f, std::string_view t) {
            // Zero is safe to start from here, unlike in load, because x reaches the field only
            // after a successful parse.
            long long x = 0;
            std::string err = detail::parse_enum(x, t, entries().data(), entries().size());
            if (err.empty()) *static_cast<E*>(f) = static_cast<E>(x);
            return err;
        };
    }
};

template <class T>
struct Codec<Ref<T>> {
    static void fill(TypeDesc& d) {
        d.name = std::string("Ref<") + type_display_name(typeid(T)) + ">";
        d.load = [](void* f, const nlohmann::json& v, LoadContext& ctx) {
            auto* ref = static_cast<Ref<T>*>(f);
            // The callback keeps the field's address and runs after this function has returned, so
            // the object or list holding the Ref must not move until references are resolved. The
            // last argument is true for component types and false when T is GameObject or Object
            // itself.
            detail::load_ref(
                v, ctx,
                [ref](Object* o) -> std::string {
                    if (assign_to(ref, o)) return {};
                    return std::string("is not a ") + type_display_name(typeid(T));
                },
                !std::is_same_v<T, GameObject> && !std::is_same_v<T, Object>);
        };
        d.show = [](const void* f) -> std::string {
            return show_target(static_cast<const Ref<T>*>(f)->get());
        };
        d.target = [](const void* f) -> Object* { return static_cast<const Ref<T>*>(f)->get(); };
        d.assign = [](void* f, Object* o) { return assign_to(static_cast<Ref<T>*>(f), o); };
    }
    // Tries three cases in order: null clears the reference and counts as success, an object of
    // type T is taken directly, and a GameObject is searched for a T component. On false the
    // reference keeps its old target.
    static bool assign_to(Ref<T>* ref, Object* o) {
        if (!o) {
            ref->reset();
            return true;
        }
        if (T* t = object_cast<T>(o)) {
            *ref = Ref<T>(t);
            return true;
        }
        // An object given for a component field stands for its first component of that type.
        if constexpr (std::is_base_of_v<Component, T>) {
            if (auto* go = object_cast<GameObject>(o)) {
                if (T* c = go->get_component<T>()) {
                    *ref = Ref<T>(c);
                    return true;
                }
            }
        }
        return false;
    }
    static std::string show_target(const Object* o);
};

std::string show_object(const Object* o);
// Defined out of class, after show_object is declared: the call does not depend on T, so the name
// must already be known at this point.
template <class T>
std::string Codec<Ref<T>>::show_target(const Object* o) {
    return show_object(o);
}

template <class Tag>
struct Codec<AssetRef<Tag>> {
    static void fill(TypeDesc& d) {
        d.name = std::string("asset<") + Tag::kind + ">";
        d.load = [](void* f, const nlohmann::json& v, LoadContext& ctx) {
            detail::load_asset(static_cast<AssetRef<Tag>*>(f)->asset, v, ctx, Tag::kind);
        };
        d.show = [](const void* f) -> std::string {
            const Asset* a = static_cast<const AssetRef<Tag>*>(f)->asset;
            return a ? detail::quote(a->name) : "none";
        };
    }
};

// A prefab of the scene library, by name (instantiated through Runtime::instantiate).
struct PrefabRef {
    std::string name;
    // An empty name stands for no prefab.
    explicit operator bool() const { return !name.empty(); }
};
template <>
struct Codec<PrefabRef> {
    static void fill(TypeDesc& d);
};

template <class T>
struct Codec<std::vector<T>> {
    static void fill(TypeDesc& d) {
        // Descriptors nest through this call, so a list of int lists is named "list<list<int>>".
        d.element = type_desc<T>();
        d.name = "list<" + d.element->name + ">";
        d.load = [](void* f, const nlohmann::json& v, LoadContext& ctx) {
            // When the header is refused the vector keeps its previous contents.
            if (!detail::load_array_header(v, ctx)) return;
            auto* vec = static_cast<std::vector<T>*>(f);
            const std::size_t n = detail::json_size(v);
            // Loading replaces the list rather than merging into it: old elements are reset to T{}
            // before any is read. Sizing it fully up front also keeps element addresses fixed,
            // which references inside the list rely on because they are resolved later; growing it
            // with push_back would leave them pointing at freed memory.
            vec->assign(n, T{});
            const TypeDesc* e = type_desc<T>();
            for (std::size_t i = 0; i < n; ++i) {
                detail::begin_element(ctx, i);
                e->load(&(*vec)[i], detail::json_at(v, i), ctx);
                detail::end_element(ctx);
            }
        };
        d.show = [](const void* f) {
            const auto* vec = static_cast<const std::vector<T>*>(f);
            const TypeDesc* e = type_desc<T>();
            std::string out = "[";
            for (std::size_t i = 0; i < vec->size(); ++i) {
                if (i) out += ", ";
                out += e->show(&(*vec)[i]);
            }
            return out + "]";
        };
        d.size = [](const void* f) { return static_cast<const std::vector<T>*>(f)->size(); };
        // The index is not checked, so callers must keep i below size(). The address is good only
        // until the vector is resized.
        d.at = [](void* f, std::size_t i) -> void* {
            return &(*static_cast<std::vector<T>*>(f))[i];
        };
    }
};
// std::vector<bool> has no addressable elements; scene data uses vectors of int instead.
template <>
struct Codec<std::vector<bool>>;

// Declared early because the record codec below is selected by testing whether R::bind accepts a
// RecordBinder<R>&.
template <class R>
class RecordBinder;

// Records: plain structs with `static void bind(RecordBinder<R>&)`, stored inside fields.
template <class R>
struct Codec<R, std::void_t<decltype(R::bind(std::declval<RecordBinder<R>&>()))>> {
    static const RecordInfo& info();
    static void fill(TypeDesc& d) {
        // The first info() call runs R::bind, so the fields are known before the descriptor is
        // used.
        d.record = &info();
        d.name = info().name;
        d.load = [](void* f, const nlohmann::json& v, LoadContext& ctx) {
            detail::load_record(f, v, ctx, info());
        };
        d.show = [](const void* f) { return detail::show_record(f, info()); };
    }
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
// An empty string's capacity is the size of the buffer inside the string object, so a longer text
// must live on the heap. With libstdc++ that capacity is 15: 15 characters give false, 16 give
// true.
inline bool long_string(const std::string& s) {
    return s.size() > std::string().capacity();
}
// Picks, at compile time, a function that tells whether a given value owns heap memory. Types
// outside the three cases get nullptr instead of a function, so the result must be tested before
// it is called.
template <class T>
constexpr bool (*heap_test())(const void*) {
    if constexpr (std::is_same_v<T, std::string>)
        return [](const void* v) { return long_string(*static_cast<const std::string*>(v)); };
    else if constexpr (std::is_same_v<T, PrefabRef>)
        return [](const void* v) { return long_string(static_cast<const PrefabRef*>(v)->name); };
    else if constexpr (IsVector<T>::value)
        return [](const void* v) { return !static_cast<const T*>(v)->empty(); };
    else
        return nullptr;
}
}  // namespace detail

template <class T>
const TypeDesc* type_desc() {
    // One descriptor exists per T and its address does not change, so the pointer can be stored
    // freely in field tables.
    static const TypeDesc desc = [] {
        TypeDesc d;
        // Runs first, so the generic entries set below win over anything a codec puts in the same
        // slots.
        Codec<T>::fill(d);
        // Value-initialises, so a new int is 0 rather than indeterminate. The caller owns the
        // result and must release it through destroy of the same descriptor, which knows the real
        // type.
        d.create = []() -> void* { return new T(); };
        d.destroy = [](void* v) { delete static_cast<T*>(v); };
        d.copy = [](void* dst, const void* src) {
            *static_cast<T*>(dst) = *static_cast<const T*>(src);
        };
        d.on_heap = detail::heap_test<T>();
        // Set only where copying the raw bytes is a valid copy of the value; a std::string, for
        // instance, does not qualify.
        if constexpr (std::is_trivially_copyable_v<T>) d.inline_size = sizeof(T);
        return d;
    }();
    return &desc;
}

template <class R>
class RecordBinder {
public:
    explicit RecordBinder(RecordInfo& info) : info_(info) {}
    void name(std::string n) { info_.name = std::move(n); }
    template <class F>
    void field(std::string name, F R::*member) {
        // The accessor casts straight from void* to R*, so it must be given the address of the
        // record itself. The trailing empty braces mean that a record field has no setter.
        info_.fields.push_back(
            FieldInfo{std::move(name),
                      type_desc<F>(),
                      [member](void* o) -> void* { return &(static_cast<R*>(o)->*member); },
                      {}});
    }

private:
    RecordInfo& info_;
};

template <class R>
const RecordInfo&
Codec<R, std::void_t<decltype(R::bind(std::declval<RecordBinder<R>&>()))>>::info() {
    // Binding a field asks for its type's descriptor, so a record must not contain its own type,
    // even through a vector: that would re-enter this static while it is still being initialised,
    // which is undefined behaviour.
    static const RecordInfo record = [] {
        RecordInfo r;
        // Set before bind runs, so that a call to name() inside bind can replace this default.
        r.name = type_display_name(typeid(R));
        RecordBinder<R> b(r);
        R::bind(b);
        return r;
    }();
    return record;
}

// ---- class binding ------------------------------------------------------------------------

template <class T>
class Binder {
public:
    explicit Binder(ClassInfo& info) : info_(info) {}

    template <class F, class C>
    void field(std::string name, F C::*member) {
        // Allows members inherited from a base C to be bound under T, and rejects members of
        // unrelated classes.
        static_assert(std::is_base_of_v<C, T>);
        // The accessor expects a void* made from an Object*, not from a T*. It goes back through
        // Object* because the Object part may sit at a different address than the whole T, and
        // only the second cast applies that offset.
        info_.fields.push_back(FieldInfo{std::move(name),
                                         type_desc<F>(),
                                         [member](void* o) -> void* {
                                             return &(
                                                 static_cast<T*>(static_cast<Object*>(o))->*member);
                                         },
                                         {}});
    }

    // A field whose changes go through a setter (the value is read and loaded in place).
    template <class F, class C, class S, class V>
    void property(std::string name, F C::*member, void (S::*setter)(V)) {
        field(std::move(name), member);
        // fields.back() is the entry the line above has just pushed, so nothing may be added in
        // between. The setter's `v` must point to a value of the field's type F, even if the
        // setter's parameter V is a different type that F converts to.
        info_.fields.back().set = [setter](void* o, const void* v) {
            (static_cast<T*>(static_cast<Object*>(o))->*setter)(*static_cast<const F*>(v));
        };
    }

    // The overload is chosen from the operation's parameter type and also fixes the Arg::Kind
    // recorded for callers. Operations must return void and be non-const; another signature does
    // not compile. If the class overloads the operation itself, say fn() and fn(int), bind has to
    // cast the pointer to pick one.
    template <class C>
    void method(std::string name, void (C::*fn)()) {
        add(std::move(name), Arg::Kind::None, [fn](T& t, const Arg&) { (t.*fn)(); });
    }
    template <class C>
    void method(std::string name, void (C::*fn)(int)) {
        // Reads only the member of Arg that matches the recorded kind, so a caller has to fill in
        // that one.
        add(std::move(name), Arg::Kind::Int, [fn](T& t, const Arg& a) { (t.*fn)(a.i); });
    }
    template <class C>
    void method(std::string name, void (C::*fn)(float)) {
        add(std::move(name), Arg::Kind::Float, [fn](T& t, const Arg& a) { (t.*fn)(a.f); });
    }
    template <class C>
    void method(std::string name, void (C::*fn)(bool)) {
        add(std::move(name), Arg::Kind::Bool, [fn](T& t, const Arg& a) { (t.*fn)(a.b); });
    }
    template <class C>
    void method(std::string name, void (C::*fn)(const std::string&)) {
        add(std::move(name), Arg::Kind::String, [fn](T& t, const Arg& a) { (t.*fn)(a.s); });
    }
    template <class C>
    void method(std::string name, void (C::*fn)(std::string)) {
        add(std::move(name), Arg::Kind::String, [fn](T& t, const Arg& a) { (t.*fn)(a.s); });
    }
    // An object argument may be empty (a listener with no object set passes nothing).
    template <class C>
    void method(std::string name, void (C::*fn)(GameObject*)) {
        add(std::move(name), Arg::Kind::Object,
            [fn](T& t, const Arg& a) { (t.*fn)(a.object.get()); });
    }

private:
    // Wraps the typed call so that methods of different classes fit one signature. The cast to T&
    // is unchecked: self must be a T or derived from it.
    void add(std::string name, Arg::Kind kind, std::function<void(T&, const Arg&)> f) {
        info_.methods.push_back(MethodInfo{
            std::move(name), kind,
            [f = std::move(f)](Object& self, const Arg& a) { f(static_cast<T&>(self), a); }});
    }
    ClassInfo& info_;
};

template <class T, class Base>
ClassInfo& TypeRegistry::add(std::string name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    // The base is looked up at this moment, so Base has to be registered before T.
    info->base = find(typeid(Base));
    info->hooks = hook_bits<T>();
    // Abstract classes, and those without a default constructor, can still be registered as bases;
    // they just get no create function.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create = [] { return std::unique_ptr<Component>(new T()); };
    info->is_instance = [](const Component& c) {
        if constexpr (std::is_same_v<T, Component>) {
            (void)c;
            return true;
        } else {
            // Also true for classes derived from T, not just for T itself.
            return dynamic_cast<const T*>(&c) != nullptr;
        }
    };
    // bind is optional. A plain bind inherited from a base takes that base's Binder, to which
    // Binder<T> does not convert, so it is not run again here; T's table then holds only its own
    // entries and the base's are reached through info->base.
    if constexpr (requires(Binder<T> & b) { T::bind(b); }) {
        Binder<T> b(*info);
        T::bind(b);
    }
    // Unlike bind, an inherited check_values does match, since a T converts to its base. A class
    // without its own therefore uses the base's check, while one that declares its own hides it
    // and must call the base's explicitly to keep those checks.
    if constexpr (requires(const T& t, std::vector<FieldProblem>& out) {
                      T::check_values(t, out);
                  }) {
        info->check_values = [](const Component& c, std::vector<FieldProblem>& out) {
            T::check_values(static_cast<const T&>(c), out);
        };
    }
    // Ownership moves to the registry here, so the entry must be complete by now.
    return insert(std::move(info));
}

}  // namespace sortie
