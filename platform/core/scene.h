#pragma once
// A loaded scene: its name, its build index and its root objects, which it owns through the
// runtime's object pool.

#include <cstdint>
#include <string>
#include <vector>

namespace sortie {

class GameObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    // Position in the build list; -1 for scenes that are not in it (the survivors' scene).
    int build_index() const { return build_index_; }
    const std::vector<GameObject*>& roots() const { return roots_; }
    // Room for `more` roots: a build that knows how many it makes grows the list once.
    void reserve_roots(std::size_t more) { roots_.reserve(roots_.size() + more); }
    bool loaded() const { return loaded_; }

private:
    friend class Runtime;
    std::string name_;
    int build_index_ = -1;
    std::vector<GameObject*> roots_;
    bool loaded_ = false;
    bool survivors_ = false;
    bool needs_sweep_ = false;
    // The handle group of its objects (see HandleTable); 0 for none, and then an unload walks
    // every object.
    std::uint32_t group_ = 0;
};

}  // namespace sortie
