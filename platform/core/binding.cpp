/*
 * Looks up registered classes, fields and operations by name, and carries field values between
 * memory, JSON and text. TypeRegistry owns the class descriptions, and a search runs from a class
 * up through its bases. For plain values the codec functions come in threes: load reads JSON and
 * reports to the LoadContext, show prints, and parse reads typed text and returns a message that
 * is empty on success. References are handed to the context to be filled in later; that is how an
 * event's listeners get their target and method before Event::invoke calls them.
 */
#include "platform/core/binding.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <vector>

#include <cxxabi.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/event.h"
#include "platform/core/json_file.h"
#include "platform/core/load_context.h"
#include "platform/core/runtime.h"

namespace sortie {

using nlohmann::json;

// The returned pointer stays valid: the map is not freed, its nodes do not move, and a stored name
// is not changed again.
const char* type_display_name(const std::type_info& t) {
    // Demangled once per type and kept: messages name "Text", not "N6sortie4TextE".
    static std::map<std::type_index, std::string>* names =
        new std::map<std::type_index, std::string>();
    auto it = names->find(t);
    if (it != names->end()) return it->second.c_str();
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && d) ? d : t.name();
    // The demangler allocates its result with malloc, so it is released with free; on failure the
    // pointer is null, which free accepts.
    std::free(d);
    // Messages name the class as the scene data does, without its namespaces.
    if (name.find('<') == std::string::npos) {
        // Left out for templates, where the last "::" can sit inside the arguments: "a::B<c::D>"
        // would be cut down to "D>".
        if (auto colons = name.rfind("::"); colons != std::string::npos)
            name = name.substr(colons + 2);
    } else if (name.rfind("sortie::", 0) == 0) {
        // 8 is the length of "sortie::". Just the leading one is dropped; namespaces within the
        // template arguments remain.
        name = name.substr(8);
    }
    return (*names)[t].assign(name).c_str();
}

const char* kind_name(Arg::Kind k) {
    switch (k) {
        case Arg::Kind::None:
            return "no argument";
        case Arg::Kind::Int:
            return "an int";
        case Arg::Kind::Float:
            return "a float";
        case Arg::Kind::Bool:
            return "a bool";
        case Arg::Kind::String:
            return "a string";
        case Arg::Kind::Object:
            return "an object";
    }
    return "?";
}

std::string describe(const Arg& a) {
    switch (a.kind) {
        case Arg::Kind::None:
            return "no argument";
        case Arg::Kind::Int:
            return "the int " + std::to_string(a.i);
        case Arg::Kind::Float:
            return "the float " + detail::format_float(a.f);
        case Arg::Kind::Bool:
            return std::string("the bool ") + (a.b ? "true" : "false");
        case Arg::Kind::String:
            return "the string " + detail::quote(a.s);
        case Arg::Kind::Object:
            return "an object";
    }
    return "?";
}

// Gives the argument in the kind the operation takes, or nothing when it does not fit. An exact
// match passes unchanged, and the few conversions below are the sole exceptions: an int given to a
// float operation is widened, while a string is not turned into a number.
std::optional<Arg> MethodInfo::accept(const Arg& given) const {
    if (param == given.kind) return given;
    if (param == Arg::Kind::None) return Arg{};  // an operation without parameters ignores one
    if (param == Arg::Kind::Float && given.kind == Arg::Kind::Int)
        return Arg::of(static_cast<float>(given.i));
    // Whole floats only: 3.0 becomes 3, 2.5 is refused, and so is NaN, which does not equal its
    // own floor. The 2.1e9 limit lies below the 32-bit maximum of 2147483647, which keeps the cast
    // defined.
    if (param == Arg::Kind::Int && given.kind == Arg::Kind::Float &&
        std::floor(given.f) == given.f && std::fabs(given.f) < 2.1e9f)
        return Arg::of(static_cast<std::int32_t>(given.f));
    // No argument stands for a null object here. The event loader is stricter and asks for an
    // argument for such an operation.
    if (param == Arg::Kind::Object && given.kind == Arg::Kind::None)
        return Arg::of(static_cast<GameObject*>(nullptr));
    return std::nullopt;
}

const FieldInfo* RecordInfo::field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// A field with a setter goes through it, so whatever else the setter does on a change still
// happens. Without one the type's copy writes straight into the owner. The value must point to an
// object of the field's own type, as nothing checks it here.
void FieldInfo::assign(void* owner, const void* value) const {
    if (set) {
        set(owner, value);
    } else {
        type->copy(address(owner), value);
    }
}

