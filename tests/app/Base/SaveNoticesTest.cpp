#include "Kivro/Base/SaveNotices.h"
#include "Kivro/Base/HUDModel.h"

#include <gtest/gtest.h>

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
