#include "Kivro/Base/SaveNotices.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Platform/fake/FakeClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kivro;
using Kind = SaveFailure::Kind;

namespace {

// One step of what the stores report, and the notice it must bring, if any.
struct Step {
    const char* store;
    std::optional<Kind> failed; // nothing: the store saved
    std::optional<QString> notice;
};

} // namespace

TEST(SaveNotices, EachKindIsToldOnceUntilEveryStoreItHeldBackHasSaved) {
    const Step steps[] = {
        {"settings", Kind::diskFull, "Disk full: not saved"},
        {"settings", Kind::diskFull, std::nullopt},
        {"reminders", Kind::diskFull, std::nullopt},
        {"memory", Kind::readOnly, "Read-only: not saved"},
        {"clipboard", Kind::notAllowed, "No access: not saved"},
        {"clipboard", Kind::other, "Couldn't save"},
        // The settings saved, but the reminders still fail for the same reason.
        {"settings", std::nullopt, std::nullopt},
        {"settings", Kind::diskFull, std::nullopt},
        {"settings", std::nullopt, std::nullopt},
        {"reminders", std::nullopt, std::nullopt},
        // Every store the full disk held back has saved since: a new failure is news.
        {"reminders", Kind::diskFull, "Disk full: not saved"},
    };
    HUDModel hud;
    SaveNotices notices(hud);
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        hud.hideNow();
        if (s.failed)
            notices.failed(s.store, {*s.failed, "detail"});
        else
            notices.saved(s.store);
        EXPECT_EQ(hud.current() ? hud.current()->label : std::nullopt, s.notice);
    }
}

// At start-up the pet's greeting or gift can take the notch right after a save failed: the notice
// comes back once the notch is free, for its whole time, and then is done.
TEST(SaveNotices, ANoticeAnotherMessageCutsShortIsToldAgainOnceTheNotchIsFree) {
    auto clockPtr = std::make_unique<FakeClock>();
    FakeClock& clock = *clockPtr;
    Platform::setClock(std::move(clockPtr));
    {
        HUDModel hud;
        SaveNotices notices(hud);
        const HUDModel::HUD gift{"gift.fill", std::nullopt, QString("Santa hat"), std::nullopt};
        const auto label = [&] { return hud.current() ? hud.current()->label : std::nullopt; };
        notices.failed("settings", {Kind::readOnly, "detail"});
        clock.advance(1);
        hud.show(gift, 8);
        clock.advance(7.9);
        EXPECT_EQ(label(), "Santa hat");
        clock.advance(0.2);
        EXPECT_EQ(label(), "Read-only: not saved") << "told again";
        clock.advance(SaveNotices::kSeconds - 0.2);
        EXPECT_EQ(label(), "Read-only: not saved") << "for its whole time";
        clock.advance(0.4);
        EXPECT_EQ(label(), std::nullopt);
        hud.show(gift, 8);
        clock.advance(9);
        EXPECT_EQ(label(), std::nullopt) << "once told, it is done";
        notices.failed("settings", {Kind::readOnly, "detail"});
        EXPECT_EQ(label(), std::nullopt) << "and the same kind is not told twice";
    }
    Platform::setClock(nullptr);
}