// The class itself is searched before its bases, so a field it declares hides one of the same name
// further up.
const FieldInfo* ClassInfo::field(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const FieldInfo& f : c->fields)
            if (f.name == n) return &f;
    return nullptr;
}

// Same order as field(): an operation bound again in a derived class is found before the one in
// its base.
const MethodInfo* ClassInfo::method(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const MethodInfo& m : c->methods)
            if (m.name == n) return &m;
    return nullptr;
}

// Compares addresses, not names, and counts a class as being itself. Both descriptions must
// therefore come from the same registry, since each registry builds its own.
bool ClassInfo::is_a(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == &other) return true;
    return false;
}

// Without a class description the name comes from the object's dynamic type, so a derived
// component is still named as itself and not as Component.
std::string_view Component::class_name() const {
    return class_info_ ? std::string_view(class_info_->name)
                       : std::string_view(type_display_name(typeid(*this)));
}

std::string show_object(const Object* o) {
    if (!o) return "none";
    if (auto* g = dynamic_cast<const GameObject*>(o)) return "object " + detail::quote(g->path());
    // What is not a GameObject is taken to be a Component, the other kind of Object this function
    // expects; the result is used without a test.
    auto* c = dynamic_cast<const Component*>(o);
    return "component " +
           detail::quote(c->game_object().path() + ":" + std::string(c->class_name()));
}

// ---- registry --------------------------------------------------------------------------------

void Behaviour::bind(Binder<Behaviour>& b) {
    // Bound as a property with set_enabled, so that a change made by name runs the setter and is
    // not a bare write to enabled_.
    b.property("enabled", &Behaviour::enabled_, &Behaviour::set_enabled);
}

TypeRegistry::TypeRegistry() {
    static std::atomic<std::uint64_t> made{0};
    // Serials start at 1 and differ between registries in the process; the atomic counter keeps
    // that so when registries are made on several threads.
    serial_ = ++made;
    add<Component, Object>("Component");
    add<Behaviour, Component>("Behaviour");
    // The GameObject description is held in its own member and does not go through insert, so it
    // is not among the classes that find searches. The event loader fetches it through
    // game_object_class() when a listener's target is an object and not a component.
    game_object_ = std::make_unique<ClassInfo>();
    game_object_->name = "GameObject";
    game_object_->type = typeid(GameObject);
    game_object_->methods.push_back(
        MethodInfo{"SetActive", Arg::Kind::Bool,
                   [](Object& o, const Arg& a) { static_cast<GameObject&>(o).set_active(a.b); }});
}

// Takes ownership and returns the stored description. Both the name and the C++ type must be new
// to this registry; the checks come before any change, so a throw leaves the registry as it was.
ClassInfo& TypeRegistry::insert(std::unique_ptr<ClassInfo> info) {
    // A class registered twice is a mistake in the assembly of a game (two registries' worth of
    // classes in one, or a name taken by two classes): one of the two would silently lose.
    for (const auto& c : classes_) {
        if (c->name == info->name)
            throw std::logic_error("the class name \"" + info->name + "\" is registered twice");
        if (c->type == info->type)
            throw std::logic_error("the class \"" + c->name + "\" is registered again as \"" +
                                   info->name + "\"");
    }
    classes_.push_back(std::move(info));
    // The plain pointer stays good while classes_ grows: the vector moves its unique_ptrs, not the
    // descriptions they own.
    by_name_.emplace(classes_.back()->name, classes_.back().get());
    return *classes_.back();
}

