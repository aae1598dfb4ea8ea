/*
 * Runs a list of parsed script commands against a game and writes an "ok" or "fail" line for each
 * one, stopping at the first failure. The driver turns each command's target text into a node, an
 * object or a typed slot, then reads, changes or compares it through the runtime's type
 * descriptions. Frames advance only when a command asks for them, at a fixed time step, so a
 * script plays in game time and not in wall time. Conditions return an empty string when they hold
 * and a description of what was found when they don't; expect and wait-until share them. Mistakes
 * and unmet expectations travel as ScriptFailure exceptions up to the run loop. Commands and
 * conditions the driver doesn't know itself go to the platform modules.
 */
#include "app/driver.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "app/driver_modules.h"
#include "app/targets.h"
#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/scene_library.h"

namespace sortie {

namespace {

// The most one command may step: a day of game time, at the highest frame rate there is. A
// number past that is a slip of the keyboard, and would only hang the script.
constexpr double kMaxWaitSeconds = 86400;
// The LL suffix makes the product 64-bit before it is taken, whatever the width of the frame rate
// constant.
constexpr long long kMaxFrames = 86400LL * DriveOptions::kMaxFps;
const std::string kWaitRange = "0 to 86400 seconds";

// Asset fields of every kind hold one pointer to the asset; the driver reaches it through the
// field's exact type, so a sprite field never takes a clip.
struct AssetAccess {
    // The asset kind this access accepts; find_asset compares it with the asset's own kind and
    // names it in its error.
    const char* kind;
    const Asset* (*get)(const void* field);
    void (*put)(void* field, const Asset* asset);
};

// The lambdas capture nothing, so they convert to plain function pointers. Their casts are valid
// only for a field that really is an AssetRef of this Tag, which is why asset_access checks the
// type descriptor before it hands one out.
template <class Tag>
AssetAccess asset_access_of() {
    return {Tag::kind, [](const void* f) { return static_cast<const AssetRef<Tag>*>(f)->asset; },
            [](void* f, const Asset* a) { static_cast<AssetRef<Tag>*>(f)->asset = a; }};
}

// Descriptors are compared by address, so this relies on one descriptor per type. An empty result
// means the field is no asset, and set and compare_node then go on to their other cases.
std::optional<AssetAccess> asset_access(const TypeDesc* t) {
    if (t == type_desc<SpriteRef>()) return asset_access_of<SpriteTag>();
    if (t == type_desc<TextureRef>()) return asset_access_of<TextureTag>();
    if (t == type_desc<ClipRef>()) return asset_access_of<ClipTag>();
    if (t == type_desc<MaterialRef>()) return asset_access_of<MaterialTag>();
    if (t == type_desc<FontRef>()) return asset_access_of<FontTag>();
    return std::nullopt;
}

// Used where a word parses as a number but parse_float_word refuses it, such as 1e40.
std::string beyond_float(const std::string& word) {
    return "\"" + word + "\" is beyond a float's range (-3.4e38 to 3.4e38)";
}

// Holds the state of one script run: the log mark, the count of frames spent and the pending dump.
// It keeps references to the game, the options and the output stream, so all three must outlive
// it.
class Driver {
public:
    Driver(Game& game, const DriveOptions& opt, std::ostream& out)
        : game_(game), rt_(game.runtime()), opt_(opt), out_(out), modules_(rt_), targets_(rt_) {
        // Log conditions search the lines held in memory, so keeping them has to be switched on
        // before the script runs. The mark then leaves out whatever was logged earlier.
        rt_.log().keep_in_memory(true);
        log_start_ = rt_.log().lines().size();
    }

    // Returns 0 when every command succeeded and 1 at the first failure, leaving the remaining
    // commands unrun. Only ScriptFailure is caught; other exceptions pass through to the caller.
    int run(const std::vector<Command>& script) {
        for (const Command& c : script) {
            try {
                std::string value = execute(c);
                // one_line keeps an answer to a single line, so a reader can pair lines with
                // commands.
                out_ << (value.empty() ? "ok" : "ok " + one_line(value)) << "\n";
                // A dump spans many lines, so it follows its "ok" line unflattened. Clearing it
                // keeps the next command from printing it again.
                if (!dump_.empty()) {
                    out_ << dump_;
                    dump_.clear();
                }
                // An answer is out as soon as its command is done: a program reading through a
                // pipe (or killing the game) may rely on every "ok" it has read.
                out_.flush();
            } catch (const ScriptFailure& f) {
                // The line number is the command's place in the script, not the count of commands
                // run.
                out_ << "fail " << c.line << ": " << one_line(f.message) << "\n";
                out_.flush();
                return 1;
            }
        }
        out_.flush();
        return 0;
    }

private:
    [[noreturn]] static void fail(std::string message) { Targets::fail(std::move(message)); }
    [[noreturn]] static void missing(std::string message) { Targets::missing(std::move(message)); }
    Node resolve(const std::string& text) { return targets_.resolve(text); }
    static GameObject* as_object(const Node& node, const std::string& text) {
        return Targets::as_object(node, text);
    }

