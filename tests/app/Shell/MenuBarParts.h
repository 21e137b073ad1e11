#pragma once

// What the app's menu is made with, over the test's own settings file; the notch's items run
// nothing, and the desktop's keys are a fake holding the clipboard's, as an X11 launch takes it.

#include "Kivro/App/MenuBarMenu.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Platform/fake/FakeHotKeys.h"
#include "Kivro/Settings/Updater.h"

#include "TestEnv.h"

namespace kivro::test {

class NoNotch final : public NotchHost {
public:
    void open(NotchTab, bool) override {}
    void collapseAll() override {}
    bool anyExpanded() const override { return false; }
};

struct MenuBarParts {
    MenuBarParts() {
        auto keys = std::make_unique<FakeHotKeys>();
        hotKeys = keys.get();
        hotKeys->grabbed[1] = HotKey::kClipboardChord;
        Platform::setHotKeys(std::move(keys));
    }
    MenuBarMenu::Environment env() {
        return {actions,
                pet,
                hud,
                keepAwake,
                [this]() -> NotchHost& { return notch; },
                [this]() -> Updater& { return updater; },
                [this]() -> FocusTimer& { return timer; },
                [this]() -> const SkinLibrary& { return skins; }};
    }

    Settings settings{testHome() / "settings.json"};
    AppActions actions;
    HUDModel hud;
    PetModel pet{settings, hud};
    SkinLibrary skins{makeTempDir("skins"), pet, hud};
    NotchStatus status;
    KeepAwake keepAwake{status};
    Updater updater{settings, {}};
    FocusTimer timer{settings, hud, status};
    NoNotch notch;
    FakeHotKeys* hotKeys = nullptr;
};

} // namespace kivro::test
