// The state set of a parts sprite: splitting, order, exact comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite/sprite_parts.h"

namespace {

std::vector<std::string> States(KestSpriteParts& p) {
    std::vector<std::string> out;
    for (int32_t i = 0; p.GetStateAt(i) != nullptr; ++i) out.push_back(p.GetStateAt(i));
    return out;
}

using Names = std::vector<std::string>;

TEST(KestSpriteParts, SetStateKeepsTheSortedNonEmptyNames) {
    struct Case {
        const char* states;
        Names set;
    } cases[] = {
        {"focus|on", {"focus", "on"}},
        {"select|focus", {"focus", "select"}},  // sorted, not in the order of the text
        {"", {}},
        {"|on||on|", {"on"}},
        {"On|on", {"On", "on"}},  // case counts
        {"\xE3\x81|x", {"x", "\xE3\x81"}},  // unsigned bytes: 0xE3 after "x"
        {"\x83\x7C|a", {"a", "\x83\x7C"}},  // a trail byte 0x7C is no separator
        {"b|\xA0|a", {"a", "b", "\xA0"}},  // unsigned byte order: 0xA0 after letters
    };
    for (const Case& c : cases) {
        ref_ptr<KestSpriteParts> p(new KestSpriteParts());
        EXPECT_EQ(p->SetState(c.states), S_OK);
        EXPECT_EQ(States(*p), c.set) << c.states;
    }
}

TEST(KestSpriteParts, AddRemoveAndLookUp) {
    ref_ptr<KestSpriteParts> p(new KestSpriteParts());
    p->SetState("focus|on");
    EXPECT_STREQ(p->GetStateAt(0), "focus");
    EXPECT_STREQ(p->GetStateAt(1), "on");
    EXPECT_EQ(p->GetStateAt(2), nullptr);
    EXPECT_EQ(p->GetStateAt(-1), nullptr);

    p->AddState("on|disable");
    EXPECT_EQ(States(*p), (Names{"disable", "focus", "on"}));
    p->RemoveState("off|focus");
    EXPECT_EQ(States(*p), (Names{"disable", "on"}));
    EXPECT_TRUE(p->HasState("on"));
    EXPECT_FALSE(p->HasState("On"));
    EXPECT_FALSE(p->HasState("o"));
    EXPECT_FALSE(p->HasState(nullptr));
    EXPECT_EQ(p->GetNameCount(), 0);
    EXPECT_EQ(p->GetPartsInfo(), 0);
    EXPECT_EQ(p->GetFlags(), KestSprite::kFlagDrawable);
}

}  // namespace