    // Game time per frame depends on the chosen rate alone: at 60 fps each step is 1/60 s, however
    // long the frame takes to compute.
    float frame_time() const { return 1.0f / static_cast<float>(opt_.fps); }

    // frames, wait and wait-until all advance through here, so they draw on one budget for the
    // whole script. A budget of 0 or less sets no limit.
    void step() {
        // Tested before the frame runs: with a budget of 100 the hundredth frame still runs and
        // the next request fails.
        if (opt_.frame_budget > 0 && frames_run_ >= opt_.frame_budget)
            fail("the frame budget of " + std::to_string(opt_.frame_budget) + " frames is spent");
        ++frames_run_;
        // The modules get a turn on both sides of the runtime's step, so the three calls have to
        // stay in this order.
        modules_.before_frame();
        rt_.step(frame_time());
        modules_.after_frame();
    }

    // Rounds to the nearest frame. Truncating would lose one when the product falls just short:
    // 0.29 s at 100 fps computes as 28.999..., which must give 29. A very short wait can round to
    // none, as 0.005 s at 60 fps is 0.3 of a frame.
    long long frames_for(double seconds) const {
        return static_cast<long long>(std::llround(seconds * opt_.fps));
    }

    // ---- commands ----------------------------------------------------------------------------

    std::string execute(const Command& c) {
        // The driver's own names are tested first; a name that matches none of them falls through
        // to the modules at the end.
        const std::string& n = c.name();
        // Boot applies the scene request at once, so the next command can look for the scene's
        // objects without a frame in between.
        if (n == "boot") {
            if (!game_.boot()) fail("the build list has no scene at index 0");
            rt_.apply_scene_requests_now();
            return {};
        }
        if (n == "load") return load(c);
        if (n == "frames") {
            long long k = 0;
            // The upper bound is checked before the loop starts, so a mistyped count fails at once
            // instead of running for hours.
            if (!parse_whole(c.arg(0), 0, kMaxFrames, k))
                fail("frames takes a whole number from 0 to " + std::to_string(kMaxFrames));
            for (long long i = 0; i < k; ++i)
                step();
            return {};
        }
        if (n == "wait") {
            double s = 0;
            if (!parse_real(c.arg(0), 0, kMaxWaitSeconds, s)) fail("wait takes " + kWaitRange);
            for (long long i = 0, k = frames_for(s); i < k; ++i)
                step();
            return {};
        }
        if (n == "wait-until") return wait_until(c);
        if (n == "call") return call(c);
        // This changes the object's own flag only. Under an inactive parent, an object that was
        // just shown passes "expect active" but not "expect shown".
        if (n == "show" || n == "hide") {
            GameObject* o = as_object(resolve(c.arg(0)), c.arg(0));
            o->set_active(n == "show");
            return {};
        }
        if (n == "send") {
            GameObject* o = as_object(resolve(c.arg(0)), c.arg(0));
            // The message value is optional; without it a default Arg is sent. The whole Word is
            // passed on, not just its text, because argument needs to know whether it was quoted.
            Arg a = c.args() == 3 ? argument(c.words[3]) : Arg{};
            rt_.send_message(*o, c.arg(1), a);
            return {};
        }
        if (n == "get") {
            // Tested before resolving, so this word means the module listing even if an object has
            // the same name.
            if (c.arg(0) == "overlay") return modules_.overlay_listing();
            Node node = resolve(c.arg(0));
            return show(node);
        }
        if (n == "set") return set(c);
        if (n == "pref") return pref(c);
        if (n == "dump") return dump(c);
        if (n == "log") {
            // Moves the mark to the end of the log and deletes nothing; the log conditions count
            // only from the mark on.
            log_start_ = rt_.log().lines().size();
            return {};
        }
        if (n == "expect") {
            std::string why = condition(c.words, 1);
            if (!why.empty()) fail(why);
            return {};
        }
        // Commands that talk to the platform's modules (UI taps, input, ads, device).
        return modules_.execute(
            c, [this](const std::string& t) { return resolve_object_for_module(t); });
    }

