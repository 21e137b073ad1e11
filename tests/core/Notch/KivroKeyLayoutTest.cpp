#include "KivroCore/Notch/KivroKeyLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace kivro;

namespace {

constexpr std::uint32_t altR = 0xffea, metaR = 0xffe8, controlR = 0xffe4, level3 = 0xfe03,
                        modeSwitch = 0xff7e;
constexpr std::uint32_t q = 0x71, Q = 0x51, at = 0x40;

// The keys of a core keyboard map that matter here, as `xmodmap -pke` lists them.
using Keys = std::map<std::uint8_t, std::vector<std::uint32_t>>;

KivroKeyLayout layoutOf(const Keys& keys) {
    return KivroKeyLayout::of([&](std::uint8_t code, int column) -> std::uint32_t {
        const auto it = keys.find(code);
        if (it == keys.end() || column >= static_cast<int>(it->second.size()))
            return 0;
        return it->second[static_cast<std::size_t>(column)];
    });
}

struct Case {
    std::string name;
    Keys keys;
    bool altGr;
    std::vector<std::uint8_t> special;
};

} // namespace

TEST(KivroKeyLayout, RightAltUnlessTheLayoutMakesItAltGrThenRightCtrl) {
    const Case cases[] = {
        {"us",
         {{92, {level3, 0, level3}}, {105, {controlR, 0, controlR}}, {108, {altR, metaR, altR, metaR}}},
         false,
         {108}},
        {"de",
         {{24, {q, Q, q, Q, at}}, {105, {controlR, 0, controlR}}, {108, {level3, 0, level3}}},
         true,
         {105}},
        {"us with right Alt as the third-level key", {{105, {controlR}}, {108, {level3}}}, true, {105}},
        {"us and de, switched between",
         {{105, {controlR, 0, controlR}}, {108, {altR, metaR, level3, 0}}},
         true,
         {105}},
        {"right Alt as Mode_switch", {{105, {controlR}}, {108, {altR, modeSwitch}}}, true, {105}},
        {"neither key", {{24, {q, Q}}}, true, {}},
    };
    for (const Case& c : cases) {
        const KivroKeyLayout layout = layoutOf(c.keys);
        EXPECT_EQ(layout.rightAltIsAltGr, c.altGr) << c.name;
        EXPECT_EQ(layout.keycodes, c.special) << c.name;
    }
}
