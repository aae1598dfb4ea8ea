// The key families and the exact-match flag rule.

#include <gtest/gtest.h>

#include "shell/saved_keys.h"

namespace sortie {
namespace {

// The helpers append the number as plain decimal digits without padding, so LevelN(12) gives
// "Level12" and LevelP(3) gives "LevelP3".
TEST(SavedKeys, FamiliesAreNamePlusPlainNumber) {
    EXPECT_EQ(keys::GunPurchased(0), "Gun0Purchased");
    EXPECT_EQ(keys::LevelN(12), "Level12");
    EXPECT_EQ(keys::LevelP(3), "LevelP3");
    EXPECT_EQ(keys::Level_unlock(20), "Level_unlock20");
    // The families never meet the plain keys "Level" and "Level_1".
    EXPECT_NE(keys::LevelN(1), keys::Level_1);
}

TEST(SavedKeys, FlagsAreOnOnlyAtTheirExactValue) {
    auto s = make_memory_store();
    struct Case {
        const char* key;
        int stored;
        int on;
        bool expect;
    };
    // A flag is on only when the stored number equals the one asked for: 2 under "Gun2Purchased"
    // is nonzero yet fails against kOwned, while 3 under "Level4" passes for kLevelUnlocked.
    const Case cases[] = {
        {"Gun1Purchased", 1, keys::kOwned, true},  {"Gun2Purchased", 2, keys::kOwned, false},
        {"Level4", 3, keys::kLevelUnlocked, true}, {"Level5", 1, keys::kLevelUnlocked, false},
        {"NightMode", 3, keys::kSwitchOn, true},
    };
    for (const Case& c : cases) {
        s->set_int(c.key, c.stored);
        EXPECT_EQ(keys::flag_is(*s, c.key, c.on), c.expect) << c.key;
    }
    EXPECT_FALSE(keys::flag_is(*s, "Gun9Purchased", keys::kOwned));  // absent
    // The float has the same numeric value as kOwned, so this shows that the stored type must
    // match as well.
    s->set_float("Gun7Purchased", 1.0f);                             // another type
    EXPECT_FALSE(keys::flag_is(*s, "Gun7Purchased", keys::kOwned));
    // Wrong case, a longer word, a doubled letter and empty text are all refused; the comparison
    // is with the whole text.
    for (const char* v : {"t", "True", "TT", ""}) {
        s->set_string("Level_unlock2", v);
        EXPECT_FALSE(keys::text_flag_is(*s, "Level_unlock2", keys::kUnlockedText)) << v;
    }
    s->set_string("Level_unlock2", "T");
    EXPECT_TRUE(keys::text_flag_is(*s, "Level_unlock2", keys::kUnlockedText));
}

}  // namespace
}  // namespace sortie