    // Gives the object a target stands for: the object itself, or for a reference field the object
    // it points to. Fields that hold plain values are refused.
    Object* resolve_object_for_module(const std::string& t) {
        Node node = resolve(t);
        if (node.is_slot()) {
            if (!node.type->target) fail("\"" + t + "\" is a value, not an object");
            Object* o = node.type->target(node.address);
            // An empty reference is reported through missing, not fail, so a caller can tell
            // absence from a badly written target.
            if (!o) missing("\"" + t + "\" is empty");
            return o;
        }
        return node.object;
    }

    // A word that parses as an integer is taken as a build index and anything else as a scene
    // name, so a scene with a purely numeric name can be loaded only by its index.
    std::string load(const Command& c) {
        // Only the presence of a second argument is looked at here, not its text.
        const LoadMode mode = c.args() == 2 ? LoadMode::Additive : LoadMode::Single;
        long long index = 0;
        if (!parse_int(c.arg(0), index)) {
            if (!rt_.load_scene(c.arg(0), mode))
                fail("no scene \"" + c.arg(0) + "\" in the build list");
            return {};
        }
        const std::size_t count = rt_.library() ? rt_.library()->build_list().size() : 0;
        // The negative test comes first, so the cast to unsigned sees only values it keeps. The
        // empty list has its own message because count - 1 would wrap around to a huge number.
        if (index < 0 || static_cast<unsigned long long>(index) >= count)
            fail("no scene at build index " + c.arg(0) +
                 (count == 0 ? std::string("; the build list is empty")
                             : "; the build list holds 0 to " + std::to_string(count - 1)));
        if (!rt_.load_scene(static_cast<int>(index), mode))
            fail("no scene at build index " + c.arg(0));
        return {};
    }

    // Splits off an optional timeout, then alternates between testing the condition and stepping a
    // frame. A condition that throws, for example because its target can't be resolved, ends the
    // wait at once; exists and gone turn a missing target into an answer instead.
    std::string wait_until(const Command& c) {
        std::vector<Word> cond = c.words;
        double timeout = 30;
        // The last word is the timeout when the condition is complete without it and either it
        // is a number or the condition is incomplete with it (as the check before the run has it).
        {
            // The condition is checked as if it were an expect command, once with the last word
            // and once without. In "count Enemy = 3" the 3 is needed to complete the condition, so
            // the timeout stays at 30; in "exists Door 5" the condition is complete without the 5,
            // which becomes the timeout.
            Command whole{c.line, cond};
            whole.words[0].text = "expect";
            std::vector<Word> shorter(cond.begin(), cond.end() - 1);
            Command probe{c.line, shorter};
            probe.words[0].text = "expect";
            const std::string& last = cond.back().text;
            double t = 0;
            const bool shorter_fits = shorter.size() > 1 && check_command(probe).empty();
            if (shorter_fits && (parse_number(last, t) || !check_command(whole).empty())) {
                // Also reached when the last word is no number but the full wording doesn't pass
                // the check, so a mistyped timeout gets this message.
                if (!parse_real(last, 0, kMaxWaitSeconds, timeout))
                    fail("a wait-until timeout is " + kWaitRange + ", not \"" + last + "\"");
                cond = shorter;
            }
        }
        const long long limit = frames_for(timeout);
        std::string why;
        // The condition is tested before the first frame and again after the last. One that
        // already holds costs no frame, a timeout of 0 tests once, and 30 s at 60 fps means up to
        // 1800 steps and 1801 tests.
        for (long long i = 0;; ++i) {
            why = condition(cond, 1);
            if (why.empty()) return {};
            if (i >= limit) break;
            step();
        }
        fail("timed out after " + detail::format_float(timeout) + " s: " + why);
    }

    std::string call(const Command& c) {
        const std::string& t = c.arg(0);
        // Splitting at the last dot lets the target contain dots itself: "A.B.Go" calls Go on
        // "A.B". Both sides must be non-empty.
        const auto dot = t.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == t.size())
            fail("call needs TARGET.OPERATION");
        Object* target = resolve_object_for_module(t.substr(0, dot));
        const std::string op = t.substr(dot + 1);
        // A component brings its own class description, which may be null; any other object uses
        // the game object class.
        const ClassInfo* cls = nullptr;
        if (auto* comp = dynamic_cast<Component*>(target))
            cls = comp->class_info();
        else
            cls = &rt_.types().game_object_class();
        const MethodInfo* m = cls ? cls->method(op) : nullptr;
        if (!m)
            fail((cls ? cls->name : std::string("that component")) + " has no operation \"" + op +
                 "\"");
        Arg a = c.args() == 2 ? argument(c.words[2]) : Arg{};
        // accept returns the argument in the form the operation takes, or nothing if it doesn't
        // fit. The second test also refuses a call that leaves out a value the operation needs.
        // cls can't be null here, since a method was found through it.
        std::optional<Arg> accepted = m->accept(a);
        if (!accepted || (m->param != Arg::Kind::None && a.kind == Arg::Kind::None))
            fail(cls->name + "." + op + " takes " + kind_name(m->param) + ", not " + describe(a));
        rt_.call(*target, *m, *accepted);
        return {};
    }