const ClassInfo* TypeRegistry::find(std::string_view name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

// Scans the classes one by one, unlike the lookup by name, which has an index. Null when the type
// was not registered.
const ClassInfo* TypeRegistry::find(std::type_index type) const {
    for (const auto& c : classes_)
        if (c->type == type) return c.get();
    return nullptr;
}

// ---- codecs ----------------------------------------------------------------------------------

namespace detail {

namespace {
// Reads exactly n numbers, reporting the first problem through the context. Elements before a bad
// one have already been written by then, so callers pass a local array and touch the field only
// when this returns true. For a 3-vector, [1, "a", 3] fails with element 1 named.
bool read_floats(const json& v, float* out, std::size_t n, LoadContext& ctx, const char* what) {
    if (!v.is_array() || v.size() != n) {
        ctx.error(std::string("expected ") + what + " (an array of " + std::to_string(n) +
                  " numbers), got " + json_kind(v));
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) {
            ctx.error(std::string("expected ") + what + ": element " + std::to_string(i) + " is " +
                      json_kind(v[i]));
            return false;
        }
        // Being a number is not enough: a value that json_float cannot give as a float is reported
        // with its own range message.
        const std::optional<float> x = json_float(v[i]);
        if (!x) {
            ctx.error(std::string(what) + ": element " + std::to_string(i) + ": " +
                      float_range_message(v[i]));
            return false;
        }
        out[i] = *x;
    }
    return true;
}

// The cast to unsigned char matters because isspace is undefined for negative values, which plain
// char can hold for non-ASCII bytes.
std::string_view trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    return t;
}

// Returns an empty string on success, otherwise the message. Numbers go into out as they are read,
// so out may be half filled on failure.
std::string parse_floats(std::string_view t, float* out, std::size_t n) {
    // "1,2,3" or "1 2 3", optionally in brackets or parentheses.
    t = trim(t);
    if (!t.empty() && (t.front() == '[' || t.front() == '(')) t.remove_prefix(1);
    if (!t.empty() && (t.back() == ']' || t.back() == ')')) t.remove_suffix(1);
    std::size_t got = 0;
    while (!t.empty()) {
        t = trim(t);
        // For "1, 2" the first separator is at 1: "1" is read, two characters go, and " 2" is left
        // for the next round.
        std::size_t end = t.find_first_of(", ");
        std::string_view part = trim(t.substr(0, end));
        // Empty parts are skipped, so runs of spaces or a comma with a space count as one
        // separator.
        if (!part.empty()) {
            if (got == n) return "expected " + std::to_string(n) + " numbers";
            float v = 0;
            auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
            // The whole part must be consumed, so "1x" is refused. The isfinite test is needed
            // because from_chars also reads "inf" and "nan".
            if (ec != std::errc() || p != part.data() + part.size() || !std::isfinite(v))
                return "\"" + std::string(part) + "\" is not a number";
            out[got++] = v;
        }
        if (end == std::string_view::npos) break;
        t.remove_prefix(end + 1);
    }
    if (got != n) return "expected " + std::to_string(n) + " numbers";
    return {};
}
}  // namespace

// Narrowed to float first, so that to_chars gives the shortest text that reads back as the same
// float: 0.1f prints as 0.1, not with the digits its double value would show.
std::string format_float(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    if (ec != std::errc()) return "nan";
    return std::string(buf, p);
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Quotes and backslashes are escaped, so the end of the quoted text stays recognisable in
        // a message.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Accepts integers and floats with a whole value, so 3.0 loads as 3 while 2.5 ends at the last
// error. The field is written only on success and otherwise keeps the value it had.
void load_int(void* f, const json& v, LoadContext& ctx) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        // Unsigned values are compared as unsigned: 18446744073709551615 read as a signed 64-bit
        // number would become -1 and pass the range check.
        if (v.is_number_unsigned()
                ? v.get<std::uint64_t>() > INT32_MAX
                : (v.get<std::int64_t>() > INT32_MAX || v.get<std::int64_t>() < INT32_MIN)) {
            ctx.error("the integer " + v.dump() + " does not fit in 32 bits");
            return;
        }
        *static_cast<std::int32_t*>(f) = static_cast<std::int32_t>(v.get<std::int64_t>());
        return;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) {
            ctx.error(float_range_message(v));
            return;
        }
        if (std::floor(d) == d) {
            if (std::fabs(d) > INT32_MAX) {
                ctx.error("the integer " + v.dump() + " does not fit in 32 bits");
                return;
            }
            *static_cast<std::int32_t*>(f) = static_cast<std::int32_t>(d);
            return;
        }
    }
    ctx.error("expected an integer, got " + json_kind(v));
}

void load_float(void* f, const json& v, LoadContext& ctx) {
    if (!v.is_number()) {
        ctx.error("expected a number, got " + json_kind(v));
        return;
    }
    const std::optional<float> x = json_float(v);
    if (!x) {
        ctx.error(float_range_message(v));
        return;
    }
    *static_cast<float*>(f) = *x;
}

void load_bool(void* f, const json& v, LoadContext& ctx) {
    if (!v.is_boolean()) {
        ctx.error("expected true or false, got " + json_kind(v));
        return;
    }
    *static_cast<bool*>(f) = v.get<bool>();
}

void load_string(void* f, const json& v, LoadContext& ctx) {
    if (!v.is_string()) {
        ctx.error("expected a string, got " + json_kind(v));
        return;
    }
    *static_cast<std::string*>(f) = v.get<std::string>();
}

