/*
 * Builds the numbered key names and tests stored flags by exact value.
 */
#include "shell/saved_keys.h"

namespace sortie::keys {

std::string GunPurchased(int gun) {
    return "Gun" + std::to_string(gun) + "Purchased";
}
std::string LevelN(int level) {
    return "Level" + std::to_string(level);
}
std::string LevelP(int level) {
    return "LevelP" + std::to_string(level);
}
std::string Level_unlock(int button) {
    return "Level_unlock" + std::to_string(button);
}

bool flag_is(const Store& store, std::string_view key, int on_value) {
    // The type check matters for an on_value of 0: get_int() also gives 0 for a key that is absent
    // or holds another type.
    return store.type_of(key) == StoreType::Int && store.get_int(key) == on_value;
}

bool text_flag_is(const Store& store, std::string_view key, std::string_view on_value) {
    return store.get_string(key) == on_value;
}

}  // namespace sortie::keys