    // The order of the tests decides the type: quoted text stays text, so "5" in quotes is a
    // string, then come booleans, integers, floats and finally object names.
    Arg argument(const Word& w) {
        if (w.quoted) return Arg::of(w.text);
        if (w.text == "true") return Arg::of(true);
        if (w.text == "false") return Arg::of(false);
        long long i = 0;
        // An integer outside 32 bits isn't an error here; 3000000000 goes on to the number branch
        // and is passed as a float.
        if (parse_int(w.text, i) && i >= INT32_MIN && i <= INT32_MAX)
            return Arg::of(static_cast<std::int32_t>(i));
        double d = 0;
        if (parse_number(w.text, d)) {
            if (!parse_float_word(w.text, d)) fail(beyond_float(w.text));
            return Arg::of(static_cast<float>(d));
        }
        Object* o = resolve_object_for_module(w.text);
        auto* go = dynamic_cast<GameObject*>(o);
        // A named component is passed as the game object it sits on, so the receiver gets a
        // GameObject in either case.
        if (!go) go = &static_cast<Component*>(o)->game_object();
        return Arg::of(go);
    }

    // Tries the kinds of field in turn: pose, asset, object reference, then types with a text
    // parser. Failures are raised before the field is written, so a refused value leaves it as it
    // was.
    std::string set(const Command& c) {
        Node node = resolve(c.arg(0));
        if (!node.is_slot()) fail("\"" + c.arg(0) + "\" is not a field");
        if (node.part) fail("\"" + c.arg(0) + "\" is part of a vector: set the whole vector");
        const std::string& value = c.arg(1);
        // Poses are written through the transform's setters and not by storing into an address.
        if (node.pose_of) {
            set_pose(*node.pose_of, node.pose, pose_from(node, value), c.arg(0));
            return {};
        }
        if (const std::optional<AssetAccess> access = asset_access(node.type)) {
            // The lookup can throw, so it has to come before the temporary is created; otherwise
            // the temporary would never be destroyed.
            const Asset* asset = value == "none" ? nullptr : find_asset(value, access->kind);
            void* temp = node.type->create();
            node.type->copy(temp, node.address);
            access->put(temp, asset);
            // A slot that belongs to a described field is written through that field's assign with
            // its owner; only a slot without one is copied over directly.
            if (node.field)
                node.field->assign(static_cast<void*>(node.owner), temp);
            else
                node.type->copy(node.address, temp);
            node.type->destroy(temp);
            return {};
        }
        if (node.type->assign) {
            Object* target = nullptr;
            // "none" clears the reference. Any other word must resolve to an object, and assign
            // then decides whether that object fits the field's type.
            if (value != "none") target = resolve_object_for_module(value);
            if (!node.type->assign(node.address, target))
                fail("\"" + value + "\" does not fit " + node.type->name);
            return {};
        }
        if (!node.type->parse)
            fail("fields of type " + node.type->name + " cannot be set from a script");
        // Parsing works on a copy, so a value that fails halfway never reaches the real field.
        void* temp = node.type->create();
        node.type->copy(temp, node.address);
        std::string err = node.type->parse(temp, value);
        if (err.empty()) {
            if (node.field)
                node.field->assign(static_cast<void*>(node.owner), temp);
            else
                node.type->copy(node.address, temp);
        }
        // Destroyed before the error is raised, because fail throws and would skip it.
        node.type->destroy(temp);
        if (!err.empty()) fail(err);
        return {};
    }

    // A pose takes "x, y, z" or another object's same pose, which is copied.
    // A word with a comma was meant as numbers, so its error is the one to show.
    Vec3 pose_from(const Node& node, const std::string& value) {
        Vec3 v;
        const std::string err = detail::parse_vec3(&v, value);
        if (err.empty()) return v;
        if (value.find(',') != std::string::npos) fail(err);
        // Takes the same pose kind from the other object, so a rotation is copied from a rotation
        // and a local position from a local position.
        return pose_value(as_object(resolve(value), value)->transform(), node.pose);
    }