// The numbers go into a local array first, so a bad second element does not leave the field half
// changed. The vector and rotation loaders after this work the same way.
void load_vec2(void* f, const json& v, LoadContext& ctx) {
    float x[2];
    if (read_floats(v, x, 2, ctx, "a 2-vector")) *static_cast<Vec2*>(f) = {x[0], x[1]};
}
void load_vec3(void* f, const json& v, LoadContext& ctx) {
    float x[3];
    if (read_floats(v, x, 3, ctx, "a 3-vector")) *static_cast<Vec3*>(f) = {x[0], x[1], x[2]};
}
void load_quat(void* f, const json& v, LoadContext& ctx) {
    float x[3];
    // Scene data gives three angles in degrees; the field holds the quaternion made from them.
    if (read_floats(v, x, 3, ctx, "a rotation in Euler degrees"))
        *static_cast<Quat*>(f) = euler_to_quat({x[0], x[1], x[2]});
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Takes '#' with six or eight hex digits. out is written once at the end, so a bad digit leaves it
// alone.
bool parse_hex_color(std::string_view s, Color& out) {
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    float c[4] = {1, 1, 1, 1};
    // i steps over digit pairs while k counts channels: "#FF8000" gives 255/255 = 1, 128/255 =
    // about 0.502 and 0, and alpha keeps its starting 1.
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}
}  // namespace

void load_color(void* f, const json& v, LoadContext& ctx) {
    auto* c = static_cast<Color*>(f);
    if (v.is_string()) {
        if (!parse_hex_color(v.get<std::string>(), *c))
            ctx.error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + v.dump());
        return;
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Alpha starts at 1, so a colour of three numbers is opaque, and the range check below can
        // run over four values in either case.
        float x[4] = {1, 1, 1, 1};
        if (!read_floats(v, x, v.size(), ctx, "a colour")) return;
        for (float e : x)
            if (e < 0 || e > 1) {
                ctx.error("colour components run from 0 to 1");
                return;
            }
        *c = {x[0], x[1], x[2], x[3]};
        return;
    }
    ctx.error("expected a colour ([r, g, b(, a)] from 0 to 1, or \"#RRGGBB\"), got " +
              json_kind(v));
}

std::string show_int(const void* f) {
    return std::to_string(*static_cast<const std::int32_t*>(f));
}
std::string show_float(const void* f) {
    return format_float(*static_cast<const float*>(f));
}
std::string show_bool(const void* f) {
    return *static_cast<const bool*>(f) ? "true" : "false";
}
std::string show_string(const void* f) {
    return quote(*static_cast<const std::string*>(f));
}
std::string show_vec2(const void* f) {
    auto v = *static_cast<const Vec2*>(f);
    return "(" + format_float(v.x) + ", " + format_float(v.y) + ")";
}
std::string show_vec3(const void* f) {
    auto v = *static_cast<const Vec3*>(f);
    return "(" + format_float(v.x) + ", " + format_float(v.y) + ", " + format_float(v.z) + ")";
}
std::string show_quat(const void* f) {
    // Shown as Euler degrees, the form load_quat and parse_quat take. Different angles can
    // describe one rotation, so the text need not repeat the angles that were entered.
    Vec3 e = quat_to_euler(*static_cast<const Quat*>(f));
    return show_vec3(&e);
}
std::string show_color(const void* f) {
    auto c = *static_cast<const Color*>(f);
    return "(" + format_float(c.r) + ", " + format_float(c.g) + ", " + format_float(c.b) + ", " +
           format_float(c.a) + ")";
}

