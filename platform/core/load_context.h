#pragma once
// What a field's codec sees while scene data is read: where it is (for messages), the assets
// and prefabs it may name, and a way to resolve references once every object exists.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/assets.h"

namespace sortie {

class Object;
class TypeRegistry;

class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Reports a problem at the current object and field.
    virtual void error(std::string message) = 0;
    // Field-path bookkeeping for arrays and records ("levels[3].count").
    virtual void push_field(std::string part) = 0;
    virtual void pop_field() = 0;
    // False where the path is never read (a replay of a clean build): loads skip making it.
    virtual bool keeps_paths() const { return true; }
    // Resolves `path` after every object of the load exists, then calls `assign` with the target
    // (an object, or the component named by a ":Class" suffix); a non-empty result is reported.
    virtual void defer_ref(std::string_view path, std::function<std::string(Object*)> assign,
                           bool wants_component) = 0;
    virtual const Asset* asset(std::string_view name) const = 0;
    virtual bool has_prefab(std::string_view name) const = 0;
    virtual const TypeRegistry& types() const = 0;
};

}  // namespace sortie