    static void set_pose(GameObject& o, Pose pose, Vec3 v, const std::string& text) {
        Transform& t = o.transform();
        switch (pose) {
            case Pose::Position:
                t.set_position(v);
                break;
            case Pose::LocalPosition:
                t.set_local_position(v);
                break;
            case Pose::Rotation:
                t.set_euler_angles(v);
                break;
            case Pose::Scale:
                t.set_local_scale(v);
                break;
            // The remaining poses are derived from the rotation and can be read but not written.
            default:
                fail("\"" + text + "\" follows the rotation: set the rotation instead");
        }
    }

    // Never returns null: a missing library, an unknown name and an asset of another kind all end
    // in the same failure.
    const Asset* find_asset(const std::string& name, const char* kind) const {
        const SceneLibrary* lib = rt_.library();
        const Asset* a = lib ? lib->assets().find(name) : nullptr;
        if (!a || a->kind != kind)
            fail("no " + std::string(kind) + " \"" + name + "\" in the asset list");
        return a;
    }

    // The word after pref picks the action: clear takes nothing more, get takes a key, and
    // anything else is handled as storing a key, a type and a value.
    std::string pref(const Command& c) {
        Store& s = rt_.store();
        const std::string& sub = c.arg(0);
        if (sub == "clear") {
            s.clear();
            return {};
        }
        const std::string& key = c.arg(1);
        if (sub == "get") return show_pref(key);
        const std::string& type = c.arg(2);
        const std::string& v = c.arg(3);
        if (type == "int") {
            long long i = 0;
            // The range is tested before the narrowing cast, which would otherwise store a
            // different number.
            if (!parse_int(v, i) || i < INT32_MIN || i > INT32_MAX)
                fail("\"" + v + "\" is not a 32-bit integer");
            s.set_int(key, static_cast<std::int32_t>(i));
        } else if (type == "float") {
            double d = 0;
            if (!parse_number(v, d)) fail("\"" + v + "\" is not a number");
            if (!parse_float_word(v, d)) fail(beyond_float(v));
            s.set_float(key, static_cast<float>(d));
        } else {
            // Every type word other than int and float stores the value as text.
            s.set_string(key, v);
        }
        return {};
    }

    // The answer starts with the stored type, as in "int 3", so an integer 3 and a string "3" can
    // be told apart. expect_pref reuses it for its message.
    std::string show_pref(const std::string& key) {
        Store& s = rt_.store();
        auto t = s.type_of(key);
        if (!t) return "absent";
        switch (*t) {
            case StoreType::Int:
                return "int " + std::to_string(s.get_int(key));
            case StoreType::Float:
                return "float " + detail::format_float(s.get_float(key));
            case StoreType::String:
                return "string " + detail::quote(s.get_string(key));
        }
        return "absent";
    }

    std::string dump(const Command& c) {
        std::string text;
        // A lambda can't name itself while its type is being deduced, so it receives itself as the
        // last parameter in order to recurse into the children.
        auto tree = [&](GameObject& o, int depth, auto& self) -> void {
            // Builds one line per object, indented two spaces per level, such as "Player (shown) :
            // Mover, Gun (disabled)". Children of hidden objects are listed too.
            text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + one_line(o.name()) +
                    (o.active_in_hierarchy() ? " (shown)" : " (hidden)");
            for (std::size_t i = 0; i < o.component_count(); ++i) {
                Component& comp = o.component(i);
                text += i ? ", " : " : ";
                text += std::string(comp.class_name());
                if (auto* b = dynamic_cast<Behaviour*>(&comp); b && !b->enabled())
                    text += " (disabled)";
            }
            text += "\n";
            for (std::size_t i = 0; i < o.transform().child_count(); ++i)
                self(o.transform().child(i).game_object(), depth + 1, self);
        };
        if (c.args() == 1) {
            GameObject* o = as_object(resolve(c.arg(0)), c.arg(0));
            tree(*o, 0, tree);
        } else {
            for (Scene* s : rt_.loaded_scenes()) {
                text += "scene " + s->name() + "\n";
                for (GameObject* r : s->roots())
                    tree(*r, 1, tree);
            }
        }
        // Kept aside instead of returned, because run would squeeze a returned value into one
        // line.
        dump_ = text;
        return {};
    }

    // ---- expectations ------------------------------------------------------------------------