// Stricter than load_int: the text must be an integer from end to end, so "3.0" and "12a" are
// refused, and so is a number beyond 32 bits. Surrounding spaces are allowed.
std::string parse_int(void* f, std::string_view t) {
    t = trim(t);
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || t.empty())
        return "\"" + std::string(t) + "\" is not a 32-bit integer";
    *static_cast<std::int32_t*>(f) = v;
    return {};
}
std::string parse_float(void* f, std::string_view t) {
    t = trim(t);
    float v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Infinity and NaN are words from_chars understands, so they are turned away by the isfinite
    // test.
    if (ec != std::errc() || p != t.data() + t.size() || t.empty() || !std::isfinite(v))
        return "\"" + std::string(t) + "\" is not a number";
    *static_cast<float*>(f) = v;
    return {};
}
std::string parse_bool(void* f, std::string_view t) {
    t = trim(t);
    if (t == "true") {
        *static_cast<bool*>(f) = true;
        return {};
    }
    if (t == "false") {
        *static_cast<bool*>(f) = false;
        return {};
    }
    return "\"" + std::string(t) + "\" is not true or false";
}
// Takes the text as it stands, spaces included, where the other parsers trim; it cannot fail.
std::string parse_string(void* f, std::string_view t) {
    *static_cast<std::string*>(f) = std::string(t);
    return {};
}
std::string parse_vec2(void* f, std::string_view t) {
    float x[2];
    // The message doubles as the result: empty means both numbers were read, and only then is the
    // field written.
    std::string e = parse_floats(t, x, 2);
    if (e.empty()) *static_cast<Vec2*>(f) = {x[0], x[1]};
    return e;
}
std::string parse_vec3(void* f, std::string_view t) {
    float x[3];
    std::string e = parse_floats(t, x, 3);
    if (e.empty()) *static_cast<Vec3*>(f) = {x[0], x[1], x[2]};
    return e;
}
std::string parse_quat(void* f, std::string_view t) {
    float x[3];
    std::string e = parse_floats(t, x, 3);
    if (e.empty()) *static_cast<Quat*>(f) = euler_to_quat({x[0], x[1], x[2]});
    return e;
}
// Tries hex first, then four numbers, then three. "1,0,0" fails the second attempt for want of a
// fourth number and passes the third with alpha 1.
std::string parse_color(void* f, std::string_view t) {
    t = trim(t);
    Color c;
    if (parse_hex_color(t, c)) {
        *static_cast<Color*>(f) = c;
        return {};
    }
    float x[4];
    std::string e = parse_floats(t, x, 4);
    if (!e.empty()) {
        // The failed attempt may have written here, so alpha is set again before the three other
        // channels are reread.
        x[3] = 1;
        e = parse_floats(t, x, 3);
        if (!e.empty()) return "expected a colour: r,g,b[,a] or #RRGGBB";
    }
    *static_cast<Color*>(f) = {x[0], x[1], x[2], x[3]};
    return {};
}

// Matches names exactly, including case; the number behind a name is not accepted. On failure out
// keeps its value and the message lists the names that would have worked.
void load_enum(long long& out, const json& v, LoadContext& ctx, const EnumEntry* e, std::size_t n) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (std::size_t i = 0; i < n; ++i)
            if (s == e[i].name) {
                out = e[i].value;
                return;
            }
    }
    std::string names;
    for (std::size_t i = 0; i < n; ++i)
        names += (i ? ", " : "") + std::string(e[i].name);
    ctx.error("expected one of " + names + ", got " + (v.is_string() ? v.dump() : json_kind(v)));
}

std::string parse_enum(long long& out, std::string_view t, const EnumEntry* e, std::size_t n) {
    t = trim(t);
    for (std::size_t i = 0; i < n; ++i)
        if (t == e[i].name) {
            out = e[i].value;
            return {};
        }
    std::string names;
    for (std::size_t i = 0; i < n; ++i)
        names += (i ? ", " : "") + std::string(e[i].name);
    return "\"" + std::string(t) + "\" is not one of " + names;
}

std::string show_enum(long long v, const EnumEntry* e, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (e[i].value == v) return e[i].name;
    // A value outside the table is shown as its number, so show still has something to print.
    return std::to_string(v);
}

void load_ref(const json& v, LoadContext& ctx, std::function<std::string(Object*)> assign,
              bool wants_component) {
    // null empties the reference, also one a prefab had set (an instance's override).
    if (v.is_null()) {
        // Done at once, as there is no path to resolve; the message assign may return is not
        // looked at.
        assign(nullptr);
        return;
    }
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        ctx.error(
            "expected a reference (a path such as \"Canvas/Panel\" or \"./Child:Class\"), got " +
            (v.is_string() ? std::string("an empty string") : json_kind(v)));
        return;
    }
    // The object named may not exist yet while the scene is being built, so the path goes to the
    // context together with the function that will store the result. That function returns an
    // error message, empty when it accepts the object.
    ctx.defer_ref(v.get_ref<const std::string&>(), std::move(assign), wants_component);
}

