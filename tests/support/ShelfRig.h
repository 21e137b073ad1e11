#pragma once

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"

#include "TestEnv.h"

namespace kivro::test {

// A shelf of the test's own with the file actions on it; what the actions show goes to `hud`.
// Made inside a test: the settings are the test's private home's. Outlives the batches it starts.
struct ShelfRig {
    explicit ShelfRig(FileActions::Feedback feedback = {}, FileActions::Folder downloads = {},
                      FileActions::WritableTest writable = {})
        : actions(hud, shelf, std::move(feedback), std::move(downloads), std::move(writable)) {}

    Settings settings{testHome() / "settings.json"};
    NotchStatus status;
    HUDModel hud;
    AppActions appActions;
    ShelfModel shelf{settings, status, hud, appActions};
    FileActions actions;
};

} // namespace kivro::test