    // Empty when the condition holds, else what was found instead.
    std::string condition(const std::vector<Word>& w, std::size_t from) {
        // Word positions count from the condition's first word, so the same code serves whatever
        // command word stands before it.
        auto at = [&](std::size_t i) -> const std::string& { return w[from + i].text; };
        const std::size_t n = w.size() - from;
        const std::string& kind = at(0);
        // Three words test for absence; four carry an operator and a value.
        if (kind == "pref")
            return expect_pref(at(1), n == 3 ? "absent" : at(2), n == 4 ? at(3) : "");
        if (kind == "active" || kind == "inactive" || kind == "shown" || kind == "hidden") {
            GameObject* o = as_object(resolve(at(1)), at(1));
            const bool want = kind == "active" || kind == "shown";
            // active and inactive read the object's own flag, while shown and hidden also take its
            // parents into account.
            const bool got = (kind == "active" || kind == "inactive") ? o->active_self()
                                                                      : o->active_in_hierarchy();
            if (got == want) return {};
            const char* word = (kind == "active" || kind == "inactive")
                                   ? (got ? "active" : "inactive")
                                   : (got ? "shown" : "hidden");
            return "\"" + at(1) + "\" is " + word;
        }
        if (kind == "text") {
            Object* target = resolve_object_for_module(at(1));
            std::optional<std::string> got = modules_.text_of(target);
            if (!got) return "\"" + at(1) + "\" has no text";
            // Holds when the texts match and the operator is =, or when they differ and it is not.
            // The comparisons below use the same pattern.
            if ((*got == at(3)) == (at(2) == "=")) return {};
            return "text is " + detail::quote(*got);
        }
        if (kind == "same") {
            Object* a = resolve_object_for_module(at(1));
            Object* b = resolve_object_for_module(at(2));
            // An object and a component are the same when the component is on that object.
            const bool a_object = dynamic_cast<GameObject*>(a) != nullptr;
            const bool b_object = dynamic_cast<GameObject*>(b) != nullptr;
            // Only a mixed pair is compared by game object. Two components are compared as
            // themselves, so two different components on one object are not the same.
            if (a_object != b_object) {
                auto object_of = [](Object* o) {
                    auto* go = dynamic_cast<GameObject*>(o);
                    return go ? go : &static_cast<Component*>(o)->game_object();
                };
                GameObject* oa = object_of(a);
                GameObject* ob = object_of(b);
                if (oa == ob) return {};
                return show_object(oa) + " is not " + show_object(ob);
            }
            if (a == b) return {};
            return show_object(a) + " is not " + show_object(b);
        }
        if (kind == "exists" || kind == "gone") return expect_exists(at(1), kind == "exists");
        if (kind == "count") return expect_count(at(1), at(2), at(3));
        if (kind == "scene" || kind == "no-scene") {
            const bool loaded = rt_.find_scene(at(1)) != nullptr;
            if (loaded == (kind == "scene")) return {};
            return "scene \"" + at(1) + "\" is " + (loaded ? "loaded" : "not loaded");
        }
        if (kind == "timescale")
            return compare_number(rt_.time().time_scale, at(1), at(2), "time scale");
        // With a number the condition wants exactly that many matching lines, and 0 is allowed;
        // without one, a single match is enough.
        if (kind == "log" && n == 3) {
            long long want = 0;
            parse_whole(at(2), 0, INT32_MAX, want);  // the syntax check saw it in range
            const long long got = log_lines_with(at(1));
            if (got == want) return {};
            return std::to_string(got) + (got == 1 ? " log line has " : " log lines have ") +
                   detail::quote(at(1));
        }
        if (kind == "log" || kind == "no-log") {
            const bool seen = log_lines_with(at(1)) > 0;
            if (seen == (kind == "log")) return {};
            return seen ? "the log has " + detail::quote(at(1))
                        : "no log line has " + detail::quote(at(1));
        }
        // Module conditions come after the built-in ones. A first word that neither knows is read
        // as a target, so a target spelled like a condition word can't be compared this way.
        if (DriverModules::expects(kind)) {
            std::vector<std::string> words;
            for (std::size_t i = from; i < w.size(); ++i)
                words.push_back(w[i].text);
            return modules_.expect(
                words, [this](const std::string& t) { return resolve_object_for_module(t); });
        }
        // TARGET.FIELD OP VALUE
        Node node = resolve(at(0));
        return compare_node(node, at(1), at(2));
    }