// Null clears the reference, while a wrong value is reported and leaves it as it was.
void load_asset(const Asset*& out, const json& v, LoadContext& ctx, const char* kind) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    if (!v.is_string()) {
        ctx.error(std::string("expected the name of a ") + kind + ", got " + json_kind(v));
        return;
    }
    const Asset* a = ctx.asset(v.get<std::string>());
    if (!a) {
        ctx.error(std::string("no ") + kind + " named " + v.dump() + " in the asset list");
        return;
    }
    // Names are shared by all kinds in the asset list, so a clip's name can be found where a
    // sprite is wanted; the kind has to be checked here because out is a plain Asset pointer.
    if (a->kind != kind) {
        ctx.error("asset " + v.dump() + " is a " + a->kind + ", not a " + kind);
        return;
    }
    out = a;
}

bool load_array_header(const json& v, LoadContext& ctx) {
    if (v.is_array()) return true;
    ctx.error("expected an array, got " + json_kind(v));
    return false;
}

std::size_t json_size(const json& v) {
    return v.size();
}
const json& json_at(const json& v, std::size_t i) {
    return v[i];
}

// Adds "[2]" for the third element to the path that errors are reported under. The string is not
// even built when the context keeps no paths. Each call needs its end_element, also on an early
// exit from the element.
void begin_element(LoadContext& ctx, std::size_t i) {
    if (ctx.keeps_paths()) ctx.push_field("[" + std::to_string(i) + "]");
}
void end_element(LoadContext& ctx) {
    if (ctx.keeps_paths()) ctx.pop_field();
}

void load_record(void* f, const json& v, LoadContext& ctx, const RecordInfo& info) {
    if (!v.is_object()) {
        ctx.error("expected an object of " + info.name + " fields, got " + json_kind(v));
        return;
    }
    // Goes by the keys in the data, not by the record's fields: a field the data leaves out keeps
    // its value, and an unknown key is reported without stopping the others from loading.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const FieldInfo* field = info.field(it.key());
        if (!field) {
            ctx.error(info.name + " has no field \"" + it.key() + "\"");
            continue;
        }
        if (ctx.keeps_paths()) ctx.push_field("." + it.key());
        field->type->load(field->address(f), it.value(), ctx);
        if (ctx.keeps_paths()) ctx.pop_field();
    }
}

std::string show_record(const void* f, const RecordInfo& info) {
    std::string out = "{";
    bool first = true;
    for (const FieldInfo& field : info.fields) {
        if (!first) out += ", ";
        first = false;
        // address() wants a non-const pointer, hence the cast; show takes the result as const and
        // just reads it.
        out += field.name + ": " + field.type->show(field.address(const_cast<void*>(f)));
    }
    return out + "}";
}

}  // namespace detail

void Codec<PrefabRef>::fill(TypeDesc& d) {
    d.name = "prefab";
    d.load = [](void* f, const json& v, LoadContext& ctx) {
        auto* p = static_cast<PrefabRef*>(f);
        if (v.is_null()) {
            p->name.clear();
            return;
        }
        if (!v.is_string()) {
            ctx.error("expected the name of a prefab, got " + v.dump());
            return;
        }
        // The name must belong to a known prefab at load time; an unknown one is reported and the
        // earlier name stays.
        if (!ctx.has_prefab(v.get<std::string>())) {
            ctx.error("no prefab named " + v.dump());
            return;
        }
        p->name = v.get<std::string>();
    };
    d.show = [](const void* f) {
        const auto* p = static_cast<const PrefabRef*>(f);
        return p->name.empty() ? std::string("none") : detail::quote(p->name);
    };
    // parse gets no LoadContext, so unlike load it cannot check that the prefab exists and takes
    // the text as given.
    d.parse = [](void* f, std::string_view t) {
        static_cast<PrefabRef*>(f)->name = std::string(t);
        return std::string();
    };
}

// ---- events ----------------------------------------------------------------------------------

namespace {

// The listener lists being called, one per event being raised (a listener may raise another).
// Their buffers are kept, so that a tap or a reward allocates nothing once each depth has been
// reached; deeper than this, a list of its own is made.
constexpr std::size_t kKeptDepths = 8;
// One set per thread. The array has a fixed size, so the reference a CallDepth holds stays valid
// while deeper events use the later slots.
thread_local std::array<std::vector<Listener>, kKeptDepths> t_called;
thread_local std::size_t t_depth = 0;

struct CallDepth {
    // Declared before list, so it is already constructed when list is bound to it.
    std::vector<Listener> own;
    std::vector<Listener>& list;
    // The slot is chosen before the depth goes up: the outermost event uses slot 0, one raised by
    // its listener slot 1, and the ninth level, at depth 8, falls back to its own vector.
    CallDepth() : list(t_depth < kKeptDepths ? t_called[t_depth] : own) { ++t_depth; }
    ~CallDepth() {
        // clear() drops the copied listeners but keeps the vector's capacity for the next event at
        // this depth. As a destructor this also runs when an exception passes through, so the
        // depth stays balanced.
        list.clear();
        --t_depth;
    }
};

}  // namespace