    // Lines written since the script began or the log was last cleared.
    long long log_lines_with(const std::string& text) const {
        // Counts lines, not occurrences: a line that holds the text twice adds one.
        long long count = 0;
        const auto& lines = rt_.log().lines();
        for (std::size_t i = log_start_; i < lines.size(); ++i)
            count += lines[i].text.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // Destroyed or never there reads as gone; a target written wrong (an unknown class or
    // field) still fails, so a typo never passes for a missing object.
    std::string expect_exists(const std::string& target, bool want) {
        std::string absence;
        try {
            Node node = resolve(target);
            // A reference field that exists but points to nothing counts as gone.
            if (node.is_slot() && node.type->target && !node.type->target(node.address))
                absence = "\"" + target + "\" is empty";
            else if (!want)
                return "\"" + target + "\" exists: " + show(node);
        } catch (const ScriptFailure& f) {
            // Only a failure marked as missing counts as absence; the others go on to the run
            // loop.
            if (!f.missing) throw;
            absence = f.message;
        }
        // If gone was wanted and the target was found, the function has already returned above, so
        // what remains to report is a wanted target that is absent.
        if (absence.empty() || !want) return {};
        return "gone: " + absence;
    }

    // Counts components, not objects, and includes classes derived from the named one: an object
    // carrying two of them adds two. Destroyed components and those without a class description
    // are left out.
    std::string expect_count(const std::string& cls_name, const std::string& op,
                             const std::string& value) {
        const ClassInfo* cls = rt_.types().find(cls_name);
        if (!cls) fail("no class \"" + cls_name + "\"");
        long long got = 0;
        rt_.for_each_object([&](GameObject& o) {
            for (std::size_t i = 0; i < o.component_count(); ++i) {
                const Component& c = o.component(i);
                if (!c.destroyed() && c.class_info() && c.class_info()->is_a(*cls)) ++got;
            }
        });
        return compare_number(static_cast<double>(got), op, value, "the count of " + cls_name);
    }

    // The stored type decides the comparison. An integer 5 equals "5.0" because both are read as
    // numbers, while a string "5" doesn't.
    std::string expect_pref(const std::string& key, const std::string& op,
                            const std::string& value) {
        Store& s = rt_.store();
        auto t = s.type_of(key);
        if (op == "absent") return t ? "pref " + key + " is " + show_pref(key) : std::string();
        // An absent key differs from every value.
        if (!t) return op == "!=" ? std::string() : "pref " + key + " is absent";
        switch (*t) {
            case StoreType::Int:
                return compare_number(s.get_int(key), op, value, "pref " + key);
            case StoreType::Float:
                return compare_number(s.get_float(key), op, value, "pref " + key);
            case StoreType::String:
                return compare_text(s.get_string(key), op, value, "pref " + key);
        }
        return {};
    }

    // A value that isn't a number throws instead of counting as unmet, so a wait-until with such a
    // value stops at once rather than running into its timeout.
    static std::string compare_number(double got, const std::string& op, const std::string& value,
                                      const std::string& what) {
        double want = 0;
        if (!parse_number(value, want)) fail("\"" + value + "\" is not a number");
        const bool ok = number_holds(got, op, want);
        if (ok) return {};
        return what + " is " + detail::format_float(got);
    }

    // Texts have no order here, so operators such as < are refused and not treated as unequal.
    static std::string compare_text(const std::string& got, const std::string& op,
                                    const std::string& want, const std::string& what) {
        if (op != "=" && op != "!=") fail("only = and != compare texts");
        if ((got == want) == (op == "=")) return {};
        return what + " is " + detail::quote(got);
    }

    // Picks the comparison by what the node holds, and the order matters: numbers, references,
    // strings, vectors and assets each have their own rule before the general comparison by shown
    // text.
    std::string compare_node(const Node& node, const std::string& op, const std::string& value) {
        if (!node.is_slot()) {
            Object* want = value == "none" ? nullptr : resolve_object_for_module(value);
            if ((node.object == want) == (op == "=")) return {};
            return node.text + " is " + show_object(node.object);
        }
        const TypeDesc& t = *node.type;
        if (t.number) return compare_number(*t.number(node.address), op, value, node.text);
        if (t.target) {
            Object* got = t.target(node.address);
            // References are compared by identity, so a field that holds a component doesn't equal
            // the game object it sits on; the "same" condition allows for that pair.
            Object* want = value == "none" ? nullptr : resolve_object_for_module(value);
            if (op != "=" && op != "!=") fail("only = and != compare references");
            if ((got == want) == (op == "=")) return {};
            return node.text + " is " + show_object(got);
        }
        if (t.name == "string")
            return compare_text(*static_cast<const std::string*>(node.address), op, value,
                                node.text);
        if (&t == type_desc<Vec3>() || &t == type_desc<Vec2>())
            return compare_vector(node, op, value);
        if (const std::optional<AssetAccess> access = asset_access(&t)) {
            // By name, quoted or not; a name that is no such asset is a mistake in the script,
            // which would otherwise pass every != comparison.
            if (op != "=" && op != "!=") fail("only = and != compare assets");
            if (value != "none") find_asset(value, access->kind);
            const Asset* got = access->get(node.address);
            if ((value == (got ? got->name : "none")) == (op == "=")) return {};
            return node.text + " is " + t.show(node.address);
        }
        if (op != "=" && op != "!=") fail("only = and != compare " + t.name + " values");
        // Anything else compares in its parsed form where it has one, else as shown.
        if (t.parse) {
            void* temp = t.create();
            std::string err = t.parse(temp, value);
            // The wanted value is parsed and shown again, so both sides are compared in the type's
            // own spelling and not in the script's.
            std::string want = err.empty() ? t.show(temp) : value;
            t.destroy(temp);
            if (!err.empty()) fail(err);
            const std::string got = t.show(node.address);
            if ((got == want) == (op == "=")) return {};
            return node.text + " is " + got;
        }
        const std::string got = t.show(node.address);
        if ((got == value) == (op == "=")) return {};
        return node.text + " is " + got;
    }

    // Within 1e-3 per component: positions and scales come out of float arithmetic. Angles
    // compare around the circle, so -90 and 270 are one rotation.
    std::string compare_vector(const Node& node, const std::string& op, const std::string& value) {
        if (op != "=" && op != "!=")
            fail("only = and != compare vectors; compare one part (.x, .y, .z) for the others");
        // The caller lets only Vec3 and Vec2 through, so anything that isn't the first is the
        // second. A Vec2 is padded with z = 0, and the loop below compares just its two parts.
        const bool three = node.type == type_desc<Vec3>();
        Vec3 got{0, 0, 0};
        Vec3 want{0, 0, 0};
        if (three) {
            got = *static_cast<const Vec3*>(node.address);
        } else {
            const Vec2 g = *static_cast<const Vec2*>(node.address);
            got = {g.x, g.y, 0};
        }
        std::string err;
        if (three) {
            err = detail::parse_vec3(&want, value);
        } else {
            Vec2 w{0, 0};
            err = detail::parse_vec2(&w, value);
            want = {w.x, w.y, 0};
        }
        if (!err.empty()) {
            // Where the text is no vector, a pose may name another object to compare with; a plain
            // vector field may not. Under wait-until that object is read afresh on every test, so
            // the comparison follows it as it moves.
            if (!node.pose_of) fail(err);
            want = pose_from(node, value);
        }
        constexpr double kTol = 1e-3;
        bool same = true;
        for (int i = 0; i < (three ? 3 : 2); ++i) {
            double d = static_cast<double>(got[i]) - static_cast<double>(want[i]);
            // remainder brings the difference into -180 to 180: 359.9995 against 0 becomes -0.0005
            // and passes the tolerance.
            if (node.pose == Pose::Rotation) d = std::remainder(d, 360.0);
            same = same && std::fabs(d) <= kTol;
        }
        if (same == (op == "=")) return {};
        got += Vec3(0, 0, 0);  // -0 reads as 0
        return node.text + " is " +
               node.type->show(three ? static_cast<const void*>(&got) : node.address);
    }

    std::string show(const Node& node) {
        if (!node.is_slot()) return show_object(node.object);
        return node.type->show(node.address);
    }

    Game& game_;
    // Must stay declared before modules_ and targets_: members are initialised in declaration
    // order, and both are built from it.
    Runtime& rt_;
    const DriveOptions& opt_;
    std::ostream& out_;
    DriverModules modules_;
    // Index of the first log line that the log conditions look at.
    std::size_t log_start_ = 0;
    // Frames stepped since the script began, counted against the budget.
    long long frames_run_ = 0;
    Targets targets_;
    // Text of the last dump until run has printed it; empty otherwise.
    std::string dump_;
};

}  // namespace

// Expects a script that has already passed the syntax check, since the commands read their
// arguments without counting them first. Every call builds a new driver, so the log mark and the
// frame count start afresh.
int run_script(Game& game, const std::vector<Command>& script, const DriveOptions& options,
               std::ostream& out) {
    Driver d(game, options, out);
    return d.run(script);
}

}  // namespace sortie