// Calls the listeners from the scene data first, in list order, then the functions added from
// code.
void Event::invoke(Runtime& rt, const Arg& value) const {
    // Copy: a listener may change this event's listener list (a panel rewiring its button).
    CallDepth depth;
    std::vector<Listener>& listeners = depth.list;
    listeners.assign(listeners_.begin(), listeners_.end());
    for (const Listener& l : listeners) {
        Object* target = l.target.get();
        // The target is empty when its object is gone or when the loader refused the listener; in
        // the second case there is no method either, so the message omits its name.
        if (!target) {
            rt.log().write("Event listener" +
                           std::string(l.method ? " for " + l.method->name : "") +
                           " skipped: its target is missing");
            continue;
        }
        // An argument written on the listener takes the place of the value the event carries.
        const Arg& arg = l.has_arg ? l.arg : value;
        // The loader sets target and method together, so a loaded listener that gets this far has
        // a method to call.
        rt.call(*target, *l.method, arg);
    }
    // Copied after the listeners have run, so a function that one of them adds is still called
    // this time; one added by a function in the loop below waits for the next invoke.
    const auto code = code_;
    for (const auto& f : code)
        rt.guard(nullptr, "event listener", [&] { f(value); });
}

void Codec<Event>::fill(TypeDesc& d) {
    d.name = "event";
    // Listeners whose keys are all known and whose argument, if any, is no long string.
    d.loads_off_heap = [](const json& v) {
        if (!v.is_array()) return false;
        for (const json& l : v) {
            if (!l.is_object()) return false;
            for (auto it = l.begin(); it != l.end(); ++it) {
                const std::string& key = it.key();
                const json& value = it.value();
                if ((key == "target" || key == "op") && value.is_string()) continue;
                // A "target" or "op" that is not a string also ends up here and gives false.
                if (key != "arg") return false;
                if (value.is_string() && detail::long_string(value.get_ref<const std::string&>()))
                    return false;
                if (value.is_object() && !(value.contains("object") && value["object"].is_string()))
                    return false;
            }
        }
        return true;
    };
    d.load = [](void* f, const json& v, LoadContext& ctx) {
        auto* ev = static_cast<Event*>(f);
        if (!v.is_array()) {
            ctx.error("expected a list of listeners [{\"target\": ..., \"op\": ...}], got " +
                      v.dump());
            return;
        }
        // The data replaces the list as a whole; listeners the event had before, such as those
        // from a prefab, are not merged with the new ones.
        ev->listeners().clear();
        ev->listeners().reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            const json& l = v[i];
            detail::begin_element(ctx, i);
            // One pass over the listener's keys: events are loaded by the hundred in a load.
            const json* target = nullptr;
            const json* op_value = nullptr;
            const json* arg = nullptr;
            bool unknown = false;
            if (l.is_object())
                for (auto it = l.begin(); it != l.end(); ++it) {
                    const std::string& key = it.key();
                    if (key == "target")
                        target = &it.value();
                    else if (key == "op")
                        op_value = &it.value();
                    else if (key == "arg")
                        arg = &it.value();
                    else
                        unknown = true;
                }
            // An element that is no object has left both pointers null and is caught here too. A
            // skipped listener gets no entry, so a position in the list can be lower than i.
            if (!target || !target->is_string() || !op_value || !op_value->is_string()) {
                ctx.error("a listener needs a string \"target\" and a string \"op\"");
                detail::end_element(ctx);
                continue;
            }
            // Unknown keys are reported but the listener is still loaded. The second walk over the
            // keys is made only when there is something to report.
            if (unknown)
                for (auto it = l.begin(); it != l.end(); ++it)
                    if (it.key() != "target" && it.key() != "op" && it.key() != "arg")
                        ctx.error("unknown listener key \"" + it.key() + "\" (target, op, arg)");
            Listener entry;
            if (arg) {
                // The JSON form decides the kind: 5 becomes an int, 5.0 a float. Integers are
                // tested before numbers in general, since is_number holds for them too, and one
                // beyond 32 bits is reported and not turned into a float.
                const json& a = *arg;
                entry.has_arg = true;
                if (a.is_boolean())
                    entry.arg = Arg::of(a.get<bool>());
                else if (a.is_number_integer() &&
                         (a.is_number_unsigned() ? a.get<std::uint64_t>() <= INT32_MAX
                                                 : a.get<std::int64_t>() >= INT32_MIN &&
                                                       a.get<std::int64_t>() <= INT32_MAX))
                    entry.arg = Arg::of(static_cast<std::int32_t>(a.get<std::int64_t>()));
                else if (a.is_number_integer())
                    ctx.error("a listener's \"arg\" " + a.dump() + " does not fit in 32 bits");
                else if (a.is_number() && json_float(a))
                    entry.arg = Arg::of(*json_float(a));
                else if (a.is_number())
                    ctx.error("a listener's \"arg\": " + float_range_message(a));
                else if (a.is_string())
                    entry.arg = Arg::of(a.get<std::string>());
                else if (a.is_object() && a.contains("object") && a["object"].is_string()) {
                    // The kind is set now and the pointer later, so the operation check below sees
                    // an object argument whichever of the two references is resolved first.
                    entry.arg.kind = Arg::Kind::Object;
                    // The entry is pushed further down, and the present size is the place it will
                    // take. The index is captured in place of a pointer because the entry is not
                    // in the list yet, so the callback must not run before that push.
                    std::size_t index = ev->listeners().size();
                    ctx.defer_ref(
                        a["object"].get_ref<const std::string&>(),
                        [ev, index](Object* o) -> std::string {
                            auto* g = dynamic_cast<GameObject*>(o);
                            // A path that leads to a component is refused here: the argument has
                            // to be the object itself.
                            if (!g) return "an object argument must name an object";
                            ev->listeners()[index].arg.object = g;
                            return {};
                        },
                        false);
                } else {
                    ctx.error(
                        "a listener's \"arg\" is an int, float, bool, string or {\"object\": "
                        "path}");
                }
            }
            // The scene data outlives every build from it: the name is read where it stands.
            entry.op = &op_value->get_ref<const std::string&>();
            const std::size_t index = ev->listeners().size();
            ev->listeners().push_back(std::move(entry));
            // Two words, so that the assignment is kept inside its std::function, off the heap.
            ctx.defer_ref(
                target->get_ref<const std::string&>(),
                [ev, index](Object* o) -> std::string {
                    // Runs once the target is known: finds the operation on the target's class,
                    // checks that its argument will fit, and only then completes the listener.
                    const std::string* op = ev->listeners()[index].op;
                    const Arg::Kind value_kind = ev->value_kind();
                    const ClassInfo* cls = nullptr;
                    if (auto* c = object_cast<Component>(o))
                        cls = c->class_info();
                    else
                        cls = &o->runtime().types().game_object_class();
                    const MethodInfo* m = cls ? cls->method(*op) : nullptr;
                    if (!m)
                        return (cls ? cls->name : std::string("that class")) +
                               " has no operation \"" + *op + "\"";
                    Listener& entry = ev->listeners()[index];
                    // An operation without a parameter needs no check, since accept ignores
                    // whatever it is given.
                    if (m->param != Arg::Kind::None) {
                        Arg value;
                        value.kind = value_kind;
                        // With no argument of its own, the listener is tested with a blank value
                        // of the kind the event carries. An event without a value wired to
                        // SetActive fails here with "GameObject.SetActive takes a bool; give the
                        // listener an "arg"".
                        const Arg& probe = entry.has_arg ? entry.arg : value;
                        // The second test is for object operations: accept would turn a missing
                        // argument into a null object, but a listener has to name one.
                        if (!m->accept(probe) || probe.kind == Arg::Kind::None)
                            return cls->name + "." + *op + " takes " + kind_name(m->param) +
                                   (entry.has_arg
                                        ? std::string(", not ") + kind_name(entry.arg.kind)
                                        : "; give the listener an \"arg\"");
                    }
                    // Reached only when the checks have passed. Until then the target stays empty,
                    // and invoke skips the listener with a log line.
                    entry.target = o;
                    entry.method = m;
                    return {};
                },
                false);
            detail::end_element(ctx);
        }
    };
    d.show = [](const void* f) {
        const auto* ev = static_cast<const Event*>(f);
        std::string out = "[";
        for (std::size_t i = 0; i < ev->listeners().size(); ++i) {
            const Listener& l = ev->listeners()[i];
            if (i) out += ", ";
            // A listener whose operation was not resolved shows "?" in its place, and one without
            // a target shows "none".
            out += show_object(l.target.get()) + " " + (l.method ? l.method->name : "?");
        }
        return out + "]";
    };
}

}  // namespace sortie
